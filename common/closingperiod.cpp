#include "closingperiod.h"

#include "stockbook.h"
#include "vouchertypes.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/vbhelpers.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace mOften {

namespace {

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A stored moment as its text (a date-time column may come back as a date).
QString momentText(const Variant &v)
{
    if (v.isEmptyOrNull())
        return QString();
    if (v.type() == Variant::Type::Date)
        return vb::dateTimeText(v.toDate());
    return v.toText();
}

Condition upperBound(const QString &upper)
{
    return upper.isEmpty() ? Condition() : Condition::sql(QStringLiteral("djrq <= ?"), {upper});
}

// The same bound kept from choosing an index: on a range of netid the index
// on type, unit and day is the one to serve, and a bound on the day alone
// would lead SQLite to the index on type and day, reading every unit's rows
// up to it.
Condition upperFilter(const QString &upper)
{
    return upper.isEmpty() ? Condition() : Condition::sql(QStringLiteral("+djrq <= ?"), {upper});
}

// Each unit's newest closing moment among the closing rows dated within
// `range`, by the netid as stored (Null as "").
QHash<QString, QString> newestIn(Connection &cn, const Condition &range)
{
    const Condition rows = Condition::in(QStringLiteral("djlx"), ClosingPeriod::closingTypeValues()) && range;
    QHash<QString, QString> bounds;
    cn.forEachRow(QStringLiteral("SELECT ifnull(netid, '') COLLATE NOCASE, max(djrq) FROM warehouse WHERE %1 GROUP BY 1")
                      .arg(rows.sqlText()),
                  rows.params(), [&](const VariantList &row) {
                      const QString moment = momentText(row.at(1));
                      if (!moment.isEmpty())
                          bounds.insert(row.at(0).toText(), moment);
                      return true;
                  });
    return bounds;
}

} // namespace

Condition anyOf(const QList<Condition> &branches)
{
    if (branches.isEmpty())
        return Condition::never();
    Condition any = branches.first();
    for (int i = 1; i < branches.size(); ++i)
        any = any || branches.at(i);
    return any;
}

QString foldCase(const QString &text)
{
    return TextRule::fold(text);
}

UnitScope UnitScope::unit(const QString &netid)
{
    UnitScope s;
    s.m_all = false;
    s.m_netid = netid;
    return s;
}

Condition UnitScope::condition() const
{
    if (m_all)
        return Condition();
    if (m_netid.isEmpty())
        return Condition::sql(QStringLiteral("(netid = '' OR netid IS NULL)"));
    return Condition::equals(QStringLiteral("netid"), m_netid);
}

QStringList ClosingPeriod::closingTypes()
{
    return {word(VoucherType::GoodsClosing), word(VoucherType::MoneyClosing), word(VoucherType::BalanceClosing)};
}

VariantList ClosingPeriod::closingTypeValues()
{
    VariantList out;
    for (const QString &t : closingTypes())
        out << t;
    return out;
}

QHash<QString, QString> ClosingPeriod::newestClosings(Connection &cn)
{
    return newestIn(cn, Condition());
}

ClosingPeriod ClosingPeriod::newestWithin(Connection &cn, const QString &lower, const QString &upper)
{
    Condition range;
    if (!lower.isEmpty())
        range &= Condition::sql(QStringLiteral("djrq >= ?"), {lower});
    range &= upperBound(upper);
    return fromBounds(newestIn(cn, range), upper);
}

QString ClosingPeriod::newestClosing(Connection &cn, const QString &netid, const QString &before)
{
    // Each type's newest moment straight from the index; the stand-alone
    // unit also owns the rows whose netid is Null. The four texts (with or
    // without the Null rows, with or without an upper bound) are made once,
    // the closing types written into them (the program's own words): the
    // batch list asks at every list.
    static const auto text = [](bool alone, bool bounded) {
        const QString below = bounded ? QStringLiteral(" AND djrq < ?") : QString();
        QStringList parts;
        for (const char *type : {VoucherType::GoodsClosing, VoucherType::MoneyClosing, VoucherType::BalanceClosing}) {
            const QString typeIs = StockBook::writtenSql(QStringLiteral("djlx = ?"), {word(type)});
            parts << QStringLiteral("SELECT max(djrq) AS d FROM warehouse WHERE %1 AND netid = ?").arg(typeIs) + below;
            if (alone)
                parts << QStringLiteral("SELECT max(djrq) AS d FROM warehouse WHERE %1 AND netid IS NULL").arg(typeIs) +
                             below;
        }
        return QStringLiteral("SELECT max(d) FROM (%1)").arg(parts.join(QStringLiteral(" UNION ALL ")));
    };
    static const QString texts[2][2] = {{text(false, false), text(false, true)}, {text(true, false), text(true, true)}};
    const bool alone = netid.isEmpty(), bounded = !before.isEmpty();
    VariantList params;
    for (int type = 0; type < 3; ++type) {
        params << netid;
        if (bounded)
            params << before;
        if (alone && bounded)
            params << before;
    }
    QString newest;
    cn.forEachRawRow(texts[alone][bounded], params, [&](sqlite3_stmt *row) {
        newest = momentText(Connection::columnValue(row, 0));
        return false;
    });
    return newest;
}

QStringList ClosingPeriod::unitsWith(Connection &cn, const VariantList &types)
{
    QStringList units;
    QSet<QString> seen;
    auto take = [&](const QString &netid) {
        if (!seen.contains(foldCase(netid))) {
            seen.insert(foldCase(netid));
            units << netid;
        }
    };
    for (const Variant &type : types) {
        // The next unit above the last one found, in the column's order.
        Variant last = Variant::null();
        for (;;) {
            bool found = false;
            cn.forEachRow(last.isNull() ? QStringLiteral("SELECT netid FROM warehouse WHERE djlx = ? AND netid IS NOT NULL "
                                                         "ORDER BY netid LIMIT 1")
                                        : QStringLiteral("SELECT netid FROM warehouse WHERE djlx = ? AND netid > ? "
                                                         "ORDER BY netid LIMIT 1"),
                          last.isNull() ? VariantList{type} : VariantList{type, last}, [&](const VariantList &r) {
                              last = r.at(0);
                              found = true;
                              return false;
                          });
            if (!found)
                break;
            take(last.toText());
        }
        cn.forEachRow(QStringLiteral("SELECT 1 FROM warehouse WHERE djlx = ? AND netid IS NULL LIMIT 1"), {type},
                      [&](const VariantList &) {
                          take(QString());
                          return false;
                      });
    }
    return units;
}

QList<Condition> ClosingPeriod::everyUnit(Connection &cn, const Condition &own, const VariantList &types)
{
    QList<Condition> out;
    for (const QString &netid : unitsWith(cn, types))
        out += everything().fromBranches(UnitScope::unit(netid), own);
    return out;
}

ClosingPeriod ClosingPeriod::forDays(Connection &cn, const QString &start, const QString &end)
{
    if (start.isEmpty())
        return end.isEmpty() ? newest(cn) : newestWithin(cn, QString(), end);
    return fromBounds(newestIn(cn, Condition::sql(QStringLiteral("djrq < ?"), {start})), end);
}

ClosingPeriod ClosingPeriod::review(Connection &cn, const QString &netid, const QString &upper)
{
    QHash<QString, QString> bounds;
    const QString last = newestClosing(cn, netid);
    if (!last.isEmpty())
        bounds.insert(netid, last);
    return fromBounds(bounds, upper);
}

ClosingPeriod ClosingPeriod::newest(Connection &cn, const QString &upper)
{
    return fromBounds(newestClosings(cn), upper);
}

ClosingPeriod ClosingPeriod::everything(const QString &upper)
{
    return fromBounds({}, upper);
}

ClosingPeriod ClosingPeriod::fromBounds(const QHash<QString, QString> &bounds, const QString &upper)
{
    ClosingPeriod p;
    for (auto it = bounds.begin(); it != bounds.end(); ++it)
        if (!it.value().isEmpty())
            p.m_bounds.insert(foldCase(it.key()), Bound{it.key(), it.value()});
    p.m_upper = upper;
    return p;
}

QString ClosingPeriod::bound(const QString &netid) const
{
    return m_bounds.value(foldCase(netid)).moment;
}

QHash<QString, QString> ClosingPeriod::bounds() const
{
    QHash<QString, QString> out;
    for (const Bound &b : m_bounds)
        out.insert(b.netid, b.moment);
    return out;
}

ClosingPeriod ClosingPeriod::withUpper(const QString &upper) const
{
    ClosingPeriod p = *this;
    p.m_upper = upper;
    return p;
}

Condition ClosingPeriod::since(const UnitScope &scope, const Condition &own) const
{
    return rows(Rule::Since, scope, own);
}

Condition ClosingPeriod::from(const UnitScope &scope, const Condition &own) const
{
    return rows(Rule::From, scope, own);
}

Condition ClosingPeriod::closing(const UnitScope &scope, const Condition &own) const
{
    return rows(Rule::Closing, scope, own);
}

Condition ClosingPeriod::rows(Rule rule, const UnitScope &scope, const Condition &own) const
{
    // The branches joined by OR and nothing else (a constant branch would
    // keep SQLite from serving each one by its index range).
    return anyOf(branches(rule, scope, own));
}

QList<Condition> ClosingPeriod::branches(Rule rule, const UnitScope &scope, const Condition &own) const
{
    if (!scope.isAll())
        return unitRows(rule, scope.netid(), own);
    if (m_bounds.isEmpty())
        return rule == Rule::Closing ? QList<Condition>() : QList<Condition>{own && upperBound(m_upper)};
    QList<Condition> out;
    for (const Bound &b : m_bounds)
        out += unitRows(rule, b.netid, own);
    if (rule != Rule::Closing) {
        // Units that never closed: all their rows.
        for (const Condition &units : unclosedUnits())
            out << (own && units && upperFilter(m_upper));
    }
    return out;
}

QList<Condition> ClosingPeriod::sinceBranches(const UnitScope &scope, const Condition &own) const
{
    return branches(Rule::Since, scope, own);
}

QList<Condition> ClosingPeriod::fromBranches(const UnitScope &scope, const Condition &own) const
{
    return branches(Rule::From, scope, own);
}

QList<Condition> ClosingPeriod::closingBranches(const UnitScope &scope, const Condition &own) const
{
    return branches(Rule::Closing, scope, own);
}

// The units without a bound (Null netid counting as ""), as index ranges of
// netid: below the first unit with a bound, between two in turn, above the
// last, in the order of the column's NOCASE collation (the UTF-8 bytes with
// ASCII letters folded); Null too unless the stand-alone unit has a bound.
// A NOT IN the bounded units would read every row of the types.
QList<Condition> ClosingPeriod::unclosedUnits() const
{
    std::vector<std::pair<QByteArray, QString>> bounded; // collation key, netid as given
    for (auto it = m_bounds.cbegin(); it != m_bounds.cend(); ++it)
        bounded.emplace_back(it.key().toUtf8(), it->netid);
    std::sort(bounded.begin(), bounded.end());
    QList<Condition> out;
    const QString *below = nullptr;
    for (const auto &[key, netid] : bounded) {
        if (below)
            out << Condition::sql(QStringLiteral("netid > ? AND netid < ?"), {*below, netid});
        else if (!netid.isEmpty())
            out << Condition::sql(QStringLiteral("netid < ?"), {netid});
        below = &netid;
    }
    out << Condition::sql(QStringLiteral("netid > ?"), {*below});
    if (!bounded.front().second.isEmpty())
        out << Condition::isNull(QStringLiteral("netid"));
    return out;
}

QList<Condition> ClosingPeriod::unitRows(Rule rule, const QString &netid, const Condition &own) const
{
    const QString l = bound(netid);
    // The closing's own rows and the rows after it, each an index range (one
    // range "djrq >= L AND (djrq > L OR closing types)" led SQLite to serve
    // the Null branch by the index on type and day, reading every unit's
    // rows after L).
    if (rule == Rule::From && !l.isEmpty())
        return unitRows(Rule::Since, netid, own) + unitRows(Rule::Closing, netid, own);
    Condition range;
    if (l.isEmpty()) {
        if (rule == Rule::Closing)
            return {};
    } else {
        const VariantList types = closingTypeValues();
        switch (rule) {
        case Rule::Since:
            range = Condition::sql(QStringLiteral("djrq > ?"), {l});
            break;
        case Rule::From:
            break;
        case Rule::Closing:
            range = Condition::sql(QStringLiteral("djrq = ? AND djlx IN (?, ?, ?)"), VariantList{l} + types);
            break;
        }
    }
    range = range && upperBound(m_upper);
    // One index range per branch: the stand-alone unit's Null rows get a
    // branch of their own.
    if (netid.isEmpty())
        return {own && Condition::sql(QStringLiteral("netid = ''")) && range,
                own && Condition::isNull(QStringLiteral("netid")) && range};
    return {own && Condition::equals(QStringLiteral("netid"), netid) && range};
}

} // namespace mOften
