/*
 * Keeps stock totals from the warehouse ledger in memory, tests them against the goods' limits and
 * brings the stored alarm records in line with the result. check() runs the whole path: refresh()
 * updates the book, alarms() turns its totals into records, and reconcile() writes the differences
 * to Zj_BjRecord. The book remembers the change counter, highest rowid and closings it was built
 * from; these decide between reading only appended rows and reading everything anew. The totals
 * and their index by goods must change together, and stay empty until the first refresh.
 */
#include "stockalarm.h"

#include "common/closingperiod.h"
#include "common/stockbook.h"
#include "common/stocktotals.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

namespace StockAlarm {

using mOften::ClosingPeriod;
using mOften::foldCase;
using mOften::UnitScope;

// This text lands in ckmc of the stored records and so in their identity in reconcile(). With
// another wording the old rows would match nothing: they would be deleted, and the alarms inserted
// again with a new bjrq.
QString localScope()
{
    return QStringLiteral("本地仓库");
}

QString allScope()
{
    return QStringLiteral("所有仓库");
}

// Takes goods with a nonzero limit and a nonempty type, counting null as 0 or as empty. The rowid
// order carries through alarms() into the order in which records are inserted.
QList<AlarmGoods> readAlarmGoods(Connection &cn)
{
    QList<AlarmGoods> out;
    cn.forEachRow(QStringLiteral("SELECT hpbm, hpmc, hpdw, bjss, bjxs, bjlx FROM BaseHP "
                                 "WHERE (ifnull(bjss, 0) <> 0 OR ifnull(bjxs, 0) <> 0) AND ifnull(bjlx, '') <> '' "
                                 "ORDER BY rowid"),
                  {}, [&](const VariantList &r) {
                      AlarmGoods g;
                      g.hpbm = r.at(0).toText();
                      g.hpmc = r.at(1).toText();
                      g.hpdw = r.at(2).toText();
                      g.bjss = r.at(3).toNumber();
                      g.bjxs = r.at(4).toNumber();
                      g.bjlx = r.at(5).toText();
                      out << g;
                      return true;
                  });
    return out;
}

// Uses the first row flagged '1'. Without one the id stays empty, and types 1 and 2 then match
// only totals whose netid is empty too.
QString ownNetworkId(Connection &cn)
{
    QString id;
    cn.forEachRow(QStringLiteral("SELECT netid FROM Login_Self WHERE trim(ifnull(temp, '')) = '1' ORDER BY rowid"), {},
                  [&](const VariantList &r) {
                      id = r.at(0).toText();
                      return false;
                  });
    return id;
}

// An upper limit of 0 means none, but the lower limit is tested even at 0. With upper 100 and
// lower 0, totals of 100 and 0 both hold and 50 does not.
bool alarmHolds(double total, double upper, double lower)
{
    return (upper != 0 && total >= upper) || total <= lower;
}

// Adding doubles leaves tails: 0.1 + 0.2 gives 0.30000000000000004, which would miss a lower limit
// of 0.3. Rounding to six decimals also lets reconcile() compare totals with ==.
double roundTotal(double total)
{
    return vb::roundHalfAway(total, 6);
}

namespace {

// Keeps joined texts apart: without it "ab" + "c" and "a" + "bc" would give the same key.
QChar sep()
{
    return QChar(0x1f);
}

// Keys folded whole: folding goes letter by letter, so the texts joined
// and folded once are the texts folded and joined.
QString goodsKey(const QString &hpbm, const QString &unit)
{
    return foldCase(hpbm + sep() + unit);
}

// The goods code and unit must stay last, in goodsKey()'s order, because index() cuts them off the
// end of this key.
QString entryKey(const AlarmBook::Entry &e)
{
    return foldCase(e.netid + sep() + e.ckmc + sep() + e.hpbm + sep() + e.hpmaindw);
}

qint64 firstNumber(Connection &cn, const QString &sql)
{
    return qint64(cn.firstValue(sql).toNumber());
}

// The counter's triggers: every changed or deleted ledger row raises it.
void ensureTriggers(Connection &cn)
{
    // Fires once per row, so a statement updating three rows adds 3; refresh() only asks whether
    // the number differs. The counter's row must already exist, since an UPDATE adds none.
    cn.Execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS warehouse_changes_update AFTER UPDATE ON warehouse "
                              "BEGIN UPDATE warehouse_changes SET changes = changes + 1; END"));
    cn.Execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS warehouse_changes_delete AFTER DELETE ON warehouse "
                              "BEGIN UPDATE warehouse_changes SET changes = changes + 1; END"));
}

} // namespace

// Both ways of reading the ledger start from these branches: add() joins them into one condition
// for appended rows and reads them one by one for everything. They must select alike, or totals
// carried forward would drift from rebuilt ones.
QList<Condition> alarmRows(const QHash<QString, QString> &closings)
{
    return ClosingPeriod::fromBounds(closings).fromBranches(UnitScope::all(), StockBook::kinds(StockBook::alarm()));
}

// Splits the units by whether they have a closing. With closings {N1: a bound, N2: empty}, N1 is
// read from its own ledger branches, while N2 and units absent from the hash fall under the whole
// reading. Every row condition stops at toRow.
StockTotals::Reading totalsReading(const QHash<QString, QString> &closings, qint64 toRow)
{
    const StockBook::StockVariant &v = StockBook::alarm();
    const Condition upTo = Condition::sql(QStringLiteral("rowid <= ?"), {Variant(toRow)});
    const ClosingPeriod period = ClosingPeriod::fromBounds(closings);
    StockTotals::Reading r;
    VariantList bounded;
    for (auto it = closings.cbegin(); it != closings.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        bounded << it.key();
        for (const Condition &b : period.fromBranches(UnitScope::unit(it.key()), StockBook::kinds(v)))
            r.rows << (b && upTo);
    }
    // The units that never closed, whose rows the rows pass reads among
    // every unit's branches.
    StockTotals::Whole unclosed{StockBook::kinds(v), {}};
    // Closed units already come in through r.rows, so the summary has to leave them out or they
    // would count twice.
    if (!bounded.isEmpty())
        unclosed.summary &= !Condition::in(QStringLiteral("netid"), bounded);
    for (const Condition &b : alarmRows(closings))
        unclosed.rows << (b && upTo);
    r.whole << unclosed;
    return r;
}

AlarmBook::AlarmBook(Connection &cn) : m_cn(cn) {}

// Inserts do not raise the counter; only the highest rowid shows them. That is why refresh() needs
// both numbers.
AlarmBook::State AlarmBook::readState()
{
    State s;
    s.changes = firstNumber(m_cn, QStringLiteral("SELECT changes FROM warehouse_changes ORDER BY rowid"));
    s.lastRow = firstNumber(m_cn, QStringLiteral("SELECT max(rowid) FROM warehouse"));
    s.closings = ClosingPeriod::newestClosings(m_cn);
    return s;
}

// Adds the sums of rows after fromRow up to and including toRow; a fromRow of 0 means the whole
// ledger. The results are merged into what the hash already holds.
void AlarmBook::add(QHash<QString, Entry> &into, qint64 fromRow, qint64 toRow, const QHash<QString, QString> &closings,
                    bool fromTotals) const
{
    const StockBook::StockVariant &v = StockBook::alarm();
    const Condition upTo = Condition::sql(QStringLiteral("rowid <= ?"), {Variant(toRow)});
    QList<StockBook::Sums> sums;
    if (fromRow > 0) {
        // The rows appended since the last pass are one range of rowids, read
        // without the type indexes (which would scan every unit's rows).
        const Condition rows = Condition::sql(QStringLiteral("rowid > ?"), {Variant(fromRow)}) && upTo &&
                               mOften::anyOf(alarmRows(closings));
        sums = StockBook::sums(m_cn, v, rows, {}, QStringLiteral("warehouse NOT INDEXED"));
    } else {
        // Everything: each unit's branch read from the stock index alone, or,
        // for the units that never closed, their stock totals (the caller
        // reads them in one snapshot with toRow).
        if (fromTotals && StockTotals::serves(v) && StockTotals::ready(m_cn)) {
            sums = StockTotals::sums(m_cn, v, totalsReading(closings, toRow));
        } else {
            QList<Condition> branches;
            for (const Condition &b : alarmRows(closings))
                branches << (b && upTo);
            sums = StockBook::sums(m_cn, v, branches);
        }
    }
    into.reserve(into.size() + sums.size());
    for (const StockBook::Sums &s : sums) {
        Entry e{s.key.value(0), s.key.value(1), s.key.value(2), s.key.value(3), s.inQty - s.outQty};
        // Sums whose texts differ only in case share a folded key and become one entry, which
        // keeps the spelling met first.
        const QString key = entryKey(e);
        auto it = into.find(key);
        if (it == into.end())
            into.insert(key, e);
        else
            it->sum += e.sum;
    }
}

// Several totals can share one goods key, one for each netid and warehouse. For code "A01" and
// unit "kg" the last 3 + 1 + 2 = 6 characters of the key are taken, which equals goodsKey() of the
// two.
void AlarmBook::index()
{
    m_byGoods.clear();
    m_byGoods.reserve(m_totals.size());
    // A total's goods key is the end of its key (folding keeps each text's
    // length).
    for (auto it = m_totals.cbegin(); it != m_totals.cend(); ++it)
        m_byGoods.insert(it.key().right(it->hpbm.size() + 1 + it->hpmaindw.size()), it.key());
}

void AlarmBook::rebuild()
{
    // A read job's connection writes nothing (the program made them at its
    // start); one opened before they were made would even take them as
    // missing and fail.
    if (!m_cn.get().readOnly())
        ensureTriggers(m_cn);
    // One snapshot: the stock totals hold exactly the rows up to the
    // highest read.
    Transaction snapshot(m_cn);
    const State s = readState();
    QHash<QString, Entry> totals;
    add(totals, 0, s.lastRow, s.closings, true);
    snapshot.commit();
    // The members are replaced only after the reading has succeeded, so an error above leaves the
    // previous totals and their state as they were.
    m_totals = std::move(totals);
    m_lastRow = s.lastRow;
    m_changes = s.changes;
    m_closings = s.closings;
    m_built = true;
    index();
}

// Returns true only when everything was read anew; appended rows alone give false, even though the
// totals have changed.
bool AlarmBook::refresh()
{
    if (!m_built) {
        rebuild();
        return true;
    }
    const State s = readState();
    // Kept sums cannot be corrected for an edited or deleted row, as its old amounts are not
    // remembered. A new closing likewise shifts which old rows count.
    if (s.changes != m_changes || s.closings != m_closings || s.lastRow < m_lastRow) {
        rebuild();
        return true;
    }
    if (s.lastRow == m_lastRow)
        return false;
    // The appended rows' sums first, so that an error changes nothing.
    QHash<QString, Entry> appended;
    // With m_lastRow 100 and a new highest rowid of 103, just rows 101 to 103 are summed and added
    // on.
    add(appended, m_lastRow, s.lastRow, s.closings, false);
    for (auto it = appended.cbegin(); it != appended.cend(); ++it) {
        auto kept = m_totals.find(it.key());
        if (kept != m_totals.end()) {
            kept->sum += it->sum;
        } else {
            m_totals.insert(it.key(), *it);
            // Indexed only when the total is new: a second index entry for the same key would make
            // scopeTotals() count that total twice.
            m_byGoods.insert(goodsKey(it->hpbm, it->hpmaindw), it.key());
        }
    }
    m_lastRow = s.lastRow;
    return false;
}

// Computes the totals from the ledger rows alone, without the stock totals and without touching
// any kept book.
QHash<QString, AlarmBook::Entry> AlarmBook::fullTotals(Connection &cn)
{
    AlarmBook book(cn);
    const State s = book.readState();
    QHash<QString, Entry> totals;
    book.add(totals, 0, s.lastRow, s.closings, false);
    return totals;
}

// Type 1 gives a total per warehouse of the own network, type 2 one for that whole network, type 3
// one across all networks; other types give none. If the own network holds 5 in W1 and 7 in W2,
// and another holds 4, the results are 5 and 7, then 12, then 16. Goods without any ledger total
// give an empty list, so even a lower limit raises no alarm for them.
QList<ScopeTotal> AlarmBook::scopeTotals(const AlarmGoods &goods, const QString &ownNetwork) const
{
    const QString type = goods.bjlx.trimmed();
    const bool perWarehouse = type == QLatin1String("1");
    const bool local = type == QLatin1String("2");
    if (!perWarehouse && !local && type != QLatin1String("3"))
        return {};
    const QString own = foldCase(ownNetwork);
    QList<ScopeTotal> out;
    QHash<QString, int> byWarehouse;
    // The item's totals in the order of their keys, so that warehouses come
    // out alike every check.
    QList<QString> keys = m_byGoods.values(goodsKey(goods.hpbm, goods.hpdw));
    std::sort(keys.begin(), keys.end());
    for (const QString &key : std::as_const(keys)) {
        // Dereferenced without a test, so each key in m_byGoods must also be in m_totals.
        const Entry *e = &m_totals.find(key).value();
        if ((perWarehouse || local) && foldCase(e->netid) != own)
            continue;
        const QString scope = perWarehouse ? e->ckmc : local ? localScope() : allScope();
        const QString folded = foldCase(scope);
        auto at = byWarehouse.find(folded);
        if (at == byWarehouse.end()) {
            byWarehouse.insert(folded, int(out.size()));
            out << ScopeTotal{scope, e->hpbm, e->hpmaindw, e->sum};
        } else {
            out[*at].total += e->sum;
        }
    }
    // Rounded once after adding up, so that rounding errors of the parts do not pile up.
    for (ScopeTotal &t : out)
        t.total = roundTotal(t.total);
    return out;
}

QList<AlarmRecord> AlarmBook::alarms(const QList<AlarmGoods> &goods, const QString &ownNetwork) const
{
    QList<AlarmRecord> out;
    for (const AlarmGoods &g : goods) {
        // Needed because alarmHolds() tests a lower limit of 0: goods without limits would
        // otherwise alarm at a total of 0 or less.
        if (g.bjss == 0 && g.bjxs == 0)
            continue;
        for (const ScopeTotal &t : scopeTotals(g, ownNetwork))
            if (alarmHolds(t.total, g.bjss, g.bjxs))
                out << AlarmRecord{t.ckmc, t.hpbm, g.hpmc, g.hpdw, t.total, g.bjss, g.bjxs};
    }
    return out;
}

// Leaves unchanged records alone, so a continuing alarm keeps its first bjrq. A changed total or
// limit makes the row go and a new one come with the current time. An empty alarm list clears the
// table.
CheckResult reconcile(Connection &cn, const QList<AlarmRecord> &alarms, const QDateTime &now)
{
    CheckResult result;
    // The alarms by identity, compared exactly, in their order.
    auto identity = [](const QString &hpbm, const QString &hpmc, const QString &ckmc, const QString &hpdw) {
        return QStringList{hpbm, hpmc, ckmc, hpdw}.join(sep());
    };
    QHash<QString, QList<int>> byIdentity;
    for (int i = 0; i < alarms.size(); ++i) {
        const AlarmRecord &a = alarms.at(i);
        byIdentity[identity(a.hpbm, a.hpmc, a.ckmc, a.hpdw)] << i;
    }
    QList<bool> goesOn(alarms.size(), false);
    Transaction tx(cn);
    QList<qint64> gone;
    cn.forEachRow(QStringLiteral("SELECT rowid, hpbm, hpmc, ckmc, hpdw, hpsl, bjxs, bjss FROM Zj_BjRecord ORDER BY rowid"),
                  {}, [&](const VariantList &r) {
                      auto it = byIdentity.find(
                          identity(r.at(1).toText(), r.at(2).toText(), r.at(3).toText(), r.at(4).toText()));
                      // The first alarm of the identity still to be inserted.
                      if (it != byIdentity.end()) {
                          for (int i : std::as_const(*it)) {
                              if (goesOn.at(i))
                                  continue;
                              const AlarmRecord &c = alarms.at(i);
                              if (roundTotal(r.at(5).toNumber()) == c.hpsl && r.at(6).toNumber() == c.bjxs &&
                                  r.at(7).toNumber() == c.bjss) {
                                  goesOn[i] = true;
                                  ++result.kept;
                                  return true;
                              }
                              // Only that first open alarm is tried. With alarms of 5 and 8 under
                              // one identity and stored rows 8, then 5, row 8 is dropped, row 5 is
                              // kept and 8 is inserted again.
                              break;
                          }
                      }
                      gone << r.at(0).toInt64();
                      return true;
                  });
    // Deleted after the walk, so that the SELECT does not run over a table being changed.
    for (qint64 id : std::as_const(gone))
        cn.Execute(QStringLiteral("DELETE FROM Zj_BjRecord WHERE rowid = ?"), {Variant(id)});
    const QString stamp = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int i = 0; i < alarms.size(); ++i) {
        if (goesOn.at(i))
            continue;
        const AlarmRecord &a = alarms.at(i);
        cn.Execute(QStringLiteral("INSERT INTO Zj_BjRecord (bjrq, ckmc, hpbm, hpmc, hpdw, hpsl, bjss, bjxs, tag) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '')"),
                   {stamp, a.ckmc, a.hpbm, a.hpmc, a.hpdw, a.hpsl, a.bjss, a.bjxs});
        ++result.inserted;
    }
    tx.commit();
    result.deleted = int(gone.size());
    return result;
}

// The refresh has to come first, since alarms() looks only at the totals in memory.
CheckResult check(Connection &cn, AlarmBook &book, const QDateTime &now)
{
    const bool rebuilt = book.refresh();
    const QList<AlarmRecord> found = book.alarms(readAlarmGoods(cn), ownNetworkId(cn));
    CheckResult r = reconcile(cn, found, now);
    r.rebuilt = rebuilt;
    return r;
}

void ensureCounter(Connection &cn)
{
    ensureTriggers(cn);
}

} // namespace StockAlarm
