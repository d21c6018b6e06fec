#include "stockquery.h"

#include "common/closingperiod.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/worktable.h"

#include "platform/vbhelpers.h"


namespace StockQuery {

namespace {

using mOften::ClosingPeriod;
using mOften::UnitScope;

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A number as the lists write it; never "-0.00".
QString written(double x, const char *pattern)
{
    const QString text = vb::formatNumber(x, QString::fromLatin1(pattern));
    return vb::Val(text) == 0 ? vb::formatNumber(0, QString::fromLatin1(pattern)) : text;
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

Condition rowsCounted(Connection &cn, const StockBook::StockVariant &variant, const mOften::UnitScope &scope,
                      const Filter &filter, const Condition &panel)
{
    // Each unit from its newest closing before the days (ClosingPeriod::
    // forDays): that closing's own rows, which carry the balances, and the
    // other kinds' rows after it. A later closing's rows are never read: they
    // carry what the rows read count already.
    const ClosingPeriod period =
        ClosingPeriod::forDays(cn, dayBound(filter.startDate, " 00:00:00"), dayBound(filter.endDate, " 23:59:59"));
    const QString closing = word(VoucherType::GoodsClosing);
    VariantList others;
    for (const StockBook::Kind &k : variant.kinds)
        if (word(k.type) != closing && k.side != StockBook::Side::Neither)
            others << word(k.type);
    Condition rows = period.from(scope, Condition::in(QStringLiteral("djlx"), others) && panel);
    if (period.hasBounds())
        rows = rows || period.closing(scope, Condition::equals(QStringLiteral("djlx"), closing) && panel);
    return rows;
}

Result run(Connection &cn, const Spec &spec, const Filter &filter)
{
    // The highest row now: the detail reads nothing written after the run.
    qint64 last = 0;
    cn.forEachRow(QStringLiteral("SELECT max(rowid) FROM warehouse"), {}, [&](const VariantList &row) {
        last = row.at(0).isEmptyOrNull() ? 0 : row.at(0).toInt64();
        return false;
    });
    const UnitScope scope = filter.ownNetwork ? UnitScope::unit(filter.networkId) : UnitScope::all();
    Result r;
    FilterTables tables;
    const Condition panel =
        filterCondition(cn, filter, tables) && Condition::sql(QStringLiteral("warehouse.rowid <= ?"), {last});
    r.warehouses = tables.warehouses;
    r.goods = tables.goods;
    r.rows = rowsCounted(cn, spec.book, scope, filter, panel);
    r.lines = StockBook::book(spec.book, StockBook::sums(cn, spec.book, r.rows));
    r.total = StockBook::totalValue(r.lines);
    return r;
}

VariantList summaryRow(const Spec &spec, const Result &result, int i)
{
    VariantList row;
    if (i == result.lines.size()) {
        for (const QString &column : spec.summaryColumns)
            row << (column == QLatin1String("sshpje") ? written(result.total, "0.00") : QString());
        row[0] = totalCaption();
        return row;
    }
    const StockBook::Line &l = result.lines.at(i);
    for (const QString &column : spec.summaryColumns) {
        if (column == QLatin1String("sshpsl"))
            row << written(l.stock, "0.00");
        else if (column == QLatin1String("shpdj"))
            row << written(l.cost, "0.000");
        else if (column == QLatin1String("sshpje"))
            row << written(l.value, "0.00");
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

QList<VariantList> detailRows(Connection &cn, const Spec &spec, const Result &result, const QStringList &key)
{
    if (key.size() != spec.book.key.size())
        return {};
    // The item's rows among those the run counted, found on the goods index.
    Condition item;
    for (int i = 0; i < key.size(); ++i)
        item &= keyEquals(spec.book.key.at(i), key.at(i));
    // The item's rows drive (CROSS JOIN keeps that order), the run's
    // condition filters them.
    const QString from = QStringLiteral("(SELECT rowid AS r FROM warehouse WHERE %1) AS item CROSS JOIN warehouse "
                                        "ON warehouse.rowid = item.r")
                             .arg(item.sqlText());

    const QStringList &groups = groupColumns(spec.detail);
    QStringList inner, outer;
    for (int i = 0; i < groups.size(); ++i) {
        const QString &g = groups.at(i);
        inner << (g == QLatin1String("hpdj") ? QStringLiteral("hpdj AS g%1").arg(i)
                                              : QStringLiteral("ifnull(%1, '') AS g%2").arg(g).arg(i));
        outer << QStringLiteral("g%1").arg(i);
    }
    // q: the base quantity of a line, opening stock made positive. The
    // first four group columns are the date, type, number and warehouse.
    const QString sql =
        QStringLiteral("SELECT %1, total(hpsl), avg(hpdj), total(q), total(hpje) FROM (SELECT %2, hpsl, hpdj, hpje, "
                       "CASE WHEN djlx = ? AND shpsl < 0 THEN -shpsl ELSE shpsl END AS q FROM %3 WHERE %4) "
                       "GROUP BY %1 ORDER BY g0 DESC, g1, g2, g3")
            .arg(outer.join(QStringLiteral(", ")), inner.join(QStringLiteral(", ")), from, result.rows.sqlText());
    VariantList params = {word(VoucherType::OpeningStock)};
    params += item.params();
    params += result.rows.params();

    const QString closing = word(VoucherType::GoodsClosing);
    QList<VariantList> out;
    const int n = int(groups.size());
    cn.forEachRow(sql, params, [&](const VariantList &r) {
        QHash<QString, Variant> v;
        for (int i = 0; i < n; ++i)
            v.insert(groups.at(i), r.at(i));
        const double sumHpsl = r.at(n).toNumber(), avgHpdj = r.at(n + 1).toNumber(), sumQty = r.at(n + 2).toNumber(),
                     sumHpje = r.at(n + 3).toNumber();
        if (spec.detail == Detail::Priced) {
            const bool closingLine = v.value("djlx").toText() == closing;
            v.insert("sshpsl", written(closingLine ? sumHpsl : sumQty, "0.00"));
            v.insert("sshpdj", written(closingLine ? avgHpdj : (sumQty == 0 ? 0 : sumHpje / sumQty), "0.000"));
            v.insert("shpje", written(sumHpje, "0.00"));
        } else {
            v.insert("shpsl", written(sumHpsl, "0.00"));
            v.insert("shpje", written(sumHpje, "0.00"));
        }
        VariantList row;
        for (const QString &c : spec.detailColumns)
            row << v.value(c);
        out << row;
        return true;
    });
    return out;
}

} // namespace StockQuery
