/*
 * Gives a booking its rooms first come, first served, and stores them in one batch. The
 * constructor reads the lines and rooms and distributes them in memory; save() then writes the
 * marked strings through the recordset that the constructor left open. This works only while
 * m_rooms and that recordset have the same rows in the same order.
 */
#include "roomassign.h"

#include "roomplandata.h"

#include "core/PlumeSuperData/textrule.h"

namespace RoomAssign {

void distribute(QList<Line> &lines, QList<RoomState> &rooms, const QDateTime &now, Result &result)
{
    result.total = 0;
    result.assigned.clear();
    for (Line &line : lines) {
        line.start = RoomStates::startHour(line.arrival, now);
        line.end = RoomStates::endHour(line.departure, now);
        line.rooms.clear();
        result.total += line.booked;
        if (!RoomStates::spanPossible(line.start, line.end))
            continue;
        for (RoomState &room : rooms) {
            if (line.rooms.size() >= line.booked)
                break;
            if (!TextRule::same(room.type, line.type)
                || !RoomStates::vacantOver(room.states, line.start, line.end))
                continue;
            // Marked at once, these hours are taken for the lines that follow; a later line with
            // other hours may still get the same room.
            for (int h = line.start; h < line.end; ++h)
                room.states[h] = RoomStates::Booked;
            room.changed = true;
            line.rooms << room.number;
            result.assigned << room.number;
        }
    }
    result.lines = lines;
    // With whole booked numbers no line takes more than its share, so the sums are equal only when
    // each line is filled.
    result.complete = result.assigned.size() >= result.total;
}

Assignment::Assignment(const QString &bookingId, const QDateTime &now) : m_data(std::make_unique<RoomPlanData>())
{
    // One line per room type, arrival and departure; its booked number is the
    // sum over the rows of that line only.
    QList<Line> lines;
    {
        // A recordset of its own, because the one in m_data has to stay on the room rows until
        // save().
        RoomPlanData booking;
        booking.SetDataBatch(QStringLiteral("SELECT fjlx, startrq, EndRq, sum(fjnum) AS fjnum FROM hoteldj WHERE djid = ?"
                                            " GROUP BY fjlx, startrq, EndRq ORDER BY fjlx, startrq, EndRq"),
                             {bookingId});
        auto rs = booking.Rs();
        for (int row = 0; row < rs->RecordCount(); ++row)
            lines.append(Line{rs->textAt(row, 0), rs->valueAt(row, 1).toDate(), rs->valueAt(row, 2).toDate(),
                              rs->valueAt(row, 3).toNumber(), -1, -1, {}});
    }
    // Every room row but the site's root, in row order.
    m_data->SetDataBatch(QStringLiteral("SELECT MyID, Hm, Lx, Fjzt FROM baseroom WHERE MyID <> ? ORDER BY rowid"),
                         {QStringLiteral("999")});
    auto rs = m_data->Rs();
    m_rooms.reserve(rs->RecordCount());
    for (int row = 0; row < rs->RecordCount(); ++row)
        m_rooms.append(RoomState{rs->textAt(row, 1), rs->textAt(row, 2), rs->textAt(row, 3), false});
    distribute(lines, m_rooms, now, m_result);
}

Assignment::~Assignment() = default;

bool Assignment::save()
{
    if (!m_result.complete || m_result.saved)
        return m_result.saved;
    auto rs = m_data->Rs();
    bool any = false;
    rs->MoveFirst();
    // MoveNext stands in the loop header so that it also runs on continue and keeps the record
    // level with `row`.
    for (int row = 0; row < m_rooms.size(); ++row, rs->MoveNext()) {
        if (!m_rooms.at(row).changed)
            continue;
        // Column 3 is Fjzt by its place in the constructor's SELECT.
        rs->setValue(3, m_rooms.at(row).states);
        rs->Update();
        any = true;
    }
    // A booking without lines is complete but changes no room, so it counts as saved with no
    // write.
    if (any) {
        try {
            rs->UpdateBatch();
        } catch (const DataError &e) {
            rs->CancelBatch();
            m_result.error = e.message();
            return false;
        }
    }
    m_result.saved = true;
    return true;
}

Result assign(const QString &bookingId, const QDateTime &now)
{
    Assignment a(bookingId, now);
    a.save();
    return a.result();
}

} // namespace RoomAssign
