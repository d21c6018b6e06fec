// The room arrangement's engine: hours of booking lines, vacancy, the
// distribution of rooms to lines, the assignment on a database file, the
// room items per hour and the hour cells.

#include "roomassign.h"
#include "roomstates.h"

#include "platform/units.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

using namespace RoomStates;
using RoomAssign::Line;
using RoomAssign::RoomState;

namespace {

// A fixed time replaces the clock: hour 0 of the state strings is midnight of 10 March, and the
// current hour is 10.
const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-10 10:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// 168 vacant hours, with the hours [from, to) set to `code`.
QString vacant(int from = 0, int to = 0, char code = '1', int length = HoursShown)
{
    // With `from` equal to `to` no hour is set, so vacant() is wholly vacant. The test against
    // `length` keeps the loop inside a string made short on purpose.
    QString s(length, Vacant);
    for (int h = from; h < to && h < length; ++h)
        s[h] = QLatin1Char(code);
    return s;
}

} // namespace

// Each time goes through both functions, which differ only for the past: 09:00 today gives start 0
// but end 9. Later days add 24 hours each, so 02:00 tomorrow is 26 and midnight seven days on is 7
// * 24 = 168.
TEST(RoomHours, StartAndEndFromTodaysMidnight)
{
    struct Case
    {
        const char *when;
        int start, end;
    };
    const Case cases[] = {
        {"2026-03-10 09:00:00", 0, 9},     // arrival in the past: from today's first hour
        {"2026-03-09 20:00:00", 0, -4},    // the end is not clamped
        {"2026-03-10 10:00:00", 10, 10},   // now itself is not in the past
        {"2026-03-10 10:29:00", 10, 10},
        {"2026-03-10 10:30:00", 11, 11},   // a half rounds up
        {"2026-03-11 02:00:00", 26, 26},
        {"2026-03-17 00:00:00", 168, 168}, // the last hour of the strings
        {"2026-03-17 01:00:00", 169, 169},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(startHour(at(c.when), now), c.start) << c.when;
        EXPECT_EQ(endHour(at(c.when), now), c.end) << c.when;
    }
    // A missing date gives -1, and a span starting at -1 is refused below, so a line without an
    // arrival gets no room.
    EXPECT_EQ(startHour(QDateTime(), now), -1);
    EXPECT_EQ(endHour(QDateTime(), now), -1);
}

// Spans include their start and exclude their end: 10 to 14 covers the hours 10, 11, 12 and 13.
// That is why 168 is a valid end, and why the neighbouring hours 9 and 14 may be taken.
TEST(RoomHours, SpansAndVacancy)
{
    EXPECT_TRUE(spanPossible(0, 168));
    EXPECT_FALSE(spanPossible(5, 5));    // end not after start
    EXPECT_FALSE(spanPossible(6, 5));
    EXPECT_FALSE(spanPossible(160, 169)); // beyond the strings
    EXPECT_FALSE(spanPossible(-1, 5));

    EXPECT_TRUE(vacantOver(vacant(), 10, 14));
    EXPECT_TRUE(vacantOver(vacant(9, 10), 10, 14));   // the hour before is taken
    EXPECT_TRUE(vacantOver(vacant(14, 15), 10, 14));  // and the hour after
    EXPECT_FALSE(vacantOver(vacant(12, 13), 10, 14)); // one hour in the span
    // Hour 13 is the fourteenth character, so a string of 13 is one short and a string of 14 is
    // just enough.
    EXPECT_FALSE(vacantOver(vacant(0, 0, '1', 13), 10, 14)); // a string too short
    EXPECT_TRUE(vacantOver(vacant(0, 0, '1', 14), 10, 14));
}

// Runs the distribution without a database. Each case gives the lines and rooms going in, and the
// room numbers, total and completeness expected to come out.
TEST(RoomDistribution, LinesTakeVacantRoomsInRowOrder)
{
    struct Case
    {
        const char *name;
        QList<Line> lines;
        QList<RoomState> rooms;
        QStringList assigned;
        double total;
        bool complete;
    };
    const QString single = QStringLiteral("单人房"), twin = QStringLiteral("双人房");
    auto line = [](const QString &type, const char *from, const char *to, double booked) {
        // The two -1 are the start and end hours, which distribute() overwrites.
        return Line{type, at(from), at(to), booked, -1, -1, {}};
    };
    auto room = [](const char *number, const QString &type, const QString &states) {
        return RoomState{QString::fromLatin1(number), type, states, false};
    };
    // The two stays that share rooms cover the hours 12 to 36 and 84 to 108, so 201 and 202 serve
    // both and are listed twice. In the next case the hours are 12 to 36 and 24 to 44; they
    // overlap, only 203 is left for the second line, and 3 of 4 rooms make the booking incomplete.
    // The line beyond the seven days runs from 154 to 170, past the end of the strings at 168.
    const QList<Case> cases = {
        {"one hour taken in the span skips the room",
         {line(single, "2026-03-10 10:00:00", "2026-03-10 14:00:00", 1)},
         {room("101", single, vacant(12, 13)), room("102", single, vacant())},
         {"102"}, 1, true},
        {"no vacant room of the type",
         {line(single, "2026-03-10 10:00:00", "2026-03-10 14:00:00", 1)},
         {room("101", single, vacant(0, 168)), room("201", twin, vacant())},
         {}, 1, false},
        {"two stays of one type, two rooms each",
         {line(twin, "2026-03-10 12:00:00", "2026-03-11 12:00:00", 2),
          line(twin, "2026-03-13 12:00:00", "2026-03-14 12:00:00", 2)},
         {room("201", twin, vacant()), room("202", twin, vacant()), room("203", twin, vacant())},
         {"201", "202", "201", "202"}, 4, true},
        {"hours taken by an earlier line are no longer vacant",
         {line(twin, "2026-03-10 12:00:00", "2026-03-11 12:00:00", 2),
          line(twin, "2026-03-11 00:00:00", "2026-03-11 20:00:00", 2)},
         {room("201", twin, vacant()), room("202", twin, vacant()), room("203", twin, vacant())},
         {"201", "202", "203"}, 4, false},
        {"a line beyond the seven days finds no room",
         {line(single, "2026-03-16 10:00:00", "2026-03-17 02:00:00", 1)},
         {room("101", single, vacant())},
         {}, 1, false},
        {"a line ending before it starts finds no room",
         {line(single, "2026-03-12 10:00:00", "2026-03-12 09:00:00", 1)},
         {room("101", single, vacant())},
         {}, 1, false},
        {"a booking without lines is complete", {}, {room("101", single, vacant())}, {}, 0, true},
        {"types compare by the text rule: ASCII case only",
         {line(QStringLiteral("VIP"), "2026-03-10 10:00:00", "2026-03-10 14:00:00", 1),
          line(QStringLiteral("Ａ房"), "2026-03-10 10:00:00", "2026-03-10 14:00:00", 1)},
         {room("301", QStringLiteral("vip"), vacant()), room("302", QStringLiteral("ａ房"), vacant())},
         {"301"}, 2, false},
    };
    // Taken by value, because distribute() writes into the lines and rooms while the table is
    // const.
    for (Case c : cases) {
        RoomAssign::Result r;
        RoomAssign::distribute(c.lines, c.rooms, now, r);
        EXPECT_EQ(r.assigned, c.assigned) << c.name;
        EXPECT_EQ(r.total, c.total) << c.name;
        EXPECT_EQ(r.complete, c.complete) << c.name;
    }
}

TEST(RoomDistribution, MarksTheLinesHoursBooked)
{
    QList<Line> lines = {Line{QStringLiteral("单人房"), at("2026-03-10 09:00:00"), at("2026-03-10 12:00:00"), 1, -1, -1, {}}};
    QList<RoomState> rooms = {RoomState{QStringLiteral("101"), QStringLiteral("单人房"), vacant(), false}};
    RoomAssign::Result r;
    RoomAssign::distribute(lines, rooms, now, r);
    // From today's first hour (the arrival lies in the past) to 12 o'clock.
    EXPECT_EQ(rooms.at(0).states, vacant(0, 12, '2'));
    EXPECT_TRUE(rooms.at(0).changed);
    EXPECT_EQ(r.lines.at(0).start, 0);
    EXPECT_EQ(r.lines.at(0).end, 12);
}

namespace {

// Fills baseroom before each test with the root and four rooms: three of the single type, of which
// 102 is taken at hour 20 only, and one of the other type. A stay over that hour must therefore
// pass from 101 to 103.
class RoomAssignment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sd.SetData(QStringLiteral("SELECT 1"));
        // The site's root never takes a booking, whatever it holds.
        room("999", "Dir", "", vacant());
        room("R1", "Sub", "101", vacant());
        room("R2", "Sub", "102", vacant(20, 21));
        room("R3", "Sub", "103", vacant());
        room("R4", "Sub", "201", vacant(), QStringLiteral("双人房"));
    }

    void room(const char *id, const char *kind, const char *number, const QString &states,
              const QString &type = QStringLiteral("单人房"))
    {
        // The values follow the column list, with the type before the states, while the parameters
        // of room() have them the other way round.
        sd.Cn()->Execute(QStringLiteral("INSERT INTO baseroom (MyID, Lvzl, Hm, Lc, Lx, Fjzt) VALUES (?, ?, ?, 1, ?, ?)"),
                         {id, kind, number, type, states});
    }

    // Adds one row to booking B1; repeated calls build up its lines. The type is read as UTF-8
    // because it holds Chinese characters.
    void booking(const char *type, const char *from, const char *to, double rooms)
    {
        sd.Cn()->Execute(QStringLiteral("INSERT INTO hoteldj (djid, fjlx, fjnum, startrq, EndRq) VALUES ('B1', ?, ?, ?, ?)"),
                         {QString::fromUtf8(type), rooms, QString::fromLatin1(from), QString::fromLatin1(to)});
    }

    QString states(const char *id)
    {
        // A fresh query shows what the table holds, not what an assignment has marked in memory.
        clsSuperData q;
        q.SetData(QStringLiteral("SELECT Fjzt FROM baseroom WHERE MyID = ?"), {id});
        return q.Rs()->value(0).toText();
    }

    clsSuperData sd;
};

} // namespace

// Covers the whole path from booking rows to stored strings. 18:00 today is hour 18 and 08:00
// tomorrow is 24 + 8 = 32, so the hours 18 to 31 become booked.
TEST_F(RoomAssignment, RowsOfOneLineAddUpAndTheRoomsAreSaved)
{
    // Two rows on one line: two rooms. 102 is taken at 20 o'clock.
    booking("单人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 1);
    booking("单人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 1);
    const RoomAssign::Result r = RoomAssign::assign(QStringLiteral("B1"), now);
    EXPECT_TRUE(r.saved) << r.error.toStdString();
    EXPECT_EQ(r.assigned, QStringList({"101", "103"}));
    EXPECT_EQ(r.total, 2);
    EXPECT_EQ(states("R1"), vacant(18, 32, '2'));
    EXPECT_EQ(states("R2"), vacant(20, 21));
    EXPECT_EQ(states("R3"), vacant(18, 32, '2'));
    // The root was inserted first, is wholly vacant and has the single type, so without the
    // query's condition on MyID it would be taken before 101.
    EXPECT_EQ(states("999"), vacant());
}

// The lines ask for 2 + 2 rooms and get 2 + 1. The result still lists the three rooms found, so
// `assigned` alone does not tell that a booking went through.
TEST_F(RoomAssignment, AnIncompleteBookingSavesNothing)
{
    booking("单人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 2);
    booking("双人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 2); // one room only
    const RoomAssign::Result r = RoomAssign::assign(QStringLiteral("B1"), now);
    EXPECT_FALSE(r.complete);
    EXPECT_FALSE(r.saved);
    EXPECT_EQ(r.assigned, QStringList({"101", "103", "201"}));
    EXPECT_EQ(states("R1"), vacant());
    EXPECT_EQ(states("R4"), vacant());
}

TEST_F(RoomAssignment, AStateChangedByAnotherDeskRollsTheWholeSaveBack)
{
    booking("单人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 2);
    // Made directly instead of through assign(), which would save at once and leave no moment for
    // the other desk's update.
    RoomAssign::Assignment a(QStringLiteral("B1"), now);
    ASSERT_TRUE(a.result().complete);
    // Another desk books 103 meanwhile.
    sd.Cn()->Execute(QStringLiteral("UPDATE baseroom SET Fjzt = ? WHERE MyID = 'R3'"), {vacant(0, 5, '2')});
    EXPECT_FALSE(a.save());
    EXPECT_FALSE(a.result().error.isEmpty());
    // 101 had no conflict of its own, yet its change is not kept either: the batch is stored whole
    // or not at all.
    EXPECT_EQ(states("R1"), vacant());
    EXPECT_EQ(states("R3"), vacant(0, 5, '2'));
}

// The id is bound as a parameter and compared with djid as one string, so it matches no row
// although B1 exists. No rows means no lines, and no room is marked.
TEST_F(RoomAssignment, AnUnknownBookingTakesNothing)
{
    booking("单人房", "2026-03-10 18:00:00", "2026-03-11 08:00:00", 1);
    // A tag that is no booking; quotes stay data.
    const RoomAssign::Result r = RoomAssign::assign(QStringLiteral("B1' OR '1'='1"), now);
    EXPECT_TRUE(r.assigned.isEmpty());
    EXPECT_EQ(states("R1"), vacant());
}

// itemsForHour counts hours from 1, unlike the start and end hours above: hour 1 reads the first
// character of a string. Room 101 with "50" thus has the colour of '5' at hour 1 and that of '0'
// at hour 2.
TEST(RoomItems, FloorsAndColoursAtAnHour)
{
    const QList<Room> rooms = {
        {"R1", "101", 1, "单人房", "50"},
        {"R2", "102", 1, "双人房", "5"},   // shorter than hour 2: no colour
        {"R3", "201", 2, "单人房", "5x"},  // an unknown character: black
        {"R4", "301", 3, "总统房", "56"},
        {"R5", "302", 3, "总统房", "61"},
    };
    const RoomItems first = itemsForHour(rooms, 1);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first.at(0).size(), 2);
    EXPECT_EQ(first.at(1).size(), 1);
    EXPECT_EQ(first.at(2).size(), 2);
    EXPECT_EQ(first.at(0).at(1).number, "102");
    EXPECT_EQ(first.at(0).at(1).type, "双人房");
    EXPECT_EQ(first.at(0).at(0).color, QColor(255, 224, 192));
    EXPECT_EQ(first.at(2).at(1).color, QColor(255, 0, 0));

    const RoomItems second = itemsForHour(rooms, 2);
    EXPECT_EQ(second.at(0).at(0).color, QColor(255, 128, 128));
    // An invalid colour means that nothing is known for this hour, which differs from the black of
    // an unknown character.
    EXPECT_FALSE(second.at(0).at(1).color.isValid());
    EXPECT_EQ(second.at(1).at(0).color, QColor(0, 0, 0));
    EXPECT_EQ(second.at(2).at(1).color, Units::systemColor(1)); // occupied: the desktop colour

    // No rooms give no floors at all, not one empty floor.
    EXPECT_TRUE(itemsForHour({}, 1).isEmpty());
}

// Checks that a state's code and its word lead to the same colour. The occupied state is not in
// the table because its colour comes from the system, not from a fixed value.
TEST(RoomItems, StatesWordsAndColours)
{
    const struct
    {
        char code;
        const char *word;
        QColor color;
    } table[] = {
        {'0', "退房", QColor(255, 128, 128)}, {'2', "预订房", QColor(255, 128, 0)},
        {'3', "保留房", QColor(255, 128, 255)}, {'4', "维护房", QColor(0, 255, 0)},
        {'5', "空房", QColor(255, 224, 192)}, {'6', "坏房", QColor(255, 0, 0)},
    };
    for (const auto &s : table) {
        EXPECT_EQ(colorOf(QLatin1Char(s.code)), s.color) << s.code;
        EXPECT_EQ(colorOfWord(QString::fromUtf8(s.word)), s.color) << s.code;
    }
    EXPECT_EQ(colorOfWord(QStringLiteral("入住房")), Units::systemColor(1));
    // The fallbacks differ: an unknown word gives an invalid colour, an unknown code gives black.
    EXPECT_FALSE(colorOfWord(QStringLiteral("客房")).isValid());
    EXPECT_EQ(colorOf(QLatin1Char('7')), QColor(0, 0, 0));
}

// Cells stand 65 apart, and the step from the last cell of a day to the first of the next is 165.
// From 60, cell 23 lies at 60 + 1495 = 1555 and cell 24 at 1720. The tooltip counts the hour
// within its day from 1, so cell 167, which is 6 * 24 + 23, shows 24.
TEST(HourCells, PlacesAndTooltips)
{
    EXPECT_EQ(cellLeft(60, 0), 60);
    EXPECT_EQ(cellLeft(60, 1), 125);
    EXPECT_EQ(cellLeft(60, 23), 60 + 23 * 65);
    EXPECT_EQ(cellLeft(60, 24), 60 + 23 * 65 + 165); // a day's gap after each 24th cell
    EXPECT_EQ(cellLeft(60, 48), 60 + 46 * 65 + 2 * 165);
    const struct
    {
        int cell;
        const char *tip;
    } tips[] = {{0, "第1小时"}, {23, "第24小时"}, {24, "第1小时"}, {47, "第24小时"}, {167, "第24小时"}};
    for (const auto &t : tips)
        EXPECT_EQ(cellToolTip(t.cell), QString::fromUtf8(t.tip)) << t.cell;
}
