/*
 * Moves a line of plain fields between the editor's boxes and a row of the lines' set. A caller
 * first asks `failedCheck` whether the boxes may be stored, then puts the set on the target row
 * and calls `writeLine`; `shownLine` takes the way back. Writer and reader walk the same
 * `spec.fields` and kept columns, so what one stores the other finds. Searches and sums read rows
 * by index and leave the current row alone.
 */
#include "voucherfields.h"

#include "voucherlines.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"

namespace VoucherFrame::VoucherFields {

namespace {

QString trimmedBox(const PostingContext &form, int box) { return vb::Trim(form.boxes.value(box)); }

const HeaderField *fieldOf(const LineEditorSpec &spec, int box)
{
    for (const HeaderField &f : spec.fields) {
        if (f.box == box)
            return &f;
    }
    return nullptr;
}

// The columns a field keeps beside its own: codes and account names.
QStringList keptColumns(const HeaderField &f)
{
    QStringList c;
    for (const QString &column : {f.keptCode, f.keptExtra, f.accountCodeColumn}) {
        if (!column.isEmpty())
            c << column;
    }
    return c;
}

// A set holds just the columns it was selected with, so a field's column that is absent is
// skipped.
void setIfPresent(Recordset &rs, const QString &column, const Variant &value)
{
    const int i = rs.FieldIndex(column);
    if (i >= 0)
        rs.setValue(i, value);
}

// A Unique check's value: the code the box keeps in the check's column, or
// the box's text.
QString uniqueValue(const FieldCheck &c, const PostingContext &form)
{
    const HeaderField *f = form.spec ? fieldOf(form.spec->line, c.box) : nullptr;
    // With a check on `zcbm`, a box showing "x" is compared by its kept code "150101"; a check on
    // `zcmc`, which is not kept, compares "x" itself.
    if (f && keptColumns(*f).contains(c.column))
        return vb::Trim(form.kept.value(c.column));
    return trimmedBox(form, c.box);
}

bool heldByAnotherLine(Recordset &lines, const QString &column, const QString &value, bool adding)
{
    const int i = lines.FieldIndex(column);
    // `AbsolutePosition` counts from 1, `valueAt` from 0.
    const int current = lines.AbsolutePosition() - 1;
    for (int r = 0; i >= 0 && r < lines.RecordCount(); ++r) {
        if (!adding && r == current)
            continue;
        if (vb::Trim(lines.valueAt(r, i).toText()) == value)
            return true;
    }
    return false;
}

bool passes(const FieldCheck &c, const PostingContext &form, bool adding)
{
    const QString text = trimmedBox(form, c.box);
    switch (c.kind) {
    case FieldCheck::Filled:
        return !text.isEmpty();
    case FieldCheck::Number:
        return vb::IsNumeric(text);
    case FieldCheck::NonZero:
        return VoucherLines::storedNumber(text) != 0; // 0.004 is no amount: money counts in cents
    case FieldCheck::EitherFilled:
        return !text.isEmpty() || !trimmedBox(form, c.otherBox).isEmpty();
    case FieldCheck::Unique: {
        const QString value = uniqueValue(c, form);
        // An empty value is no duplicate; a mandatory box needs a `Filled` check as well.
        if (value.isEmpty())
            return true;
        if (form.lines && heldByAnotherLine(*form.lines, c.column, value, adding))
            return false;
        return !(c.taken && c.taken(value, form));
    }
    }
    return true;
}

} // namespace

std::optional<FieldCheck> failedCheck(const QList<FieldCheck> &checks, const PostingContext &form, bool adding)
{
    for (const FieldCheck &c : checks) {
        if (!passes(c, form, adding))
            return c;
    }
    // Whatever the checks, an amount box holds a number the ledger takes
    // ("1e308" or 201 digits are none): refused with the box's own message
    // (that of a check on the box), else with the focus alone.
    if (form.spec) {
        for (const HeaderField &f : form.spec->line.fields) {
            // An empty amount box passes here; requiring an entry is left to the list's checks.
            if (!f.showAsAmount || VoucherLines::isSoundText(form.boxes.value(f.box)))
                continue;
            FieldCheck refused(FieldCheck::Number, f.box);
            for (const FieldCheck &c : checks) {
                // A `Unique` check's message speaks of a duplicate, so it cannot explain a bad
                // number.
                if ((c.box == f.box || c.otherBox == f.box) && c.kind != FieldCheck::Unique && !c.message.text.isEmpty()) {
                    refused.message = c.message;
                    break;
                }
            }
            return refused;
        }
    }
    return std::nullopt;
}

void writeLine(Recordset &lines, const LineEditorSpec &spec, const PostingContext &form, bool adding)
{
    // The blank line that the form's refresh adds has an empty `myid`, so a Change on it gets an
    // identity here.
    if (spec.idRule == LineIdRule::NewOnEveryWrite || adding || vb::Trim(lines.value(QStringLiteral("myid")).toText()).isEmpty())
        lines.setValue(QStringLiteral("myid"), VoucherLines::newLineId(lines));
    for (const HeaderField &f : spec.fields) {
        const QString text = trimmedBox(form, f.box);
        if (!f.column.isEmpty())
            setIfPresent(lines, f.column, f.showAsAmount ? Variant(VoucherLines::numberOrZero(text)) : Variant(text));
        // A code missing from `form.kept` is written as empty text over the old one, so the kept
        // values must be complete at Change too.
        for (const QString &column : keptColumns(f))
            setIfPresent(lines, column, vb::Trim(form.kept.value(column)));
    }
    // Runs last, so the type's own writer can override the columns set above; it gets the boxes
    // untrimmed.
    if (spec.writeLine)
        spec.writeLine(lines, form.boxes);
}

Shown shownLine(Recordset &lines, const LineEditorSpec &spec)
{
    Shown s;
    auto value = [&lines](const QString &column) {
        const int i = lines.FieldIndex(column);
        return i >= 0 ? lines.value(i) : Variant();
    };
    for (const HeaderField &f : spec.fields) {
        if (!f.column.isEmpty()) {
            const Variant v = value(f.column);
            // An empty or null value bypasses the format, which would show it as a number; 1234.5
            // under "###,##0.00" gives "1,234.50".
            s.boxes[f.box] = !f.shownFormat.isEmpty() && !v.isEmptyOrNull() ? vb::formatNumber(v.toNumber(), f.shownFormat)
                                                                           : v.toText();
        }
        for (const QString &column : keptColumns(f))
            s.kept[column] = value(column).toText();
    }
    if (spec.showLine)
        spec.showLine(lines, s.boxes);
    return s;
}

double total(Recordset &lines, const QString &column)
{
    const int i = lines.FieldIndex(column);
    double sum = 0;
    // A column the set lacks gives 0.
    for (int r = 0; i >= 0 && r < lines.RecordCount(); ++r)
        sum += lines.valueAt(r, i).toNumber();
    return sum;
}

} // namespace VoucherFrame::VoucherFields
