/*
 * Gives the office windows their common look and input behaviour. The builder methods place
 * controls in twips; a box then joins the template through addBox(), which records its rule and
 * label and hooks its events and text signal. From there eventFilter() handles focus, hover and
 * keystrokes before the box sees them, and textChanged() deals with text that arrived in another
 * way, such as by pasting. Colours are set before boxes are added, and openWindow() comes once the
 * controls are laid out. The calendar popup works separately and reports the chosen day by a
 * signal.
 */
#include "officeform.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "controls/KVTBeautifulWindow/beautifulwindow.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/filedialog.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>

namespace OfficeColors {
QColor grey() { return QColor(207, 207, 207); }
QColor lightGrey() { return QColor(224, 224, 224); }
QColor desktop() { return Units::vbColor(0x80000001LL); }
QColor darkBlue() { return QColor(0, 0, 192); }
} // namespace OfficeColors

namespace BoxRules {
BoxRule basic() { return BoxRule{CharSets::Basic, CharSets::Basic, QString()}; }
// An empty emptyingChars or onlyKeys switches its test off, so a default rule leaves the text
// alone.
BoxRule none() { return BoxRule{}; }
} // namespace BoxRules

namespace {

// The skin's title bar and borders, in twips.
constexpr int kTitleTwips = 300;
constexpr int kBorderTwips = 45;

// A ButtonCore takes its text colour through its own setter; other widgets get it through the
// palette, in both text roles, so that labels and button-like widgets follow alike.
void setForeground(QWidget *w, const QColor &c)
{
    if (auto *b = qobject_cast<ButtonCore *>(w)) {
        b->setForeColor(c);
        return;
    }
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

} // namespace

// ---- CalendarPopup

CalendarPopup::CalendarPopup(QWidget *form, const QString &name) : QObject(form), m_form(form), m_name(name)
{
}

QCalendarWidget *CalendarPopup::calendar()
{
    if (m_calendar)
        return m_calendar;
    // The form is the parent, so Qt deletes the calendar with it.
    m_calendar = new QCalendarWidget(m_form);
    m_calendar->setObjectName(m_name);
    m_calendar->setGridVisible(true);
    m_calendar->resize(OfficeForm::px(4065), OfficeForm::px(2220));
    m_calendar->hide();
    m_calendar->installEventFilter(this);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &day) {
        // Hidden before the signal goes out, so a slot already finds isShown() false.
        m_calendar->hide();
        emit chosen(day);
    });
    return m_calendar;
}

bool CalendarPopup::isShown() const
{
    return m_calendar && m_calendar->isVisible();
}

bool CalendarPopup::toggle(const QString &text, int leftTwips, int topTwips)
{
    if (isShown()) {
        hide();
        return false;
    }
    const QDateTime d = vb::parseDate(vb::Trim(text));
    // calendar() has to be called first here: m_calendar is null until then, and the lines below
    // use it directly.
    calendar()->setSelectedDate(d.isValid() ? d.date() : vb::now().date());
    QWidget *parent = m_calendar->parentWidget();
    // Unlike the control builders, this adds no title bar offset: the point counts from the top of
    // the form, not from below the skin's title.
    const QPoint at(OfficeForm::px(leftTwips), OfficeForm::px(topTwips));
    m_calendar->move(parent ? at : at);
    // Brings the calendar above sibling widgets that would otherwise cover it.
    m_calendar->raise();
    m_calendar->show();
    m_calendar->setFocus();
    return true;
}

void CalendarPopup::hide()
{
    if (m_calendar)
        m_calendar->hide();
}

bool CalendarPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_calendar && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QDate day = m_calendar->selectedDate();
            m_calendar->hide();
            emit chosen(day);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- OfficeForm

OfficeForm::OfficeForm(const QString &formName, const QString &caption, int widthTwips, int heightTwips)
    : ComponentForm(Kind::Work, nullptr, Qt::Window | Qt::FramelessWindowHint)
    , m_widthTwips(widthTwips)
    , m_heightTwips(heightTwips)
    , m_look{OfficeColors::lightGrey(), OfficeColors::desktop(), Qt::black, OfficeColors::desktop()}
{
    setObjectName(formName);
    setWindowTitle(caption);
    setFixedSize(px(widthTwips), px(heightTwips));
    m_skin = new BeautifulWindow(this);
    m_skin->setObjectName(QStringLiteral("BeautifulWindow1"));
    m_skin->setCaption(caption);
    m_skin->setGeometry(rect());
    // The skin fills the whole form, so it goes to the bottom; widgets parented to the form
    // itself, such as the calendar, stay visible above it.
    m_skin->lower();
    // The skin names its host after its default caption when it is made;
    // the window is announced to the hub under its own.
    setWindowTitle(caption);
    m_picker = new PickerRequest(link());
    connect(m_skin, &BeautifulWindow::CloseButtonClick, this, [this] { closeForm(); });
}

// A control at top 100 on the skin lands at 400 twips, below the title bar. Inside a frame it
// stays at 100, because the frame itself was already shifted when it was placed.
int OfficeForm::titleOffset(const QWidget *parent) const
{
    return parent == m_skin ? kTitleTwips : 0;
}

QWidget *OfficeForm::skin() const
{
    return m_skin;
}

QString OfficeForm::caption() const
{
    return m_skin->Caption();
}

int OfficeForm::px(int twips)
{
    return Units::twipsToPixels(twips);
}

void OfficeForm::openWindow()
{
    paint(this);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024 by 768 area stands in. On an area 1024 pixels wide that
    // starts at 0, a form of 600 pixels gets its left edge at (1024 - 600) / 2 = 212.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    move(area.left() + (area.width() - width()) / 2, area.top() + px(450));
    layUnderlines();
    loadLink();
}

QLabel *OfficeForm::label(QWidget *parent, const QString &name, const QString &text, int left, int top, int width,
                          int height)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(px(left), px(top + titleOffset(parent)), px(width), px(height));
    return l;
}

QLineEdit *OfficeForm::lineBox(QWidget *parent, const QString &name, int left, int top, int width, int height)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFrame(false);
    e->setGeometry(px(left), px(top + titleOffset(parent)), px(width), px(height));
    QFont f = e->font();
    f.setPointSize(11);
    e->setFont(f);
    QPalette pal = e->palette();
    // A line edit fills its background with the Base role, not with Window.
    pal.setColor(QPalette::Base, OfficeColors::grey());
    pal.setColor(QPalette::Text, OfficeColors::darkBlue());
    e->setPalette(pal);
    return e;
}

QPlainTextEdit *OfficeForm::textBox(QWidget *parent, const QString &name, int left, int top, int width, int height)
{
    auto *e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setGeometry(px(left), px(top + titleOffset(parent)), px(width), px(height));
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The same style that focusChanged() puts back when the focus leaves; change both together.
    e->setFrameStyle(QFrame::Box | QFrame::Plain);
    QFont f = e->font();
    f.setPointSize(11);
    e->setFont(f);
    return e;
}

ButtonCore *OfficeForm::button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                               int width, int height)
{
    auto *b = new KVTbutton::Button(parent);
    b->setObjectName(name);
    b->setCaption(caption);
    b->setBackColor(OfficeColors::grey());
    b->setGeometry(px(left), px(top + titleOffset(parent)), px(width), px(height));
    return b;
}

QWidget *OfficeForm::frame(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                           int height)
{
    QWidget *f;
    // The two widget classes differ, so callers get a plain QWidget. Controls placed inside count
    // their position from the frame's own corner.
    if (caption.isEmpty()) {
        auto *box = new QFrame(parent);
        box->setFrameStyle(QFrame::Box | QFrame::Sunken);
        f = box;
    } else {
        f = new QGroupBox(caption, parent);
    }
    f->setObjectName(name);
    f->setGeometry(px(left), px(top + titleOffset(parent)), px(width), px(height));
    paint(f);
    return f;
}

QString OfficeForm::chooseExistingFile(const QString &missing, const QString &title, int style, int askAgain)
{
    for (;;) {
        const QString path = FileDialogs::getOpenFileName(this, QString(), QString(), QStringLiteral("*.*"));
        // An empty path means the dialog was cancelled, so the message about a missing file is not
        // shown.
        if (path.isEmpty())
            return QString();
        if (QFileInfo::exists(path))
            return QFileInfo(path).absoluteFilePath();
        if (mOften::ShowMessageBox(missing, 10, style, title) != askAgain)
            return QString();
    }
}

QString OfficeForm::sys(int number) const
{
    clsMemory *m = memo();
    return m ? m->Sys(number).toText() : QString();
}

void OfficeForm::paint(QWidget *w, const QColor &colour)
{
    if (auto *b = qobject_cast<ButtonCore *>(w)) {
        b->setBackColor(colour);
        return;
    }
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    // Line edits draw their background from Base, so Window alone would leave them unchanged.
    if (qobject_cast<QLineEdit *>(w))
        pal.setColor(QPalette::Base, colour);
    w->setPalette(pal);
    // A plain widget, such as an underline, shows its Window colour only when it fills its own
    // background.
    w->setAutoFillBackground(true);
}

// Call this once per box: a second call would connect the text signal again and create another
// underline. setBoxLook() has to come earlier, because the resting colours of underline and label
// are applied here and a later change shows only at the next focus change.
void OfficeForm::addBox(QWidget *box, QWidget *label, const BoxRule &rule)
{
    m_boxes.insert(box, BoxState{label, rule});
    box->installEventFilter(this);
    box->setMouseTracking(true);
    if (auto *e = qobject_cast<QLineEdit *>(box)) {
        // The underline shares the box's parent, so both use the same coordinates in
        // layUnderlines().
        auto *line = new QFrame(box->parentWidget());
        line->setObjectName(QStringLiteral("Line_") + box->objectName());
        line->setFrameShape(QFrame::NoFrame);
        line->setAutoFillBackground(true);
        paint(line, m_look.underlineOff);
        m_underlines.insert(box, line);
        connect(e, &QLineEdit::textChanged, this, [this, box] { textChanged(box); });
    } else if (auto *t = qobject_cast<QPlainTextEdit *>(box)) {
        // In a scrolling text box the viewport receives the mouse moves, so it needs the filter
        // and tracking too; eventFilter() maps it back to the box.
        t->viewport()->installEventFilter(this);
        t->viewport()->setMouseTracking(true);
        connect(t, &QPlainTextEdit::textChanged, this, [this, box] { textChanged(box); });
    } else if (auto *c = qobject_cast<QComboBox *>(box)) {
        connect(c, &QComboBox::editTextChanged, this, [this, box] { textChanged(box); });
    }
    if (label)
        setForeground(label, m_look.labelOff);
    layUnderlines();
}

// Reads the geometry of the registered boxes through plain pointers that are not removed from the
// table, so a box must live as long as the form is in use.
void OfficeForm::layUnderlines()
{
    for (auto it = m_underlines.begin(); it != m_underlines.end(); ++it) {
        const QRect g = it.key()->geometry();
        // QRect::bottom() is the last row inside the box: with top 20 and height 20 it is 39, so
        // the line lies at 40, directly beneath.
        it.value()->setGeometry(g.left(), g.bottom() + 1, g.width(), 1);
    }
}

void OfficeForm::setEnterOrder(const QList<QWidget *> &boxes)
{
    for (int i = 0; i < boxes.size(); ++i) {
        // The modulo closes the ring: for A, B, C the entries are A to B, B to C and C to A. A
        // single box leads to itself.
        m_next.insert(boxes[i], boxes[(i + 1) % boxes.size()]);
        // A box may be in the Enter order without having gone through addBox(). Installing the
        // same filter twice does no harm, as Qt keeps one entry per filter object.
        boxes[i]->installEventFilter(this);
    }
}

void OfficeForm::addFullWidthGroup(const QList<QWidget *> &boxes)
{
    m_fullWidthGroups.append(boxes);
}

// A widget of another kind keeps its text in a "Text" property; a null box gives empty text.
QString OfficeForm::text(const QWidget *box)
{
    if (auto *e = qobject_cast<const QLineEdit *>(box))
        return e->text();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(box))
        return t->toPlainText();
    if (auto *c = qobject_cast<const QComboBox *>(box))
        return c->currentText();
    return box ? box->property("Text").toString() : QString();
}

void OfficeForm::setText(QWidget *box, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(box))
        e->setText(text);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(box))
        t->setPlainText(text);
    else if (auto *c = qobject_cast<QComboBox *>(box))
        c->setEditText(text);
    else if (box)
        box->setProperty("Text", text);
}

// Runs after each change of a registered box. The emptying rule goes first and ends the work: with
// "~", "|" and "'" as emptying characters, "ab|c" becomes "". A box of a full-width group
// therefore needs a rule without emptying characters, or its text is gone before it could be
// converted.
void OfficeForm::textChanged(QWidget *box)
{
    if (m_replacing)
        return;
    const BoxState state = m_boxes.value(box);
    const QString t = text(box);
    if (!state.rule.emptyingChars.isEmpty() && mOften::ContainsAnyChar(vb::Trim(t), state.rule.emptyingChars)) {
        // setText() emits the change signal at once and would call this method again; the flag
        // makes that inner call return.
        m_replacing = true;
        setText(box, QString());
        m_replacing = false;
        return;
    }
    for (const QList<QWidget *> &group : std::as_const(m_fullWidthGroups)) {
        // The group is touched only when the box that changed holds one of the characters. Then
        // its other boxes are trimmed and converted as well: " a|b " becomes "a｜b".
        if (!group.contains(box) || !mOften::ContainsAnyChar(t, CharSets::Basic))
            continue;
        m_replacing = true;
        for (QWidget *b : group) {
            QString s = vb::Trim(text(b));
            s.replace(QLatin1Char('~'), QStringLiteral("～"));
            s.replace(QLatin1Char('|'), QStringLiteral("｜"));
            s.replace(QLatin1Char('\''), QStringLiteral("’"));
            // Unchanged boxes are not rewritten, since setting a line box's text moves its cursor
            // to the end.
            if (s != text(b))
                setText(b, s);
        }
        m_replacing = false;
    }
}

// A box with an underline shows the focus there, and a text box shows it by its frame. Other
// boxes, such as a combo box, show it through their label alone.
void OfficeForm::focusChanged(QWidget *box, bool in)
{
    const BoxState state = m_boxes.value(box);
    if (QFrame *line = m_underlines.value(box))
        paint(line, in ? m_look.underlineOn : m_look.underlineOff);
    else if (auto *t = qobject_cast<QPlainTextEdit *>(box))
        t->setFrameStyle(in ? (QFrame::Panel | QFrame::Raised) : (QFrame::Box | QFrame::Plain));
    // The label is held by a guarded pointer, which turns null if the label is deleted first.
    if (state.label)
        setForeground(state.label, in ? m_look.labelOn : m_look.labelOff);
}

// Returning true consumes the event, so the box never receives it; the cases that break out leave
// it to the base class and then to the box.
bool OfficeForm::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *box = qobject_cast<QWidget *>(watched);
    if (box && !m_boxes.contains(box) && !m_next.contains(box) && box->parentWidget()
        && m_boxes.contains(box->parentWidget()))
        box = box->parentWidget(); // a text box's viewport
    if (!box)
        return ComponentForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (m_boxes.contains(box))
            focusChanged(box, true);
        break;
    case QEvent::FocusOut:
        if (m_boxes.contains(box))
            focusChanged(box, false);
        break;
    case QEvent::MouseMove:
        if (m_boxes.contains(box) && isActiveWindow() && box->isEnabled()) {
            const double y = static_cast<QMouseEvent *>(event)->globalPosition().y() * Units::TwipsPerPixel;
            // Measured on the screen in twips and shared by the boxes. With the last height at
            // 300, a move to 315 does nothing and one to 330 gives the box the focus. Sideways
            // movement does not count, so after Enter has moved the focus a slight stir of the
            // pointer does not take it back.
            if (std::abs(y - m_hoverY) >= 20) {
                m_hoverY = y;
                if (!box->hasFocus())
                    box->setFocus(Qt::MouseFocusReason);
            }
        }
        break;
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Checked before the character rules, because Enter yields a control character that those
        // rules let pass.
        if (enter && m_next.contains(box) && !qobject_cast<QPlainTextEdit *>(box)) {
            if (QWidget *next = m_next.value(box))
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
        const QString typed = k->text();
        // Keys without text, such as the arrows, and control characters below 32, such as
        // Backspace with code 8, skip the rules, so editing keeps working.
        if (typed.isEmpty() || typed.at(0).unicode() < 32 || !m_boxes.contains(box))
            break;
        const BoxRule &rule = m_boxes[box].rule;
        if (mOften::ContainsAnyChar(typed, rule.refusedKeys))
            return true;
        if (!rule.onlyKeys.isEmpty())
            for (QChar c : typed)
                if (!rule.onlyKeys.contains(c))
                    return true;
        break;
    }
    default:
        break;
    }
    return ComponentForm::eventFilter(watched, event);
}

void OfficeForm::showEvent(QShowEvent *event)
{
    ComponentForm::showEvent(event);
    // Boxes may have been moved since openWindow(), so the lines are placed again on showing.
    layUnderlines();
}
