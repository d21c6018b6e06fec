/*
 * Converts between typed clock texts and QTime, and builds the list of half-hour choices. Parsing
 * takes either colon, while the texts produced here carry the full-width one.
 */
#include "officetimes.h"

#include "platform/vbhelpers.h"

#include <QRegularExpression>
#include <QStringList>

namespace OfficeTimes {

QTime parseClock(const QString &text)
{
    // Checks the shape only; 8：60 passes it and is refused by the QTime built below.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})[:：](\\d{1,2})(?:[:：](\\d{1,2}))?$"));
    const auto m = re.match(vb::Trim(text));
    if (!m.hasMatch())
        return QTime();
    // Out-of-range parts such as hour 24 give an invalid QTime, the same answer as a text of the
    // wrong shape.
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

QString clockText(const QTime &time)
{
    return time.toString(QStringLiteral("HH")) + QStringLiteral("：") + time.toString(QStringLiteral("mm"));
}

QStringList halfHours()
{
    QStringList out;
    for (int h = 0; h < 24; ++h)
        for (int m : {0, 30})
            out << QString::number(h) + QStringLiteral("：") + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    return out;
}

QDateTime parseDateTime(const QString &text)
{
    return vb::parseDate(vb::Trim(text));
}

} // namespace OfficeTimes
