/*
 * Turns room state strings, one character per hour, into colours and floor-grouped items for the
 * list, and turns booking dates into hour spans that can be tested against the same strings. One
 * private table feeds the code, colour and word lookups, so these agree with each other. The
 * results of startHour and endHour fit spanPossible and vacantOver, whose range test also refuses
 * the -1 of an invalid date.
 */
#include "roomstates.h"

#include "platform/units.h"

#include <cmath>

namespace RoomStates {

namespace {

struct StateColor
{
    char code;
    const char *word;
    int r, g, b; // r < 0: the system's desktop colour
};

// Characters, colours and words of the room states.
constexpr StateColor table[] = {
    {'0', "退房", 255, 128, 128},
    {'1', "入住房", -1, 0, 0},
    {'2', "预订房", 255, 128, 0},
    {'3', "保留房", 255, 128, 255},
    {'4', "维护房", 0, 255, 0},
    {'5', "空房", 255, 224, 192},
    {'6', "坏房", 255, 0, 0},
};

QColor colorOfEntry(const StateColor &s)
{
    return s.r < 0 ? Units::systemColor(1) : QColor(s.r, s.g, s.b);
}

} // namespace

const QList<State> &states()
{
    static const QList<State> list = [] {
        QList<State> l;
        for (const StateColor &s : table)
            l.append(State{QLatin1Char(s.code), QString::fromUtf8(s.word)});
        return l;
    }();
    return list;
}

QColor colorOf(QChar code)
{
    for (const StateColor &s : table)
        if (code == QLatin1Char(s.code))
            return colorOfEntry(s);
    return QColor(0, 0, 0);
}

QColor colorOfWord(const QString &word)
{
    for (const StateColor &s : table)
        if (word == QString::fromUtf8(s.word))
            return colorOfEntry(s);
    return QColor();
}

QStringList legendWords()
{
    return {QStringLiteral("空房"), QStringLiteral("退房"), QStringLiteral("预订房"), QStringLiteral("保留房"),
            QStringLiteral("入住房"), QStringLiteral("维护房"), QStringLiteral("坏房")};
}

QStringList menuWords()
{
    return {QStringLiteral("空房"), QStringLiteral("退房"), QStringLiteral("预订房"), QStringLiteral("入住房"),
            QStringLiteral("维护房"), QStringLiteral("坏房"), QStringLiteral("保留房")};
}

QString typePictures()
{
    return QStringLiteral("单人房=0;双人房=2;总统房=5;商务房=1;蜜月房=4;客房=6");
}

RoomItems itemsForHour(const QList<Room> &rooms, int hour)
{
    RoomItems floors;
    bool first = true;
    qint64 floor = 0;
    for (const Room &room : rooms) {
        // A change from the previous row opens a floor entry, so floors 1, 1, 2, 1 give three
        // entries. `first` opens one for the first row even when its floor is 0; without it
        // floors.last() would run on an empty list.
        if (first || room.floor != floor) {
            floors.append(FloorItems());
            floor = room.floor;
            first = false;
        }
        // Hours count from 1 and the string from 0: hour 3 reads index 2. The size test comes
        // first, so at() stays within the string.
        const QColor color = hour >= 1 && room.states.size() >= hour ? colorOf(room.states.at(hour - 1)) : QColor();
        floors.last().append(RoomItem{room.number, color, room.type});
    }
    return floors;
}

// With firstLeft 0, cell 23 sits at 1495 and cell 24 at 1660, since k / 24 counts the full days
// before the cell.
int cellLeft(int firstLeft, int k)
{
    // 65 twips from cell to cell, 100 more after each day's 24th cell.
    return firstLeft + 65 * k + 100 * (k / 24);
}

QString cellToolTip(int k)
{
    return QStringLiteral("第%1小时").arg(k % 24 + 1);
}

namespace {

// Hours from today's midnight to t, rounded half up.
int hoursFromMidnight(const QDateTime &t, const QDateTime &now)
{
    const QDateTime midnight = now.date().startOfDay();
    const qint64 seconds = midnight.secsTo(t);
    // Adding 0.5 before floor rounds a half up on both sides of midnight: 8.5 gives 9 and -1.5
    // gives -1.
    return int(std::floor(double(seconds) / 3600.0 + 0.5));
}

} // namespace

int startHour(const QDateTime &arrival, const QDateTime &now)
{
    if (!arrival.isValid())
        return -1;
    if (arrival < now)
        return 0;
    return hoursFromMidnight(arrival, now);
}

int endHour(const QDateTime &departure, const QDateTime &now)
{
    if (!departure.isValid())
        return -1;
    // A departure before today gives zero or less, which spanPossible refuses.
    return hoursFromMidnight(departure, now);
}

bool spanPossible(int s, int e)
{
    return s >= 0 && e > s && e <= HoursShown;
}

bool vacantOver(const QString &states, int s, int e)
{
    // The size test guards at(i) below: s = 3, e = 5 reads indexes 3 and 4 and needs five
    // characters.
    if (!spanPossible(s, e) || states.size() < e)
        return false;
    for (int i = s; i < e; ++i)
        if (states.at(i) != Vacant)
            return false;
    return true;
}

} // namespace RoomStates
