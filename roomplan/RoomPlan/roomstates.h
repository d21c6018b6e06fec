#pragma once
// The rooms' hourly states and what the window shows of them, without
// widgets: the state table, the room items handed to the list for one hour,
// the hour cells' places and tooltips, and the hours of a booking line.
//
// A room's state string holds one character per hour, the first for the
// hour from midnight to 1 o'clock of the current day; seven days make 168.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace RoomStates {

constexpr int HoursShown = 168;
constexpr QChar Vacant = QLatin1Char('5');
constexpr QChar Booked = QLatin1Char('2');

struct State
{
    QChar code;
    QString word; // the legend button's and the menu entry's word
};

// The seven states in the order of the table: "0" checked out … "6" out of order.
const QList<State> &states();
// The colour of a state character; any other character is black.
QColor colorOf(QChar code);
// The colour of a state word ("空房" …); invalid for another word.
QColor colorOfWord(const QString &word);

// The words of the legend buttons and of the front-desk menu, in their order.
QStringList legendWords();
QStringList menuWords();

// The type-picture list handed to the list control.
QString typePictures();

// One room of the list at one hour: number, colour (invalid: no colour) and type.
struct RoomItem
{
    QString number;
    QColor color;
    QString type;
};
using FloorItems = QList<RoomItem>;
using RoomItems = QList<FloorItems>;

// A shown room row.
struct Room
{
    QString id;     // MyID
    QString number; // Hm
    qint64 floor = 0; // Lc (rows come ordered by it)
    QString type;   // Lx
    QString states; // Fjzt
};

// The room items for hour h (from 1): a new floor entry whenever the floor
// differs from the previous row's; a state string shorter than h gives no
// colour.
RoomItems itemsForHour(const QList<Room> &rooms, int hour);

// The hour cells: cell k (from 0) sits 65 twips right of the previous one,
// 165 after each 24th; `firstLeft` is cell 0's place. Twips.
constexpr int CellWidth = 75;
constexpr int CellHeight = 315;
int cellLeft(int firstLeft, int k);
// "第" + the hour within its day (1 to 24) + "小时".
QString cellToolTip(int k);

// The hours of a booking line counted from today's midnight, rounded to the
// nearest hour (a half rounds up). The start is 0 when the arrival lies
// before `now`; the end is never clamped. An invalid date gives -1.
int startHour(const QDateTime &arrival, const QDateTime &now);
int endHour(const QDateTime &departure, const QDateTime &now);
// Whether a line over the hours s .. e-1 can hold a room at all: e after s,
// and within the state strings.
bool spanPossible(int s, int e);
// Whether the characters s+1 .. e of the string are all vacant.
bool vacantOver(const QString &states, int s, int e);

} // namespace RoomStates
