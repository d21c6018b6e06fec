#include "cmoney.h"

#include "platform/vbhelpers.h"

#include <QStringList>

namespace CMoney {

namespace {

const QString Zero = QStringLiteral("零");

// A group of up to four digits (ones, tens, hundreds, thousands), built from
// the right: a 0 puts "零" unless the text already begins with one, and a
// trailing "零" is dropped. "0000" gives the empty text. The group of
// 万 puts nothing for a 0 in its thousands place (千万).
QString fourDigits(const QString &digits, bool zeroAtThousands = true)
{
    static const QString units[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    QString text;
    for (int i = 0; i < digits.size() && i < 4; ++i) {
        const int d = digits.at(digits.size() - 1 - i).digitValue();
        if (i == 0)
            text = CapitalDigit(d);
        else if (d != 0)
            text.prepend(CapitalDigit(d) + units[i]);
        else if (!text.startsWith(Zero) && (i < 3 || zeroAtThousands))
            text.prepend(Zero);
    }
    if (text.endsWith(Zero))
        text.chop(1);
    return text;
}

} // namespace

QString CapitalDigit(int digit)
{
    static const QStringList names = QStringLiteral("零,壹,贰,叁,肆,伍,陆,柒,捌,玖").split(QLatin1Char(','));
    return digit >= 0 && digit <= 9 ? names.at(digit) : QString();
}

QString AmountInCapitals(double amount)
{
    amount = vb::roundHalfAway(amount, 2);
    if (amount == 0)
        return QStringLiteral(" ");
    if (amount < 0)
        return QStringLiteral("负") + AmountInCapitals(-amount);

    QString text = QString::number(amount, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const int point = text.indexOf(QLatin1Char('.'));
    const QString integer = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);

    QString cents;
    if (!fraction.isEmpty() && fraction.at(0) != QLatin1Char('0'))
        cents += CapitalDigit(fraction.at(0).digitValue()) + QStringLiteral("角");
    if (fraction.size() > 1)
        cents += CapitalDigit(fraction.at(1).digitValue()) + QStringLiteral("分");

    const int n = integer.size();
    const QString lower = fourDigits(integer.right(4));
    QString upper = n > 4 ? fourDigits(integer.mid(qMax(0, n - 8), qMin(4, n - 4)), false) : QString();
    if (!upper.isEmpty())
        upper += QStringLiteral("万");
    QString below = upper + lower; // the lower eight digits
    QString top = n > 8 ? fourDigits(integer.mid(qMax(0, n - 12), qMin(4, n - 8))) : QString();
    if (!top.isEmpty()) {
        top += QStringLiteral("亿");
        // One "零" between 亿 and a lower part that starts below 千万.
        if (!below.isEmpty() && integer.at(n - 8) == QLatin1Char('0') && !below.startsWith(Zero))
            top += Zero;
    }
    const QString whole = top + below;
    if (whole.isEmpty())
        return cents;
    return whole + QStringLiteral("元") + cents;
}

} // namespace CMoney
