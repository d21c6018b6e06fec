#pragma once
// Times and dates as the office windows type and store them.

#include <QDateTime>
#include <QString>
#include <QTime>

namespace OfficeTimes {

// A time of day typed as h:mm or hh:mm (the colon half- or full-width,
// seconds allowed); invalid when it is none.
QTime parseClock(const QString &text);
// "hh：mm" with the full-width colon: 8:30 -> "08：30".
QString clockText(const QTime &time);
// The reminder-time list: "0：00", "0：30", ... "23：30".
QStringList halfHours();

// A date or date-time typed or stored in a box; invalid when it is none.
QDateTime parseDateTime(const QString &text);

} // namespace OfficeTimes
