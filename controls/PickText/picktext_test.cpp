// Tests of the text box with a drop-down list, driven through its parts.

#include "controls/PickText/picktext.h"

#include "platform/progid.h"
#include "platform/windowhandles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A form with one control on it, plus a log of its Change events. The form is the control's parent
// and deletes it.
struct Host
{
    Host()
    {
        form.setObjectName(QStringLiteral("frmDemo"));
        form.resize(300, 200);
        pick = new PickText(&form);
        pick->setObjectName(QStringLiteral("PickText1"));
        pick->setGeometry(10, 10, 200, 24);
        // Reads Text() while the signal is running, so the log also proves that the visible box is
        // already up to date then.
        QObject::connect(pick, &PickText::Change, [this] { log << QStringLiteral("Change:") + pick->Text(); });
    }
    void show()
    {
        form.show();
        // Key tests set the focus to a box, which takes effect only in an active window.
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // These four look the parts up by the object names given in the control's constructor; a part
    // renamed there would come back as null here.
    QLineEdit *single() const { return pick->findChild<QLineEdit *>(QStringLiteral("Text1_0")); }
    QPlainTextEdit *multi() const { return pick->findChild<QPlainTextEdit *>(QStringLiteral("Text1_1")); }
    QToolButton *arrow() const { return pick->findChild<QToolButton *>(QStringLiteral("Command1")); }
    QComboBox *list() const { return pick->findChild<QComboBox *>(QStringLiteral("Combo1")); }

    // Opens the list with the arrow button and clicks entry `row`.
    void choose(int row)
    {
        QTest::mouseClick(arrow(), Qt::LeftButton);
        QAbstractItemView *view = list()->view();
        // A failed ASSERT leaves only this function; the calling test runs on and fails at its own
        // checks.
        ASSERT_TRUE(TestWaitVisible(view));
        const QRect r = view->visualRect(view->model()->index(row, 0));
        // visualRect is in viewport coordinates, so the click has to go to the viewport and not to
        // the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Polls for at most 50 x 10 = 500 ms while events are processed, and returns at once if the
    // widget is already visible.
    static bool TestWaitVisible(QWidget *w)
    {
        for (int i = 0; i < 50 && !w->isVisible(); ++i)
            QTest::qWait(10);
        return w->isVisible();
    }

    QWidget form;
    PickText *pick = nullptr;
    QStringList log;
};

} // namespace

// Covers the three ways a text changes here: typing in the single-line box, setText, and typing in
// the multi-line box.
TEST(PickText, EachChangeReportedOnce)
{
    Host h;
    h.show();
    h.single()->setFocus();
    QTest::keyClick(h.single(), Qt::Key_A);
    EXPECT_EQ(h.log, QStringList{QStringLiteral("Change:a")});
    EXPECT_EQ(h.multi()->toPlainText(), QStringLiteral("a")); // the hidden box keeps in step

    h.log.clear();
    h.pick->setText(QStringLiteral("abc"));
    // Both boxes already hold "abc", so setText writes neither of them.
    h.pick->setText(QStringLiteral("abc")); // no change, no event
    EXPECT_EQ(h.log, QStringList{QStringLiteral("Change:abc")});

    // typing into the multi-line box is reported once as well
    h.log.clear();
    h.pick->setMultiLine(true);
    h.multi()->setFocus();
    QTest::keyClick(h.multi(), Qt::Key_D);
    EXPECT_EQ(h.log.size(), 1);
    // Compares the boxes with each other and not with a fixed text, so it does not matter where in
    // "abc" the "d" went in.
    EXPECT_EQ(h.single()->text(), h.multi()->toPlainText());
}

TEST(PickText, ChoosingFromTheList)
{
    // A null rewrite means the handler leaves the text alone, which is different from an empty one
    // that clears it.
    const struct { const char *rewrite; const char *shown; } cases[] = {
        {nullptr, "窗口三"}, // the handler leaves the text alone
        {"", ""},            // the handler empties it
        {"别的", "别的"},    // the handler replaces it
    };
    for (const auto &c : cases) {
        Host h;
        h.pick->setShowCob(true);
        // Locked, to show that a choice still reaches the box.
        h.pick->setLocked(true);
        for (const char *s : {"窗口一", "窗口二", "窗口三"})
            h.pick->AddItem(QString::fromUtf8(s));
        h.pick->setText(QStringLiteral("起初"));
        // The setText above has logged a Change of its own, which must not mix with the sequence
        // checked below.
        h.log.clear();
        // Starts as true, so the check fails also when DropDown is never emitted.
        bool openBeforeDropDown = true;
        QObject::connect(h.pick, &PickText::DropDown, [&] {
            openBeforeDropDown = h.list()->view()->isVisible();
            h.log << QStringLiteral("DropDown");
        });
        QObject::connect(h.pick, &PickText::CobSelected, [&](int &index, QString &text) {
            h.log << QStringLiteral("CobSelected:%1:%2").arg(index).arg(text);
            if (c.rewrite)
                text = QString::fromUtf8(c.rewrite);
        });
        h.show();
        h.choose(2);
        EXPECT_FALSE(openBeforeDropDown);
        const QString shown = QString::fromUtf8(c.shown);
        // Checks the order as well as the content: DropDown before the list opens, then
        // CobSelected with the entry's own text, and last a single Change with the text as the
        // handler left it.
        EXPECT_EQ(h.log, (QStringList{QStringLiteral("DropDown"), QStringLiteral("CobSelected:2:窗口三"),
                                      QStringLiteral("Change:") + shown}));
        EXPECT_EQ(h.pick->Text(), shown);
        // The index stays that of the chosen entry even when the handler rewrote the text.
        EXPECT_EQ(h.pick->ListIndex(), 2);
    }
}

// Locked makes the boxes read-only for the user, while chosen writes through setText.
TEST(PickText, LockedRefusesTypingButTakesChoice)
{
    Host h;
    h.pick->setShowCob(true);
    h.pick->setLocked(true);
    h.pick->AddItem(QStringLiteral("甲"));
    h.pick->AddItem(QStringLiteral("乙"));
    h.show();
    h.single()->setFocus();
    QTest::keyClicks(h.single(), QStringLiteral("xyz"));
    EXPECT_EQ(h.pick->Text(), QString());
    // Refused typing must not emit Change either.
    EXPECT_TRUE(h.log.isEmpty());
    h.choose(1);
    EXPECT_EQ(h.pick->Text(), QStringLiteral("乙"));
}

// The arrow takes 240 twips, which is 16 of the control's 200 pixels, so the boxes are left with
// 184.
TEST(PickText, LayoutWithAndWithoutArrow)
{
    Host h;
    h.show();
    EXPECT_EQ(h.single()->geometry(), QRect(0, 0, 200, 24));
    EXPECT_FALSE(h.arrow()->isVisible());
    h.pick->setShowCob(true);
    EXPECT_EQ(h.single()->width(), 200 - 16);
    EXPECT_EQ(h.multi()->width(), 200 - 16);
    EXPECT_EQ(h.arrow()->geometry(), QRect(184, 0, 16, 24));
    EXPECT_TRUE(h.arrow()->isVisible());
    // the list spans the control and opens below it
    EXPECT_EQ(h.list()->width(), 200);
    // QRect::bottom is top + height - 1, so 23 is the last pixel row of a control 24 high.
    EXPECT_EQ(h.list()->geometry().bottom(), 23);
    // 10 - 16 would be -6; the layout stops at 0.
    h.pick->resize(10, 24); // no room for the box
    EXPECT_EQ(h.single()->width(), 0);
}

// Switches boxes after the text was set, so the multi-line box can only show what was copied to it
// while it was hidden.
TEST(PickText, MultiLineShowsTheSameText)
{
    Host h;
    h.pick->setText(QStringLiteral("第一行"));
    h.show();
    h.pick->setMultiLine(true);
    EXPECT_TRUE(h.multi()->isVisible());
    EXPECT_FALSE(h.single()->isVisible());
    EXPECT_EQ(h.multi()->toPlainText(), QStringLiteral("第一行"));
    // Writes to the box directly, as an edit by the user would, so the copy has to run from box 1
    // to box 0.
    h.multi()->setPlainText(QStringLiteral("另一段"));
    EXPECT_EQ(h.pick->Text(), QStringLiteral("另一段"));
    EXPECT_EQ(h.pick->hWnd(), WindowHandles::handleOf(h.multi()));

    // the selection still reads the single-line box, not the shown one
    QTextCursor cur = h.multi()->textCursor();
    cur.select(QTextCursor::Document);
    h.multi()->setTextCursor(cur);
    // The boxes now have different selections: all three characters in the shown one, only the
    // second in the hidden one. Start 1 and length 1 can therefore come only from the single-line
    // box.
    h.single()->setSelection(1, 1);
    EXPECT_EQ(h.pick->SelStart(), 1);
    EXPECT_EQ(h.pick->SelLength(), 1);
    EXPECT_EQ(h.pick->SelText(), QStringLiteral("一"));
}

TEST(PickText, HostFiltersTypedKeys)
{
    // replaceWith is what the KeyPress handler stores: 0 refuses the key, -1 means it stores
    // nothing.
    const struct { char typed; int replaceWith; const char *shown; } cases[] = {
        {'5', 0, ""},          // a refused key
        {'\'', 0x2019, "’"},  // a replaced key
        {'b', -1, "b"},        // left alone
    };
    for (const auto &c : cases) {
        Host h;
        QStringList seen;
        QObject::connect(h.pick, &PickText::KeyDown, [&](int &code, int &) { seen << QStringLiteral("down%1").arg(code); });
        QObject::connect(h.pick, &PickText::KeyPress, [&](int &ascii) {
            seen << QStringLiteral("press%1").arg(ascii);
            if (c.replaceWith >= 0)
                ascii = c.replaceWith;
        });
        h.show();
        h.single()->setFocus();
        QTest::keyClick(h.single(), c.typed);
        EXPECT_EQ(h.pick->Text(), QString::fromUtf8(c.shown)) << c.typed;
        // One KeyDown and one KeyPress. For the replaced key this also shows that the substitute
        // event is not reported again, which would make four.
        EXPECT_EQ(seen.size(), 2) << c.typed;
        EXPECT_EQ(seen.value(1), QStringLiteral("press%1").arg(int(c.typed)));
    }

    // the arrow keys reach the host with the forms' key codes
    Host h;
    // No key code is -1, so the check cannot pass unless KeyDown was emitted.
    int code = -1;
    QObject::connect(h.pick, &PickText::KeyDown, [&](int &c, int &) { code = c; });
    h.show();
    QTest::keyClick(h.single(), Qt::Key_Down);
    EXPECT_EQ(code, 40);
}

// Runs the same clicks on each kind of box. The multi-line box takes its mouse events in the
// viewport, which lies inside the frame.
TEST(PickText, MouseEventsOfEitherBox)
{
    for (bool multiLine : {false, true}) {
        Host h;
        h.pick->setMultiLine(multiLine);
        QStringList seen;
        QObject::connect(h.pick, &PickText::MouseDown, [&](int b, int, float x, float) {
            seen << QStringLiteral("down%1@%2").arg(b).arg(x);
        });
        QObject::connect(h.pick, &PickText::MouseUp, [&](int b, int, float, float) { seen << QStringLiteral("up%1").arg(b); });
        QObject::connect(h.pick, &PickText::Click, [&] { seen << QStringLiteral("click"); });
        QObject::connect(h.pick, &PickText::DblClick, [&] { seen << QStringLiteral("dblclick"); });
        h.show();
        QWidget *target = multiLine ? h.multi()->viewport() : static_cast<QWidget *>(h.single());
        // Starts from one point of the control, so both targets are hit at the same place and must
        // report the same x: 20 pixels x 15 = 300 twips.
        const QPoint at = target->mapFrom(h.pick, QPoint(20, 10));
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        // Only the first three entries are compared, because the double click that follows adds
        // more of the same events.
        EXPECT_EQ(seen.mid(0, 3), (QStringList{QStringLiteral("down1@300"), QStringLiteral("up1"), QStringLiteral("click")}))
            << multiLine;
        EXPECT_TRUE(seen.contains(QStringLiteral("dblclick"))) << multiLine;
    }
}

TEST(PickText, ListEntries)
{
    Host h;
    h.pick->AddItem(QStringLiteral("b"));
    h.pick->AddItem(QStringLiteral("c"));
    // Inserted before the other two, so the order becomes a, b, c and index 1 is "b".
    h.pick->AddItem(QStringLiteral("a"), Variant(0));
    EXPECT_EQ(h.pick->ListCount(), 3);
    EXPECT_EQ(h.pick->ListIndex(), -1); // adding selects nothing
    h.pick->setListIndex(1);
    EXPECT_EQ(h.pick->List(0), QStringLiteral("a"));
    EXPECT_EQ(h.pick->List(2), QStringLiteral("c")); // not sorted
    EXPECT_FALSE(h.pick->Sorted());
    EXPECT_EQ(h.pick->List(7), QString());  // reading past the end gives empty text
    EXPECT_EQ(h.pick->List(-1), QString());
    // Outside the list it fails as the list does, and changes nothing.
    auto fails = [&](int number, const std::function<void()> &call) {
        // Only PickTextError is caught; an exception of another type would leave the lambda and
        // fail the test.
        try {
            call();
            ADD_FAILURE() << "no error " << number;
        } catch (const PickTextError &e) {
            EXPECT_EQ(e.number(), number);
        }
    };
    // With three entries, 3 is the first index past the end.
    fails(5, [&] { h.pick->RemoveItem(Variant(3)); });
    fails(5, [&] { h.pick->RemoveItem(Variant(-1)); });
    fails(381, [&] { h.pick->List(-2); });
    fails(381, [&] { h.pick->setList(3, QStringLiteral("x")); });
    fails(381, [&] { h.pick->setList(-1, QStringLiteral("x")); });
    fails(380, [&] { h.pick->setListIndex(3); });
    fails(380, [&] { h.pick->setListIndex(-2); });
    // The refused calls must have left the three entries and the selection as they were.
    EXPECT_EQ(h.pick->ListCount(), 3);
    EXPECT_EQ(h.pick->ListIndex(), 1);
    // An index given as text is converted to a number. Removing "b" moves "c" down to index 1.
    h.pick->RemoveItem(Variant(QStringLiteral("1")));
    EXPECT_EQ(h.pick->List(1), QStringLiteral("c"));
    EXPECT_EQ(h.pick->ListIndex(), -1); // the selected entry is gone
    h.pick->setListIndex(1);
    EXPECT_EQ(h.pick->ListIndex(), 1);
    h.pick->Clear();
    EXPECT_EQ(h.pick->ListCount(), 0);
}

TEST(PickText, StoredPropertiesAndDefaults)
{
    Host h;
    h.pick->ReadProperties({});
    EXPECT_EQ(h.pick->Text(), QStringLiteral("Text1"));
    QStringList keys;
    for (const auto &kv : h.pick->WriteProperties())
        keys << kv.first;
    // With all other properties at their defaults, Text is the only one written, because it is
    // always stored.
    EXPECT_EQ(keys, QStringList{QStringLiteral("Text")});

    // "abcd" just fits the limit of 4. It also arrives although Locked is restored before it.
    h.pick->ReadProperties({{QStringLiteral("MultiLine"), true},
                            {QStringLiteral("Locked"), true},
                            {QStringLiteral("MaxLength"), 4},
                            {QStringLiteral("PasswordChar"), QStringLiteral("*")},
                            {QStringLiteral("Text"), QStringLiteral("abcd")}});
    EXPECT_TRUE(h.pick->MultiLine());
    EXPECT_TRUE(h.pick->Locked());
    EXPECT_TRUE(h.multi()->isReadOnly());
    EXPECT_EQ(h.pick->MaxLength(), 4);
    // The single-line box is hidden here but masks its display all the same, while Text() still
    // gives the real characters.
    EXPECT_EQ(h.single()->displayText(), QStringLiteral("****"));
    EXPECT_EQ(h.pick->Text(), QStringLiteral("abcd"));
}

// The outer setText reports "a|b"; the handler's nested call finds m_changeBusy set, empties both
// boxes directly and causes no second Change.
TEST(PickText, NestedWriteInsideChangeKeepsBoxesEqual)
{
    Host h;
    int changes = 0;
    QObject::connect(h.pick, &PickText::Change, [&] {
        ++changes;
        if (h.pick->Text().contains(QLatin1Char('|')))
            h.pick->setText(QString()); // a host refusing a character
    });
    h.pick->setText(QStringLiteral("a|b"));
    EXPECT_EQ(h.single()->text(), QString());
    EXPECT_EQ(h.multi()->toPlainText(), QString());
    EXPECT_EQ(changes, 1);
}

// Created through another letter case than the one registered, so the lookup must ignore case. The
// object has no parent, and the unique_ptr deletes it.
TEST(PickText, CreatedByProgId)
{
    registerPickText();
    std::unique_ptr<QObject> o(ProgIdRegistry::create(QStringLiteral("picktextactivex.picktext")));
    EXPECT_NE(qobject_cast<PickText *>(o.get()), nullptr);
}

// A small form as the main window uses it: a locked list of open windows
// and a free multi-line box.
TEST(PickText, DemoForm)
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmDemo"));
    form.resize(320, 140);
    QFont song(QStringLiteral("Noto Sans CJK SC"));
    song.setPointSize(9);
    auto *windows = new PickText(&form);
    windows->setObjectName(QStringLiteral("Combo1"));
    windows->setGeometry(10, 10, 300, 22);
    windows->setFont(song);
    windows->setShowCob(true);
    windows->setLocked(true);
    auto *memo = new PickText(&form);
    memo->setObjectName(QStringLiteral("txtMemo"));
    memo->setGeometry(10, 40, 300, 90);
    // This control stays unlocked and has no arrow, so typing is its only source of text here.
    memo->setMultiLine(true);
    QString picked;
    QObject::connect(windows, &PickText::CobSelected, [&](int &index, QString &text) {
        if (index >= 0)
            picked = text;
    });
    windows->Clear();
    windows->setText(QString());
    for (const char *s : {"进货单", "销售单", "库存查询"})
        windows->AddItem(QString::fromUtf8(s));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // The keys go to the control itself and not to one of its boxes, so they arrive only if
    // redirectKey passes them on to the multi-line box.
    QTest::keyClicks(memo, QStringLiteral("note"));
    EXPECT_EQ(memo->Text(), QStringLiteral("note"));
    QTest::mouseClick(windows->findChild<QToolButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    // The control has the same object name as its inner combo box, but findChild searches only
    // below the control and for the given type.
    auto *view = windows->findChild<QComboBox *>(QStringLiteral("Combo1"))->view();
    ASSERT_TRUE(Host::TestWaitVisible(view));
    // Row 1 is the second entry added, since the list keeps the order of adding.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(picked, QStringLiteral("销售单"));
    EXPECT_EQ(windows->Text(), QStringLiteral("销售单"));

    // Saves a picture of the form only when the variable names a file; an ordinary run writes
    // nothing.
    if (qEnvironmentVariableIsSet("PLUME_DEMO_SHOT"))
        form.grab().save(qEnvironmentVariable("PLUME_DEMO_SHOT"));
}
