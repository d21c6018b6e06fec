#include "stockquery.h"

#include "common/closingperiod.h"
#include "common/stocktotals.h"
#include "common/textnumbers.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/worktable.h"

#include "platform/vbhelpers.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>


namespace StockQuery {

namespace {

using mOften::ClosingPeriod;
using mOften::UnitScope;

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A number as the lists write it, to `decimals` places; never "-0.00".
QString written(double x, int decimals)
{
    const QString pattern = decimals == 2 ? QStringLiteral("0.00") : QStringLiteral("0.000");
    return vb::formatNumber(vb::roundHalfAway(x, decimals) == 0 ? 0.0 : x, pattern);
}

// A key column equal to a key text as the stock book groups it (Null as the
// empty text, without regard to case): `col = ?` so that the goods index
// serves it.
Condition keyEquals(const QString &column, const QString &value)
{
    if (value.isEmpty())
        return Condition::isEmpty(column);
    return Condition::equals(column, value);
}

// djlx IN the variant's kinds other than the closing rows (which count by
// the closing rule alone).
Condition ownTypes(const StockBook::StockVariant &variant)
{
    const QString closing = word(VoucherType::GoodsClosing);
    VariantList others;
    for (const StockBook::Kind &k : variant.kinds)
        if (word(k.type) != closing && k.side != StockBook::Side::Neither)
            others << word(k.type);
    return Condition::in(QStringLiteral("djlx"), others);
}

// The detail's columns as read from the grouped query, before formatting.
const QStringList &groupColumns(Detail detail)
{
    static const QStringList priced = {"djrq", "djlx", "djbm", "ckmc", "hpbm", "hpmc",
                                       "hpdw", "dwmc", "zymc", "djid", "cklx"};
    static const QStringList posted = {"djrq", "djlx", "djbm", "ckmc", "hpbm", "hpmc", "hpdj",
                                       "hpdw", "dwmc", "zymc", "djid", "cklx"};
    return detail == Detail::Priced ? priced : posted;
}

} // namespace

const Spec &current()
{
    static const Spec s{StockBook::stockQuery(),
                        {"hpbm", "hpmc", "hpgg", "sshpsl", "hpmaindw", "shpdj", "sshpje"},
                        Detail::Priced,
                        {"djrq", "djlx", "djbm", "ckmc", "dwmc", "hpbm", "hpmc", "sshpsl", "sshpdj", "shpje", "hpdw",
                         "djid", "cklx", "zymc"}};
    return s;
}

const Spec &older()
{
    static const Spec s{StockBook::olderStockQuery(),
                        {"hpbm", "hpmc", "sshpsl", "hpmaindw", "shpdj", "sshpje"},
                        Detail::Posted,
                        {"djrq", "djlx", "djbm", "ckmc", "hpbm", "hpmc", "shpsl", "shpje", "hpdw", "dwmc", "djid",
                         "cklx", "zymc"}};
    return s;
}

QString totalCaption()
{
    return QStringLiteral("  合  计");
}

namespace {

// A table of the run's own holding the parts of a list, as one text column
// `k` (without regard to case).
std::shared_ptr<WorkTable> listTable(Connection &cn, const char *stem, const QStringList &parts)
{
    auto t = std::make_shared<WorkTable>(cn, QString::fromLatin1(stem),
                                         QList<Schema::Column>{{QStringLiteral("k"), Schema::ColumnType::Text, {}}});
    for (const QString &k : parts)
        cn.Execute(QStringLiteral("INSERT INTO %1 (k) VALUES (?)").arg(t->name()), {k});
    return t;
}

} // namespace

QString dayBound(const QString &text, const char *time)
{
    const QDateTime d = vb::parseDate(vb::Trim(text));
    return d.isValid() ? vb::dayText(d.date()) + QString::fromLatin1(time) : QString();
}

Condition filterCondition(Connection &cn, const Filter &filter, FilterTables &tables, const FilterRules &rules)
{
    Condition c;
    if (!vb::Trim(filter.warehouses).isEmpty()) {
        tables.warehouses = listTable(cn, "StockQueryCk", filter.warehouses.split(QLatin1Char('~')));
        c &= Condition::sql(QStringLiteral("trim(ifnull(ckmc, '')) COLLATE NOCASE IN (SELECT k FROM %1)")
                                .arg(tables.warehouses->name()));
    }
    if (!vb::Trim(filter.goodsNames).isEmpty()) {
        const QStringList names = filter.goodsNames.split(QLatin1Char('~'));
        const QStringList codes = filter.goodsCodes.split(QLatin1Char('~'));
        // k: code, char(31), name; a name matched alone: char(30), name.
        QStringList keys;
        bool alone = false;
        for (int i = 0; i < names.size(); ++i) {
            if (i < codes.size())
                keys << codes.at(i) + QChar(31) + names.at(i);
            else if (rules.codelessNames) {
                keys << QChar(30) + names.at(i);
                alone = true;
            }
        }
        tables.goods = listTable(cn, "StockQueryHp", keys);
        QString sql = QStringLiteral("(trim(ifnull(hpbm, '')) || char(31) || trim(ifnull(hpmc, ''))) "
                                     "COLLATE NOCASE IN (SELECT k FROM %1)");
        if (alone)
            sql = QStringLiteral("(%1 OR (char(30) || trim(ifnull(hpmc, ''))) COLLATE NOCASE IN (SELECT k FROM %2))")
                      .arg(sql, QStringLiteral("%1"));
        c &= Condition::sql(sql.arg(tables.goods->name()));
    }
    const QString start = dayBound(filter.startDate, " 00:00:00");
    const QString end = dayBound(filter.endDate, " 23:59:59");
    if (!start.isEmpty() && rules.startBounds)
        c &= Condition::compare(QStringLiteral("djrq"), QStringLiteral(">="), start);
    if (!end.isEmpty())
        c &= Condition::compare(QStringLiteral("djrq"), QStringLiteral("<="), end);
    return c;
}

namespace {

// One unit's branches of the rows counted; `wholeHistory`: the unit has no
// closing bound, so its branches are all its rows of the types within the
// filter (and the days, when given).
struct UnitRows
{
    QString netid;
    bool wholeHistory = false;
    QList<Condition> branches;
};

// The rows counted per unit: the units without a closing bound first (in
// the order found), then the others, so that a key's first spelling comes
// from the same unit whether the whole histories are read as rows or from
// the stock totals.
QList<UnitRows> unitRows(Connection &cn, const StockBook::StockVariant &variant, const mOften::UnitScope &scope,
                         const Filter &filter, const Condition &panel)
{
    const QString closing = word(VoucherType::GoodsClosing);
    const Condition closingRows = Condition::equals(QStringLiteral("djlx"), closing) && panel;
    const Condition ownRows = ownTypes(variant) && panel;
    // A unit at a time (its netid equal), so that the days bound the range of
    // the stock index that each branch reads.
    QStringList units;
    if (scope.isAll())
        units = ClosingPeriod::unitsWith(cn, StockBook::kinds(variant).params());
    else
        units << scope.netid();
    const QString start = dayBound(filter.startDate, " 00:00:00");
    QList<UnitRows> out;
    if (!start.isEmpty()) {
        // From a start day on, every unit's newest closing before it lies
        // before the days: the rows of the days are the figure, its closing
        // rows none of them.
        for (const QString &u : std::as_const(units))
            out << UnitRows{u, false, ClosingPeriod::everything().fromBranches(UnitScope::unit(u), ownRows)};
        return out;
    }
    // Each unit from its newest closing at or before the end day (the newest
    // without one): that closing's own rows, which carry the balances, and
    // the other kinds' rows after it. A later closing's rows are never read:
    // they carry what the rows read count already.
    const QString end = dayBound(filter.endDate, " 23:59:59");
    const ClosingPeriod period = ClosingPeriod::forDays(cn, QString(), end);
    QList<UnitRows> closed;
    for (const QString &u : std::as_const(units)) {
        UnitRows r{u, period.bound(u).isEmpty(),
                   period.fromBranches(UnitScope::unit(u), ownRows) + period.closingBranches(UnitScope::unit(u), closingRows)};
        (r.wholeHistory ? out : closed) << r;
    }
    return out + closed;
}

// What a run reads: the result without its lines, and the rows per unit
// with the filter's own part (without the highest row) that the stock
// totals read.
struct Plan
{
    Result result;
    QList<UnitRows> units;
    Condition filter;
};

Plan plan(Connection &cn, const Spec &spec, const Filter &filter, qint64 lastRow)
{
    const UnitScope scope = filter.ownNetwork ? UnitScope::unit(filter.networkId) : UnitScope::all();
    Plan p;
    p.result.lastRow = lastRow;
    FilterTables tables;
    p.filter = filterCondition(cn, filter, tables);
    const Condition panel = p.filter && Condition::sql(QStringLiteral("warehouse.rowid <= ?"), {lastRow});
    p.result.warehouses = tables.warehouses;
    p.result.goods = tables.goods;
    p.units = unitRows(cn, spec.book, scope, filter, panel);
    for (const UnitRows &u : std::as_const(p.units))
        p.result.branches += u.branches;
    p.result.rows = mOften::anyOf(p.result.branches);
    return p;
}

StockTotals::Reading readingOf(const Spec &spec, const Plan &p)
{
    StockTotals::Reading r;
    for (const UnitRows &u : p.units) {
        if (u.wholeHistory)
            r.whole << StockTotals::Whole{ownTypes(spec.book) && p.filter && Condition::equals(QStringLiteral("netid"), u.netid),
                                          u.branches};
        else
            r.rows += u.branches;
    }
    return r;
}

} // namespace

StockTotals::Reading totalsReading(Connection &cn, const Spec &spec, const Filter &filter, qint64 lastRow)
{
    return readingOf(spec, plan(cn, spec, filter, lastRow));
}

QList<Condition> rowsCounted(Connection &cn, const StockBook::StockVariant &variant, const mOften::UnitScope &scope,
                             const Filter &filter, const Condition &panel)
{
    QList<Condition> out;
    for (const UnitRows &u : unitRows(cn, variant, scope, filter, panel))
        out += u.branches;
    return out;
}

Result run(Connection &cn, const Spec &spec, const Filter &filter)
{
    // Without days every unit that never closed counts its whole history:
    // read from the stock totals when they are kept, in one snapshot with
    // the highest row, so that they hold exactly the rows up to it.
    const bool whole = dayBound(filter.startDate, "").isEmpty() && dayBound(filter.endDate, "").isEmpty() &&
                       StockTotals::serves(spec.book);
    std::optional<Transaction> snapshot;
    if (whole)
        snapshot.emplace(cn);
    const bool totals = whole && StockTotals::ready(cn);
    // The highest row now: the detail reads nothing written after the run.
    const qint64 last = qint64(cn.firstValue(QStringLiteral("SELECT max(rowid) FROM warehouse")).toNumber());
    Plan p = plan(cn, spec, filter, last);
    Result &r = p.result;
    r.lines = StockBook::book(spec.book, totals ? StockTotals::sums(cn, spec.book, readingOf(spec, p))
                                                : StockBook::sums(cn, spec.book, r.branches));
    r.total = StockBook::totalValue(r.lines);
    if (snapshot)
        snapshot->commit();
    return r;
}

Result counted(Connection &cn, const Spec &spec, const Filter &filter, qint64 lastRow)
{
    return plan(cn, spec, filter, lastRow).result;
}

VariantList summaryRow(const Spec &spec, const Result &result, int i)
{
    VariantList row;
    if (i == result.lines.size()) {
        for (const QString &column : spec.summaryColumns)
            row << (column == QLatin1String("sshpje") ? written(result.total, 2) : QString());
        row[0] = totalCaption();
        return row;
    }
    const StockBook::Line &l = result.lines.at(i);
    for (const QString &column : spec.summaryColumns) {
        if (column == QLatin1String("sshpsl"))
            row << written(l.stock, 2);
        else if (column == QLatin1String("shpdj"))
            row << written(l.cost, 3);
        else if (column == QLatin1String("sshpje"))
            row << written(l.value, 2);
        else
            row << l.key.value(int(spec.book.key.indexOf(column)));
    }
    return row;
}

QList<VariantList> summaryRows(const Spec &spec, const Result &result)
{
    QList<VariantList> rows;
    rows.reserve(result.lines.size() + 1);
    for (int i = 0; i <= result.lines.size(); ++i)
        rows << summaryRow(spec, result, i);
    return rows;
}

QList<VariantList> detailRows(Connection &cn, const Spec &spec, const Result &result, const StockBook::Key &key)
{
    if (key.size() != spec.book.key.size())
        return {};
    // The item's rows among those the run counted, found on the goods index
    // (its code and name are the index's range; the other columns a line
    // shows are read by rowid, a few thousand rows at most); an item without
    // a code or name is looked for without it.
    Condition item;
    for (int i = 0; i < key.size(); ++i)
        item &= keyEquals(spec.book.key.at(i), key.value(i));
    const bool seekable = !key.value(0).isEmpty() && !key.value(1).isEmpty();
    const QString from = seekable ? QStringLiteral("warehouse INDEXED BY ix_warehouse_goods") : QStringLiteral("warehouse");

    // The item's rows are grouped into lines here (a few thousand at most):
    // the group columns as stored (Null as the empty text; the unit price
    // as a number), the quantity, price and amount summed.
    const QStringList &groups = groupColumns(spec.detail);
    QStringList columns;
    for (const QString &g : groups)
        columns << (g == QLatin1String("hpdj") ? QStringLiteral("hpdj") : QStringLiteral("ifnull(%1, '')").arg(g));
    // q: the base quantity of a line, opening stock made positive.
    const QString sql = QStringLiteral("SELECT %1, hpsl, hpdj, CASE WHEN djlx = ? AND shpsl < 0 THEN -shpsl ELSE shpsl END, "
                                       "hpje FROM %2 WHERE %3 AND (%4)")
                            .arg(columns.join(QStringLiteral(", ")), from, item.sqlText(), result.rows.sqlText());
    VariantList params = {word(VoucherType::OpeningStock)};
    params += item.params();
    params += result.rows.params();

    struct Line
    {
        // The group columns whose first row held a number, with its value
        // (the others are Null or a text, read back from the group key).
        std::vector<std::pair<int, Variant>> numbers;
        double hpsl = 0, priceSum = 0, quantity = 0, amount = 0;
        int prices = 0;
    };
    const int n = int(groups.size());
    // The group key of a row: per group column its kind (Null, number, text,
    // as SQL groups: 1 and 1.0 alike), its length and its bytes (a text's
    // own, a number's value, read as a number: reading it as text would
    // change the value's type for the value read after it). A line's number
    // is its key's in `keys`.
    TextNumbers keys;
    std::vector<Line> lines;
    std::string groupKey;
    cn.forEachRawRow(sql, params, [&](sqlite3_stmt *st) {
        groupKey.clear();
        for (int i = 0; i < n; ++i) {
            const int type = sqlite3_column_type(st, i);
            const char *bytes = nullptr;
            int size = 0;
            double number = 0;
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                number = sqlite3_column_double(st, i);
                bytes = reinterpret_cast<const char *>(&number);
                size = int(sizeof number);
            } else if (type != SQLITE_NULL) {
                bytes = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                size = sqlite3_column_bytes(st, i);
            }
            groupKey += type == SQLITE_NULL ? 'n' : type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 'd' : 't';
            char digits[16];
            groupKey.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, size).ptr - digits));
            groupKey += ':';
            groupKey.append(bytes, size_t(size));
        }
        const size_t hash = TextNumbers::hashOf(groupKey);
        int at = keys.find(groupKey, hash);
        if (at < 0) {
            at = keys.add(groupKey, hash);
            Line l;
            for (int i = 0; i < n; ++i) {
                const int type = sqlite3_column_type(st, i);
                if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
                    l.numbers.emplace_back(i, Connection::columnValue(st, i));
            }
            lines.push_back(std::move(l));
        }
        Line &l = lines[size_t(at)];
        l.hpsl += sqlite3_column_double(st, n);
        if (sqlite3_column_type(st, n + 1) != SQLITE_NULL) {
            l.priceSum += sqlite3_column_double(st, n + 1);
            ++l.prices;
        }
        l.quantity += sqlite3_column_double(st, n + 2);
        l.amount += sqlite3_column_double(st, n + 3);
        return true;
    });
    // Each line's group columns read back from its key: kind and bytes.
    struct Part
    {
        char kind;
        std::string_view bytes;
    };
    std::vector<Part> parts(lines.size() * size_t(n));
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string_view key = keys.text(int(l));
        size_t at = 0;
        for (int i = 0; i < n; ++i) {
            const char kind = key[at];
            const size_t colon = key.find(':', at);
            size_t size = 0;
            std::from_chars(key.data() + at + 1, key.data() + colon, size);
            parts[l * size_t(n) + size_t(i)] = Part{kind, key.substr(colon + 1, size)};
            at = colon + 1 + size;
        }
    }
    auto part = [&](size_t line, int column) -> const Part & { return parts[line * size_t(n) + size_t(column)]; };
    // Newest first, then by type, number and warehouse (the first four group
    // columns), then by the rest.
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (part(a, 0).bytes != part(b, 0).bytes)
            return part(a, 0).bytes > part(b, 0).bytes;
        for (int i = 1; i < n; ++i)
            if (part(a, i).bytes != part(b, i).bytes)
                return part(a, i).bytes < part(b, i).bytes;
        return false;
    });
    // A group column's value as the line's first row held it; a text made
    // once for all the lines that show it (most columns repeat across an
    // item's lines: its code and name, the warehouses, partners, types).
    ShownTexts shown(n);
    auto value = [&](size_t line, int column) -> Variant {
        const Part &p = part(line, column);
        if (p.kind == 'n')
            return Variant::null();
        if (p.kind == 't')
            return Variant(shown.text(column, p.bytes));
        for (const auto &[c, v] : lines[line].numbers)
            if (c == column)
                return v;
        return Variant();
    };

    // Where each detail column comes from: a group column, or a figure.
    enum Source { Group, Quantity, Price, Amount, PostedQuantity };
    QList<std::pair<Source, int>> sources;
    for (const QString &c : spec.detailColumns) {
        if (spec.detail == Detail::Priced && c == QLatin1String("sshpsl"))
            sources.append({Quantity, 0});
        else if (spec.detail == Detail::Priced && c == QLatin1String("sshpdj"))
            sources.append({Price, 0});
        else if (c == QLatin1String("shpje"))
            sources.append({Amount, 0});
        else if (spec.detail == Detail::Posted && c == QLatin1String("shpsl"))
            sources.append({PostedQuantity, 0});
        else
            sources.append({Group, int(groups.indexOf(c))});
    }
    const int typeColumn = int(groups.indexOf(QStringLiteral("djlx")));
    const QByteArray closing = QByteArray(VoucherType::GoodsClosing);
    QList<VariantList> out;
    out.reserve(qsizetype(lines.size()));
    for (const size_t at : order) {
        const Line &l = lines[at];
        const bool closingLine = typeColumn >= 0 && part(at, typeColumn).kind == 't' &&
                                 QByteArrayView(part(at, typeColumn).bytes.data(),
                                                qsizetype(part(at, typeColumn).bytes.size())) == closing;
        const double averagePrice = l.prices ? l.priceSum / l.prices : 0.0;
        VariantList row;
        row.reserve(sources.size());
        for (const auto &[source, column] : sources) {
            switch (source) {
            case Group: row << (column >= 0 ? value(at, column) : Variant()); break;
            case Quantity: row << written(closingLine ? l.hpsl : l.quantity, 2); break;
            case Price:
                row << written(closingLine ? averagePrice : (l.quantity == 0 ? 0 : l.amount / l.quantity), 3);
                break;
            case Amount: row << written(l.amount, 2); break;
            case PostedQuantity: row << written(l.hpsl, 2); break;
            }
        }
        out << row;
    }
    return out;
}

} // namespace StockQuery
