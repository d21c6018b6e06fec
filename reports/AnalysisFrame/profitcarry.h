#pragma once
// The profit analysis's matching and what a month-end closing carries for
// it.
//
// The profit matches first in, first out per stock key: a goods item of one
// unit (`netid`), warehouse and batch, the key of a closing's goods rows.
// Inbound movements are layers of their key in date order; each outbound
// group (a key's outbound rows of one moment) takes the oldest remaining
// layers of its key, wherever they lie in time, and books its quantity and
// its amount less the cost of what it took.
//
// A closing stores, per stock key, what the rows up to it give (`Carry`):
// the outbound quantity and profit booked so far, the stock left as one
// layer at the closing's average cost (the one figure a closing may change:
// docs/ledger.md), and the outbound quantity no layer has covered yet, which
// the next layers cover first. The closing run records the carries in the
// suite's own tables (Zj_ProfitCarry, one row per key, and
// Zj_ProfitCarryRun, one per closing) in its transaction; they are derived
// from the ledger, so a closing without them (replicated from another unit,
// made before them, or out of step with the rows before it) has them derived
// again from the rows since its unit's previous closing.
//
//   ProfitPass pass(start);                 // "" : every group is the period's
//   pass.carry(c);                          // what a closing carried
//   pass.flow(key, moment, true, 10, 50);   // an inbound group
//   pass.run();
//   pass.booked(pass.key(key));             // the period's quantity and profit

#include "common/closingperiod.h"

#include "fifomatcher.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

namespace Analysis {

// What a closing carries for one stock key.
struct Carry
{
    QString netid;
    QStringList key; // hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, as stored
    double outQuantity = 0;  // every outbound group's quantity up to the closing
    double profit = 0;       // their amounts less the cost of the layers they took
    double layerQuantity = 0; // the stock left, one layer …
    double layerAmount = 0;   // … at the closing's average cost
    double deficit = 0;       // outbound quantity no layer covered yet
    QString firstOut;         // the moment of the key's first outbound group; "" for none
    bool wentOut() const { return !firstOut.isEmpty(); }
};

// The text a stock key is known by in memory: unit and the six key texts,
// without regard to case (as the ledger compares them).
QString stockKey(const QString &netid, const QStringList &key);

// One pass of the matching over carried keys and the rows after them.
class ProfitPass
{
public:
    // Groups before `start` ("yyyy-mm-dd hh:mm:ss") use up layers and book
    // nothing; with an empty start every group is the period's.
    explicit ProfitPass(const QString &start = QString());

    // The number of a stock key given as its stored texts joined by
    // char(31) (unit first, as Rules::stockKeySql reads them), made on first
    // use; keys compare without regard to case.
    int key(const QString &joined);
    int keyCount() const { return int(m_keys.size()); }
    // The key's unit and its six texts (hpbm, hpmc, hpgg, ckmc, ph,
    // hpmaindw), as first met.
    const QString &netid(int key) const { return m_keys.at(size_t(key)).netid; }
    const QStringList &texts(int key) const { return m_keys.at(size_t(key)).texts; }

    // What a closing carried for its key: its layer comes before every row's
    // layer, its uncovered quantity before every row's group.
    void carry(const Carry &c);
    // A key's inbound (layer) or outbound (group) rows of one moment; rows of
    // one key, moment and side add up, in any order.
    void flow(int key, const QString &moment, bool inbound, double quantity, double amount);
    void run();

    struct Booked
    {
        double quantity = 0, profit = 0;
        QString firstOut; // the first outbound moment of the period; "" for none
    };
    // After run: what the key booked in the period.
    const Booked &booked(int key) const { return m_keys.at(size_t(key)).booked; }
    // After run (with an empty start): what a closing at the end of the rows
    // would carry for the key; its layer at the amount the layers left.
    Carry state(int key) const;

private:
    struct Flow
    {
        QString moment;
        double quantity, amount;
    };
    struct Key
    {
        QString netid;
        QStringList texts;
        QList<Flow> in, out;
        bool carried = false;
        Carry carry;
        Booked booked;
        double deficit = 0; // uncovered after run
    };
    // A key's flows of one side in date order, those of one moment as one.
    static void mergeMoments(QList<Flow> &list);

    QString m_start;
    FifoMatcher m_layers;
    QHash<QString, int> m_index;     // folded key -> number
    QHash<QString, int> m_asWritten; // key as written -> number
    std::vector<Key> m_keys;
};

// Adds the profit's movements of the ledger rows of `rows` (which must
// select the profit's voucher types) to the pass, one per row; `progress`
// hears the count of rows read now and then (and may throw to stop).
void addFlows(Connection &cn, const Condition &rows, ProfitPass &pass,
              const std::function<void(qint64 done, qint64 total)> &progress = {});

namespace ProfitCarry {

// Bumped whenever what a carry holds or how it is derived changes: stored
// carries of another version are derived again.
constexpr int Version = 1;

// The carries of the closings `period` starts from (each unit's bound),
// within `scope`, for the keys whose goods rows of the closing meet `keys`
// (a condition over the key columns, the panel's filter): stored where they
// are in step, derived otherwise.
QList<Carry> read(Connection &cn, const mOften::ClosingPeriod &period, const mOften::UnitScope &scope,
                  const Condition &keys);

// Records the carries of unit `netid`'s closing at `moment` (and of its
// earlier closings that lack them); run inside the closing run's
// transaction, after its rows are written.
void record(Connection &cn, const QString &netid, const QString &moment);

} // namespace ProfitCarry

} // namespace Analysis
