#pragma once
// The stock alarm's engine (no widgets): which goods have alarm lines, the
// stock totals of their scopes, the alarm test and the reconciliation of the
// alarm records (Zj_BjRecord) with what holds now.
//
// The totals come from StockBook's `alarm()` variant: the signed stock per
// unit (netid), warehouse, goods code and base unit over each unit's rows
// from its newest closing on. `AlarmBook` keeps them in memory between
// checks: a check adds only the rows appended since the last one (rowid
// above the last seen), and rebuilds everything in one grouped pass when a
// unit's closing moment changed or a ledger row was changed or deleted (the
// counter that triggers on warehouse raise). Either way the totals equal a
// full recomputation (`AlarmBook::fullTotals`).
//
//   StockAlarm::AlarmBook book(*cn);
//   StockAlarm::CheckResult r = StockAlarm::check(*cn, book);  // one check
//   if (r.inserted > 0) ... show the notice
//
// A record is identified by goods code, goods name, scope and unit; it is
// replaced (deleted and inserted new, with an empty tag) when its total or
// a line changed, deleted when its alarm is over, kept (with its tag) when
// nothing changed. Deletions and insertions run in one transaction.

#include "common/stocktotals.h"
#include "core/PlumeSuperData/condition.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class Connection;

namespace StockAlarm {

// Scope names of the scopes "2" and "3".
QString localScope();  // "本地仓库"
QString allScope();    // "所有仓库"

// A goods item with alarm lines (BaseHP: bjss or bjxs not 0, bjlx not empty).
struct AlarmGoods
{
    QString hpbm, hpmc, hpdw, bjlx;
    double bjss = 0, bjxs = 0;
};
QList<AlarmGoods> readAlarmGoods(Connection &cn);

// The own network: netid of the identity row of Login_Self (trimmed temp
// "1"); empty without one.
QString ownNetworkId(Connection &cn);

// The alarm test: at or above the upper line, unless that is 0 (no upper
// line); at or below the lower line, 0 included.
bool alarmHolds(double total, double upper, double lower);

// Totals are kept to 6 decimals, so that residues of sums (1 in, ten 0.1
// out) count as 0.
double roundTotal(double total);

// One total of the scope a goods item's alarm type names.
struct ScopeTotal
{
    QString ckmc; // the warehouse, "本地仓库" or "所有仓库"
    QString hpbm, hpmaindw;
    double total = 0;
};

// One alarm record as the alarm writes it.
struct AlarmRecord
{
    QString ckmc, hpbm, hpmc, hpdw;
    double hpsl = 0, bjss = 0, bjxs = 0;
};

class AlarmBook
{
public:
    // One total: the item's key as one of its rows stores it, and the sum.
    struct Entry
    {
        QString netid, ckmc, hpbm, hpmaindw;
        double sum = 0;
    };

    explicit AlarmBook(Connection &cn);
    // The connection the next refresh reads through (a check on a worker
    // reads through its job's connection).
    void setConnection(Connection &cn) { m_cn = cn; }

    // Brings the totals up to date with the ledger: the appended rows, or a
    // rebuild. Returns true when it rebuilt. On an error (DataError) nothing
    // is changed, so the next refresh does the work again.
    bool refresh();
    // Rebuilds the totals in one grouped pass.
    void rebuild();

    // The totals of the goods' scopes, goods by goods in their order: scope
    // "1" one per warehouse of the own network, "2" the own network's
    // warehouses together, "3" every network's; none for an item without
    // rows in its scope or another type. Rounded to 6 decimals.
    QList<ScopeTotal> scopeTotals(const AlarmGoods &goods, const QString &ownNetwork) const;

    // The alarms that hold, goods by goods and scope by scope.
    QList<AlarmRecord> alarms(const QList<AlarmGoods> &goods, const QString &ownNetwork) const;

    // The totals kept, by the folded key.
    QHash<QString, Entry> totals() const { return m_totals; }
    // The totals a full recomputation gives.
    static QHash<QString, Entry> fullTotals(Connection &cn);
    // The highest rowid counted.
    qint64 lastRow() const { return m_lastRow; }

private:
    struct State
    {
        qint64 lastRow = 0;
        qint64 changes = 0;
        QHash<QString, QString> closings;
    };
    State readState();
    // Adds the sums of the rows above fromRow up to toRow; from the start
    // (fromRow 0) the units that never closed come from the stock totals
    // when `fromTotals` and they are kept.
    void add(QHash<QString, Entry> &into, qint64 fromRow, qint64 toRow, const QHash<QString, QString> &closings,
             bool fromTotals) const;
    void index();

    std::reference_wrapper<Connection> m_cn;
    bool m_built = false;
    qint64 m_lastRow = 0;
    qint64 m_changes = -1;
    QHash<QString, QString> m_closings;
    QHash<QString, Entry> m_totals;
    QMultiHash<QString, QString> m_byGoods; // folded goods code and unit -> keys
};

// The alarm's rows under the units' closing moments (netid -> moment):
// the variant's kinds from each unit's closing on, as the branches of one
// index range each.
QList<Condition> alarmRows(const QHash<QString, QString> &closings);
// The same rows up to `toRow` as a rebuild reads them when the stock totals
// are kept: the units that never closed from the totals, the closed units'
// rows as branches.
StockTotals::Reading totalsReading(const QHash<QString, QString> &closings, qint64 toRow);

struct CheckResult
{
    int inserted = 0;
    int deleted = 0;
    int kept = 0;
    bool rebuilt = false;
};

// Reconciles Zj_BjRecord with the alarms in one transaction: an existing
// record whose identity (hpbm, hpmc, ckmc, hpdw) has an alarm of equal
// total and lines stays as it is (that alarm is not inserted); every other
// existing record is deleted; the alarms left are inserted with `now` and
// an empty tag. Throws DataError; then nothing changed.
CheckResult reconcile(Connection &cn, const QList<AlarmRecord> &alarms, const QDateTime &now);

// Makes the ledger's change counter's triggers when they are missing: a
// short write, so on the process connection before a check that reads on a
// worker. (The stock totals a rebuild reads are checked and derived apart,
// off the painting thread: common/stocktotals.h.)
void ensureCounter(Connection &cn);

// One check: refresh the book, read the goods and the own network, compute
// the alarms and reconcile. `now` is the time of new records.
CheckResult check(Connection &cn, AlarmBook &book, const QDateTime &now);

} // namespace StockAlarm
