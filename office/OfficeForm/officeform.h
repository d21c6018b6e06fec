#pragma once
// OfficeForm: the window template of the office tools. A borderless form
// inside a BeautifulWindow skin whose caption is the title announced to the
// hub, placed at the horizontal centre of the screen 450 twips from the top,
// painted in one light grey; its entry boxes have a thin underline instead of
// a border, colour their underline and label while they have the focus, take
// the focus when the pointer moves over them (while the window is in front
// and the pointer has moved 20 twips up or down since the last such move),
// move on with Enter in a given order, and keep the separator characters out
// by one of three rules (a typed one dropped and a pasted one emptying the
// box; full-width forms in place; a set of characters per box). Every form
// of the office tools derives from it and only lays out its own controls.

#include "core/PlumeMemory/componentform.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>

class BeautifulWindow;
class ButtonCore;
class PickerRequest;
class QCalendarWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace OfficeColors {
QColor grey();      // RGB 207, 207, 207: form, frames, labels, boxes, buttons
QColor lightGrey(); // RGB 224, 224, 224: underlines, grid lines
QColor desktop();   // the system's desktop colour (&H80000001)
QColor darkBlue();  // RGB 0, 0, 192: box text
} // namespace OfficeColors

// How a box keeps separators out.
struct BoxRule
{
    QString refusedKeys;   // characters dropped when typed
    QString emptyingChars; // a trimmed text holding one of these empties the box
    QString onlyKeys;      // when set, the only characters that may be typed
};

namespace BoxRules {
// "~", "|" and "'" dropped when typed; a box that comes to hold one is emptied.
BoxRule basic();
// Nothing dropped or emptied (the full-width group, or boxes that are locked).
BoxRule none();
} // namespace BoxRules

// Colours of a box's underline and label with and without the focus.
struct BoxLook
{
    QColor underlineOff;
    QColor underlineOn;
    QColor labelOff;
    QColor labelOn;
};

// A month calendar that pops up beside a box and writes the chosen day back.
class CalendarPopup : public QObject
{
    Q_OBJECT
public:
    CalendarPopup(QWidget *form, const QString &name);
    // The calendar widget, made when first asked for (a window opens
    // without building a month it may never show).
    QCalendarWidget *calendar();
    bool isShown() const;
    // Hides it when shown and returns false; otherwise sets it to the date
    // of `text` when that is a date (else today), places it at the point in
    // twips of the form, shows and focuses it, and returns true.
    bool toggle(const QString &text, int leftTwips, int topTwips);
    void hide();

signals:
    // A day was clicked, or Enter was pressed in the calendar: it is hidden.
    void chosen(const QDate &day);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *m_form;
    QString m_name;
    QCalendarWidget *m_calendar = nullptr;
};

class OfficeForm : public ComponentForm
{
    Q_OBJECT
public:
    OfficeForm(const QString &formName, const QString &caption, int widthTwips, int heightTwips);

    // The skin, on which the form's controls lie.
    QWidget *skin() const;
    QString caption() const;

    // Places, paints and announces the window (the first steps of every
    // office window's load).
    void openWindow();

    // ---- building the controls (geometry in twips of the form)
    static int px(int twips);
    // Controls placed on the skin lie below its title bar.
    int titleOffset(const QWidget *parent) const;
    QLabel *label(QWidget *parent, const QString &name, const QString &text, int left, int top, int width,
                  int height = 255);
    QLineEdit *lineBox(QWidget *parent, const QString &name, int left, int top, int width, int height = 300);
    QPlainTextEdit *textBox(QWidget *parent, const QString &name, int left, int top, int width, int height);
    ButtonCore *button(QWidget *parent, const QString &name, const QString &caption, int left, int top,
                       int width = 1000, int height = 375);
    // A frame: a plain sunken box, or a group box with its caption.
    QWidget *frame(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                   int height);

    // ---- boxes
    void setBoxLook(const BoxLook &look) { m_look = look; }
    // Takes the box into the template: its rule, its label (a label, a
    // caption button or a frame whose caption shows the focus), its
    // underline (one line-box gets one; a text box looks raised while it has
    // the focus instead), the focus colours and the hover focus.
    void addBox(QWidget *box, QWidget *label, const BoxRule &rule);
    // Enter in each box of the list moves the focus to the next, after the
    // last to the first; a multi-line box keeps Enter as a line break.
    void setEnterOrder(const QList<QWidget *> &boxes);
    // Whenever one box of the group comes to hold "~", "|" or "'", every box
    // of the group is trimmed and those characters become "～", "｜", "’".
    void addFullWidthGroup(const QList<QWidget *> &boxes);
    QFrame *underline(QWidget *box) const { return m_underlines.value(box); }

    // Text of a line box, a text box or a combo box.
    static QString text(const QWidget *box);
    static void setText(QWidget *box, const QString &text);

    // The caller's side of the pickers (Call with this window's handle,
    // Select answers to this window only).
    PickerRequest *picker() const { return m_picker; }

    // The file box ("*.*"): the full path of an existing file, or "" when
    // cancelled. A chosen file that does not exist shows `missing` (title
    // and style as given); the answer `askAgain` opens the box again, any
    // other gives up.
    QString chooseExistingFile(const QString &missing, const QString &title, int style, int askAgain);

    // A shared value of the hub as text (empty once the form closes).
    QString sys(int number) const;

    // Paints a widget (and its background) in the template's grey.
    static void paint(QWidget *w, const QColor &colour = OfficeColors::grey());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct BoxState
    {
        QPointer<QWidget> label;
        BoxRule rule;
    };
    void focusChanged(QWidget *box, bool in);
    void textChanged(QWidget *box);
    void layUnderlines();

    BeautifulWindow *m_skin;
    PickerRequest *m_picker;
    int m_widthTwips;
    int m_heightTwips;
    BoxLook m_look;
    QHash<QWidget *, BoxState> m_boxes;
    QHash<QWidget *, QFrame *> m_underlines;
    QHash<QWidget *, QWidget *> m_next;
    QList<QList<QWidget *>> m_fullWidthGroups;
    double m_hoverY = 0; // twips
    bool m_replacing = false;
};
