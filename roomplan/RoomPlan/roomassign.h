#pragma once
// Assigning vacant rooms to a booking: each booking line (room type, arrival,
// departure) takes its booked number of rooms of its type, in the order of
// the room rows, whose hours over the line's span are all vacant; those
// hours become booked. The booking succeeds only when every line got its
// rooms; then all changed state strings are saved at once, otherwise
// nothing is.

#include "roomstates.h"

#include <QDateTime>
#include <QStringList>

#include <memory>

class RoomPlanData;

namespace RoomAssign {

struct Line
{
    QString type;
    QDateTime arrival, departure;
    double booked = 0;   // the sum of fjnum over the booking's rows of this line
    int start = -1, end = -1;
    QStringList rooms;   // the numbers of the rooms it received
};

struct Result
{
    QList<Line> lines;
    QStringList assigned; // every room number assigned, in order
    double total = 0;     // the booking's total number of rooms
    bool complete = false; // every line received its rooms
    bool saved = false;    // complete, and the changes were stored
    QString error;         // why the save failed, when it did
};

// A room as the assignment reads it; `states` is updated as lines take it.
struct RoomState
{
    QString number;
    QString type;
    QString states;
    bool changed = false;
};

// Distributes the rooms to the lines (no database): each line's start and
// end hours are set from `now`, the rooms' strings are marked and the
// result's lines, assigned numbers, total and completeness filled in.
void distribute(QList<Line> &lines, QList<RoomState> &rooms, const QDateTime &now, Result &result);

// One assignment: made, it reads the booking's lines and every room row but
// the site's root (in row order) and distributes them; save() stores the
// changed state strings.
class Assignment
{
public:
    Assignment(const QString &bookingId, const QDateTime &now);
    ~Assignment();
    Assignment(const Assignment &) = delete;
    Assignment &operator=(const Assignment &) = delete;

    const Result &result() const { return m_result; }
    // When the booking is complete, writes every changed state string in one
    // UpdateBatch. A save that fails (a row changed by another desk since it
    // was read) stores nothing, leaves `saved` false and gives the reason in
    // `error`. Returns `saved`.
    bool save();

private:
    Result m_result;
    QList<RoomState> m_rooms;
    std::unique_ptr<RoomPlanData> m_data;
};

// Reads, distributes and saves.
Result assign(const QString &bookingId, const QDateTime &now);

} // namespace RoomAssign
