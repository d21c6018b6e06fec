#include "analysisengine.h"

#include "analysisrules.h"
#include "profitcarry.h"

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

struct Rule
{
    const char *type;
    Lines lines;
    int side; // 1 inbound, −1 outbound
};

// The rows of each analysis (closing rows, "物流月结", count by what they
// carried: the sales and purchase analyses read their running totals, the
// profit what they carried for it).
const QList<Rule> &rules(Kind kind)
{
    using namespace VoucherType;
    static const QList<Rule> sales = {{Sale, Lines::All, -1},
                                      {PurchaseReturn, Lines::All, -1},
                                      {OpeningStock, Lines::NegativeQuantity, -1},
                                      {Assembly, Lines::Materials, -1},
                                      {Splitting, Lines::Materials, -1}};
    static const QList<Rule> purchase = {{Purchase, Lines::All, 1},
                                         {SaleReturn, Lines::All, 1},
                                         {OpeningStock, Lines::PositiveQuantity, 1},
                                         {Assembly, Lines::Products, 1},
                                         {Splitting, Lines::Products, 1}};
    static const QList<Rule> profit =
        purchase + sales + QList<Rule>{{TransferIn, Lines::All, 1}, {TransferOut, Lines::All, -1}};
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

QString joined(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString &p : parts) {
        out += foldCase(p);
        out += QChar(31);
    }
    return out;
}

// A number as the grids show it: decision 5's general text, never "-0".
Variant shown(double x)
{
    return x == 0 ? QStringLiteral("0") : vb::generalNumberText(x);
}

// A key column equal to a key text as the summary groups it (Null as the
// empty text, without regard to case): `col = ?`, so the goods index serves
// it.
Condition keyEquals(const char *column, const QString &value)
{
    const QString c = QString::fromLatin1(column);
    return value.isEmpty() ? Condition::isEmpty(c) : Condition::equals(c, value);
}

// A closing row's carried figures read from its texts and amounts.
Carried carriedOf(const Variant &fkfs, const Variant &fkje, const Variant &fylx, const Variant &fyje)
{
    return Carried{vb::Val(fkfs.toText()), fkje.toNumber(), vb::Val(fylx.toText()), fyje.toNumber()};
}

// What a closing row counts with in the sales or purchase analysis: its
// carried sales or purchase side, when it carried any.
bool closingCounts(Kind kind, const Carried &c, double &quantity, double &amount)
{
    if (kind == Kind::Sales ? !c.hasOut() : !c.hasIn())
        return false;
    quantity = kind == Kind::Sales ? c.outQuantity : c.inQuantity;
    amount = kind == Kind::Sales ? c.outAmount : c.inAmount;
    return true;
}

} // namespace

namespace Rules {

Condition types(Kind kind)
{
    VariantList out;
    for (const Rule &r : rules(kind)) {
        const QString type = word(r.type);
        if (!out.contains(type))
            out << type;
    }
    return Condition::in(QStringLiteral("djlx"), out);
}

QString sideSql(Kind kind, VariantList &params)
{
    QString sql = QStringLiteral("(CASE");
    for (const Rule &r : rules(kind)) {
        params << word(r.type);
        QString when;
        switch (r.lines) {
        case Lines::All:
            break;
        case Lines::PositiveQuantity:
            when = QStringLiteral(" AND hpsl > 0");
            break;
        case Lines::NegativeQuantity:
            when = QStringLiteral(" AND hpsl < 0");
            break;
        case Lines::Products:
        case Lines::Materials:
            when = QStringLiteral(" AND trim(cklx) = ?");
            params << word(r.lines == Lines::Products ? LineRole::Product : LineRole::Material);
            break;
        }
        sql += QStringLiteral(" WHEN djlx = ?%1 THEN %2").arg(when).arg(r.side);
    }
    return sql + QStringLiteral(" ELSE 0 END)");
}

QString quantitySql(VariantList &params)
{
    params << word(VoucherType::OpeningStock);
    return QStringLiteral("(CASE WHEN djlx = ? THEN abs(ifnull(shpsl, 0)) ELSE ifnull(shpsl, 0) END)");
}

QString amountSql()
{
    return QStringLiteral("(CASE WHEN hpsl > 0 THEN ifnull(hpje, 0) WHEN hpsl < 0 THEN -ifnull(hpje, 0) "
                          "ELSE abs(ifnull(hpje, 0)) END)");
}

QString momentText(const Variant &v)
{
    if (v.type() == Variant::Type::Date)
        return vb::dateTimeText(v.toDate());
    return v.toText();
}

QString stockKeySql()
{
    QStringList parts;
    for (const char *c : {"netid", "hpbm", "hpmc", "hpgg", "ckmc", "ph", "hpmaindw"})
        parts << QStringLiteral("ifnull(%1, '')").arg(QString::fromLatin1(c));
    return parts.join(QStringLiteral(" || char(31) || "));
}

} // namespace Rules

mOften::ClosingPeriod startingClosings(Connection &cn, const Filter &filter)
{
    return ClosingPeriod::forDays(cn, StockQuery::dayBound(filter.startDate, " 00:00:00"),
                                  StockQuery::dayBound(filter.endDate, " 23:59:59"));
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

namespace {

// The conditions a run reads by, and the detail again: the voucher rows it
// counts (the panel's filter, each unit from its starting closing, up to
// the highest row the run saw), the closing rows it counts, and the days
// the detail's rows lie within. The panel's lists are work tables of the
// connection that reads.
struct Reading
{
    StockQuery::FilterTables tables;
    Condition rows, closingRows, days;
};

StockQuery::FilterRules filterRules(Kind kind)
{
    // The profit's start day bounds its period, not its rows: the rows
    // before it use up layers first.
    StockQuery::FilterRules rules;
    rules.startBounds = kind != Kind::Profit;
    rules.codelessNames = true;
    return rules;
}

UnitScope scopeOf(const Filter &filter)
{
    return filter.ownNetwork ? UnitScope::unit(filter.networkId) : UnitScope::all();
}

Reading reading(Connection &cn, const Result &r, Condition *panelOut = nullptr)
{
    Reading out;
    const Condition seen = Condition::sql(QStringLiteral("warehouse.rowid <= ?"), {r.lastRow});
    const Condition panel = StockQuery::filterCondition(cn, r.filter, out.tables, filterRules(r.kind));
    if (panelOut)
        *panelOut = panel;
    const QString start = StockQuery::dayBound(r.filter.startDate, " 00:00:00");
    const QString end = StockQuery::dayBound(r.filter.endDate, " 23:59:59");
    const UnitScope scope = scopeOf(r.filter);
    out.rows = r.period.since(scope, Rules::types(r.kind) && panel && seen);
    // The detail's rows lie from the start day (or the own unit's closing) to
    // the end day: tested on the goods index before a row is read.
    const QString from = !start.isEmpty() ? start : scope.isAll() ? QString() : r.period.bound(scope.netid());
    if (!from.isEmpty())
        out.days &= Condition::compare(QStringLiteral("djrq"), QStringLiteral(">="), from);
    if (!end.isEmpty())
        out.days &= Condition::compare(QStringLiteral("djrq"), QStringLiteral("<="), end);
    // The closing rows that count are the bound's own (a later closing's
    // rows, inside the days of a past period, carry what the rows read
    // already count); with a start day they lie before it.
    if (r.period.hasBounds() && start.isEmpty())
        out.closingRows = r.period.closing(
            scope, Condition::equals(QStringLiteral("djlx"), word(VoucherType::GoodsClosing)) && panel && seen);
    return out;
}

// The sales and purchase sums: the voucher rows grouped by the database per
// goods code, name, pack size and main unit (without regard to case), the
// closing rows' carried side added per line.
void sumLines(Connection &cn, Result &r, const Reading &read)
{
    QHash<QString, int> lineOf;
    auto add = [&](const QString &code, const QString &name, const QString &spec, const QString &unit, double quantity,
                   double amount) {
        const QString key = joined({code, name, spec, unit});
        auto it = lineOf.find(key);
        if (it == lineOf.end()) {
            it = lineOf.insert(key, int(r.lines.size()));
            r.lines.append(Line{code, name, spec, unit, 0, 0});
        }
        r.lines[it.value()].quantity += quantity;
        r.lines[it.value()].amount += amount;
    };
    VariantList params;
    const QString side = Rules::sideSql(r.kind, params);
    const QString quantity = Rules::quantitySql(params);
    params += read.rows.params();
    cn.forEachRow(QStringLiteral("SELECT ifnull(hpbm, '') COLLATE NOCASE AS a, ifnull(hpmc, '') COLLATE NOCASE AS b, "
                                 "ifnull(hpgg, '') COLLATE NOCASE AS c, ifnull(hpmaindw, '') COLLATE NOCASE AS d, "
                                 "total(q), total(m) FROM (SELECT hpbm, hpmc, hpgg, hpmaindw, %1 AS s, %2 AS q, %3 AS m "
                                 "FROM warehouse WHERE %4) WHERE s <> 0 GROUP BY a, b, c, d")
                      .arg(side, quantity, Rules::amountSql(), read.rows.sqlText()),
                  params, [&](const VariantList &v) {
                      add(v.at(0).toText(), v.at(1).toText(), v.at(2).toText(), v.at(3).toText(), v.at(4).toNumber(),
                          v.at(5).toNumber());
                      return true;
                  });
    if (!read.closingRows.isAlways())
        cn.forEachRow(QStringLiteral("SELECT hpbm, hpmc, hpgg, hpmaindw, fkfs, fkje, fylx, fyje FROM warehouse WHERE %1")
                          .arg(read.closingRows.sqlText()),
                      read.closingRows.params(), [&](const VariantList &v) {
                          double q = 0, a = 0;
                          if (closingCounts(r.kind, carriedOf(v.at(4), v.at(5), v.at(6), v.at(7)), q, a))
                              add(v.at(0).toText(), v.at(1).toText(), v.at(2).toText(), v.at(3).toText(), q, a);
                          return true;
                      });
    // Goods code, name, pack size (hpgg) and unit order.
    std::sort(r.lines.begin(), r.lines.end(), [](const Line &a, const Line &b) {
        return joined({a.code, a.name, a.spec, a.unit}) < joined({b.code, b.name, b.spec, b.unit});
    });
    for (const Line &l : r.lines)
        r.total += l.amount;
}

// The profit: what the closings carried per stock key, then the movements
// since, matched per key; a line per goods item that went out in the
// period (items that differ only in their code share the line of the code
// that went out first), in the order the items first went out.
void profitLines(Connection &cn, Result &r, const Reading &read, const Condition &panel, const Progress &progress)
{
    const QString start = StockQuery::dayBound(r.filter.startDate, " 00:00:00");
    ProfitPass pass(start);
    for (const Carry &c : ProfitCarry::read(cn, r.period, scopeOf(r.filter), panel)) {
        pass.carry(c);
        if (start.isEmpty())
            r.carries.insert(stockKey(c.netid, c.key), std::make_shared<const Carry>(c));
    }
    addFlows(cn, read.rows, pass, progress);
    pass.run();

    struct Pending
    {
        QString first;    // the first outbound moment …
        QString itemKey;  // … and the item that went out then
        Line line;
    };
    QHash<QString, int> lineOf;
    QList<Pending> lines;
    for (int k = 0; k < pass.keyCount(); ++k) {
        const ProfitPass::Booked &b = pass.booked(k);
        if (b.firstOut.isEmpty())
            continue;
        const QStringList &t = pass.texts(k); // hpbm, hpmc, hpgg, ckmc, ph, hpmaindw
        const QString item = joined({t.at(0), t.at(1), t.at(2), t.at(5)});
        const QString key = joined({t.at(1), t.at(2), t.at(5)});
        auto it = lineOf.find(key);
        if (it == lineOf.end()) {
            it = lineOf.insert(key, int(lines.size()));
            lines.append(Pending{b.firstOut, item, Line{t.at(0), t.at(1), t.at(2), t.at(5), 0, 0}});
        }
        Pending &p = lines[it.value()];
        if (std::make_pair(b.firstOut, item) < std::make_pair(p.first, p.itemKey)) {
            p.first = b.firstOut;
            p.itemKey = item;
            p.line.code = t.at(0);
        }
        p.line.quantity += b.quantity;
        p.line.amount += b.profit;
    }
    std::sort(lines.begin(), lines.end(), [](const Pending &a, const Pending &b) {
        return std::make_pair(a.first, a.itemKey) < std::make_pair(b.first, b.itemKey);
    });
    for (const Pending &p : lines) {
        r.lines.append(p.line);
        r.total += p.line.amount;
    }
}

} // namespace

Result run(Connection &cn, Kind kind, const Filter &filter, const Progress &progress)
{
    Result result;
    result.kind = kind;
    result.filter = filter;
    // The highest row now: the detail reads nothing written after the run.
    cn.forEachRow(QStringLiteral("SELECT max(rowid) FROM warehouse"), {}, [&](const VariantList &row) {
        result.lastRow = row.at(0).isEmptyOrNull() ? 0 : row.at(0).toInt64();
        return false;
    });
    result.period = startingClosings(cn, filter);
    Condition panel;
    const Reading read = reading(cn, result, &panel);
    if (kind != Kind::Profit)
        sumLines(cn, result, read);
    else
        profitLines(cn, result, read, panel, progress);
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
    rows.reserve(result.lines.size() + 1);
    for (int i = 0; i <= result.lines.size(); ++i)
        rows << summaryRow(result, i);
    return rows;
}

QList<VariantList> detailRows(Connection &cn, const Result &result, int line)
{
    if (line < 0 || line >= result.lines.size())
        return {};
    const Line &l = result.lines.at(line);
    const Condition item = keyEquals("hpbm", l.code) && keyEquals("hpmc", l.name) && keyEquals("hpgg", l.spec) &&
                           keyEquals("hpmaindw", l.unit);

    // One line per voucher, warehouse, partner, staff, unit price and unit.
    struct Group
    {
        VariantList texts; // djrq, djlx, djbm, ckmc, dwmc, hpbm, hpmc, hpdw, djid, cklx, zymc
        double quantity = 0, amount = 0;
    };
    QList<Group> groups;
    QHash<QString, int> at;
    auto add = [&](const VariantList &texts, double hpdj, double quantity, double amount) {
        QString key;
        for (const Variant &t : texts)
            key += foldCase(t.toText()) + QChar(31);
        key += vb::generalNumberText(hpdj);
        auto it = at.find(key);
        if (it == at.end()) {
            it = at.insert(key, int(groups.size()));
            groups.append(Group{texts});
        }
        groups[it.value()].quantity += quantity;
        groups[it.value()].amount += amount;
    };
    auto texts = [](const VariantList &v) {
        VariantList t = v.mid(0, 11);
        t[0] = Rules::momentText(t.at(0));
        for (int i = 1; i < t.size(); ++i)
            t[i] = t.at(i).toText();
        return t;
    };

    // The item's rows drive, found on the goods index (CROSS JOIN keeps that
    // order); the run's condition filters them.
    const Reading read = reading(cn, result);
    VariantList params;
    const QString side = Rules::sideSql(result.kind, params);
    const QString quantity = Rules::quantitySql(params);
    const Condition found = item && read.days;
    params += found.params();
    params += read.rows.params();
    const QString columns = QStringLiteral("djrq, djlx, djbm, ckmc, dwmc, hpbm, hpmc, hpdw, djid, cklx, zymc");
    cn.forEachRow(QStringLiteral("SELECT %1, hpdj, q, m FROM (SELECT %1, hpdj, %2 AS s, %3 AS q, %4 AS m FROM "
                                 "(SELECT rowid AS r FROM warehouse WHERE %5) AS item CROSS JOIN warehouse "
                                 "ON warehouse.rowid = item.r WHERE %6) WHERE s <> 0")
                      .arg(columns, side, quantity, Rules::amountSql(), found.sqlText(), read.rows.sqlText()),
                  params, [&](const VariantList &v) {
                      add(texts(v), v.at(11).toNumber(), v.at(12).toNumber(), v.at(13).toNumber());
                      return true;
                  });

    // The closing rows the run counted: the sales or purchase side they
    // carried, or (the profit) what they carried for it: the outbound
    // quantity and profit, else the layer they left.
    if (!read.closingRows.isAlways()) {
        const Condition closing = item && read.closingRows;
        cn.forEachRow(QStringLiteral("SELECT %1, hpdj, fkfs, fkje, fylx, fyje, %2 FROM warehouse WHERE %3")
                          .arg(columns, Rules::stockKeySql(), closing.sqlText()),
                      closing.params(), [&](const VariantList &v) {
                          double q = 0, a = 0;
                          if (result.kind != Kind::Profit) {
                              if (!closingCounts(result.kind, carriedOf(v.at(12), v.at(13), v.at(14), v.at(15)), q, a))
                                  return true;
                          } else {
                              const auto c = result.carries.value(foldCase(v.at(16).toText()));
                              if (!c || (!c->wentOut() && c->layerQuantity <= 0))
                                  return true;
                              q = c->wentOut() ? c->outQuantity : c->layerQuantity;
                              a = c->wentOut() ? c->profit : c->layerAmount;
                          }
                          add(texts(v), v.at(11).toNumber(), q, a);
                          return true;
                      });
    }
    // Newest first, then type, number and warehouse.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        for (int i : {0, 1, 2, 3}) {
            const QString x = a.texts.at(i).toText(), y = b.texts.at(i).toText();
            if (x != y)
                return i == 0 ? x > y : x < y;
        }
        return false;
    });
    QList<VariantList> out;
    out.reserve(groups.size());
    for (const Group &g : groups) {
        const VariantList &t = g.texts;
        out << VariantList{t.at(0), t.at(1), t.at(2), t.at(3), t.at(4), t.at(5), t.at(6), shown(g.quantity),
                           shown(g.amount), t.at(7), t.at(8), t.at(9), t.at(10)};
    }
    return out;
}

} // namespace Analysis
