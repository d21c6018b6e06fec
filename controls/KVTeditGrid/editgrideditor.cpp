// The cell editor laid over the current cell and its popups (the date
// picker and the long-text box): showing, committing and hiding them, where
// a popup goes, and their focus and key events.
#include "editgrid.h"
#include "editgridmodel.h"

#include "controls/KVTeditBox/editbox.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTableView>

// The popups are made when they are first needed.
QPlainTextEdit *EditGrid::longTextBox()
{
    // Parented to the grid, so Qt deletes it with the grid. It starts hidden because showPopup
    // sizes and places it against the current cell first.
    if (!Text1) {
        Text1 = new QPlainTextEdit(this);
        Text1->setObjectName(QStringLiteral("Text1"));
        Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
        Text1->resize(Units::twipsToPixels(4065), Units::twipsToPixels(2175));
        Text1->hide();
        Text1->installEventFilter(this);
    }
    return Text1;
}

QCalendarWidget *EditGrid::monthView()
{
    if (!MonthView1) {
        MonthView1 = new QCalendarWidget(this);
        MonthView1->setObjectName(QStringLiteral("MonthView1"));
        MonthView1->hide();
        // One choice may raise both signals; monthViewPicked ignores the second because the first
        // has already hidden the calendar.
        connect(MonthView1, &QCalendarWidget::clicked, this, &EditGrid::monthViewPicked);
        connect(MonthView1, &QCalendarWidget::activated, this, &EditGrid::monthViewPicked);
        MonthView1->installEventFilter(this);
        // Focus usually sits in one of the calendar's inner widgets, and a filter on the calendar
        // alone would not see their focus events.
        for (QWidget *w : MonthView1->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    return MonthView1;
}

bool EditGrid::inMonthView(const QWidget *w) const
{
    return MonthView1 && w && (w == MonthView1 || MonthView1->isAncestorOf(w));
}

// ---- the editor

void EditGrid::ShowCellEditor()
{
    if (!isEnabled())
        return;
    // Also outdates any show still queued, even when the checks below then refuse to edit this
    // cell. Data rows count from 1.
    hideEditor();
    const clsEdit *d = definition(m_col);
    if (!d || !d->bEdit || m_row < 1 || m_row > dataRows())
        return;
    EditBox1->setStyle(d->iStyle);
    if (d->iStyle == clsEdit::StyleList) {
        EditBox1->Clear();
        for (const QString &item : d->Records)
            EditBox1->AddItem(item);
    }
    EditBox1->setBackColor(Qt::white);
    EditBox1->setCheckString(d->bCheckChar);
    EditBox1->setDataType(d->iTypes);
    EditBox1->setLocked(d->iLocked);
    EditBox1->setCaption(d->Caption);
    const QString t = cell(m_row, m_col);
    // A check cell stores text, not a state: text equal to the caption ticks the box.
    // CommitCellEdit maps back, "1" to Records 0 and anything else to Records 1.
    if (d->iStyle == clsEdit::StyleCheck)
        EditBox1->setText(t == EditBox1->Caption() ? QStringLiteral("1") : QStringLiteral("0"));
    else
        EditBox1->setText(t);
    EditBox1->setGeometry(cellRect(m_row, m_col));
    EditBox1->setPosCol(m_col);
    EditBox1->setPosRow(m_row);
    // The show waits for the event loop and carries the counter's present value. If it took 5 and
    // hideEditor has since made it 6, the queued call does nothing, so only the latest request can
    // open the editor.
    const quint64 show = m_editorShows;
    QMetaObject::invokeMethod(this, [this, show] {
        if (show != m_editorShows || !isEnabled())
            return;
        EditBox1->show();
        EditBox1->raise();
        // show() on a child of a hidden parent leaves it invisible, and then the focus stays where
        // it is.
        if (EditBox1->isVisible())
            EditBox1->setFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

// Hides the editor without taking its text; a queued show is cancelled.
void EditGrid::hideEditor()
{
    // Counted before the early return, since a show may be queued while the editor is still
    // hidden.
    ++m_editorShows;
    if (EditBox1->isHidden())
        return;
    // Moving the focus raises focus events at once. The flag keeps editorLostFocus from committing
    // and the grid's FocusIn branch from calling back in here.
    QScopedValueRollback guard(m_hidingEditor, true);
    if (EditBox1->isAncestorOf(QApplication::focusWidget()) || EditBox1->hasFocus())
        MSHFlexGrid1->setFocus(Qt::OtherFocusReason);
    EditBox1->hide();
}

void EditGrid::hidePopups()
{
    // Without this flag, hiding a focused long-text box would make its focus-out reopen the cell
    // editor.
    QScopedValueRollback guard(m_closingPopup, true);
    if (MonthView1)
        MonthView1->hide();
    if (Text1)
        Text1->hide();
}

// Scrolling, a resize of the columns and Refresh: what the editor holds
// goes into its cell first.
void EditGrid::closeEditors()
{
    if (!EditBox1->isHidden())
        CommitCellEdit();
    else
        hideEditor();
    hidePopups();
}

// Writes the editor's text to the current cell if the editor is open on an editable column. The
// last position is recorded and the editor emptied even when nothing was written.
void EditGrid::CommitCellEdit(bool fromFocusLoss)
{
    // The focus change below can come back here through editorLostFocus; the outer call finishes
    // the work.
    if (m_committing)
        return;
    QScopedValueRollback guard(m_committing, true);
    const clsEdit *d = definition(m_col);
    if (!EditBox1->isHidden() && d && d->bEdit) {
        ++m_editorShows;
        // Taking the focus away first lets the editor check its value.
        if (EditBox1->isAncestorOf(QApplication::focusWidget()) || EditBox1->hasFocus())
            MSHFlexGrid1->setFocus(Qt::OtherFocusReason);
        EditBox1->hide();
        // Read only after the focus has moved, so that a value corrected by the editor's check is
        // the one stored.
        QString t = EditBox1->Text();
        if (d->iStyle == clsEdit::StyleCheck)
            t = t == QLatin1String("1") ? d->Records.value(0) : d->Records.value(1);
        setCell(m_row, m_col, t);
        // Only ever sets the flag: storing the same text again leaves an earlier change to the row
        // marked.
        if (t != m_textBeforeEdit)
            m_rowDirty = true;
    }
    m_lastRow = m_row;
    m_lastCol = m_col;
    hideEditor();
    EditBox1->setText(QString());
    if (fromFocusLoss)
        EditBox1->setText(cell(m_row, m_col));
}

void EditGrid::editorLostFocus()
{
    if (m_committing || m_hidingEditor)
        return;
    CommitCellEdit(true);
}

// Only notes that a roll back is wanted; nothing is undone here.
void EditGrid::editorRollBack()
{
    // Opening the date picker or the long-text box is no leave.
    if (m_hidingEditor || popupHasFocus())
        return;
    m_rollBackPending = true;
}

bool EditGrid::popupHasFocus() const
{
    QWidget *f = QApplication::focusWidget();
    return f && ((Text1 && f == Text1) || inMonthView(f));
}

void EditGrid::editorChanged(QString &text)
{
    // The first text typed into a sole data row adds an empty one. With more than one row the test
    // fails, so further typing adds nothing.
    if (!text.isEmpty() && m_row == 1 && dataRows() == 1) {
        QScopedValueRollback guard(m_settingCell, true);
        m_model->insertEmptyRow(1);
    }
}

void EditGrid::editorCommandClick(QString &txt)
{
    const clsEdit *d = definition(m_col);
    if (!d)
        return;
    if (d->iTypes == clsEdit::TypeDate) {
        // The calendar opens on the cell's stored date, or on today if that does not parse. The
        // long-text box instead starts from the editor's uncommitted text.
        const QDateTime shown = vb::parseDate(cell(m_row, m_col));
        QCalendarWidget *calendar = monthView();
        calendar->setSelectedDate(shown.isValid() ? shown.date() : vb::now().date());
        calendar->resize(calendar->sizeHint());
        showPopup(calendar);
    } else if (d->iTypes == clsEdit::TypeLongText) {
        longTextBox()->setPlainText(EditBox1->Text());
        showPopup(Text1);
    } else {
        // The signal gets local copies, so whatever a receiver does to them, txt and the column's
        // definition stay unchanged.
        Variant key(GetRowKey(m_row));
        QString field = d->sFieldName;
        QString t = txt;
        emit CommandClick(key, field, t);
    }
}

void EditGrid::showPopup(QWidget *popup)
{
    QRect c = cellRect(m_row, m_col);
    // The popups are children of the grid, so the cell's corner is converted from viewport to grid
    // coordinates.
    c.moveTopLeft(MSHFlexGrid1->viewport()->mapTo(this, c.topLeft()));
    popup->move(PlacePopupEditor(popup->width(), popup->height(), c.top(), c.top() + c.height(), c.left(),
                                 c.left() + c.width(), height(), width()));
    popup->show();
    popup->raise();
    popup->setFocus(Qt::OtherFocusReason);
}

// Tries right of the cell, then left, then below or above, and centres the popup if the height
// fits nowhere. T, B, L and R are the cell's edges, H and W the grid's size. An exact fit counts
// as too large.
QPoint EditGrid::PlacePopupEditor(int popupWidth, int popupHeight, int T, int B, int L, int R, int H, int W)
{
    const QPoint centre((W - popupWidth) / 2, (H - popupHeight) / 2);
    if (popupWidth + R < W) {
        if (popupHeight + T < H)
            return QPoint(R, T);
        if (popupHeight < T)
            return QPoint(R, T - popupHeight);
        return centre;
    }
    if (popupWidth < L) {
        if (popupHeight + T < H)
            return QPoint(L - popupWidth, T);
        if (popupHeight < T)
            return QPoint(L - popupWidth, T - popupHeight);
        return centre;
    }
    int top;
    if (popupHeight + B < H)
        top = B;
    else if (popupHeight < T)
        top = T - popupHeight;
    else
        return centre;
    // Take a 270 x 145 popup, a 400 x 300 grid and a cell with T 200, B 220, L 50, R 150. Neither
    // side has room, nor has the space below (365), so top is 200 - 145 = 55. Centring on the cell
    // gives left -35, so it is centred in the grid at 65.
    int left = (L + R - popupWidth) / 2;
    if (left < 0)
        left = (W - popupWidth) / 2;
    return QPoint(left, top);
}

// A date clicked or chosen with Enter goes into the cell and the editor.
void EditGrid::monthViewPicked(const QDate &d)
{
    if (!MonthView1 || MonthView1->isHidden())
        return;
    const QString text = vb::formatDate(QDateTime(d, QTime(0, 0)), QStringLiteral("yyyy年mm月dd日"));
    hidePopups();
    // Stored before ShowCellEditor, which fills the editor from the cell.
    setCell(m_row, m_col, text);
    ShowCellEditor();
}

bool EditGrid::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == MSHFlexGrid1 && type == QEvent::FocusIn) {
        // Focus that the grid's own code moved here is left out; otherwise a commit or a closing
        // popup would be disturbed halfway.
        if (!m_committing && !m_hidingEditor && !m_closingPopup) {
            hideEditor();
            QScopedValueRollback guard(m_closingPopup, true);
            if (Text1)
                Text1->hide();
        }
    } else if (Text1 && watched == Text1) {
        if (type == QEvent::FocusIn) {
            Text1->selectAll();
        } else if (type == QEvent::FocusOut) {
            // A context menu or a switch to another window takes the focus only for a while, so
            // neither counts as leaving the box.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (!m_closingPopup && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                ShowCellEditor();
        } else if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            return true; // the box closes when the key is released
        } else if (type == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Escape keeps the text: it goes to the cell before the box closes, and the editor
            // reopens with it.
            const QString text = Text1->toPlainText();
            setCell(m_row, m_col, text);
            EditBox1->setText(text);
            hidePopups();
            ShowCellEditor();
            return true;
        }
    } else if (type == QEvent::FocusOut && inMonthView(qobject_cast<QWidget *>(watched))) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Qt has already set the new focus widget when focus-out arrives, so moving between the
        // calendar's own parts does not close it.
        QWidget *to = QApplication::focusWidget();
        if (!m_closingPopup && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
            && !inMonthView(to))
            hidePopups();
    }
    return QWidget::eventFilter(watched, event);
}
