#pragma once
// The per-type data of the grid voucher frame: the vouchers whose lines are
// edited in the editable grid (the accounting voucher, the deferred expense
// vouchers). One GridVoucherForm serves them all; a member is a
// GridVoucherSpec and a registration:
//
//   registerForm<GridVoucherForm>("PlumeWorkDjJzpz.ClsWorkDjJzpz", AccountingVoucher::spec());
//
// The part the voucher frame's posting engine reads (type word, prefix, the
// handler and remark as header fields, the checks and their messages, the
// line columns, the main and required columns, the print texts, the extra
// check) is a VoucherTypeSpec, so posting, numbering and printing are the
// frame's own (vouchers/frame). What is the grid's is here: the column
// definitions, the line picker and how its answer fills a line, the check
// on leaving a line, and the totals.
#include "vouchers/frame/voucherspec.h"

#include "controls/KVTeditGrid/clsedit.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace GridVoucherFrame {

// One column of the line grid: a clsEdit definition. Columns that are not
// listed are hidden (width 0, no caption).
struct GridColumn
{
    QString field;
    QString caption;
    int width = 2000;          // twips
    qint16 type = clsEdit::TypeText;
    qint16 style = clsEdit::StyleText;
    bool locked = false;       // typing refused: the cell changes through its button
    bool editable = true;
};

// Where a cell's value comes from in a picker's answer.
enum class AnswerFrom {
    Field,      // field `field` of the answer split at "~"
    Fixed,      // the text `text`
    PathFirst,  // the first name of the path of names in field 0 (split at "\")
    PathSecond, // its second name, the first when there is one name
    PathLast    // its last name
};

struct AnswerCell
{
    QString column;
    AnswerFrom from = AnswerFrom::Field;
    int field = 0;
    QString text;
};

// The picker a line cell's button opens, and the cells its answer fills (in
// this order) on the line whose button was pressed last.
struct LinePicker
{
    QStringList columns;       // the cells whose button opens it (field names)
    QString progId;
    QString tag;
    QList<AnswerCell> answer;
};

// A total in the foot: the caption label and the label of the sum.
struct GridTotal
{
    QString column;
    QString caption;
};

struct GridVoucherSpec
{
    // Identity, header fields (2 the handler, 3 the remark), posting checks
    // and messages, line columns, main column (`line.keyColumn`), required
    // columns, print texts, the extra check (`hooks.extraChecks`).
    VoucherFrame::VoucherTypeSpec voucher;
    QList<GridColumn> columns; // the shown columns; all in `voucher.line.columns` order
    LinePicker picker;
    // Leaving a changed line: these cells must not be empty, and
    // `linePositive` (when set) must hold a number greater than 0.
    QStringList lineRequired;
    QString linePositive;
    QString lineMessage = QStringLiteral("总帐科目未填写或明细科目未填写");
    QList<GridTotal> totals;
};

} // namespace GridVoucherFrame

namespace GridVoucherFrame {

// What every member shares: the size, the handler (box 2, from the staff
// picker, kept code zybm) and the remark (box 3) as header fields, the
// posting checks and their messages, the print header ("单号:", "日期:",
// "经手人:") and the titles (the company, then the print title alone). A
// member sets its identity, columns, picker, line check, totals and print
// columns.
GridVoucherSpec baseSpec();

} // namespace GridVoucherFrame
