#pragma once
// What the month-end and statements benchmarks set up alike on the shared
// ledger: a chart of accounts and the ends of the ledger's last two whole
// months for their closings.
#include "monthend/MonthEnd/closingrun.h"

#include "common/closingperiod.h"

#include <QString>

class Connection;

namespace Bench {

// The four roots with their accounts (ids BENCH1…), written again over an
// earlier one.
void writeChart(Connection &cn);

// The ends ("yyyy-MM-dd 23:59:59") of the ledger's last whole month and of
// the month before it.
struct MonthEnds
{
    QString previous;
    QString end;
};
MonthEnds lastMonthEnds();

// The header of a closing of unit U1 at `end` under batch `batch`.
MonthEnd::ClosingHeader closingHeader(const QString &end, const QString &batch);

// Removes the ledger rows a case added above `mark`.
void removeRowsAbove(Connection &cn, qint64 mark);

// The lines the summary reports read and the shared ledger lacks: 20,000
// expense, 20,000 general income and 6,000 asset lines of the stand-alone
// unit, spread over the ledger's days (salesman 张三).
void addSummaryLines(Connection &cn);

// The set-up the month-end, statements and analyses benchmarks share: the
// chart written, the rows earlier runs added removed, when `summaryLines`
// the summaries' lines added, the closing at the previous month's end
// (BENCH-PREV) made and, when `closeLast`, the one at the last month's end
// (BENCH-END) too. Returns the two ends.
MonthEnds prepareClosings(Connection &cn, bool closeLast, bool summaryLines = false);

// The voucher types named, as values for a condition.
VariantList typeList(std::initializer_list<const char *> list);

// One pass over the rows of `rows`, each of `columns` read as the engines
// read them raw (a text's bytes, a number): the floors' row reads.
double rawPass(Connection &cn, const Condition &rows, const QString &columns);

// What the balance sheet of a period reads, raw (its benchmarks' floor): the
// rows after each unit's bound of every voucher type, row by row with the
// columns its figures read (through the index on type, unit and day), and
// the bound's own goods and balance-sheet closing rows.
double sheetFloor(Connection &cn, const mOften::UnitScope &unit, const mOften::ClosingPeriod &period);

} // namespace Bench
