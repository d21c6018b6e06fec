#pragma once
// Today's reminder times (shared value 18, TodayReminderTimes): the
// WarnTimer of each Per_Date row of today whose checktag is "提醒", each
// followed by "~", e.g. "08：30~14：00~". The calendar rebuilds the list
// after each change and the reminder background when it starts.

#include <QDateTime>
#include <QString>

class clsMemory;

namespace Reminders {

// The list for the given day from Per_Date.
QString TodayTimes(const QDate &day);

// Whether a reminder of the list falls in the minute of `at`.
bool Due(const QString &times, const QDateTime &at);

} // namespace Reminders

namespace mOften {
// Sets Sys 18 to today's list (the suite clock's day); returns the day used.
QDate RebuildTodayReminderTimes(clsMemory *memo);
} // namespace mOften
