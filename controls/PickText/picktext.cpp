/*
 * Runs a control made of a single-line box, a multi-line box, an arrow button and a combo box that
 * supplies the drop-down list. A text change in either box arrives at boxChanged, which copies it
 * to the other box and emits Change, while m_changeBusy stops the copy from being reported again.
 * Keys and mouse actions pass through eventFilter before a box sees them, so a handler can cancel
 * or replace a typed character. The arrow leads to openList, and a choice made there goes through
 * chosen into setText. Signals whose handlers might delete the control are followed by a QPointer
 * check before members are used again.
 */
#include "picktext.h"

#include "platform/keycodes.h"
#include "platform/progid.h"
#include "platform/units.h"
#include "platform/windowhandles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>

namespace {

// 240 twips come to 16 pixels at 15 twips per pixel.
const int ButtonWidth = Units::twipsToPixels(240);
const qint64 DefaultBack = 0x80000005;  // the system's window colour
const qint64 DefaultFore = 0x80000008;  // the system's window-text colour
// Given to the single-line box when m_maxLength is 0, which means no limit.
const int NoLimit = 32767;

// Adds up one bit per button, so left and right held together give 1 + 2 = 3.
int vbButtons(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

} // namespace

PickText::PickText(QWidget *parent) : QWidget(parent)
{
    // Created first so that it lies behind the text boxes: only its
    // drop-down list is ever seen.
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setFocusPolicy(Qt::NoFocus);
    // activated fires for a user's choice only. setCurrentIndex, as called by setListIndex and
    // openList, therefore never leads to chosen.
    connect(Combo1, &QComboBox::activated, this, &PickText::chosen);

    Text1_0 = new QLineEdit(this);
    Text1_0->setObjectName(QStringLiteral("Text1_0"));
    Text1_0->setMaxLength(NoLimit);
    Text1_1 = new QPlainTextEdit(this);
    Text1_1->setObjectName(QStringLiteral("Text1_1"));
    Text1_1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1_1->hide();
    connect(Text1_0, &QLineEdit::textChanged, this, [this] { boxChanged(0); });
    connect(Text1_1, &QPlainTextEdit::textChanged, this, [this] { boxChanged(1); });
    // A QPlainTextEdit gets its keys itself but its mouse events through its viewport, so both
    // need the filter.
    for (QObject *o : {static_cast<QObject *>(Text1_0), static_cast<QObject *>(Text1_1),
                       static_cast<QObject *>(Text1_1->viewport())})
        o->installEventFilter(this);
    // MouseMove is reported while the pointer merely passes over a box.
    Text1_0->setMouseTracking(true);
    Text1_1->viewport()->setMouseTracking(true);

    Command1 = new QToolButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setIcon(QIcon(Units::dropArrowPixmap(16)));
    Command1->setFocusPolicy(Qt::NoFocus);
    Command1->hide();
    connect(Command1, &QToolButton::clicked, this, &PickText::openList);

    // Focus given to the control lands in the visible box; setMultiLine moves the proxy along with
    // the visibility.
    setFocusProxy(Text1_0);
    setBackColor(Units::vbColor(DefaultBack));
    setForeColor(Units::vbColor(DefaultFore));
    resize(Units::twipsToPixels(1800), Text1_0->sizeHint().height());
    // A hidden widget gets its resize event only when it is shown, so the parts are placed here at
    // once.
    layoutParts();
}

PickText::~PickText() = default;

// The result changes with setMultiLine, because each box has its own handle.
qint32 PickText::hWnd() const
{
    return WindowHandles::handleOf(visibleBox());
}

QWidget *PickText::visibleBox() const
{
    return m_multiLine ? static_cast<QWidget *>(Text1_1) : static_cast<QWidget *>(Text1_0);
}

// Both boxes get the same geometry, so switching between them needs no new layout. The width stops
// at 0: a control 10 pixels wide with a 16-pixel arrow would otherwise give -6.
void PickText::layoutParts()
{
    const int w = qMax(0, m_showCob ? width() - ButtonWidth : width());
    Text1_0->setGeometry(0, 0, w, height());
    Text1_1->setGeometry(0, 0, w, height());
    Command1->setGeometry(Text1_0->width(), 0, ButtonWidth, height());
    const int listHeight = Combo1->sizeHint().height();
    // Lines up the bottom of the combo box with the bottom of the text box, so that its list opens
    // below the control. The combo box keeps its own preferred height, and its top may lie above
    // the control's.
    Combo1->setGeometry(0, Text1_0->height() - listHeight, width(), listHeight);
}

void PickText::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void PickText::setShowCob(bool v)
{
    m_showCob = v;
    Command1->setVisible(v);
    // The control's size is unchanged, so no resize event would make room for the arrow.
    layoutParts();
}

QColor PickText::BackColor() const
{
    return Text1_0->palette().color(QPalette::Base);
}

// Changes one role in a copy of each box's palette, which leaves the other colours as they were.
void PickText::setBackColor(const QColor &c)
{
    for (QWidget *box : {static_cast<QWidget *>(Text1_0), static_cast<QWidget *>(Text1_1)}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, c);
        box->setPalette(p);
    }
}

QColor PickText::ForeColor() const
{
    return Text1_0->palette().color(QPalette::Text);
}

void PickText::setForeColor(const QColor &c)
{
    for (QWidget *box : {static_cast<QWidget *>(Text1_0), static_cast<QWidget *>(Text1_1)}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Text, c);
        box->setPalette(p);
    }
}

bool PickText::Enabled() const
{
    return Text1_0->isEnabled();
}

// QWidget::setEnabled is not virtual, so a call through a QWidget pointer does not come here and
// acts on the whole control instead.
void PickText::setEnabled(bool v)
{
    Text1_0->setEnabled(v);
    Text1_1->setEnabled(v);
}

QFont PickText::Font() const
{
    return Text1_0->font();
}

int PickText::BorderStyle() const
{
    return Text1_0->hasFrame() ? 1 : 0;
}

// QComboBox selects the first entry put into an empty list, so -1 is put back afterwards. With an
// entry selected, an insertion before it moves its index up by one and the same entry stays
// selected. An Index past the end appends.
void PickText::AddItem(const QString &Item, const Variant &Index)
{
    // Adding never selects an entry (the list of a new control has none).
    const int selected = Combo1->currentIndex();
    if (Index.isEmpty())
        Combo1->addItem(Item);
    else
        Combo1->insertItem(Index.toInt32(), Item);
    if (selected < 0)
        Combo1->setCurrentIndex(-1);
}

namespace {
// These helpers never return, so the checks that call them need no else or return.
[[noreturn]] void invalidCall() { throw PickTextError(5, "Invalid procedure call or argument"); }
[[noreturn]] void invalidIndex() { throw PickTextError(381, "Invalid property array index"); }
[[noreturn]] void invalidValue() { throw PickTextError(380, "Invalid property value"); }
} // namespace

void PickText::RemoveItem(const Variant &Index)
{
    const int i = Index.toInt32();
    if (i < 0 || i >= Combo1->count())
        invalidCall();
    // Must be read before the removal, since QComboBox then moves the selection to a neighbouring
    // entry. Setting -1 leaves nothing selected instead.
    const bool wasSelected = i == Combo1->currentIndex();
    Combo1->removeItem(i);
    if (wasSelected)
        Combo1->setCurrentIndex(-1);
}

// Only the list is emptied; the text in the boxes stays.
void PickText::Clear()
{
    Combo1->clear();
}

int PickText::ListCount() const
{
    return Combo1->count();
}

QString PickText::List(int Index) const
{
    // Index -1 and indexes past the end go on to itemText, which returns an empty string for them.
    if (Index < -1)
        invalidIndex();
    return Combo1->itemText(Index);
}

void PickText::setList(int Index, const QString &item)
{
    if (Index < 0 || Index >= Combo1->count())
        invalidIndex();
    Combo1->setItemText(Index, item);
}

int PickText::ListIndex() const
{
    return Combo1->currentIndex();
}

// Selects without touching the text boxes and without CobSelected. The value lasts until openList
// sets the selection again from the box's text.
void PickText::setListIndex(int index)
{
    if (index < -1 || index >= Combo1->count())
        invalidValue();
    Combo1->setCurrentIndex(index);
}

bool PickText::Locked() const
{
    return Text1_0->isReadOnly();
}

// Read-only stops the user's typing, while setText still writes to a locked box.
void PickText::setLocked(bool v)
{
    Text1_0->setReadOnly(v);
    Text1_1->setReadOnly(v);
}

// Negative values count as 0. Only QLineEdit enforces a limit by itself; for typing in the
// multi-line box handleKey checks m_maxLength.
void PickText::setMaxLength(int v)
{
    m_maxLength = qMax(0, v);
    Text1_0->setMaxLength(m_maxLength == 0 ? NoLimit : m_maxLength);
}

// No text has to be moved here, because boxChanged has already kept the hidden box up to date.
void PickText::setMultiLine(bool v)
{
    m_multiLine = v;
    Text1_1->setVisible(v);
    Text1_0->setVisible(!v);
    setFocusProxy(visibleBox());
}

void PickText::setPasswordChar(const QString &c)
{
    // Only the first character counts, and an empty string turns masking off.
    m_passwordChar = c.left(1);
    if (m_passwordChar.isEmpty()) {
        Text1_0->setEchoMode(QLineEdit::Normal);
        Text1_0->setStyleSheet(QString());
    } else {
        Text1_0->setEchoMode(QLineEdit::Password);
        // The style property takes the character's code as a number, so "*" is written as 42.
        Text1_0->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                   .arg(m_passwordChar.at(0).unicode()));
    }
}

QString PickText::Text() const
{
    return m_multiLine ? Text1_1->toPlainText() : Text1_0->text();
}

// A box that already holds t is not written, so setting "abc" twice emits Change once. If only the
// multi-line box differs, it is written alone; boxChanged then finds the two equal and reports
// nothing.
void PickText::setText(const QString &t)
{
    // While the flag is set boxChanged returns at once and copies nothing, so each box has to be
    // written here.
    if (m_changeBusy) {
        // Written from inside a Change handler: both boxes take it at once
        // and the outer change stays the one reported.
        if (Text1_0->text() != t)
            Text1_0->setText(t);
        if (Text1_1->toPlainText() != t)
            Text1_1->setPlainText(t);
        return;
    }
    // The other box follows through the copy of boxChanged.
    if (Text1_0->text() != t)
        Text1_0->setText(t);
    else if (Text1_1->toPlainText() != t)
        Text1_1->setPlainText(t);
}

// A change of one box is copied into the other and reported once; the copy
// itself reports nothing.
void PickText::boxChanged(int index)
{
    // Typing "a" into box 0 sets box 1 to "a", whose own textChanged comes back here and stops.
    if (m_changeBusy)
        return;
    const QString t = index == 0 ? Text1_0->text() : Text1_1->toPlainText();
    const QString other = index == 0 ? Text1_1->toPlainText() : Text1_0->text();
    // QPlainTextEdit also signals textChanged for changes of format alone, which must not count as
    // a change of text.
    if (t == other)
        return;
    m_changeBusy = true;
    if (index == 0)
        Text1_1->setPlainText(t);
    else
        Text1_0->setText(t);
    // A Change handler may delete the control, and the flag must not be written then. It stays set
    // during the signal so that a nested setText takes its direct path.
    QPointer<PickText> alive(this);
    emit Change();
    if (alive)
        m_changeBusy = false;
}

QString PickText::SelText() const
{
    return Text1_0->selectedText();
}

void PickText::setSelText(const QString &t)
{
    // Replaces the single-line box's selection; the multi-line box follows
    // through the usual copy.
    const bool ro = Text1_0->isReadOnly();
    // Read-only is lifted for the insertion and then put back to what it was. With nothing
    // selected, the text goes in at the cursor.
    Text1_0->setReadOnly(false);
    Text1_0->insert(t);
    Text1_0->setReadOnly(ro);
}

int PickText::SelStart() const
{
    // The cursor can stand at either end of a selection: with characters 1 and 2 selected forwards
    // it is at 3, while SelStart is 1.
    return Text1_0->hasSelectedText() ? Text1_0->selectionStart() : Text1_0->cursorPosition();
}

void PickText::setSelStart(int v)
{
    Text1_0->setCursorPosition(v);
    QTextCursor c = Text1_1->textCursor();
    // QTextCursor refuses a position outside the document, whereas QLineEdit limits it by itself;
    // hence the bound here only.
    c.setPosition(qBound(0, v, int(Text1_1->toPlainText().size())));
    Text1_1->setTextCursor(c);
}

int PickText::SelLength() const
{
    return int(Text1_0->selectedText().size());
}

// Set SelStart first: the multi-line box extends from its current cursor position. With five
// characters, SelStart 1 and length 10, the end is limited from 11 to 5.
void PickText::setSelLength(int v)
{
    const int start = SelStart();
    Text1_0->setSelection(start, v);
    QTextCursor c = Text1_1->textCursor();
    const int end = qBound(0, c.position() + v, int(Text1_1->toPlainText().size()));
    c.setPosition(end, QTextCursor::KeepAnchor);
    Text1_1->setTextCursor(c);
}

void PickText::openList()
{
    QPointer<PickText> alive(this);
    // Comes before the search and the popup, so entries that a handler adds here are already found
    // and shown.
    emit DropDown();
    if (!alive)
        return;
    // The list starts at the entry that the box shows, if any.
    Combo1->setCurrentIndex(Combo1->findText(Text(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    Combo1->showPopup();
}

// The handler gets references to local copies. Only RetStr is used afterwards, so changing
// ComboIndex has no effect on the selection.
void PickText::chosen(int index)
{
    int ComboIndex = index;
    QString RetStr = Combo1->itemText(index);
    QPointer<PickText> alive(this);
    emit CobSelected(ComboIndex, RetStr);
    if (!alive)
        return;
    setText(RetStr);
    visibleBox()->setFocus();
}

// Returning true swallows the key, false lets the box process it. A press reports KeyDown first
// and then KeyPress, unless KeyDown cancelled it or the key carries no text.
bool PickText::handleKey(QWidget *box, QKeyEvent *e)
{
    int KeyCode = KeyCodes::virtualKey(e->key(), e->modifiers());
    int Shift = KeyCodes::shiftBits(e->modifiers());
    if (e->type() == QEvent::KeyRelease) {
        emit KeyUp(KeyCode, Shift);
        // The code is worked out again because the handler may have changed KeyCode. A key whose
        // code was 0 from the start does not count as cancelled.
        return KeyCode == 0 && KeyCodes::virtualKey(e->key(), e->modifiers()) != 0;
    }
    QPointer<PickText> alive(this);
    const int original = KeyCode;
    emit KeyDown(KeyCode, Shift);
    if (!alive)
        return true;
    if (KeyCode == 0 && original != 0)
        return true;
    const QString text = e->text();
    // Keys such as the arrows carry no text: the box handles them and no KeyPress follows.
    if (text.isEmpty())
        return false;
    int KeyAscii = text.at(0).unicode();
    emit KeyPress(KeyAscii);
    if (!alive || KeyAscii == 0)
        return true;
    // Characters below 32, such as Backspace and Enter, pass even when the box is full. Selected
    // text is subtracted because typing replaces it: with a limit of 4 and "abcd", a key is
    // refused with nothing selected (4 >= 4) but accepted with one character selected (3 < 4).
    if (box == Text1_1 && m_maxLength > 0 && KeyAscii >= 32
        && Text1_1->toPlainText().size() - Text1_1->textCursor().selectedText().size() >= m_maxLength)
        return true;
    if (KeyAscii == text.at(0).unicode())
        return false;
    // The handler replaced the character: the box receives the new one.
    const QString replaced = QString(QChar(char16_t(KeyAscii)));
    QKeyEvent substitute(QEvent::KeyPress, KeyAscii == 13 ? Qt::Key_Return : Qt::Key_unknown, e->modifiers(), replaced);
    // The substitute passes through eventFilter too. This flag lets it through to the box;
    // otherwise KeyDown and KeyPress would be reported a second time.
    m_forwarding = true;
    QApplication::sendEvent(box, &substitute);
    m_forwarding = false;
    return true;
}

bool PickText::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *box = watched == Text1_1->viewport() ? Text1_1 : qobject_cast<QWidget *>(watched);
    if (box != Text1_0 && box != Text1_1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (m_forwarding || watched == Text1_1->viewport())
            return false;
        return handleKey(box, static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // Only the viewport's mouse events are reported, so one that travels on to the box itself
        // is not counted twice.
        if (box == Text1_1 && watched != Text1_1->viewport())
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        QPointF pos = me->position();
        // Viewport positions leave out the box's frame. Mapping them to the box makes both kinds
        // of box report from the same origin.
        if (watched != box)
            pos = static_cast<QWidget *>(watched)->mapTo(box, pos);
        const float X = float(pos.x() * Units::TwipsPerPixel), Y = float(pos.y() * Units::TwipsPerPixel);
        const int shift = KeyCodes::shiftBits(me->modifiers());
        if (event->type() == QEvent::MouseButtonPress) {
            emit MouseDown(vbButtons(me->button()), shift, X, Y);
        } else if (event->type() == QEvent::MouseMove) {
            emit MouseMove(vbButtons(me->buttons()), shift, X, Y);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            emit MouseUp(vbButtons(me->button()), shift, X, Y);
            // Click follows MouseUp, and only for a left release inside the box. The second press
            // of a double click arrives as DblClick without a MouseDown, but its release reports
            // MouseUp and Click again.
            if (me->button() == Qt::LeftButton && box->rect().contains(pos.toPoint()))
                emit Click();
        } else {
            emit DblClick();
        }
        return false;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void PickText::keyPressEvent(QKeyEvent *e)
{
    redirectKey(e);
}

void PickText::keyReleaseEvent(QKeyEvent *e)
{
    redirectKey(e);
}

// Keys sent to the control itself go to the visible box; a key that the box
// leaves unused (and that comes back up to the control) goes on to the form.
void PickText::redirectKey(QKeyEvent *e)
{
    // Qt hands a key that the box ignores up to its parent, which is this control. Without the
    // flag it would be sent down again without end; ignoring it lets it travel on.
    if (m_redirecting) {
        e->ignore();
        return;
    }
    m_redirecting = true;
    QApplication::sendEvent(visibleBox(), e);
    m_redirecting = false;
}

QList<QPair<QString, QVariant>> PickText::WriteProperties() const
{
    QList<QPair<QString, QVariant>> out;
    auto put = [&](const char *key, const QVariant &value, bool isDefault) {
        if (!isDefault)
            out.append({QString::fromLatin1(key), value});
    };
    // The parent's font is the default, as in ReadProperties, so a font equal to it is not stored.
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    put("MultiLine", m_multiLine, !m_multiLine);
    put("ShowCob", m_showCob, !m_showCob);
    put("BackColor", BackColor(), BackColor() == Units::vbColor(DefaultBack));
    put("ForeColor", ForeColor(), ForeColor() == Units::vbColor(DefaultFore));
    put("Enabled", Enabled(), Enabled());
    put("Font", Font(), Font() == ambient);
    put("Locked", Locked(), !Locked());
    put("MaxLength", m_maxLength, m_maxLength == 0);
    put("PasswordChar", m_passwordChar, m_passwordChar.isEmpty());
    // Text is stored even when empty, since a missing entry would be read back as "Text1".
    put("Text", Text(), false);
    return out;
}

// A missing key resets its property to the default, so an empty bag resets them all. The list
// entries are not part of the bag.
void PickText::ReadProperties(const QVariantMap &bag)
{
    const QFont ambient = parentWidget() ? parentWidget()->font() : QApplication::font();
    setMultiLine(bag.value(QStringLiteral("MultiLine"), false).toBool());
    // Set directly, not through setShowCob, as layoutParts runs once at the end.
    m_showCob = bag.value(QStringLiteral("ShowCob"), false).toBool();
    Command1->setVisible(m_showCob);
    setBackColor(bag.value(QStringLiteral("BackColor"), Units::vbColor(DefaultBack)).value<QColor>());
    setForeColor(bag.value(QStringLiteral("ForeColor"), Units::vbColor(DefaultFore)).value<QColor>());
    setEnabled(bag.value(QStringLiteral("Enabled"), true).toBool());
    setFont(bag.value(QStringLiteral("Font"), ambient).value<QFont>());
    setLocked(bag.value(QStringLiteral("Locked"), false).toBool());
    setMaxLength(bag.value(QStringLiteral("MaxLength"), 0).toInt());
    setPasswordChar(bag.value(QStringLiteral("PasswordChar"), QString()).toString());
    setText(bag.value(QStringLiteral("Text"), QStringLiteral("Text1")).toString());
    layoutParts();
}

void registerPickText()
{
    // The new control has no parent, so whoever has it created must delete it.
    ProgIdRegistry::registerClass(QStringLiteral("PickTextActiveX.PickText"), [] { return new PickText; });
}
