/*
 * Drives a live editor in a shown window with simulated keys, pastes, clicks and focus moves, then
 * compares the texts, the visible parts and the signals that were raised. Form logs the signals in
 * string lists, open() sets the editor up and waits for its part to get the focus, and leave()
 * moves the focus away so that the value is checked and the parts are hidden. Table tests reuse
 * one Form for all their cases, so each case must open the editor afresh and clear the lists it
 * reads.
 */
#include "editbox.h"

#include "controls/PickText/picktext.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Types any text: characters without a key of their own arrive as text.
void typeText(QWidget *w, const QString &text)
{
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClicks(w, QString(ch));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A form with the editor and another box that takes the focus when the
// editor is left.
struct Form
{
    // The editor and the other box are children of this window and are destroyed with it. The
    // signal handlers capture this, so a Form must stay where it was built and not be copied.
    QWidget window;
    EditBox *box;
    QLineEdit *other;
    QStringList events;
    QStringList commands;
    QStringList changes;

    Form()
    {
        window.resize(400, 200);
        box = new EditBox(&window);
        box->setObjectName(QStringLiteral("EditBox1"));
        box->setGeometry(10, 10, 200, 20);
        other = new QLineEdit(&window);
        other->setGeometry(10, 100, 100, 20);
        QObject::connect(box, &EditBox::MoveLeft, [this] { events << "left"; });
        QObject::connect(box, &EditBox::MoveRight, [this] { events << "right"; });
        QObject::connect(box, &EditBox::MoveUp, [this] { events << "up"; });
        QObject::connect(box, &EditBox::MoveDown, [this] { events << "down"; });
        QObject::connect(box, &EditBox::RollBack, [this] { events << "rollback"; });
        // The argument is a reference because the signals are declared that way; the handlers only
        // record it.
        QObject::connect(box, &EditBox::CommandClick, [this](QString &t) { commands << t; });
        QObject::connect(box, &EditBox::Change, [this](QString &t) { changes << t; });
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }

    QLineEdit *text() const { return box->findChild<QLineEdit *>(QStringLiteral("Text1")); }
    QToolButton *button() const { return box->findChild<QToolButton *>(QStringLiteral("Command1")); }
    PickText *list() const { return box->findChild<PickText *>(QStringLiteral("Combo1")); }
    QCheckBox *check() const { return box->findChild<QCheckBox *>(QStringLiteral("Check1")); }
    // The inner line edit of the list, which holds the keyboard focus and receives the typed keys.
    QLineEdit *listBox() const { return list()->findChild<QLineEdit *>(QStringLiteral("Text1_0")); }

    // Prepares the editor as the grid does and gives it the focus once its
    // part is shown.
    QWidget *open(int style, int dataType, const QString &value, const Variant &checkString = Variant(0))
    {
        box->setStyle(style);
        box->setCheckString(checkString);
        box->setDataType(dataType);
        box->setText(value);
        // The part is usually still hidden here, so the focus first rests on the editor and is
        // passed on when the queued show runs. Waiting for the part's own focus therefore proves
        // both steps.
        box->setFocus();
        QWidget *part = style == 2 ? static_cast<QWidget *>(listBox())
                        : style == 3 ? static_cast<QWidget *>(check())
                                     : static_cast<QWidget *>(text());
        EXPECT_TRUE(TestEnv::waitUntil([&] { return part->hasFocus(); }));
        return part;
    }
    void leave()
    {
        // The other box is in the same window, which is what makes this a real leave for the
        // editor. Opening another window would not count as one.
        other->setFocus();
        QApplication::processEvents();
    }
};

TEST(EditBox, StylesShowTheirPartsAfterTheEventLoopRan)
{
    Form f;
    struct Case
    {
        int style;
        bool text, button, list, check;
    };
    // The cases run on one editor in this order, so the changes between styles are tested too:
    // from 0 to 1 the text box stays shown and the button joins it. Style 7 is unknown and must
    // leave nothing visible.
    for (const Case &c : {Case{0, true, false, false, false}, Case{1, true, true, false, false},
                          Case{2, false, false, true, false}, Case{3, false, false, false, true},
                          Case{7, false, false, false, false}}) {
        SCOPED_TRACE(c.style);
        const bool wasShown = f.list()->isVisible();
        f.box->setStyle(c.style);
        // Shown once the event loop has run, never inside the write.
        EXPECT_EQ(f.list()->isVisible(), c.list && wasShown);
        // The wait covers only the parts that should appear. The events are then processed once
        // more, so that a part shown by mistake would be caught by the checks that expect it
        // hidden.
        TestEnv::waitUntil([&] {
            return (!c.text || f.text()->isVisible()) && (!c.button || f.button()->isVisible())
                   && (!c.list || f.list()->isVisible()) && (!c.check || f.check()->isVisible());
        });
        QApplication::processEvents();
        EXPECT_EQ(f.text()->isVisible(), c.text);
        EXPECT_EQ(f.button()->isVisible(), c.button);
        EXPECT_EQ(f.list()->isVisible(), c.list);
        EXPECT_EQ(f.check()->isVisible(), c.check);
    }
    f.box->setStyle(1);
    TestEnv::waitUntil([&] { return f.button()->isVisible(); });
    EXPECT_EQ(f.button()->width(), 17); // 255 twips
    // The editor is 200 pixels wide, which leaves 183 for the text.
    EXPECT_EQ(f.text()->width(), f.box->width() - 17);

    f.box->setStyle(0);
    TestEnv::waitUntil([&] { return !f.button()->isVisible(); });
    f.box->setText(QStringLiteral("甲"));
    // No wait is needed: the text is written into the part during the call itself, and only
    // showing a part is queued.
    EXPECT_EQ(f.text()->text(), QStringLiteral("甲"));
    EXPECT_TRUE(f.changes.isEmpty()) << "a Text written by the host is no change by the user";
}

TEST(EditBox, KeysAreFilteredByDataTypeAndCheckString)
{
    struct Case
    {
        int dataType;
        Variant checkString;
        QString typed;
        QString expected;
    };
    // In the first case the minus is refused, "12.3" gets through, the second point is refused and
    // the 4 is added, which gives "12.34". The empty set is text and so counts as a set, but it
    // contains nothing to refuse.
    const QList<Case> cases = {
        {1, Variant(0), "-12.3.4", "12.34"},     // no minus, one point
        {2, Variant(0), "5-", "5"},              // minus only at the start
        {2, Variant(0), "--5.5", "-5.5"},        // and only once
        {0, Variant("'|"), "a'b|c", "abc"},      // refused characters
        {0, Variant(0), "a'b|c~", "a'b|c~"},     // never set: nothing refused
        {0, Variant(""), "a'b", "a'b"},          // empty set: nothing refused
        {1, Variant("5"), "1526", "126"},        // both rules
    };
    Form f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QWidget *part = f.open(0, c.dataType, QString(), c.checkString);
        typeText(part, c.typed);
        EXPECT_EQ(f.text()->text(), c.expected);
        // Checked next to the box's own text to prove that the typed value was also stored as the
        // editor's value.
        EXPECT_EQ(f.box->Text(), c.expected);
        f.leave();
    }
}

TEST(EditBox, PastedTextThatBreaksTheRulesIsEmptied)
{
    struct Case
    {
        int style;
        int dataType;
        Variant checkString;
        QString pasted;
        QString expected;
    };
    // The list style is included because its pastes take another path, through listChanged instead
    // of textEdited. Commas are part of a number, so "1,234.50" stays whole, while a refused text
    // is emptied and not shortened.
    const QList<Case> cases = {
        {0, 1, Variant(0), "12.5", "12.5"},  {0, 1, Variant(0), "-5", ""},
        {0, 2, Variant(0), "abc", ""},       {0, 2, Variant(0), "-3.5", "-3.5"},
        {0, 0, Variant("'|"), "a|b", ""},    {0, 0, Variant(0), "a|b", "a|b"},
        {2, 1, Variant(0), "-5", ""},        {2, 0, Variant("'|"), "x'y", ""},
        // An exponent is no number for a box: a pasted 1e308 never reaches a cell.
        {0, 1, Variant(0), "1e308", ""},     {0, 2, Variant(0), "-1E5", ""},
        {0, 1, Variant(0), "1,234.50", "1,234.50"}, {2, 2, Variant(0), "2e3", ""},
    };
    Form f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        QWidget *part = f.open(c.style, c.dataType, QString(), c.checkString);
        // Drops whatever was recorded while the editor was being opened, so that only the paste
        // counts.
        f.changes.clear();
        QApplication::clipboard()->setText(c.pasted);
        // Ctrl+V passes the key filters as a shortcut, so the rules can only act on the text once
        // it is in the box.
        QTest::keyClick(part, Qt::Key_V, Qt::ControlModifier);
        const QString shown = c.style == 2 ? f.list()->Text() : f.text()->text();
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(f.box->Text(), c.expected);
        ASSERT_FALSE(f.changes.isEmpty());
        // Only the last Change is compared, since emptying a list can raise more than one.
        EXPECT_EQ(f.changes.last(), c.expected);
        f.leave();
    }
}

TEST(EditBox, LeavingADateWritesItInFullOrRollsBack)
{
    struct Case
    {
        QString typed;
        QString after;
        bool rollBack;
    };
    // Month 13 makes "2004.13.5" no date, so it rolls back and stays as typed. An empty text is
    // neither rewritten nor refused.
    const QList<Case> cases = {
        {"2004.3.5", "2004年03月05日", false},
        {"2004-12-31", "2004年12月31日", false},
        {"2004年3月5日", "2004年03月05日", false},
        {"2004.13.5", "2004.13.5", true},
        {"abc", "abc", true},
        {"", "", false},
    };
    Form f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QWidget *part = f.open(0, 3, QString());
        typeText(part, c.typed);
        // Cleared after typing, so a rollback found below must come from leaving.
        f.events.clear();
        f.leave();
        EXPECT_EQ(f.text()->text(), c.after);
        EXPECT_EQ(f.box->Text(), c.after);
        EXPECT_EQ(f.events.contains("rollback"), c.rollBack);
        EXPECT_FALSE(f.text()->isVisible()) << "leaving hides the parts";
    }
    // The list style checks numbers on leaving: a minus alone may stand
    // while typing, not when the editor is left.
    QWidget *part = f.open(2, 2, QString());
    QTest::keyClicks(part, "-");
    EXPECT_EQ(f.list()->Text(), "-");
    f.events.clear();
    f.leave();
    // Comparing the whole list also shows that leaving raises no move.
    EXPECT_EQ(f.events, QStringList{"rollback"});
}

TEST(EditBox, ArrowKeysAtTheEdgesRaiseMoves)
{
    Form f;
    QWidget *part = f.open(0, 0, QStringLiteral("abc"));
    // Got the focus: the whole text is selected, so both edges are reached.
    QTest::keyClick(part, Qt::Key_End);
    // End puts the caret at 3 and drops the selection. Two Lefts bring it to 1, the third to 0,
    // and only the fourth, pressed at the edge, raises a move. The Right after that goes from 0 to
    // 1 and raises nothing.
    QTest::keyClick(part, Qt::Key_Left);
    QTest::keyClick(part, Qt::Key_Left);
    EXPECT_TRUE(f.events.isEmpty()) << "left in the middle only moves the cursor";
    EXPECT_EQ(f.text()->cursorPosition(), 1);
    QTest::keyClick(part, Qt::Key_Left);
    QTest::keyClick(part, Qt::Key_Left);
    EXPECT_EQ(f.events, QStringList{"left"});
    QTest::keyClick(part, Qt::Key_Right);
    EXPECT_EQ(f.events, QStringList{"left"});
    QTest::keyClick(part, Qt::Key_End);
    QTest::keyClick(part, Qt::Key_Right);
    QTest::keyClick(part, Qt::Key_Up);
    QTest::keyClick(part, Qt::Key_Down);
    EXPECT_EQ(f.events, (QStringList{"left", "right", "up", "down"}));

    f.events.clear();
    part = f.open(3, 0, QStringLiteral("1"));
    EXPECT_TRUE(f.check()->isChecked());
    // The check box has no caret, so each arrow raises its move at the first press.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(part, k);
    EXPECT_EQ(f.events, (QStringList{"left", "right", "up", "down"}));
    QTest::mouseClick(f.check(), Qt::LeftButton, {}, QPoint(8, f.check()->height() / 2)); // on the box
    // The box began ticked, so one click turns "1" into "0" and reports it through Change.
    EXPECT_EQ(f.box->Text(), QStringLiteral("0"));
    ASSERT_FALSE(f.changes.isEmpty());
    EXPECT_EQ(f.changes.last(), QStringLiteral("0"));
}

TEST(EditBox, CtrlUpAndDownStepThroughTheList)
{
    Form f;
    for (const char *item : {"甲", "乙", "丙"})
        f.box->AddItem(QString::fromUtf8(item));
    QWidget *part = f.open(2, 0, QString());
    QStringList shown;
    // The cursor starts at 0 and goes 1, 2, 2, 2. The fourth press shows the last entry again
    // instead of wrapping round to the first.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(part, Qt::Key_Down, Qt::ControlModifier);
        shown << f.list()->Text();
    }
    EXPECT_EQ(shown, (QStringList{"甲", "乙", "丙", "丙"})) << "from the first, stopping at the last";
    EXPECT_EQ(f.box->Text(), QStringLiteral("丙"));
    // The entry at the cursor is shown before the cursor moves, so the first step back repeats the
    // last entry and only then goes from 2 to 1.
    QTest::keyClick(part, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(f.list()->Text(), QStringLiteral("丙"));
    EXPECT_EQ(f.box->ListCursor(), 1);
    QTest::keyClick(part, Qt::Key_Down);
    // The presses with Ctrl raised no moves, so the plain Down is the only event.
    EXPECT_EQ(f.events, QStringList{"down"});
    EXPECT_EQ(f.box->ListCursor(), 0) << "a plain arrow goes back to the first entry";
    QTest::keyClick(part, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(f.list()->Text(), QStringLiteral("甲"));
}

TEST(EditBox, EnterAndTheButtonRaiseCommandClickOnce)
{
    struct Case
    {
        int style;
        int dataType;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    // CommandClick needs the button or the long text type. The last case has neither, so Enter
    // raises nothing there.
    const QList<Case> cases = {
        {1, 0, Qt::Key_Return, Qt::NoModifier, 1},
        {1, 4, Qt::Key_Return, Qt::NoModifier, 1}, // the button and a long text: still once
        {0, 4, Qt::Key_Enter, Qt::KeypadModifier, 1},
        {1, 0, Qt::Key_Comma, Qt::KeypadModifier, 1}, // the keypad separator
        {0, 0, Qt::Key_Return, Qt::NoModifier, 0},
    };
    Form f;
    for (const Case &c : cases) {
        // The trace number joins both values: 14 means style 1 with DataType 4.
        SCOPED_TRACE(c.style * 10 + c.dataType);
        QWidget *part = f.open(c.style, c.dataType, QStringLiteral("  甲 乙  "));
        if (c.style == 1) {
            // open() waits only for the focus of the text box, which this style shows before the
            // button. Enter depends on the button being shown, so the key must not be sent
            // earlier.
            ASSERT_TRUE(TestEnv::waitUntil([&] { return f.button()->isVisible(); }));
        }
        f.commands.clear();
        QTest::keyClick(part, c.key, c.modifiers);
        EXPECT_EQ(f.commands.size(), c.expected);
        if (c.expected) {
            // The blanks at the ends are trimmed and the one inside stays.
            EXPECT_EQ(f.commands.first(), QStringLiteral("甲 乙"));
        }
        f.leave();
    }
    f.open(1, 0, QStringLiteral(" x "));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f.button()->isVisible(); }));
    f.commands.clear();
    // The mouse takes the same path as Enter and gives the same trimmed text.
    QTest::mouseClick(f.button(), Qt::LeftButton);
    EXPECT_EQ(f.commands, QStringList{"x"});
}

} // namespace
