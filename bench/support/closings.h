#pragma once
// What the month-end and statements benchmarks set up alike on the shared
// ledger: a chart of accounts and the ends of the ledger's last two whole
// months for their closings.
#include "monthend/MonthEnd/closingrun.h"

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

} // namespace Bench
