/*
 * Collects a day's reminder times into one text, keeps today's in the shared values and tests a
 * given minute against such a text.
 */
#include "common/reminders.h"

#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

namespace Reminders {

QString TodayTimes(const QDate &day)
{
    QString out;
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT WarnTimer FROM Per_Date WHERE \"date\" = ? AND checktag = ?"),
        {day.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("提醒")}, [&](const VariantList &row) {
            out += row.value(0).toText() + QLatin1Char('~');
            return true;
        });
    return out;
}

bool Due(const QString &times, const QDateTime &at)
{
    // The colon is the full-width one, as in the stored times; "08:30" with a plain colon would
    // not match.
    const QString now = at.toString(QStringLiteral("HH")) + QStringLiteral("：") + at.toString(QStringLiteral("mm"))
        + QLatin1Char('~');
    return times.contains(now);
}

} // namespace Reminders

namespace mOften {

QDate RebuildTodayReminderTimes(clsMemory *memo)
{
    const QDate today = vb::now().date();
    // Emptied first, so that a failing query does not leave an earlier list behind.
    memo->setSys(HubSys::TodayReminderTimes, QString());
    memo->setSys(HubSys::TodayReminderTimes, Reminders::TodayTimes(today));
    return today;
}

} // namespace mOften
