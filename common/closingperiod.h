#pragma once
// Which ledger rows count from a unit's month-end closing on: the one rule
// behind the month-end reviews and calculators, the stock sums, the
// analyses and the statements.
//
// A closing is a moment per unit (network identity, `netid`): the `djrq` of
// its "物流月结"/"钱流月结"/"资产负债" rows. Its own rows ("物流月结", "钱流月结",
// "资产负债" at that moment) carry the balances and running totals of
// everything up to it; any other row dated exactly at the moment belongs to
// the closed period. So, per unit with a bound L:
//
//   since    rows dated strictly after L (what a computation reads when it
//            carries the closing's stored values itself);
//   from     L's own closing rows plus the rows strictly after L (what a
//            computation reads when the closing rows must bring their
//            totals: book stock, the reviews, the analyses);
//   closing  L's own closing rows only.
//
// A unit without a bound (never closed) counts all its rows; with no closing
// anywhere nothing is restricted. An upper moment E, when given, bounds
// every rule (djrq <= E). A Null `netid` counts as the empty text (the
// stand-alone unit), in the rows and in the bounds.
//
// The conditions are made for the index warehouse(djlx, netid, djrq): the
// caller's own condition (its voucher types first) is repeated inside each
// unit's branch, so every branch is one index range.

#include "core/PlumeSuperData/condition.h"

#include <QHash>
#include <QString>
#include <QStringList>

class Connection;

namespace mOften {

// Whose rows count: one unit's (a network identity, "" for a stand-alone
// unit, which also takes rows whose netid is Null) or every unit's.
class UnitScope
{
public:
    static UnitScope all() { return UnitScope(); }
    static UnitScope unit(const QString &netid);

    bool isAll() const { return m_all; }
    QString netid() const { return m_netid; }
    // The rows of the scope (holds always for every unit).
    Condition condition() const;

private:
    bool m_all = true;
    QString m_netid;
};

class ClosingPeriod
{
public:
    // The three uses, by their names in the month-end and report windows:
    // the month-end review of the own unit from its newest closing to E
    // (`from` with an upper moment); the rows since each unit's newest
    // closing (`since`); the rows at or after it (`from`).
    static ClosingPeriod review(Connection &cn, const QString &netid, const QString &upper);
    static ClosingPeriod newest(Connection &cn, const QString &upper = QString());
    // No bound: every row (up to upper).
    static ClosingPeriod everything(const QString &upper = QString());
    // Explicit bounds, unit -> closing moment "yyyy-mm-dd hh:mm:ss" (the
    // statements' period between two closings of a unit).
    static ClosingPeriod fromBounds(const QHash<QString, QString> &bounds, const QString &upper = QString());

    // Each unit's newest closing moment, by one grouped query on the index
    // warehouse(djlx, netid, djrq); the key is the netid as stored (Null as
    // "").
    static QHash<QString, QString> newestClosings(Connection &cn);
    // Each unit's newest closing made within [lower, upper] (either end
    // empty: open), with upper as the upper moment: the bounds of a report
    // over a date range, whose rows count from the newest closing inside the
    // range on; a unit that closed only before or after the range has none.
    static ClosingPeriod newestWithin(Connection &cn, const QString &lower, const QString &upper);
    // The newest closing moment of one unit ("" when it never closed);
    // with `before`, the newest strictly before that moment.
    static QString newestClosing(Connection &cn, const QString &netid, const QString &before = QString());
    // The units (netid as stored, "" for the stand-alone unit and Null) that
    // hold rows of the types, each once as the ledger compares units: found
    // by seeks on the index (djlx, netid, …), never by reading the rows.
    static QStringList unitsWith(Connection &cn, const VariantList &types);
    // The rows of `own` (whose types must be `types`) as one branch per unit
    // that holds such rows (two for the stand-alone unit: "" and Null), so
    // that each is an index range.
    static QList<Condition> everyUnit(Connection &cn, const Condition &own, const VariantList &types);
    // The bounds of a report over days from `start` to `end` (moments
    // "yyyy-mm-dd hh:mm:ss", either empty: open): each unit's newest closing
    // strictly before the start, or, without a start, at or before the end
    // (the newest when neither is given); the end is the upper moment. So
    // no closing inside the days is a bound, and the figures of the days are
    // those of their rows whether or not the unit closed meanwhile.
    static ClosingPeriod forDays(Connection &cn, const QString &start, const QString &end);

    // The bound of the unit ("" when it has none). Units compare without
    // regard to case, as the ledger's text does.
    QString bound(const QString &netid) const;
    QString upper() const { return m_upper; }
    // The units that have a bound, and their bounds.
    QHash<QString, QString> bounds() const;
    bool hasBounds() const { return !m_bounds.isEmpty(); }
    // The same bounds with another upper moment.
    ClosingPeriod withUpper(const QString &upper) const;

    Condition since(const UnitScope &scope, const Condition &own = Condition()) const;
    Condition from(const UnitScope &scope, const Condition &own = Condition()) const;
    Condition closing(const UnitScope &scope, const Condition &own = Condition()) const;
    // The same rows as disjoint branches, one index range each (the OR of
    // them is since / from / closing): for a pass that reads each branch on
    // its own (UNION ALL), so that a covering index serves every branch.
    QList<Condition> sinceBranches(const UnitScope &scope, const Condition &own = Condition()) const;
    QList<Condition> fromBranches(const UnitScope &scope, const Condition &own = Condition()) const;
    QList<Condition> closingBranches(const UnitScope &scope, const Condition &own = Condition()) const;

    // The voucher types of a closing's own rows. A closing is a closing
    // whichever of them it wrote (one that found no goods and no partners
    // writes only its 资产负债 rows): each marks its moment.
    static QStringList closingTypes();
    static VariantList closingTypeValues();

private:
    enum class Rule { Since, From, Closing };
    Condition rows(Rule rule, const UnitScope &scope, const Condition &own) const;
    QList<Condition> branches(Rule rule, const UnitScope &scope, const Condition &own) const;
    QList<Condition> unitRows(Rule rule, const QString &netid, const Condition &own) const;
    QList<Condition> unclosedUnits() const;

    struct Bound
    {
        QString netid; // as given
        QString moment;
    };
    QHash<QString, Bound> m_bounds; // by the folded unit
    QString m_upper;
};

// The rows of any of the branches (never, for none).
Condition anyOf(const QList<Condition> &branches);

// Text compared as the ledger compares it: TextRule::fold (the data
// layer's one rule, core/PlumeSuperData/textrule.h). For hash keys in memory.
QString foldCase(const QString &text);

} // namespace mOften
