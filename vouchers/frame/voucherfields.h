#pragma once
// Lines of plain fields (the money and asset vouchers), without widgets:
// the checks of Add and Change, the line writer and what a selected line
// shows. A field is a HeaderField of `LineEditorSpec::fields`: its box's
// text goes into its column (a number for an amount), and an account or a
// partner field keeps its codes and names in further columns.
#include "voucherposting.h"
#include "voucherspec.h"

class Recordset;

namespace VoucherFrame::VoucherFields {

// The number a box holds ("1,234.50" is 1234.5), or 0 when it holds none.
double amountOf(const QString &text);

// The first of `checks` that the form's boxes and kept values fail, or
// none. `adding`: a Unique check looks at every line; at Change at the
// others than the current one. The set stays on its current row.
std::optional<FieldCheck> failedCheck(const QList<FieldCheck> &checks, const PostingContext &form, bool adding);

// Writes the fields into the set's current row: each field's column (the
// trimmed text, or its number), the codes and names it keeps, a new line
// identity when `adding` or the row has none (else it keeps its own, or
// takes a new one at every write under `NewOnEveryWrite`), then the
// type's `writeLine`.
void writeLine(Recordset &lines, const LineEditorSpec &spec, const PostingContext &form, bool adding);

// What the boxes show of the set's current row (each field's value in
// its `shownFormat`), and the codes and names the row keeps.
struct Shown
{
    QHash<int, QString> boxes;
    QHash<QString, QString> kept;
};
Shown shownLine(Recordset &lines, const LineEditorSpec &spec);

// The sum of `column` over the lines (a line without a value adds nothing).
double total(Recordset &lines, const QString &column);

} // namespace VoucherFrame::VoucherFields
