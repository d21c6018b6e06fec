/*
 * Checks the twip arithmetic of the menu popups first, then drives a real StartMenu by emitting
 * its buttons' signals, so no pointer is moved. The layout tests call plain functions with rows of
 * the real menu tree. The fixture tests share one sequence: reset the process-wide state, hand
 * over the menu and place, press the start button, then hover or click entries found by caption.
 * Popups open and close after a delay, so those tests wait for visibility instead of checking at
 * once.
 */
#include "startmenu.h"

#include "frmmenu.h"
#include "menulayout.h"

#include "controls/KVTbutton/buttoncore.h"
#include "core/MenuTable/menutable.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

using namespace StartMenuLayout;

namespace {

// Keeps the rows in the order of the tree. The layout tests address entries by position, so a
// sorted result would move the separator they expect at index 8.
MenuRows popupRows(int menuIndex)
{
    MenuRows rows;
    for (const MenuRow &r : MenuTable::BuildMenuTree())
        if (r.menuIndex == menuIndex)
            rows.append(r);
    return rows;
}

// isHidden() is true only for a button that is itself hidden, so entries are also found while
// their popup is not on screen. Returns null when no shown button has the caption.
ButtonCore *entry(frmMenu *popup, const QString &caption)
{
    for (ButtonCore *b : popup->buttons())
        if (!b->isHidden() && b->Caption() == caption)
            return b;
    return nullptr;
}

// A missing entry ends only this helper: ASSERT_TRUE returns from the function it stands in, and
// the calling test goes on with the failure recorded.
void hover(frmMenu *popup, const QString &caption)
{
    ButtonCore *b = entry(popup, caption);
    ASSERT_TRUE(b) << caption.toStdString();
    emit b->MouseIn();
}

// reset() has to come before the press in each test, because a flag or rights string left by an
// earlier test would change which entries are enabled.
struct MenuFixture : ::testing::Test
{
    void SetUp() override
    {
        StartMenuShared::reset();
        menu = std::make_unique<StartMenu>();
        ASSERT_TRUE(menu->SetMenu(MenuTable::BuildMenuTree()));
        menu->SetPlace(9000, 30);
    }
    // Popup numbers start at 1 and list positions at 0, so popup 10 is at position 9. This relies
    // on SetMenu placing popups by their menu index.
    frmMenu *popup(int n) { return menu->popups().at(n - 1); }
    void press()
    {
        emit menu->startButton()->Click();
        // The entry buttons report the pointer away once after creation; let
        // that pass before the tests move the pointer in.
        TestEnv::waitUntil([] { return false; }, 200);
    }
    std::unique_ptr<StartMenu> menu;
};

} // namespace

TEST(StartMenuLayout, EntryWidthsAndPopupSizes)
{
    // From seven characters on, the expected widths are 240 per character plus 500: 7 gives 2180
    // and 8 gives 2420. The shorter captions tested get a fixed 2300, which is wider than seven
    // characters get.
    EXPECT_EQ(entryWidth(3), 2300);
    EXPECT_EQ(entryWidth(6), 2300);
    EXPECT_EQ(entryWidth(7), 2180);
    EXPECT_EQ(entryWidth(8), 2420);

    struct Case { int popup; int entryWidth; int width; int height; };
    // Heights are 465 per entry, 120 per separator and 60 over: popup 1 has 10 * 465 + 120 + 60 =
    // 4830. Widths add 50 to the entry width, or 220 when an entry opens a sub-menu, and the side
    // band adds 300: 2300 + 220 + 300 = 2820.
    const Case cases[] = {
        {1, 2300, 2820, 4830},   // side band, ten entries, one separator
        {4, 2660, 2880, 990},    // "GSP实施自查情况": nine characters, a sub-menu
        {9, 2180, 2400, 4020},   // seven characters, two separators, a sub-menu
        {10, 2660, 2710, 5535},  // three separators, no sub-menu
        {23, 2300, 2350, 1455},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.popup);
        const Popup p = layout(popupRows(c.popup));
        EXPECT_EQ(p.myNumber, c.popup);
        EXPECT_EQ(p.entryWidth, c.entryWidth);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }

    const Popup top = layout(popupRows(1));
    EXPECT_TRUE(top.sideBand);
    EXPECT_EQ(top.topKey, "");
    EXPECT_EQ(top.entries[0].left, 310);
    EXPECT_EQ(top.entries[8].top, 10 + 8 * 465);  // the separator A9
    EXPECT_TRUE(top.entries[8].separator);
    EXPECT_EQ(top.entries[9].top, 10 + 8 * 465 + 120);
    EXPECT_TRUE(top.entries[0].hasArrow);
    EXPECT_TRUE(top.entries[10].testRight);
    const Popup p10 = layout(popupRows(10));
    EXPECT_EQ(p10.topKey, "|A1|B1|");
    EXPECT_EQ(p10.entries[0].left, 10);

    MenuRows odd = {{"X1", "x", 5, "Call", "", 99}};
    EXPECT_EQ(layout(odd).entries[0].icon, 0);  // outside 0..44 shows picture 0
}

TEST(StartMenuLayout, SubPopupPlacement)
{
    // The sub-popup is centred on its entry and lowered by 250, then kept on the screen. The
    // second case comes to 0 + 10 - 2000 + 250 = -1740 and is raised to 10. The third comes to
    // 12755, so it becomes 12000 - 990 - 10 = 11000.
    struct Case { int senderTop, entryTop, height, screen, expected; };
    const Case cases[] = {
        {1000, 475, 990, 12000, 1230},    // 1000 + 475 - 495 + 250
        {0, 10, 4000, 12000, 10},         // would start above the screen
        {10000, 3000, 990, 12000, 11000}, // would reach below: 10 twips above the edge
    };
    for (const Case &c : cases)
        EXPECT_EQ(subPopupTop(c.senderTop, c.entryTop, c.height, c.screen), c.expected);
    EXPECT_EQ(entryPath("", "A1"), "|A1|");
    EXPECT_EQ(entryPath("|A1|", "B1"), "|A1|B1|");
}

TEST(StartMenuControl, SetMenuKeepsPopupsAtTheirMenuIndex)
{
    StartMenu menu;
    EXPECT_FALSE(menu.SetMenu({}));
    EXPECT_EQ(menu.popups().size(), 1);
    // The row of popup 3 stands before those of popup 2, so building popups in order of arrival
    // would fail the checks below.
    const MenuRows rows = {{"A", "a", 1, "Next", "", 1},
                           {"C", "c", 3, "Call", "|A|B|", 1},
                           {"B", "b", 2, "Next", "|A|", 1},
                           {"B2", "b2", 2, "Call", "|A|", 1}};
    ASSERT_TRUE(menu.SetMenu(rows));
    ASSERT_EQ(menu.popups().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(menu.popups()[i]->MyNumber, i + 1);
    EXPECT_EQ(menu.popups()[1]->Menu.size(), 2);
    EXPECT_EQ(menu.popups()[2]->TopKey, "|A|B|");
    for (frmMenu *p : menu.popups())
        EXPECT_FALSE(p->isVisible());
}

TEST_F(MenuFixture, RightsDisableDeniedCallEntriesOnceOpened)
{
    // C3 is denied and C4 allowed, while C5 is left out and counts as allowed. Start() is called
    // again after each change because the buttons take their state from the rights at that moment.
    menu->setUsePower("C3=0;C4=1;B1=0");
    // Before the first press no rights are applied.
    popup(10)->Start();
    EXPECT_TRUE(entry(popup(10), "进货")->isEnabled());

    press();
    popup(10)->Start();
    EXPECT_FALSE(entry(popup(10), "进货")->isEnabled());
    EXPECT_TRUE(entry(popup(10), "进货退货")->isEnabled());
    EXPECT_TRUE(entry(popup(10), "销售")->isEnabled());    // no entry for C5
    popup(2)->Start();
    EXPECT_TRUE(entry(popup(2), "物流")->isEnabled());     // "Next" entries are not tested

    menu->setUsePower("");
    popup(10)->Start();
    EXPECT_TRUE(entry(popup(10), "进货")->isEnabled());
}

TEST_F(MenuFixture, PressOpensTheTopPopupAboveThePlace)
{
    press();
    frmMenu *top = popup(1);
    ASSERT_TRUE(top->isVisible());
    EXPECT_EQ(top->widthTwips(), 2820);
    // At 15 twips per pixel, 2820 by 4830 twips is 188 by 322 pixels. The place is the popup's
    // bottom edge, so its top is (9000 - 4830) / 15 = 278.
    EXPECT_EQ(top->size(), QSize(188, 322));
    EXPECT_EQ(top->pos(), QPoint(2, (9000 - 4830) / 15));
    EXPECT_TRUE(top->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(MenuFixture, HoverOpensSubPopupsAlongThePath)
{
    press();
    hover(popup(1), "日常工作");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return popup(2)->isVisible(); }, 2000));
    EXPECT_EQ(popup(2)->leftTwips(), popup(1)->leftTwips() + 2820);

    hover(popup(2), "物流");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return popup(10)->isVisible(); }, 2000));
    EXPECT_TRUE(popup(2)->isVisible());

    // Hovering a "Call" entry of popup 2 closes popup 10 only.
    hover(popup(2), "编辑草稿");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return !popup(10)->isVisible(); }, 2000));
    EXPECT_TRUE(popup(1)->isVisible());
    EXPECT_TRUE(popup(2)->isVisible());

    // Hovering another top entry closes popup 2 and opens its own.
    hover(popup(1), "系统维护");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return popup(9)->isVisible(); }, 2000));
    // Checked without a further wait: popup 2 has to be gone by the time popup 9 shows.
    EXPECT_FALSE(popup(2)->isVisible());
}

TEST_F(MenuFixture, LeavingWithinTheDelayOpensNothing)
{
    press();
    ButtonCore *b = entry(popup(1), "日常工作");
    emit b->MouseIn();
    emit b->MouseLeft();
    // The wait must outlast the hover delay, or the check below would pass without proving that
    // leaving cancelled the opening.
    TestEnv::waitUntil([] { return false; }, 450);
    EXPECT_FALSE(popup(2)->isVisible());
}

TEST_F(MenuFixture, ClickingACallEntryClosesAllAndReportsIt)
{
    QSignalSpy clicks(menu.get(), &StartMenu::Click);
    press();
    hover(popup(1), "日常工作");
    ASSERT_TRUE(TestEnv::waitUntil([&] { return popup(2)->isVisible(); }, 2000));

    emit entry(popup(2), "物流")->Click();  // a "Next" entry does nothing
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_TRUE(popup(2)->isVisible());

    emit entry(popup(2), "查 阅")->Click();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toString(), "B7");
    EXPECT_EQ(clicks[0][1].toString(), "查 阅");
    for (frmMenu *p : menu->popups())
        EXPECT_FALSE(p->isVisible());
}
