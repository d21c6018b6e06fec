/*
 * Checks, tidies and derives the number texts of exchange rates without touching a window or a
 * table. A typed rate goes through acceptedRate(), which joins the syntax check and the tidying,
 * while exchangeValue() works on a rate that is already a number.
 */
#include "exchangerate.h"

#include "platform/vbhelpers.h"

#include <cmath>

namespace ExchangeRate {

bool isDecimalText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    return true;
}

QString trimDecimalZeros(const QString &text)
{
    if (!text.contains(QLatin1Char('.')))
        return text;
    QString t = text.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + text : text;
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

QString exchangeValue(double rate)
{
    // Written as a negation so that NaN is refused too.
    if (!(rate > 0))
        return QString();
    // Counts in whole hundredths: 2000 gives 5, so whole is 0, the fraction is padded to "05" and
    // the result is ".05".
    const auto cents = static_cast<qint64>(std::floor(100.0 / rate * 100.0 + 0.5));
    const qint64 whole = cents / 100;
    const int fraction = int(cents % 100);
    QString out = whole > 0 ? QString::number(whole) : QString();
    if (fraction != 0) {
        QString f = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        if (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        out += QLatin1Char('.') + f;
    }
    return out.isEmpty() ? QStringLiteral("0") : out;
}

QString acceptedRate(const QString &text)
{
    const QString t = text.trimmed();
    // isDecimalText does not count points, so "1.2.3" gets past it and is left to the number
    // check.
    if (!isDecimalText(t) || !vb::IsNumeric(t) || vb::Val(t) == 0)
        return QString();
    return trimDecimalZeros(t);
}

} // namespace ExchangeRate
