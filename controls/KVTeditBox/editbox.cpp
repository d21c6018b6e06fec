/*
 * Edits one value at a time through four child widgets, of which the style number picks the one to
 * show. m_text holds the value: layoutParts copies it into the part, and user edits come back
 * through textEdited, listChanged or checkClicked, which then raise Change. Keys arrive through an
 * event filter for the text and check parts and through PickText's signals for the list. Showing a
 * part is queued and tagged with m_layoutCount. leaving() checks the value, hides all parts and
 * raises LostFocus; a later layout brings the part back.
 */
#include "editbox.h"

#include "common/moften.h"
#include "controls/PickText/picktext.h"
#include "platform/keycodes.h"
#include "platform/progid.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

// At 15 twips to the pixel this is 255 / 15 = 17 pixels.
const int ButtonWidth = Units::twipsToPixels(255);

// The forms' key codes that the editor answers.
enum Key : int {
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeySeparator = 108, // the keypad's separator (its comma)
};

// The button's picture: three dots, as on the buttons that open a picker.
QIcon ellipsisIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The dots are 2 pixels wide and start 4 apart, which leaves gaps of 2 pixels between them.
    for (int x : {3, 7, 11})
        p.drawRect(x, 10, 2, 2);
    return QIcon(pm);
}

// Both roles are set because a line edit paints its background with Base, while the check box,
// which fills its own background, uses Window.
void setBase(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

// The number test while typing: a number made of digits, commas, one point
// and a leading minus sign (never an exponent: "1e308" is no number for a
// box), or the start of one that the key filters let through ("-", "." and
// "-.").
bool isNumberSoFar(const QString &t)
{
    return mOften::IsDecimalText(t, true) || t == QLatin1String("-") || t == QLatin1String(".") || t == QLatin1String("-.");
}

// "2004.3.5" -> "2004-3-5": every character but a digit becomes "-" and one
// trailing "-" is dropped.
QString normalisedDate(const QString &typed)
{
    // "2004年3月5日" becomes "2004-3-5-" in the loop, and dropping the last "-" leaves "2004-3-5".
    // Only one is dropped, so a text that ends in two separators keeps one.
    QString s = typed;
    for (QChar &c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            c = QLatin1Char('-');
    if (s.endsWith(QLatin1Char('-')))
        s.chop(1);
    return s;
}

// QLineEdit reports a selection start of -1 when nothing is selected, so the cursor position
// stands in for it. Callers can then treat a bare caret as an empty selection.
int selectionStart(const QLineEdit *box)
{
    return box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
}

} // namespace

// White is given here because a default QColor is invalid.
EditBox::EditBox(QWidget *parent) : QWidget(parent), m_backColor(Qt::white)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFrame(false);
    // textEdited, unlike textChanged, is not emitted by setText. That is why layoutParts can write
    // Text1 without the host seeing a Change.
    connect(Text1, &QLineEdit::textEdited, this, &EditBox::textEdited);

    Command1 = new QToolButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setIcon(ellipsisIcon());
    // Without this a click on the button would take the focus from Text1.
    Command1->setFocusPolicy(Qt::NoFocus);
    connect(Command1, &QToolButton::clicked, this, &EditBox::raiseCommandClick);

    Combo1 = new PickText(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setShowCob(true);
    Combo1->setFont(QFont(QStringLiteral("宋体"), 9));
    Combo1->resize(Units::twipsToPixels(2000), Units::twipsToPixels(300));
    connect(Combo1, &PickText::KeyDown, this, &EditBox::listKeyDown);
    connect(Combo1, &PickText::KeyPress, this, &EditBox::listKeyPress);
    connect(Combo1, &PickText::Change, this, &EditBox::listChanged);

    Check1 = new QCheckBox(this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setAutoFillBackground(true);
    // clicked is emitted for the user's clicks but not for setChecked, so the ticks set by
    // layoutParts and eventFilter raise no Change.
    connect(Check1, &QCheckBox::clicked, this, &EditBox::checkClicked);

    // The list's keyboard focus sits in its focus proxy, so the filter goes on that inner box; on
    // Combo1 itself it would miss the focus events.
    for (QWidget *w : {static_cast<QWidget *>(Text1), Combo1->focusProxy(), static_cast<QWidget *>(Check1)})
        w->installEventFilter(this);
    // An explicit hide sets the flag that isHidden() reads in layoutParts. Without it the parts
    // would appear together with the editor instead of waiting for showPartLater.
    for (QWidget *w : {static_cast<QWidget *>(Text1), static_cast<QWidget *>(Command1),
                       static_cast<QWidget *>(Combo1), static_cast<QWidget *>(Check1)})
        w->hide();
    resize(Units::twipsToPixels(2000), Units::twipsToPixels(300));
}

EditBox::~EditBox() = default;

void EditBox::setStyle(const Variant &v)
{
    m_style = v;
    layoutParts();
}

void EditBox::setText(const QString &t)
{
    m_text = t;
    layoutParts();
}

void EditBox::setLocked(bool v)
{
    m_locked = v;
    layoutParts();
}

QString EditBox::Caption() const
{
    return Check1->text();
}

// The caption has no field of its own: Check1 keeps it whatever the style is, so no layout is
// needed after a change.
void EditBox::setCaption(const QString &c)
{
    Check1->setText(c);
}

void EditBox::AddItem(const QString &Item, const Variant &Index)
{
    Combo1->AddItem(Item, Index);
}

void EditBox::Clear()
{
    Combo1->Clear();
}

void EditBox::Remove(const Variant &Index)
{
    Combo1->RemoveItem(Index);
}

// The part that should hold the focus. For the button style that is the text box, since the button
// takes no focus. An unknown style such as 7 has no part, so callers must expect null.
QWidget *EditBox::shownPart() const
{
    switch (styleNumber()) {
    case StyleText:
    case StyleButton: return Text1;
    case StyleList: return Combo1;
    case StyleCheck: return Check1;
    default: return nullptr;
    }
}

// Lays the parts out for the style. The part of the style appears after the
// event loop has run once; a part that is shown already stays shown, so the
// focus it holds stays where it is.
void EditBox::layoutParts()
{
    // Makes shows still queued by earlier layouts stale.
    ++m_layoutCount;
    const int style = styleNumber();
    const bool text = style == StyleText || style == StyleButton;
    // These four lines can hide a part but never show one: a hidden part stays hidden until its
    // style's case below shows or queues it. isHidden() is asked rather than isVisible(), because
    // a part is also not visible while the whole window is not yet shown.
    Text1->setVisible(text && !Text1->isHidden());
    Command1->setVisible(style == StyleButton && !Command1->isHidden());
    Combo1->setVisible(style == StyleList && !Combo1->isHidden());
    Check1->setVisible(style == StyleCheck && !Check1->isHidden());
    Text1->setReadOnly(m_locked);
    Combo1->setLocked(m_locked);

    // Covers two effects of the writes below: PickText's Change signal, which listChanged would
    // take for a user's edit, and the resize in the list case, which would enter layoutParts again
    // through resizeEvent.
    m_writingParts = true;
    switch (style) {
    case StyleText:
        Text1->setGeometry(0, 0, width(), height());
        // setText moves the cursor to the end and drops the selection, so an equal text is left
        // alone. A layout in the middle of editing then does not disturb the user.
        if (Text1->text() != m_text)
            Text1->setText(m_text);
        setBase(Text1, m_backColor);
        showPartLater(Text1);
        break;
    case StyleButton: {
        const int w = qMax(0, width() - ButtonWidth);
        Text1->setGeometry(0, 0, w, height());
        if (Text1->text() != m_text)
            Text1->setText(m_text);
        // The text box is shown at once here; only the button waits for the event loop.
        Text1->show();
        Command1->setGeometry(w, 0, ButtonWidth, height());
        showPartLater(Command1);
        break;
    }
    case StyleList:
        Combo1->move(0, 0);
        // The list dictates the height: the editor takes over Combo1's height, and Combo1 then
        // takes the editor's width.
        if (height() != Combo1->height())
            resize(width(), Combo1->height());
        Combo1->resize(width(), Combo1->height());
        if (Combo1->Text() != m_text)
            Combo1->setText(m_text);
        Combo1->setBackColor(m_backColor);
        showPartLater(Combo1);
        break;
    case StyleCheck:
        Check1->setGeometry(0, 0, width(), height());
        setBase(Check1, m_backColor);
        // Only the exact text "1" ticks the box. Any other value shows as unticked, and m_text
        // keeps what was written until the user clicks.
        Check1->setChecked(m_text == QLatin1String("1"));
        showPartLater(Check1);
        break;
    default:
        break;
    }
    m_writingParts = false;
}

// Setting Style and then Text queues two shows, tagged for example 1 and 2. When they run the
// counter is 2, so the first returns and only the second shows the part. Since the editor is the
// context object, Qt drops the call if the editor is destroyed first.
void EditBox::showPartLater(QWidget *part)
{
    if (part->isVisibleTo(this))
        return;
    const quint64 layout = m_layoutCount;
    QMetaObject::invokeMethod(this, [this, part, layout] {
        if (layout != m_layoutCount)
            return;
        part->show();
        // A focus given before the part was shown stayed on the editor itself, because passFocus
        // skips hidden parts. It is handed on now.
        if (hasFocus())
            passFocus();
    }, Qt::QueuedConnection);
}

void EditBox::resizeEvent(QResizeEvent *)
{
    if (!m_writingParts)
        layoutParts();
}

void EditBox::focusInEvent(QFocusEvent *)
{
    passFocus();
}

void EditBox::focusOutEvent(QFocusEvent *e)
{
    focusLeft(e);
}

// Only a move to another control of the same window is a leave: a message
// box, a list that drops down or another window taking the focus is not.
void EditBox::focusLeft(QFocusEvent *e)
{
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Qt has already set the new focus widget when it sends FocusOut. A null means that no widget
    // of the application has the focus; a move between the editor and its own parts is caught by
    // the ancestor test.
    QWidget *to = QApplication::focusWidget();
    if (to && to != this && !isAncestorOf(to) && to->window() == window())
        leaving();
}

void EditBox::passFocus()
{
    QWidget *part = shownPart();
    if (part && part->isVisibleTo(this))
        part->setFocus(Qt::OtherFocusReason);
}

bool EditBox::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true from the key cases swallows the key before the part sees it. Keys of the list
    // box are not treated here, since they come through PickText's KeyDown and KeyPress signals.
    QWidget *listBox = Combo1->focusProxy();
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched == Text1)
            mOften::SelectAllText(Text1);
        else if (watched == listBox)
            mOften::SelectAllText(qobject_cast<QLineEdit *>(listBox));
        else if (watched == Check1)
            Check1->setChecked(m_text == QLatin1String("1"));
        break;
    case QEvent::FocusOut:
        focusLeft(static_cast<QFocusEvent *>(event));
        break;
    case QEvent::KeyPress:
        if (watched == Text1)
            return textKey(static_cast<QKeyEvent *>(event));
        if (watched == Check1)
            return checkKey(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::KeyRelease:
        if (watched == Text1)
            return textKeyRelease(static_cast<QKeyEvent *>(event));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Decides on one typed character. A refused key is set to 0 through the reference, which is how
// the list learns of it, while textKey uses the return value. The refused characters are tested
// before the number filter, so both rules apply: with DataType 1 and "5" refused, typing 1526
// gives 126.
bool EditBox::refusesKey(const QString &current, int &keyAscii, int caret) const
{
    // Control characters (Ctrl+V and the like) are not typing: a pasted text
    // is checked once it is in the box.
    if (keyAscii < 32 && keyAscii != KeyBackspace)
        return false;
    if (refusesCharacters() && mOften::ContainsAnyChar(QString(QChar(char16_t(keyAscii))), refusedCharacters())) {
        keyAscii = 0;
        return true;
    }
    if (typeNumber() == TypeUnsigned)
        mOften::FilterDecimalKey(current, keyAscii);
    else if (typeNumber() == TypeSigned)
        mOften::FilterSignedDecimalKey(current, keyAscii, caret);
    return keyAscii == 0;
}

bool EditBox::textKey(QKeyEvent *e)
{
    const int code = KeyCodes::virtualKey(e->key(), e->modifiers());
    QPointer<EditBox> alive(this);
    switch (code) {
    // An arrow leaves only at the edge. With "abc" fully selected the start is 0 and 0 + 3 equals
    // the length, so Left and Right both leave at once. With a bare caret at 1 neither condition
    // holds and the key just moves the caret.
    case KeyLeft:
        if (selectionStart(Text1) != 0)
            return false;
        emit MoveLeft();
        return true;
    case KeyRight:
        if (selectionStart(Text1) + Text1->selectedText().size() != Text1->text().size())
            return false;
        emit MoveRight();
        return true;
    case KeyUp:
        emit MoveUp();
        return true;
    case KeyDown:
        emit MoveDown();
        return true;
    case KeyEnter:
    case KeySeparator:
        return true; // answered when the key is released
    default:
        break;
    }
    // Shortcuts (Ctrl+V, Alt+letter) are no typing: a pasted text is
    // checked once it is in the box.
    if (e->text().isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    int keyAscii = e->text().at(0).unicode();
    return refusesKey(Text1->text(), keyAscii, selectionStart(Text1));
}

// Releases made by auto-repeat are passed over, so holding Enter down gives one CommandClick.
// Enter is consumed even when nothing is raised.
bool EditBox::textKeyRelease(QKeyEvent *e)
{
    const int code = KeyCodes::virtualKey(e->key(), e->modifiers());
    if (e->isAutoRepeat() || (code != KeyEnter && code != KeySeparator))
        return false;
    // Once per key, whether the button is shown, the value is a long text,
    // or both.
    if (Command1->isVisibleTo(this) || typeNumber() == TypeLongText)
        raiseCommandClick();
    return true;
}

bool EditBox::checkKey(QKeyEvent *e)
{
    // A check box has no caret, so the arrows leave at once. Other keys, such as the space bar
    // that ticks it, go on to the box.
    switch (KeyCodes::virtualKey(e->key(), e->modifiers())) {
    case KeyLeft: emit MoveLeft(); return true;
    case KeyRight: emit MoveRight(); return true;
    case KeyUp: emit MoveUp(); return true;
    case KeyDown: emit MoveDown(); return true;
    default: return false;
    }
}

// Setting KeyCode to 0 marks the key as used. The modifier state is kept in m_listShortcut because
// the KeyPress signal that follows carries no Shift argument.
void EditBox::listKeyDown(int &KeyCode, int &Shift)
{
    m_listShortcut = (Shift & 6) != 0; // Ctrl or Alt: the key press that follows is no typing
    const QString t = Combo1->Text();
    switch (KeyCode) {
    case KeyLeft:
        if (Combo1->SelStart() == 0) {
            m_listCursor = 0;
            KeyCode = 0;
            emit MoveLeft();
        }
        break;
    case KeyRight:
        if (Combo1->SelStart() + Combo1->SelLength() == t.size()) {
            m_listCursor = 0;
            KeyCode = 0;
            emit MoveRight();
        }
        break;
    case KeyUp:
    case KeyDown: {
        const bool up = KeyCode == KeyUp;
        if (Shift == 0) {
            m_listCursor = 0;
            KeyCode = 0;
            if (up)
                emit MoveUp();
            else
                emit MoveDown();
        } else if (Shift == 2) {
            // The entry at the cursor is shown first and the cursor steps afterwards, so it points
            // at the entry to show next. With three entries, Ctrl+Down shows 0, 1, 2, 2 and the
            // cursor goes 1, 2, 2, 2; Ctrl+Up then shows 2 once more and moves to 1. With an empty
            // list the cursor stays at 0.
            KeyCode = 0;
            Combo1->setText(Combo1->List(m_listCursor));
            if (up && m_listCursor > 0)
                --m_listCursor;
            else if (!up && m_listCursor < Combo1->ListCount() - 1)
                ++m_listCursor;
        }
        break;
    }
    default:
        break;
    }
}

void EditBox::listKeyPress(int &KeyAscii)
{
    if (!m_listShortcut)
        refusesKey(Combo1->Text(), KeyAscii, Combo1->SelStart());
}

// Tests a whole text, as after a paste, where the key filters had no say. Empty text passes, which
// lets the callers empty a box without breaking the rule again. The unsigned type looks for "-"
// itself because isNumberSoFar accepts a sign: "-5" fails here and "." passes.
bool EditBox::breaksTypeRule(const QString &text) const
{
    if (text.isEmpty())
        return false;
    if (typeNumber() == TypeUnsigned)
        return text.contains(QLatin1Char('-')) || !isNumberSoFar(text);
    if (typeNumber() == TypeSigned)
        return !isNumberSoFar(text);
    return false;
}

// A change that the user made in the text box (typing, pasting): a text
// that breaks the rules empties the box.
void EditBox::textEdited(const QString &t)
{
    // The text is trimmed first, so blanks at its ends do not count even if a blank is among the
    // refused characters. clear() emits no textEdited, so this does not run again.
    if ((refusesCharacters() && mOften::ContainsAnyChar(vb::Trim(t), refusedCharacters())) || breaksTypeRule(t))
        Text1->clear();
    // Read back from the box and not from t, which still holds the text before it was emptied.
    m_text = Text1->text();
    raiseChange();
}

void EditBox::listChanged()
{
    // PickText raises Change for texts set by code too. The setText calls below can therefore run
    // this method again inside itself, and one edit may raise more than one Change.
    if (m_writingParts)
        return;
    if (refusesCharacters() && mOften::ContainsAnyChar(vb::Trim(Combo1->Text()), refusedCharacters())) {
        Combo1->setText(QString());
        m_text = QString();
        raiseChange();
        return;
    }
    if (breaksTypeRule(Combo1->Text()))
        Combo1->setText(QString());
    // For a locked list that has entries, an empty text that differs from the stored value is
    // replaced by the last entry: with three entries, List(2).
    if (Combo1->Locked() && Combo1->Text().isEmpty() && m_text != Combo1->Text() && Combo1->ListCount() > 0)
        Combo1->setText(Combo1->List(Combo1->ListCount() - 1));
    m_text = Combo1->Text();
    raiseChange();
}

void EditBox::checkClicked(bool ticked)
{
    m_text = ticked ? QStringLiteral("1") : QStringLiteral("0");
    raiseChange();
}

// Handlers receive a reference to a local copy, so what they write into it does not reach m_text.
// raiseCommandClick does the same with the trimmed text.
void EditBox::raiseChange()
{
    QString t = m_text;
    emit Change(t);
}

void EditBox::raiseCommandClick()
{
    QString t = vb::Trim(Text1->text());
    emit CommandClick(t);
}

// Losing the focus: a date is checked and written in full, a list value
// checked as a number; then every part is hidden.
void EditBox::leaving()
{
    // Handlers of RollBack and Change may delete the editor, so the members below are touched only
    // if it still exists.
    QPointer<EditBox> alive(this);
    const int style = styleNumber();
    if ((style == StyleText || style == StyleButton) && typeNumber() == TypeDate) {
        const QString typed = Text1->text();
        if (!typed.isEmpty()) {
            if (!vb::IsDate(typed)) {
                emit RollBack();
            } else {
                // The form with dashes is parsed first: "2004.3.5" becomes "2004-3-5" and is
                // written as 2004年03月05日. If that form is not valid, the text is parsed as typed.
                QDateTime d = vb::parseDate(normalisedDate(typed));
                if (!d.isValid())
                    d = vb::parseDate(typed);
                // setText emits no textEdited, so the value is stored and Change is raised by
                // hand.
                Text1->setText(vb::formatDate(d, QStringLiteral("yyyy年mm月dd日")));
                m_text = Text1->text();
                raiseChange();
            }
        }
    } else if (style == StyleList) {
        // Stricter than the test while typing: a lone "-" or "." may stand during input but is no
        // finished number, so it raises RollBack here. The refused text is left as it is.
        const QString t = Combo1->Text();
        const bool bad = typeNumber() == TypeUnsigned ? (!t.isEmpty() && !mOften::IsDecimalText(t))
                         : typeNumber() == TypeSigned ? (!t.isEmpty() && !mOften::IsDecimalText(t, true))
                                                      : false;
        if (bad)
            emit RollBack();
    }
    if (!alive)
        return;
    // Cancels shows still in the queue, including one queued by a handler that wrote Text during
    // RollBack or Change. Otherwise a part would reappear after the editor was left.
    ++m_layoutCount;
    for (QWidget *w : {static_cast<QWidget *>(Text1), static_cast<QWidget *>(Command1),
                       static_cast<QWidget *>(Combo1), static_cast<QWidget *>(Check1)})
        w->hide();
    emit LostFocus();
}

// The defaults left out here must match what ReadProperties assumes for a missing key, or a value
// would change on its way through storage.
QList<QPair<QString, QVariant>> EditBox::WriteProperties() const
{
    QList<QPair<QString, QVariant>> out;
    auto put = [&](const char *name, const QVariant &value, bool isDefault) {
        if (!isDefault)
            out.append({QString::fromLatin1(name), value});
    };
    put("Style", m_style.toQVariant(), m_style == Variant(0));
    put("Text", m_text, m_text.isEmpty());
    put("DataType", m_dataType.toQVariant(), m_dataType == Variant(0));
    put("CheckString", m_checkString.toQVariant(), m_checkString == Variant(0));
    put("PosRow", m_posRow.toQVariant(), m_posRow == Variant(0));
    put("PosCol", m_posCol.toQVariant(), m_posCol == Variant(0));
    put("Locked", m_locked, !m_locked);
    // The default is colour 0, not the white of a new editor, so white is written out and a
    // missing entry is read back as 0.
    put("BackColor", Units::toVbColor(m_backColor), Units::toVbColor(m_backColor) == 0);
    put("BorderStyle", m_borderStyle, m_borderStyle == 0);
    put("Caption", Caption(), Caption().isEmpty());
    return out;
}

void EditBox::ReadProperties(const QVariantMap &bag)
{
    // A missing key gives the number 0. For CheckString this differs from a stored empty text: the
    // number means that no set was given.
    auto read = [&](const char *name) {
        const QString key = QString::fromLatin1(name);
        return bag.contains(key) ? Variant::fromQVariant(bag.value(key)) : Variant(0);
    };
    m_writingParts = true; // one layout, once Style and Text are read
    m_style = read("Style");
    m_text = bag.value(QStringLiteral("Text")).toString();
    m_dataType = read("DataType");
    m_checkString = read("CheckString");
    m_posRow = read("PosRow");
    m_posCol = read("PosCol");
    m_locked = bag.value(QStringLiteral("Locked"), false).toBool();
    m_backColor = Units::vbColor(bag.value(QStringLiteral("BackColor"), 0).toLongLong());
    m_borderStyle = qint16(bag.value(QStringLiteral("BorderStyle"), 0).toInt());
    setCaption(bag.value(QStringLiteral("Caption")).toString());
    m_writingParts = false;
    layoutParts();
}

void registerKVTeditBox()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTeditBox.EditBox"), [] { return new EditBox; });
}
