#pragma once
// StockTotals: the ledger's stock rows summed per unit, voucher type,
// warehouse and goods key, kept by the data layer itself, so that a figure
// over a unit's whole history (a unit that never closed) reads a few
// summary rows instead of every ledger row of the unit.
//
// The summary (`warehouse_totals`) holds, per unit (`netid`, Null as "",
// without regard to case), voucher type (the stock kinds), warehouse
// (`ckmc`), goods (`hpbm`, `hpmc`, `hpgg`, `hpmaindw`; texts as stored, Null
// as "", compared exactly) and class of a row's values, the sums of `hpsl`,
// `shpsl`, `hpje`, `shpdj` and the count of rows. A class is what every
// stock rule decides a row by: the signs of `hpsl`, `shpsl` and `hpje`
// (Null apart where a rule tells it apart), whether `shpdj` is stored, and
// the trimmed role `cklx` (成品, 原料, other). Within a class each rule of
// StockBook (its side, quantity, amount and cost, `StockBook::sideSql` and
// the others) is the same sign times the same column for every row, so the
// rule applied to the class's sums is the sum of the rule over its rows:
// the sums of any variant whose key columns are among the summary's come
// out of it as they come out of the rows.
//
// It is derived, never a second truth:
//   - triggers on `warehouse` (insert, delete, update of the columns it
//     reads) add and take away each row in the same transaction as the write,
//     whoever writes: posting, replication, restore, reverse closing, the
//     initialisation;
//   - where the suite starts its stock work (the alarm program, the stock
//     query window) it is checked off the painting thread (`inStep`, a read
//     job) and, when not in step, set aside (`setAside`) and derived again
//     from the ledger (`prepare`, `group` by a read job, `store`): when
//     its version record is not this `Version`, a trigger is missing or its
//     row count differs from the ledger's (docs/ledger.md "The stock totals");
//   - a reader takes the summary only when `ready` (record and triggers
//     there), and reads the rows otherwise.
//
//   if (StockTotals::serves(variant) && StockTotals::ready(cn))
//       sums = StockTotals::sums(cn, variant, {{whole}, otherBranches});

#include "stockbook.h"

#include "core/PlumeSuperData/condition.h"

#include <QList>

#include <functional>
#include <vector>

class Connection;

namespace StockTotals {

// Raised whenever what the summary holds or how the triggers keep it
// changes: a summary of another version is derived again.
constexpr int Version = 1;

// The voucher types the summary holds (every stock kind).
VariantList types();

// The variant's sums can be read from the summary: its key columns are
// among the summary's (untrimmed) and its kinds among its types.
bool serves(const StockBook::StockVariant &variant);

// The summary is kept: its version record is this version and its triggers
// are there. A read.
bool ready(Connection &cn);

// The summary is kept and in step: ready, and its rows counted equal the
// ledger's rows of its types (a write it missed, a copy of the file made
// without it). A read: one count of the ledger's stock rows (~300 ms on a
// million rows), so a check for a job.
bool inStep(Connection &cn);

// Takes the summary out of use until it is derived again (its version record
// goes): readers read the rows meanwhile. A short write, committed before a
// derivation starts, so that nobody reads a summary found out of step while
// the derivation runs.
void setAside(Connection &cn);

// A derivation in three steps, so that the writer is held only briefly:
// `prepare` (a short write: set aside, triggers and change mark made),
// `group` (a read, seconds on a million rows: a read job's work, in its own
// snapshot) and `store` (a short write of the groups, the version record
// written last). Every write of a stock row counts the change mark down, so
// `store` writes only when no stock row was inserted, deleted or updated
// since the snapshot `group` read; otherwise the summary stays set aside
// (readers read the rows) and the groups are read again, at most
// `GroupingTries` times.
constexpr const char *GroupingStep = "正在汇总库存";
constexpr const char *StoringStep = "正在保存库存汇总";
constexpr int GroupingTries = 3;

void prepare(Connection &cn);

// The summary's rows grouped from the ledger (in the summary's columns), and
// the change mark of the same snapshot.
struct Grouped
{
    Variant mark;
    // The groups' values, row after row in the summary's columns, as stored:
    // SQLite's type (Null, integer, float, text), the text in `texts`.
    struct Value
    {
        int type = 0;
        qint64 integer = 0;
        double real = 0;
        qsizetype at = 0, size = 0;
    };
    std::vector<Value> values;
    QByteArray texts;
};
Grouped group(Connection &cn);

enum class Stored {
    Done,          // written, ready
    AlreadyReady,  // derived meanwhile (another program): nothing written
    Changed        // a stock row changed since the snapshot: nothing written
};
Stored store(Connection &cn, const Grouped &grouped);

// The three steps on one connection when the summary is not ready (another
// program may have derived it since it was found so); true when it derived,
// false too when the ledger kept changing under every try (then left set
// aside). A derivation stopped anywhere (killed, cancelled) leaves nothing
// that a reader takes as ready. `phase` hears each step.
bool derive(Connection &cn, const std::function<void(const QString &step)> &phase = {});

// The check and the derivation in one go on the caller's thread: derives
// when not in step; true when it derived. A write, in one transaction.
bool ensure(Connection &cn);

// Derives the summary from the ledger and makes its triggers anew, in one
// transaction.
void rebuild(Connection &cn, const std::function<void(const QString &step)> &phase = {});

// Rows of the ledger that the summary stands for: the whole history of one
// or more units within the caller's filter.
struct Whole
{
    // The summary rows that stand for them, as a condition over the
    // summary's columns (netid, djlx, ckmc, hpbm, hpmc, hpgg, hpmaindw).
    Condition summary;
    // The same rows as the ledger branches the rows pass reads, in its
    // order: where a goods key is stored in more than one spelling, the one
    // of the row that pass meets first is the key's (found on these).
    QList<Condition> rows;
};

// The rows of a figure as it reads them: the whole histories from the
// summary (in order), then the other rows as ledger branches.
struct Reading
{
    QList<Whole> whole;
    QList<Condition> rows;
};

// The sums of the variant over the rows of `reading.whole` (in order, from
// the summary) and then over `reading.rows` (one StockBook::sums pass), as
// StockBook::sums gives them over the same rows read in that order: in key
// order, each key as the first row read of it stores it, items counted
// nowhere left out. The variant must be served; no extras.
QList<StockBook::Sums> sums(Connection &cn, const StockBook::StockVariant &variant, const Reading &reading);

// The SQL that reads the summary rows of `whole` for the variant (its key
// columns, the rows counted, the side, quantity, amount and cost of the
// class by the variant's rules); its parameters appended to `params`.
QString readSql(const StockBook::StockVariant &variant, const Whole &whole, VariantList &params);

} // namespace StockTotals
