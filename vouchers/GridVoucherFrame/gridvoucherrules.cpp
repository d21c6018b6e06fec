/*
 * Turns a GridVoucherSpec, a picker's answer or the rows of a Recordset into plain results,
 * keeping no state between calls. The foot's totals and the balance check both rest on columnSum,
 * so what the user sees and what posting refuses come from the same sums. Rows are read by index,
 * and nothing here writes to them.
 */
#include "gridvoucherrules.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"

namespace GridVoucherFrame::GridVoucherRules {

EditCollection editColumns(const GridVoucherSpec &spec)
{
    EditCollection out;
    for (const QString &field : spec.voucher.line.columns) {
        auto d = std::make_shared<clsEdit>();
        d->sFieldName = field;
        d->lColWidth = 0;
        for (const GridColumn &c : spec.columns) {
            // The match ignores case and does not stop at the first hit, so if a spec listed a
            // field twice, the later entry would win.
            if (c.field.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            d->sFieldName = c.field;
            d->sFieldShowName = c.caption;
            d->lColWidth = c.width;
            d->iTypes = c.type;
            d->iStyle = c.style;
            d->iLocked = c.locked;
            d->bEdit = c.editable;
        }
        // Runs after the spec's values are copied, so a spec that marks the key editable is
        // overruled.
        if (field.compare(QStringLiteral("myid"), Qt::CaseInsensitive) == 0)
            d->bEdit = false;
        out << d;
    }
    return out;
}

QList<QPair<QString, QString>> answerCells(const LinePicker &picker, const QString &answer)
{
    const QStringList fields = answer.split(QLatin1Char('~'));
    // Splitting keeps empty parts, so even an empty answer gives one empty name, and first() and
    // last() below have an element to return.
    const QStringList names = fields.value(0).split(QLatin1Char('\\'));
    QList<QPair<QString, QString>> out;
    for (const AnswerCell &c : picker.answer) {
        QString v;
        switch (c.from) {
        case AnswerFrom::Field:
            // A field number past the end of the answer gives an empty text, which still goes out
            // as a pair.
            v = fields.value(c.field);
            break;
        case AnswerFrom::Fixed:
            v = c.text;
            break;
        case AnswerFrom::PathFirst:
            v = names.first();
            break;
        case AnswerFrom::PathSecond:
            v = names.size() >= 2 ? names.at(1) : names.first();
            break;
        case AnswerFrom::PathLast:
            v = names.last();
            break;
        }
        out.append({c.column, v});
    }
    return out;
}

bool lineAccepted(const GridVoucherSpec &spec, const std::function<QString(const QString &)> &cell)
{
    for (const QString &c : spec.lineRequired) {
        if (cell(c).isEmpty())
            return false;
    }
    // Val reads the leading number, so "12.5元" passes as 12.5, while an empty text counts as 0 and
    // is refused.
    return spec.linePositive.isEmpty() || vb::Val(cell(spec.linePositive)) > 0;
}

double columnSum(Recordset &lines, const QString &column)
{
    // An unknown column gives a negative index, the loop does not run and the sum is 0.
    const int at = lines.FieldIndex(column);
    double sum = 0;
    for (int r = 0; at >= 0 && r < lines.RecordCount(); ++r) {
        const Variant v = lines.valueAt(r, at);
        if (!v.isEmptyOrNull())
            sum += v.toNumber();
    }
    return sum;
}

QStringList totalTexts(const GridVoucherSpec &spec, Recordset &lines)
{
    QStringList out;
    for (const GridTotal &t : spec.totals)
        out << vb::formatNumber(columnSum(lines, t.column), QStringLiteral("0.00"));
    return out;
}

bool isBalanced(Recordset &lines, const QString &debit, const QString &credit)
{
    // Rounding comes before the comparison because binary sums drift: 0.1 + 0.2 is not exactly
    // 0.3, yet both sides round to 0.30.
    return vb::roundHalfAway(columnSum(lines, debit), 2) == vb::roundHalfAway(columnSum(lines, credit), 2);
}

std::optional<VoucherFrame::Refusal> balanceRefusal(Recordset &lines, const QString &debit, const QString &credit)
{
    if (isBalanced(lines, debit, credit))
        return std::nullopt;
    VoucherFrame::Refusal r;
    r.message = QStringLiteral("本凭证借贷不平衡,请重新检查");
    r.title = QStringLiteral("请注意");
    return r;
}

} // namespace GridVoucherFrame::GridVoucherRules
