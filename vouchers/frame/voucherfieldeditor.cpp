// The voucher form's line editor of plain fields (the money and asset
// vouchers): each field a box with its caption or picker button, written
// into its column at Add and Change; the rules without widgets are
// VoucherFields'.
#include "voucherfields.h"
#include "voucherform.h"

#include "controls/KVTbutton/kvtbutton.h"

#include "common/moften.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QGridLayout>
#include <QLineEdit>

namespace VoucherFrame {

void VoucherForm::buildFieldEditor(QGridLayout *editor)
{
    int cell = 0;
    for (const HeaderField &f : m_spec.line.fields) {
        editor->addWidget(makeCaption(f), cell / 2, (cell % 2) * 2);
        editor->addWidget(m_boxes[f.box], cell / 2, (cell % 2) * 2 + 1);
        ++cell;
    }
}

void VoucherForm::selectFieldLine()
{
    Recordset &rs = *lines();
    const VoucherFields::Shown shown = VoucherFields::shownLine(rs, m_spec.line);
    m_filling = true;
    for (auto it = shown.boxes.cbegin(); it != shown.boxes.cend(); ++it) {
        if (QLineEdit *box = m_boxes.value(it.key()))
            box->setText(it.value());
    }
    for (auto it = shown.kept.cbegin(); it != shown.kept.cend(); ++it)
        m_kept[it.key()] = it.value();
    m_lineId = rs.value(QStringLiteral("myid")).toText();
    m_filling = false;
}

bool VoucherForm::fieldChecksPass(const QList<FieldCheck> &checks, bool adding)
{
    // Typed text not yet looked up is looked up first, so a line never
    // takes the codes and names of an earlier choice.
    for (const HeaderField &f : m_spec.line.fields) {
        if (f.resolve != Resolve::None && m_tags.value(f.box) == QStringLiteral("1"))
            resolveHeader(f);
        if (isClosing() || !lines())
            return false;
    }
    const auto failed = VoucherFields::failedCheck(checks, context(), adding);
    if (!failed)
        return true;
    const LineMessage &m = failed->message;
    int answer = MsgAnswer::Ok;
    if (!m.text.isEmpty())
        answer = mOften::ShowMessageBox(m.text, 10, m.style, m.title.isEmpty() ? QStringLiteral("请注意") : m.title);
    const bool asked = (m.style & 7) == MsgStyle::YesNo;
    if (!isClosing() && (!asked || answer == MsgAnswer::Yes)) {
        if (QLineEdit *box = m_boxes.value(failed->box))
            box->setFocus();
    }
    return false;
}

void VoucherForm::addFieldLine()
{
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    // The Unique checks come after the blank-line test: the blank line is
    // filled by Change, with Change's checks.
    QList<FieldCheck> first, unique;
    for (const FieldCheck &c : m_spec.line.fieldChecks)
        (c.kind == FieldCheck::Unique ? unique : first) << c;
    if (!fieldChecksPass(first, true))
        return;
    Recordset *rs = lines();
    if (vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty()) {
        changeFieldLine();
        return;
    }
    if (!fieldChecksPass(unique, true))
        return;
    const PostingContext form = context();
    rs->AddNew();
    rs->setValue(QStringLiteral("djid"), m_djid);
    VoucherFields::writeLine(*rs, m_spec.line, form, true);
    rs->Update();
    m_gridRow = rs->RecordCount();
    refresh();
    if (QLineEdit *key = m_boxes.value(keyBox()))
        key->setFocus();
}

bool VoucherForm::changeFieldLine()
{
    const LineEditorSpec &ls = m_spec.line;
    if (!fieldChecksPass(ls.fieldChangeChecks, false))
        return false;
    Recordset *rs = lines();
    VoucherFields::writeLine(*rs, ls, context(), false);
    rs->Update();
    refresh();
    if (QLineEdit *key = m_boxes.value(keyBox()))
        key->setFocus();
    return true;
}

// Enter moves to the next box; the last one to the type's wrap box.
QWidget *VoucherForm::nextFieldBox(int index) const
{
    int last = 0;
    for (const HeaderField &f : m_spec.line.fields)
        last = qMax(last, f.box);
    if (index < last)
        return m_boxes.value(index + 1);
    const int wrap = m_spec.line.enterWrapTo >= 0 ? m_spec.line.enterWrapTo : m_spec.line.fields.first().box;
    return m_boxes.value(wrap);
}

} // namespace VoucherFrame
