#pragma once
// The statements' engines: the income statement (业务概览簿) and the balance
// sheet (资产负债表) as grid rows, and the month-end closings a statement can
// show. GUI-less; the statement window lays the rows into its grid.
//
// A statement is a list of rows of four texts (the grid's columns 1 to 4;
// column 0 is the window's margin):
//   income statement  code, name (indented five blanks below its class),
//                     amount of the period, amount to date;
//   balance sheet     asset name, value, liability or equity name, value.
// Amounts are the general text of the number (vb::generalNumberText); the
// totals are read back from the shown texts, as the grid shows them.
//
// Every figure comes from the month-end library's calculators (DealData),
// so the statements, the closing's stored rows and GetProfit agree: the
// income statement's profit to a date is GetProfit to that date, and the
// balance sheet's 利润 too.

#include "common/closingperiod.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

namespace Statements {

using mOften::ClosingPeriod;
using mOften::UnitScope;

using Rows = QList<QStringList>;

// The period a statement computes: current (both empty), up to a closing
// (end), or between two closings (after start, up to end). Moments are
// "yyyy-mm-dd hh:mm:ss"; a voucher dated exactly at a closing belongs to it.
struct StatementPeriod
{
    QString end;
    QString start;
    bool current() const { return end.isEmpty(); }
};

namespace IncomeStatement {
// The rows without amounts: each class (收入类, 支出类, as the chart lists
// them) with its direct children, one empty row, the profit row "利  润".
Rows build(Connection &cn);
// Writes the amounts (columns 3 and 4) into rows that build() made: the
// period's figures and the figures to date; class totals and the profit
// from the shown texts.
void fill(Connection &cn, Rows &rows, const UnitScope &unit, const StatementPeriod &period);
} // namespace IncomeStatement

namespace BalanceSheet {
// The rows without values: row 1 the roots, the accounts of each side from
// row 2, the equity group below the liabilities, a blank row and the totals
// row.
Rows build(Connection &cn);
// The current values: the balance sheet carried from each chosen unit's
// newest closing (DealData::BalanceSheet), laid out anew.
Rows current(Connection &cn, const UnitScope &unit);
// The balance sheet a closing stored (its 资产负债 rows at that moment, of
// whichever unit closed then).
Rows snapshot(Connection &cn, const QString &moment);
} // namespace BalanceSheet

// One month-end closing as the month-end list shows it.
struct Closing
{
    QString moment; // "yyyy-mm-dd hh:mm:ss"
    QString djid;
    QString netid;
    // "yyyy年mm月dd日 hh:mm:ss"
    QString shown() const;
};

// Every closing of every unit, newest first (one per closing run).
QList<Closing> closings(Connection &cn);
// The message a pick says: One the picked closing, Two (income statement
// only) the next older closing of the same unit, empty for its oldest.
struct Pick
{
    QString one, two;
};
Pick pick(const QList<Closing> &list, int index, bool withStart);

} // namespace Statements
