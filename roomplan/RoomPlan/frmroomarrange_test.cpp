// The room arrangement window on a real hub and database, created by its
// ProgID with a booking identity as the tag and driven through its named
// controls.

#include "frmroomarrange.h"
#include "listitem.h"
#include "roomstates.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"

#include "openforms.h"
#include "scenario.h"
#include "testenv.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace RoomStates;

namespace {

// Builds a state string that is vacant except for code at positions from to to - 1, cut off at
// length. vacant(20, 21) marks just position 20, the hour from 20:00 to 21:00 on the first day;
// equal bounds mark nothing.
QString vacant(int from = 0, int to = 0, char code = '1', int length = HoursShown)
{
    QString s(length, Vacant);
    for (int h = from; h < to && h < length; ++h)
        s[h] = QLatin1Char(code);
    return s;
}

class RoomWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerRoomPlan();
        sd.SetData(QStringLiteral("SELECT 1"));
        // This row fails all the conditions of the loadRooms query, so it must not show up in the
        // list, but it does count in queries over the whole table.
        room("999", "Dir", "", 0, "", vacant());
    }

    void TearDown() override { TestEnv::closeForms(QStringLiteral("FrmRoomArrange")); }

    void room(const char *id, const char *kind, const char *number, int floor, const char *type, const QString &states)
    {
        sd.Cn()->Execute(QStringLiteral("INSERT INTO baseroom (MyID, Lvzl, Hm, Lc, Lx, Fjzt) VALUES (?, ?, ?, ?, ?, ?)"),
                         {id, kind, number, floor, QString::fromUtf8(type), states});
    }

    // The identity is fixed as B1, which is the tag the scripts pass to the window.
    void booking(const char *type, const char *from, const char *to, double rooms)
    {
        sd.Cn()->Execute(QStringLiteral("INSERT INTO hoteldj (djid, fjlx, fjnum, startrq, EndRq) VALUES ('B1', ?, ?, ?, ?)"),
                         {QString::fromUtf8(type), rooms, QString::fromLatin1(from), QString::fromLatin1(to)});
    }

    void run(const char *script)
    {
        // Every script starts by setting the same clock, so the day labels and the booking's hour
        // positions come out the same on any day.
        const auto r = runner.run(QStringLiteral("clock \"2026-03-10 10:00:00\"\n") + QString::fromUtf8(script));
        // A failed ASSERT leaves only this helper; the test body that called it goes on.
        ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    }

    static FrmRoomArrange *form()
    {
        // Only a visible window counts, so one that is closed but not yet destroyed is passed
        // over. child() uses the result unchecked and therefore needs an open window.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmRoomArrange *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    template <typename T>
    static T *child(const char *name)
    {
        return form()->findChild<T *>(QString::fromLatin1(name));
    }
    static ListItem *list() { return child<ListItem>("ListItem1"); }
    static QColor colorOfRoom(const char *number)
    {
        for (const RoomItem &item : list()->items())
            if (item.number == QLatin1String(number))
                return item.color;
        // An invalid colour for an unlisted number makes a comparison with a state colour fail
        // instead of passing by chance.
        return QColor();
    }
    static QStringList assignedNumbers()
    {
        QStringList numbers;
        auto *l = child<QListWidget>("List2");
        for (int i = 0; i < l->count(); ++i)
            numbers << l->item(i)->text();
        return numbers;
    }

    clsSuperData sd;
    ScenarioRunner runner;
};

} // namespace

TEST_F(RoomWindow, ABookingGetsItsRoomsStored)
{
    room("R1", "Sub", "101", 1, "单人房", vacant());
    room("R2", "Sub", "102", 1, "单人房", vacant(20, 21));
    room("R3", "Sub", "103", 1, "单人房", vacant());
    // From 18:00 to 08:00 the next day covers positions 18 to 31, which is 14 hours. substr counts
    // from 1, hence 19 and 14 in the query. Room 102 is taken at position 20 and drops out,
    // leaving 101 and 103.
    booking("单人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 2);
    run(R"S(
create RoomPlan.clsRoomArrange B1
window FrmRoomArrange
expect-said Start
expect-no-message
expect-query "SELECT Hm FROM baseroom WHERE substr(Fjzt, 19, 14) = '22222222222222' ORDER BY Hm" 101 103
expect-query "SELECT count(*) FROM baseroom WHERE Fjzt LIKE '%2%'" 2
)S");
    EXPECT_EQ(assignedNumbers(), QStringList({"101", "103"}));
    EXPECT_EQ(form()->bookingId(), "B1");
    EXPECT_TRUE(form()->isMaximized());
}

TEST_F(RoomWindow, AFailedBookingStoresNothingAndKeepsItsNumbers)
{
    room("R1", "Sub", "101", 1, "单人房", vacant());
    room("R2", "Sub", "102", 1, "单人房", vacant(20, 21));
    room("R3", "Sub", "103", 1, "单人房", vacant());
    // Three rooms are wanted but only two are free for the whole stay, so neither of the two may
    // be written.
    booking("单人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 3);
    run(R"S(
create RoomPlan.clsRoomArrange B1
expect-message 自动分配失败，请手动分配 请注意 0
window FrmRoomArrange
expect-query "SELECT count(*) FROM baseroom WHERE Fjzt LIKE '%2%'" 0
)S");
    EXPECT_EQ(assignedNumbers(), QStringList({"101", "103"}));
    // The list shows the stored states.
    EXPECT_EQ(colorOfRoom("101"), colorOf(Vacant));
}

TEST_F(RoomWindow, HourCellsChooseTheHourAndShowTheRoom)
{
    // Position 0 and position 24 differ, so the test can tell the first hour of today from the
    // first hour of tomorrow.
    room("R1", "Sub", "101", 1, "单人房", vacant(0, 1, '0') .replace(24, 1, QStringLiteral("4")));
    room("R2", "Sub", "102", 1, "双人房", vacant());
    room("R3", "Sub", "201", 2, "总统房", vacant(0, 30, '1', 30));
    room("R4", "Sub", "001", 0, "客房", vacant()); // floor 0 is not shown
    run(R"S(
create RoomPlan.clsRoomArrange
window FrmRoomArrange
expect-visible Frame1 0
expect-text Label1_0 03月10日
expect-text Label1_6 03月16日
choose ListItem1 101
expect-visible Frame1 1
expect-visible Comm_167 1
click Comm_24
)S");
    // Four rooms were added, but 001 is on floor 0.
    EXPECT_EQ(list()->items().size(), 3);
    EXPECT_EQ(list()->TypePictures(), typePictures());
    auto *frame = child<QGroupBox>("Frame1");
    EXPECT_EQ(frame->title(), QStringLiteral(" 房间时间状态图(1-24小时)101"));
    EXPECT_EQ(frame->property("Tag").toString(), "R1");
    FrmRoomArrange *f = form();
    EXPECT_EQ(f->cell(0)->color(), colorOf(QLatin1Char('0')));
    EXPECT_EQ(f->cell(24)->color(), colorOf(QLatin1Char('4')));
    EXPECT_EQ(f->cell(0)->toolTip(), "第1小时");
    EXPECT_EQ(f->cell(23)->toolTip(), "第24小时");
    // The tooltip gives the hour of the day, so it begins again at 1 for cell 24, while
    // shownHour() goes on to 25.
    EXPECT_EQ(f->cell(24)->toolTip(), "第1小时");
    // Cell 24 is tomorrow's first hour.
    EXPECT_EQ(f->shownHour(), 25);
    EXPECT_EQ(colorOfRoom("101"), colorOf(QLatin1Char('4')));
    auto *marker = child<QLabel>("Image1");
    // The same offset as in placeMarker: one cell width to the left of the clicked cell.
    EXPECT_EQ(marker->x(), f->cell(24)->x() - f->cell(24)->width());
    EXPECT_EQ(child<QLabel>("Label1_1")->x() - child<QLabel>("Label1_0")->x(),
              child<QLabel>("Label1_0")->width() + 800 / 15);

    run(R"S(
click Comm_0
choose ListItem1 201
)S");
    EXPECT_EQ(f->shownHour(), 1);
    EXPECT_EQ(colorOfRoom("101"), colorOf(QLatin1Char('0')));
    // A shorter string: the cells beyond it go.
    EXPECT_TRUE(f->cell(29)->isVisible());
    // Room 201 has 30 states, so cell 29 is the last one shown. Cells 30 to 167 still exist from
    // room 101 and are merely hidden.
    EXPECT_FALSE(f->cell(30)->isVisible());
    EXPECT_FALSE(f->cell(167)->isVisible());
    EXPECT_EQ(f->cell(0)->color(), colorOf(QLatin1Char('1')));
}

TEST_F(RoomWindow, RecolouringChangesOnlyTheDisplay)
{
    room("R1", "Sub", "101", 1, "单人房", vacant());
    room("R2", "Sub", "102", 1, "单人房", vacant());
    run(R"S(
create RoomPlan.clsRoomArrange
window FrmRoomArrange
choose ListItem1 102
click menu11_5
)S");
    // Room 102 is second in the list but first in the selection, so this also checks that the
    // recolouring goes by the selection.
    EXPECT_EQ(colorOfRoom("102"), QColor(255, 0, 0));
    EXPECT_EQ(colorOfRoom("101"), colorOf(Vacant));
    // The right button opens the front-desk menu over the list.
    QListView *view = list()->view();
    const QRect r = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, r.center());
    auto *menu = child<QMenu>("menu1");
    // popup() returns without waiting for a choice, so the test waits until the menu is visible.
    EXPECT_TRUE(TestEnv::waitUntil([menu] { return menu->isVisible(); }));
    menu->hide();
    // The second view and back.
    run(R"S(
click menu21_1
)S");
    EXPECT_TRUE(list()->ViewMode());
    // hex(zeroblob(84)) yields 168 zeros, which replace turns into a fully vacant string. The
    // count of 3 is rooms 101 and 102 plus the row from SetUp, so the recolouring wrote nothing.
    run(R"S(
click menu21_0
expect-query "SELECT count(*) FROM baseroom WHERE Fjzt = replace(hex(zeroblob(84)), '0', '5')" 3
click menu3
expect-window FrmRoomArrange 0
expect-said Bye
create RoomPlan.clsRoomArrange
window FrmRoomArrange
)S");
    EXPECT_FALSE(list()->ViewMode());
    // The reopened window reads the stored states again, so the red is gone.
    EXPECT_EQ(colorOfRoom("102"), colorOf(Vacant));
}

TEST_F(RoomWindow, WithoutRoomsTheListStaysEmptyAndClicksDoNothing)
{
    // With no rooms loadRooms returns before it hides the frame or shows the other day labels.
    // Comm_0 exists from the constructor on, so it can be clicked, but its handler stops at the
    // empty m_rooms.
    run(R"S(
create RoomPlan.clsRoomArrange
window FrmRoomArrange
expect-visible Frame1 1
expect-visible Label1_1 0
click Comm_0
)S");
    EXPECT_TRUE(list()->items().isEmpty());
    EXPECT_EQ(form()->shownHour(), 1);
    EXPECT_EQ(child<QGroupBox>("Frame1")->title(), QStringLiteral("房间时间状态图"));
}

TEST_F(RoomWindow, ExitClosesTheWindow)
{
    room("R1", "Sub", "101", 1, "单人房", vacant());
    // Here the close comes from the hub through Accept_Message and not from the menu, and the
    // window still says Bye.
    run(R"S(
create RoomPlan.clsRoomArrange
window FrmRoomArrange
say Exit No
expect-window FrmRoomArrange 0
expect-said Bye
)S");
}
