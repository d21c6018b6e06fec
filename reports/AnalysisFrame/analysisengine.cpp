#include "analysisengine.h"

#include "fifomatcher.h"

#include "common/closingperiod.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace Analysis {

namespace {

using mOften::ClosingPeriod;
using mOften::UnitScope;
using mOften::foldCase;

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Which lines of a voucher type count.
enum class Lines { All, PositiveQuantity, NegativeQuantity, Products, Materials };
enum class Side { In, Out };

struct Rule
{
    const char *type;
    Lines lines;
    Side side;
};

// The rows of each analysis (closing rows, "物流月结", count in every
// analysis by their carried figures; see `countClosing`).
const QList<Rule> &rules(Kind kind)
{
    using namespace VoucherType;
    static const QList<Rule> sales = {{Sale, Lines::All, Side::Out},
                                      {PurchaseReturn, Lines::All, Side::Out},
                                      {OpeningStock, Lines::NegativeQuantity, Side::Out},
                                      {Assembly, Lines::Materials, Side::Out},
                                      {Splitting, Lines::Materials, Side::Out}};
    static const QList<Rule> purchase = {{Purchase, Lines::All, Side::In},
                                         {SaleReturn, Lines::All, Side::In},
                                         {OpeningStock, Lines::PositiveQuantity, Side::In},
                                         {Assembly, Lines::Products, Side::In},
                                         {Splitting, Lines::Products, Side::In}};
    static const QList<Rule> profit = purchase + sales +
                                      QList<Rule>{{TransferIn, Lines::All, Side::In}, {TransferOut, Lines::All, Side::Out}};
    switch (kind) {
    case Kind::Profit:
        return profit;
    case Kind::Sales:
        return sales;
    case Kind::Purchase:
        break;
    }
    return purchase;
}

bool counts(const Rule &r, double hpsl, const QString &cklx)
{
    static const QString product = word(LineRole::Product), material = word(LineRole::Material);
    switch (r.lines) {
    case Lines::All:
        return true;
    case Lines::PositiveQuantity:
        return hpsl > 0;
    case Lines::NegativeQuantity:
        return hpsl < 0;
    case Lines::Products:
        return vb::Trim(cklx) == product;
    case Lines::Materials:
        return vb::Trim(cklx) == material;
    }
    return false;
}

// The amount a line counts with, as the stock book and the closing's
// tallies count it: the amount with the quantity's sign, the amount's size
// for no quantity.
double signedAmount(double hpsl, double hpje)
{
    return hpsl > 0 ? hpje : hpsl < 0 ? -hpje : std::abs(hpje);
}

QString joined(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString &p : parts) {
        out += foldCase(p);
        out += QChar(31);
    }
    return out;
}

QString itemKey(const Row &r)
{
    return joined({r.hpbm, r.hpmc, r.hpgg, r.hpmaindw});
}

// A number as the grids show it: decision 5's general text, never "-0".
Variant shown(double x)
{
    return x == 0 ? QStringLiteral("0") : vb::generalNumberText(x);
}

// What a read row is to the analysis.
struct Read
{
    Row row;
    QString netid, ph;
    double hpsl = 0;
    bool closing = false;
    Side side = Side::In;
    Carried carried;
};

const QString Columns = QStringLiteral(
    "djrq, djlx, djbm, ckmc, dwmc, hpbm, hpmc, hpgg, hpmaindw, hpdw, djid, cklx, zymc, netid, ph, hpsl, shpsl, hpdj, "
    "hpje, fkfs, fkje, fylx, fyje");

} // namespace

mOften::ClosingPeriod startingClosings(Connection &cn, const Filter &filter)
{
    const QDateTime start = vb::parseDate(vb::Trim(filter.startDate));
    if (start.isValid()) // strictly before the start day: its last second before
        return ClosingPeriod::newestWithin(cn, QString(), vb::dayText(start.date().addDays(-1)) + QStringLiteral(" 23:59:59"))
            .withUpper(QString());
    const QString end = StockQuery::dayBound(filter.endDate, " 23:59:59");
    return end.isEmpty() ? ClosingPeriod::newest(cn) : ClosingPeriod::newestWithin(cn, QString(), end);
}

QString totalCaption()
{
    return QStringLiteral("合 计");
}

QStringList summaryColumns(Kind kind)
{
    if (kind == Kind::Profit)
        return {"hpbm", "hpmc", "hpgg", "sshpsl", "hpmaindw", "sshpje"};
    return {"hpbm", "hpmc", "hpgg", "sshpsl", "hpmaindw", "shpdj", "sshpje"};
}

QStringList detailColumns()
{
    return {"djrq", "djlx", "djbm", "ckmc", "dwmc", "hpbm", "hpmc", "sshpsl", "sshpje", "hpdw", "djid", "cklx", "zymc"};
}

Result run(Connection &cn, Kind kind, const Filter &filter)
{
    Result result;
    result.kind = kind;
    const QList<Rule> &table = rules(kind);
    VariantList types;
    QHash<QString, QList<const Rule *>> byType; // a type may have a rule on each side
    for (const Rule &r : table) {
        const QString type = word(r.type);
        if (!byType.contains(type))
            types << type;
        byType[type].append(&r);
    }
    const QString opening = word(VoucherType::OpeningStock);
    const QString closingType = word(VoucherType::GoodsClosing);

    // The rows: the analysis' types, the panel's filter (the profit's start
    // day bounds the period, not the rows: the rows before it use up layers
    // first), from each unit's newest closing before the start (or up to
    // the end) on.
    StockQuery::FilterTables tables;
    StockQuery::FilterRules filterRules;
    filterRules.startBounds = kind != Kind::Profit;
    filterRules.codelessNames = true;
    const Condition panel = StockQuery::filterCondition(cn, filter, tables, filterRules);
    const QString start = StockQuery::dayBound(filter.startDate, " 00:00:00");
    const QString end = StockQuery::dayBound(filter.endDate, " 23:59:59");
    const ClosingPeriod period = startingClosings(cn, filter);
    const UnitScope scope = filter.ownNetwork ? UnitScope::unit(filter.networkId) : UnitScope::all();
    // The closing rows that count are the bound's own: a later closing's
    // rows (inside the days of a past period) carry what the rows read
    // already count.
    Condition rows = period.from(scope, Condition::in(QStringLiteral("djlx"), types) && panel);
    if (period.hasBounds())
        rows = rows || period.closing(scope, Condition::equals(QStringLiteral("djlx"), closingType) && panel);

    QList<Read> read;
    cn.forEachRow(QStringLiteral("SELECT %1 FROM warehouse WHERE %2 ORDER BY djrq, ckmc, ph, netid, warehouse.rowid")
                      .arg(Columns, rows.sqlText()),
                  rows.params(), [&](const VariantList &v) {
                      Read r;
                      Row &row = r.row;
                      QString *texts[] = {&row.djrq, &row.djlx, &row.djbm, &row.ckmc, &row.dwmc, &row.hpbm, &row.hpmc,
                                          &row.hpgg, &row.hpmaindw, &row.hpdw, &row.djid, &row.cklx, &row.zymc,
                                          &r.netid, &r.ph};
                      for (int i = 0; i < 15; ++i)
                          *texts[i] = v.at(i).toText();
                      if (v.at(0).type() == Variant::Type::Date)
                          row.djrq = vb::dateTimeText(v.at(0).toDate());
                      r.hpsl = v.at(15).toNumber();
                      const double shpsl = v.at(16).toNumber();
                      row.hpdj = v.at(17).toNumber();
                      const double hpje = v.at(18).toNumber();
                      if (row.djlx == closingType) {
                          r.closing = true;
                          r.carried = Carried{vb::Val(v.at(19).toText()), v.at(20).toNumber(),
                                              vb::Val(v.at(21).toText()), v.at(22).toNumber()};
                          const Carried &c = r.carried;
                          switch (kind) {
                          case Kind::Sales:
                              if (!c.hasOut())
                                  return true;
                              row.quantity = c.outQuantity;
                              row.amount = c.outAmount;
                              break;
                          case Kind::Purchase:
                              if (!c.hasIn())
                                  return true;
                              row.quantity = c.inQuantity;
                              row.amount = c.inAmount;
                              break;
                          case Kind::Profit:
                              // Shown as what it books: the carried sales with
                              // their profit, else the stock it leaves.
                              if (c.hasOut()) {
                                  row.quantity = c.outQuantity;
                                  row.amount = c.profit();
                              } else if (r.hpsl > 0) {
                                  row.quantity = r.hpsl;
                                  row.amount = r.hpsl * row.hpdj;
                              } else {
                                  return true;
                              }
                              break;
                          }
                      } else {
                          bool found = false;
                          for (const Rule *rule : byType.value(row.djlx)) {
                              if (counts(*rule, r.hpsl, row.cklx)) {
                                  r.side = rule->side;
                                  found = true;
                                  break;
                              }
                          }
                          if (!found)
                              return true;
                          row.quantity = row.djlx == opening ? std::abs(shpsl) : shpsl;
                          row.amount = signedAmount(r.hpsl, hpje);
                      }
                      read.append(std::move(r));
                      return true;
                  });

    QHash<QString, int> lineOf; // item key -> line
    QHash<QString, QList<int>> index; // item key -> rows

    if (kind != Kind::Profit) {
        for (const Read &r : read) {
            const QString key = itemKey(r.row);
            auto it = lineOf.find(key);
            if (it == lineOf.end()) {
                it = lineOf.insert(key, int(result.lines.size()));
                result.lines.append(Line{r.row.hpbm, r.row.hpmc, r.row.hpgg, r.row.hpmaindw, 0, 0});
            }
            Line &l = result.lines[it.value()];
            l.quantity += r.row.quantity;
            l.amount += r.row.amount;
            index[key].append(int(result.rows.size()));
            result.rows.append(r.row);
        }
        // Goods code, name, pack size (hpgg) and unit order.
        QList<int> order(result.lines.size());
        std::iota(order.begin(), order.end(), 0);
        auto sortKey = [&](int i) {
            const Line &l = result.lines.at(i);
            return joined({l.code, l.name, l.spec, l.unit});
        };
        std::sort(order.begin(), order.end(), [&](int a, int b) { return sortKey(a) < sortKey(b); });
        QList<Line> sorted;
        for (int i : order) {
            const Line &l = result.lines.at(i);
            sorted.append(l);
            result.items.append(index.value(joined({l.code, l.name, l.spec, l.unit})));
            result.total += l.amount;
        }
        result.lines = sorted;
        return result;
    }

    // The profit: layers from the inbound rows (one per item, moment,
    // warehouse, batch and unit, oldest first; a closing row leaves its
    // stock at its average cost), groups from the outbound rows (one per
    // item, moment, warehouse and unit); a closing row's carried sales book
    // their profit without a layer.
    struct Pending
    {
        QString item;
        int row; // the first read row
        double quantity = 0, amount = 0;
        bool carried = false;
    };
    QList<Pending> layers, groups;
    QHash<QString, int> layerAt, groupAt;
    auto add = [](QList<Pending> &list, QHash<QString, int> &at, const QString &key, const QString &item, int row,
                  double quantity, double amount) {
        auto it = at.find(key);
        if (it == at.end()) {
            it = at.insert(key, int(list.size()));
            list.append(Pending{item, row, 0, 0, false});
        }
        list[it.value()].quantity += quantity;
        list[it.value()].amount += amount;
    };
    for (int i = 0; i < read.size(); ++i) {
        const Read &r = read.at(i);
        const QString item = itemKey(r.row);
        if (r.closing) {
            if (r.carried.hasOut())
                groups.append(Pending{item, i, r.carried.outQuantity, r.carried.profit(), true});
            if (r.hpsl > 0)
                add(layers, layerAt, item + r.row.djrq + QChar(31) + foldCase(r.row.ckmc) + QChar(31) + foldCase(r.ph) +
                                         QChar(31) + foldCase(r.netid),
                    item, i, r.hpsl, r.hpsl * r.row.hpdj);
        } else if (r.side == Side::In) {
            add(layers, layerAt, item + r.row.djrq + QChar(31) + foldCase(r.row.ckmc) + QChar(31) + foldCase(r.ph) +
                                     QChar(31) + foldCase(r.netid),
                item, i, r.row.quantity, r.row.amount);
        } else {
            add(groups, groupAt, item + r.row.djrq + QChar(31) + foldCase(r.row.ckmc) + QChar(31) + foldCase(r.netid),
                item, i, r.row.quantity, r.row.amount);
        }
    }
    FifoMatcher matcher;
    for (const Pending &l : layers)
        matcher.addLayer(l.item, l.quantity, l.amount);
    for (const Pending &g : groups) {
        const Row &first = read.at(g.row).row;
        if (!start.isEmpty() && first.djrq < start) {
            if (!g.carried)
                matcher.consume(g.item, g.quantity);
            continue;
        }
        // Items that differ only in their code share the line of the code
        // that went out first.
        const int line = matcher.summaryRow(joined({first.hpmc, first.hpgg, first.hpmaindw}));
        if (line == result.lines.size())
            result.lines.append(Line{first.hpbm, first.hpmc, first.hpgg, first.hpmaindw, 0, 0});
        if (g.carried)
            matcher.book(line, g.quantity, g.amount);
        else
            matcher.match(g.item, line, g.quantity, g.amount);
    }
    for (int i = 0; i < result.lines.size(); ++i) {
        result.lines[i].quantity = matcher.booked().at(i).quantity;
        result.lines[i].amount = matcher.booked().at(i).profit;
        result.total += result.lines.at(i).amount;
    }
    // The detail: the period's rows of each line's item.
    for (const Read &r : read) {
        if (!start.isEmpty() && r.row.djrq < start)
            continue;
        index[itemKey(r.row)].append(int(result.rows.size()));
        result.rows.append(r.row);
    }
    for (const Line &l : result.lines)
        result.items.append(index.value(joined({l.code, l.name, l.spec, l.unit})));
    return result;
}

VariantList summaryRow(const Result &result, int i)
{
    const bool profit = result.kind == Kind::Profit;
    if (i >= result.lines.size()) {
        VariantList row(summaryColumns(result.kind).size(), Variant(QString()));
        row[0] = totalCaption();
        row.last() = shown(profit ? vb::roundHalfAway(result.total, 2) : result.total);
        return row;
    }
    const Line &l = result.lines.at(i);
    VariantList row = {l.code, l.name, l.spec, shown(l.quantity), l.unit};
    if (profit) {
        row << shown(vb::roundHalfAway(l.amount, 2));
    } else {
        row << shown(l.quantity == 0 ? 0 : vb::roundHalfAway(l.amount / l.quantity, 3)) << shown(l.amount);
    }
    return row;
}

QList<VariantList> summaryRows(const Result &result)
{
    QList<VariantList> rows;
    for (int i = 0; i <= result.lines.size(); ++i)
        rows << summaryRow(result, i);
    return rows;
}

QList<VariantList> detailRows(const Result &result, int line)
{
    if (line < 0 || line >= result.items.size())
        return {};
    struct Group
    {
        const Row *row;
        double quantity = 0, amount = 0;
    };
    QList<Group> groups;
    QHash<QString, int> at;
    for (int i : result.items.at(line)) {
        const Row &r = result.rows.at(i);
        const QString key = joined({r.djrq, r.djlx, r.djbm, r.ckmc, r.hpbm, r.hpmc, vb::generalNumberText(r.hpdj), r.dwmc,
                                    r.zymc, r.djid, r.cklx, r.hpdw});
        auto it = at.find(key);
        if (it == at.end()) {
            it = at.insert(key, int(groups.size()));
            groups.append(Group{&r});
        }
        groups[it.value()].quantity += r.quantity;
        groups[it.value()].amount += r.amount;
    }
    // Newest first, then type, number and warehouse.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        if (a.row->djrq != b.row->djrq)
            return a.row->djrq > b.row->djrq;
        if (a.row->djlx != b.row->djlx)
            return a.row->djlx < b.row->djlx;
        if (a.row->djbm != b.row->djbm)
            return a.row->djbm < b.row->djbm;
        return a.row->ckmc < b.row->ckmc;
    });
    QList<VariantList> out;
    out.reserve(groups.size());
    for (const Group &g : groups) {
        const Row &r = *g.row;
        out << VariantList{r.djrq, r.djlx,  r.djbm, r.ckmc, r.dwmc,  r.hpbm, r.hpmc,
                           shown(g.quantity), shown(g.amount), r.hpdw, r.djid, r.cklx, r.zymc};
    }
    return out;
}

} // namespace Analysis
