#pragma once
// The grid vouchers' rules without widgets: the grid's column definitions
// from the spec, the cells a picker's answer fills, the check on leaving a
// line, the totals and the balance of debit and credit.
#include "gridvoucherspec.h"

#include "controls/KVTeditGrid/clsedit.h"

#include <functional>
#include <optional>

class Recordset;

namespace GridVoucherFrame::GridVoucherRules {

// One definition per line column, in the line columns' order: the spec's
// column where it names one, a hidden column otherwise; the key column is
// never editable.
EditCollection editColumns(const GridVoucherSpec &spec);

// The (column, value) pairs a picker's answer sets, in the picker's order.
// A path of names "A\B\C\D" gives PathFirst A, PathSecond B and PathLast D;
// a single name gives that name to all three.
QList<QPair<QString, QString>> answerCells(const LinePicker &picker, const QString &answer);

// The line check: `cell` reads a cell of the line being left by field name.
bool lineAccepted(const GridVoucherSpec &spec, const std::function<QString(const QString &)> &cell);

// The sum of a column over every line, Null as 0, in double precision.
double columnSum(Recordset &lines, const QString &column);
// The totals as the foot shows them, "0.00", one per spec total.
QStringList totalTexts(const GridVoucherSpec &spec, Recordset &lines);

// Debit and credit balance when their sums, each rounded half away from
// zero to cents, are equal (what the totals show).
bool isBalanced(Recordset &lines, const QString &debit, const QString &credit);

// The accounting voucher's extra posting check: "本凭证借贷不平衡,请重新检查".
std::optional<VoucherFrame::Refusal> balanceRefusal(Recordset &lines, const QString &debit, const QString &credit);

} // namespace GridVoucherFrame::GridVoucherRules
