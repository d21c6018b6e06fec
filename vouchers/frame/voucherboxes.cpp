// The voucher form's boxes at the keyboard: what each box accepts, the
// Enter order, leaving a box, the key, focus and hover events, and the
// date calendars.
#include "voucherform.h"
#include "voucherformhelpers.h"

#include "common/formlook.h"
#include "common/moften.h"

#include "core/PlumeMemory/clsmemory.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace VoucherFrame {

// The first match wins, so the number box 0 and the goods box stay Strict whatever a header or top
// spec says. Spec boxes set to -1 match nothing. Both boxEdited and the key handling in
// eventFilter ask here, so a typed key and a pasted text meet the same rule.
Filter VoucherForm::filterOf(int index) const
{
    const LineEditorSpec &ls = m_spec.line;
    if (index == 0 || index == ls.goodsBox)
        return Filter::Strict;
    if (const HeaderField *f = field(index))
        return f->filter;
    if (isTopBox(index)) {
        // Dereferenced without a test: isTopBox may be true only for a spec that has top goods.
        const TopGoodsSpec &t = *m_spec.top;
        if (index == t.goodsBox)
            return Filter::Strict;
        return index == t.quantityBox || index == t.priceBox ? Filter::Decimal : Filter::Light;
    }
    if (index == ls.quantityBox)
        return ls.signedQuantity ? Filter::SignedDecimal : Filter::Decimal;
    if (index == ls.priceBox || index == ls.discountBox)
        return Filter::Decimal;
    if (index == ls.barcodeBox)
        return ls.barcodeFilter;
    if (index == ls.batchBox || index == ls.infoBox)
        return Filter::Light;
    return Filter::None;
}

// Checks the whole text after a change, which also covers a paste that the key filter never sees
// as characters. A text that breaks the filter empties the box entirely instead of losing one
// character.
void VoucherForm::boxEdited(int index, const QString &text)
{
    // Set while the form itself writes a box, so a filled-in value is neither filtered nor marked
    // as typed.
    if (m_filling)
        return;
    const Filter filter = filterOf(index);
    const QString t = vb::Trim(text);
    bool clear = false;
    if (filter == Filter::Strict)
        clear = mOften::ContainsAnyChar(t, CharSets::Full);
    else if (filter == Filter::Light)
        clear = mOften::ContainsAnyChar(t, CharSets::Basic);
    else if (filter == Filter::Decimal)
        clear = !t.isEmpty() && !mOften::IsDecimalText(t); // a minus sign, an exponent, no number
    else if (filter == Filter::SignedDecimal)
        clear = !t.isEmpty() && !mOften::IsDecimalText(t, true) && t != QStringLiteral("-") && t != QStringLiteral("-.");
    if (clear) {
        m_boxes[index]->clear();
        return;
    }
    // "1" marks typed text that still needs a lookup; posting and the field checks look for it. A
    // box whose tag is empty is left unmarked, and emptying a box does not change its tag.
    if (!m_tags.value(index).isEmpty() && !text.isEmpty())
        m_tags[index] = QStringLiteral("1");
}

// Does the lookup belonging to the box first and then picks the next focus. The bar code and top
// boxes have handlers of their own and return early.
void VoucherForm::boxEnter(int index)
{
    const LineEditorSpec &ls = m_spec.line;
    if (index == ls.barcodeBox) {
        if (!m_readOnly)
            barcodeEntered();
        return;
    }
    if (isTopBox(index)) {
        topBoxEnter(index);
        return;
    }
    if (index == ls.goodsBox) {
        resolveGoods();
    } else if (const HeaderField *f = field(index)) {
        if (m_spec.enterResolvesPicked && !m_readOnly && !vb::Trim(m_boxes[index]->text()).isEmpty())
            m_tags[index] = QStringLiteral("1"); // a picked text too
        resolveHeader(*f);
    }
    // The lookups above can end with the form closing, after which no box may be focused.
    if (isClosing())
        return;
    // An editor of plain fields has its own order, given by nextFieldBox, and none of the goods
    // boxes below.
    if (!ls.fields.isEmpty()) {
        if (QWidget *next = nextFieldBox(index))
            next->setFocus();
        return;
    }
    // The Enter order: header boxes in turn, the remark to the bar code, then
    // the line editor's boxes round to the bar code again.
    QWidget *next = nullptr;
    // Relies on header boxes being numbered without gaps up to the bar code. With bar code 9, box
    // 2 leads to 3 and the remark 8 to 9. On the sales line editor Enter then runs from quantity
    // 11 to price 12, discount 13, the batch list, information 14 and back to 9; without a
    // discount, 12 goes straight to the batch list and information is 13.
    const int lastHeader = ls.barcodeBox - 1;
    if (index < lastHeader)
        next = m_boxes[index + 1];
    else if (index == lastHeader)
        next = m_boxes[ls.barcodeBox];
    else if (index == ls.goodsBox) {
        // On a read-only voucher without readOnlyGoodsEnterMoves, next stays null and the focus
        // remains in the goods box.
        if (!m_readOnly)
            next = ComboDW;
        else if (ls.readOnlyGoodsEnterMoves)
            next = m_boxes[ls.quantityBox];
    } else if (index == ls.quantityBox && ls.price == PriceKind::None)
        next = batchOrInfo();
    else if (index == ls.quantityBox)
        next = ComboDj && !m_readOnly ? static_cast<QWidget *>(ComboDj) : m_boxes.value(ls.priceBox, nullptr);
    else if (index == ls.priceBox)
        next = ls.discountBox >= 0 ? m_boxes[ls.discountBox] : batchOrInfo();
    else if (index == ls.discountBox)
        next = batchOrInfo();
    else if (index == ls.batchBox)
        next = m_boxes.value(ls.expiry ? ls.expiryBox : ls.infoBox);
    else if (index == ls.expiryBox && ls.expiry)
        next = m_boxes[ls.infoBox];
    else if (index == ls.infoBox)
        next = m_boxes[ls.barcodeBox];
    if (next)
        next->setFocus();
}

QWidget *VoucherForm::batchOrInfo() const
{
    const LineEditorSpec &ls = m_spec.line;
    // With a batch list, a read-only voucher skips it for the information box. Without one the
    // answer is the batch box, or null if the spec has none, and boxEnter then leaves the focus
    // alone.
    if (ComboPh)
        return m_readOnly ? static_cast<QWidget *>(m_boxes[ls.infoBox]) : ComboPh;
    return m_boxes.value(ls.batchBox);
}

// Runs when a box loses the focus, except to a popup. Boxes with a lookup resolve and return; the
// rest may have their text tidied. An expiry text is left alone while MonthView1 is open, as the
// calendar may be about to replace it.
void VoucherForm::boxLeft(int index)
{
    const LineEditorSpec &ls = m_spec.line;
    if (index < 0 || isClosing())
        return;
    // Undoes the highlight that FocusIn put on the caption or button beside the box.
    if (QWidget *c = m_companion.value(index))
        FormLook::markFocused(c, false);
    if (index == ls.goodsBox) {
        resolveGoods();
        return;
    }
    if (m_spec.top && index == m_spec.top->goodsBox) {
        resolveTopGoods();
        return;
    }
    const bool topAmount = m_spec.top && (index == m_spec.top->quantityBox || index == m_spec.top->priceBox);
    const bool topExpiry = m_spec.top && index == m_spec.top->expiryBox;
    const HeaderField *f = field(index);
    // A header box without a lookup falls through, so an amount box still gets its number format
    // below.
    if (f && f->resolve != Resolve::None) {
        resolveHeader(*f);
        return;
    }
    QLineEdit *box = m_boxes[index];
    const QString t = vb::Trim(box->text());
    if (!m_readOnly && index == ls.barcodeBox && ls.clearBarcodeOnLeave) {
        box->clear();
        return;
    }
    // The zero is written under m_filling so that boxEdited does not take it for typing.
    if (!m_readOnly && index == ls.priceBox && ls.zeroWhenPriceLeftEmpty && t.isEmpty()) {
        m_filling = true;
        box->setText(QStringLiteral("0"));
        m_filling = false;
        return;
    }
    if ((index == ls.quantityBox || index == ls.priceBox || topAmount || (f && f->showAsAmount)) && vb::IsNumeric(t)) {
        m_filling = true; // a selected line's "1,234.50" is 1234.5
        box->setText(VoucherLines::shownNumber(t, QStringLiteral("0.000")));
        m_filling = false;
    } else if (((ls.expiry && index == ls.expiryBox) || topExpiry) && !t.isEmpty() && !MonthView1->isVisible()) {
        // A date is written in full; a text that is no date stays as typed,
        // and Add, Change and posting say so rather than drop it.
        const QString day = VoucherLines::normaliseExpiry(t);
        // An empty result means the text was not recognised as a date.
        if (!day.isEmpty()) {
            m_filling = true;
            box->setText(day);
            m_filling = false;
        }
    }
}

// Returning true swallows the event and false lets the widget have it. The lists are handled
// first, since they are not in m_boxes and have index -1; the switch below is only for the form's
// own boxes.
bool VoucherForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    const int index = box ? int(m_boxes.indexOf(box)) : -1;
    if (ComboDW && watched == ComboDW && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_boxes[m_spec.line.quantityBox]->setFocus();
        // True for Enter as well, so the list never sees the key that moved the focus on.
        return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab; // no typing in the unit list
    }
    if (m_spec.top && (watched == m_topUnits || watched == m_topBatches) && event->type() == QEvent::KeyPress) {
        // No typing in the top goods' lists; Enter moves on.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // From the batch list the target is the box numbered right after the price, so the top
        // boxes' numbering has to keep that place.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_boxes[watched == m_topUnits ? m_spec.top->quantityBox : m_spec.top->priceBox + 1]->setFocus();
        return key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Tab;
    }
    // The key may arrive at the combo box or at the line edit inside it, so both are watched.
    if (ComboDj && (watched == ComboDj || watched == ComboDj->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_boxes[m_spec.line.batchBox]->setFocus();
            return true;
        }
        // Control characters such as Backspace skip the filter and keep working.
        if (!k->text().isEmpty() && k->text().at(0).isPrint()) {
            int code = k->text().at(0).unicode();
            // The filter sets code to 0 to refuse a key; the key is then swallowed.
            mOften::FilterDecimalKey(ComboDj->currentText(), code);
            return code == 0;
        }
        return false;
    }
    if (ComboPh && watched == ComboPh && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_boxes[m_spec.line.infoBox]->setFocus();
            return true;
        }
        return false;
    }
    if (index < 0)
        return ComponentForm::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            boxEnter(index);
            return true;
        }
        // Arrows and other keys without text pass untouched, and a read-only box needs no filter
        // because it takes no typing.
        if (k->text().isEmpty() || box->isReadOnly())
            return false;
        const Filter filter = filterOf(index);
        if (filter == Filter::Decimal) {
            int code = k->text().at(0).unicode();
            mOften::FilterDecimalKey(box->text(), code);
            return code == 0;
        }
        // Passes the cursor position too, since whether a minus sign fits depends on where it
        // would land.
        if (filter == Filter::SignedDecimal) {
            int code = k->text().at(0).unicode();
            mOften::FilterSignedDecimalKey(box->text(), code, box->cursorPosition());
            return code == 0;
        }
        if (filter == Filter::Strict)
            return mOften::ContainsAnyChar(k->text(), CharSets::Full);
        if (filter == Filter::Light)
            return mOften::ContainsAnyChar(k->text(), CharSets::Basic);
        return false;
    }
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Boxes that show a picked value are read-only and ignore Delete themselves, so those
        // listed in emptiedByDelete are cleared here, though not on a read-only voucher.
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && !m_readOnly && box->isReadOnly()
            && m_spec.emptiedByDelete.contains(index))
            box->clear();
        return false;
    }
    case QEvent::FocusIn:
        if (QWidget *c = m_companion.value(index))
            FormLook::markFocused(c, true);
        // The bar code box starts empty for the next scan. Other boxes have their text selected so
        // typing replaces it, except the information box, which keeps its cursor. The selection is
        // queued because a mouse click places the cursor after FocusIn and would undo it at once.
        if (index == m_spec.line.barcodeBox && !m_readOnly)
            box->clear();
        else if (index != m_spec.line.infoBox)
            QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut:
        // Opening a popup such as the context menu also takes the focus, but the user has not left
        // the box, so no lookup or reformatting runs.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            boxLeft(index);
        return false;
    case QEvent::MouseMove: {
        // Hovering moves the focus while the voucher is the foreground
        // window, once the pointer moved 20 twips up or down.
        const int y = Units::pixelsToTwips(box->mapTo(this, static_cast<QMouseEvent *>(event)->position().toPoint()).y());
        // The last position is stored only when the focus moves, so small steps add up: from 300,
        // a pointer at 319 does nothing and at 320 it moves the focus. Positions are in form
        // coordinates, which makes them comparable between boxes.
        if (qAbs(y - m_lastHoverY) >= 20 && memo() && memo()->ActiveWindow_Hwnd() == link()->hwnd()) {
            m_lastHoverY = y;
            box->setFocus();
        }
        return false;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------- date calendars

void VoucherForm::toggleCalendar(QCalendarWidget *calendar, int box, const QPoint &atTwips)
{
    // A second call while the calendar is open closes it without choosing a day.
    if (calendar->isVisible()) {
        calendar->hide();
        if (!m_spec.calendarToggleKeepsFocus)
            m_boxes[box]->setFocus();
        return;
    }
    // Remembered for calendarChosen, which gets only the calendar and must know which box to
    // write.
    m_calendarBox[calendar] = box;
    const QString text = trimmed(m_boxes[box]);
    // Opens at the date in the box, or at today when the text is empty or no date.
    calendar->setSelectedDate(vb::IsDate(text) ? vb::parseDate(text).date() : vb::now().date());
    calendar->move(mapToGlobal(QPoint(Units::twipsToPixels(atTwips.x()), Units::twipsToPixels(atTwips.y()))));
    // Shown before it takes the focus: the box left behind then runs boxLeft, which spares a
    // half-typed expiry only if MonthView1 is already visible.
    calendar->show();
    calendar->setFocus();
}

void VoucherForm::calendarChosen(QCalendarWidget *calendar, const QDate &day)
{
    calendar->hide();
    // The voucher date goes through setDate, which also keeps a time and renumbers; other
    // calendars only write their day. A calendar with no remembered box looks up -1, finds null
    // and writes nothing.
    if (calendar == MonthViewRq) {
        setDate(day, true);
        m_boxes[1]->setFocus();
    } else if (QLineEdit *box = m_boxes.value(m_calendarBox.value(calendar, -1))) {
        box->setText(vb::dayText(day));
        box->setFocus();
    }
}

void VoucherForm::setDate(const QDate &day, bool withTime)
{
    // Joins the chosen day with the present time: picking 2024-03-05 at 14:20:07 keeps "2024-03-05
    // 14:20:07", while the box shows the day alone. Without withTime the value kept before stays.
    if (withTime)
        m_keptDateTime = vb::dayText(day) + QLatin1Char(' ') + vb::now().toString(QStringLiteral("hh:mm:ss"));
    m_boxes[1]->setText(vb::dayText(day));
    // Comes after box 1 holds the new day, so the number is renewed with that day in place; a
    // read-only voucher keeps its number.
    if (!m_readOnly)
        renumber();
}

} // namespace VoucherFrame
