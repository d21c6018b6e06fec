/*
 * Reads numbers and dates from text, writes them back by pattern, and supplies the clock. Text
 * comes in through Val, parseDisplayedNumber and parseDate and goes out through generalNumberText,
 * singleText, formatNumber and formatDate; Format chooses between the last two by the pattern's
 * letters. Decimal rounding works on a number's 15-significant-digit text, so that a half rounds
 * as it reads, and quicker routes are taken where they give the same result. now, localNow and
 * Timer share one replaceable clock.
 */
#include "vbhelpers.h"
#include "variant.h"

#include <QRegularExpression>
#include <cmath>
#include <ctime>

namespace vb {

// Only the space character is trimmed; a tab or line break stays, unlike with QString::trimmed.
QString LTrim(const QString &s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString &s)
{
    return LTrim(RTrim(s));
}

// Reads the number at the start of the text and ignores the rest; text that starts with none gives
// 0. Spaces, tabs and line breaks are dropped first wherever they stand, so "1 2" reads as 12.
double Val(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        int base = s.at(1).toUpper() == QLatin1Char('H') ? 16 : 8;
        qint64 v = 0;
        int i = 2;
        // Stops at the first character that is no digit of the base: "&H1F" gives 1, then 1 * 16 +
        // 15 = 31, and "&O18" gives 1.
        for (; i < s.size(); ++i) {
            int d = QString(s.at(i)).toInt(nullptr, base);
            bool ok = false;
            QString(s.at(i)).toInt(&ok, base);
            if (!ok)
                break;
            v = v * base + d;
        }
        return double(v);
    }
    int i = 0;
    QString num;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+')))
        num.append(s.at(i++));
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        QChar c = s.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            num.append(c);
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            num.append(c);
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    // Exponent: E or D followed by an optional sign and digits.
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        int j = i + 1;
        QString e = QStringLiteral("e");
        if (j < s.size() && (s.at(j) == QLatin1Char('-') || s.at(j) == QLatin1Char('+')))
            e.append(s.at(j++));
        int start = j;
        while (j < s.size() && s.at(j).isDigit() && s.at(j).unicode() < 128)
            e.append(s.at(j++));
        if (j > start)
            num.append(e);
    }
    return num.toDouble();
}

// Takes an optional sign, digits with or without commas in groups of three, a fraction and an E or
// D exponent: "1,234.5" and ".5" pass, "1,23" does not. Compiled once and kept.
static const QRegularExpression &numericPattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^[+-]?(?:(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d*)?|\\.\\d+)(?:[eEdD][+-]?\\d+)?$"));
    return re;
}

// A sign, digits and at most one point followed by digits ("12", "-3.50"):
// the form nearly every number takes, told without the pattern.
static bool isPlainDecimal(const QString &t)
{
    qsizetype i = !t.isEmpty() && (t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-')) ? 1 : 0;
    const qsizetype digitsFrom = i;
    auto digits = [&t, &i] {
        while (i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'))
            ++i;
    };
    digits();
    // False means only that the pattern must decide: ".5" has no digit before its point and
    // "1,234" stops at the comma, yet both are numeric.
    if (i == digitsFrom)
        return false;
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        ++i;
        digits();
    }
    return i == t.size();
}

bool IsNumeric(const QString &s)
{
    QString t = Trim(s);
    if (t.isEmpty())
        return false;
    return isPlainDecimal(t) || numericPattern().match(t).hasMatch();
}

// Unlike Val, this takes the whole text or nothing. On failure *out keeps its old value, so
// callers must set it beforehand or check the result.
bool parseDisplayedNumber(const QString &s, double *out)
{
    QString t = Trim(s);
    if (isPlainDecimal(t)) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok && out)
            *out = v;
        return ok;
    }
    // This check must come before the commas go, or "1,2" would read as 12. Past it, "1,234.5D2"
    // becomes "1234.5e2", which is 123450.
    if (!IsNumeric(t))
        return false;
    t.remove(QLatin1Char(','));
    t.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    double v = t.toDouble(&ok);
    if (ok && out)
        *out = v;
    return ok;
}

namespace {

// The stored forms "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss", read without the
// general pattern: every date column of every recordset row comes this way.
bool storedParts(const QString &s, QDate *day, QTime *time)
{
    const qsizetype n = s.size();
    if (n != 10 && n != 19)
        return false;
    auto digits = [&](int from, int count, int *value) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *value = v;
        return true;
    };
    // The time parts stay 0 for the ten-character form, which makes it midnight.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    if (s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-') || !digits(0, 4, &y) || !digits(5, 2, &mo)
        || !digits(8, 2, &d))
        return false;
    if (n == 19 && (s.at(10) != QLatin1Char(' ') || s.at(13) != QLatin1Char(':') || s.at(16) != QLatin1Char(':')
                    || !digits(11, 2, &h) || !digits(14, 2, &mi) || !digits(17, 2, &se)))
        return false;
    *day = QDate(y, mo, d);
    *time = QTime(h, mi, se);
    // True means that the shape fits, not that the day exists: "2026-02-30" arrives here with an
    // invalid day, which the callers check.
    return true;
}

bool parseStoredDate(const QString &s, QDateTime *out)
{
    QDate date;
    QTime time;
    if (!storedParts(s, &date, &time))
        return false;
    *out = date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
    return true;
}

} // namespace

QDateTime parseDate(const QString &input)
{
    QDateTime stored;
    // A stored form is settled here even when its day or time is impossible; the result is then an
    // invalid date.
    if (parseStoredDate(input, &stored))
        return stored;
    QString s = input.trimmed();
    if (s.isEmpty())
        return QDateTime();
    // Takes months and days of one or two digits, mixed separators and an optional time, as in
    // "2026/1/5" or "2026年1月5日 8:30". Eight digits in a row, as in "20260105", are left to the
    // compact pattern.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?"
        "(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        m = compact.match(s);
    if (!m.hasMatch())
        return QDateTime();
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return QDateTime();
    QTime t(0, 0);
    // The time groups are set only when a time was given; otherwise midnight stands. Missing
    // seconds count as 0.
    if (m.lastCapturedIndex() >= 5 && !m.captured(4).isEmpty()) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!t.isValid())
            return QDateTime();
    }
    return QDateTime(d, t);
}

QDate parseDay(const QString &input)
{
    // The stored forms without a local moment made of them (which asks the
    // time zone).
    QDate day;
    QTime time;
    // An impossible time spoils the day too, as in parseDate: "2026-01-05 25:00:00" gives no day.
    if (storedParts(input, &day, &time))
        return day.isValid() && time.isValid() ? day : QDate();
    return parseDate(input).date();
}

bool IsDate(const QString &s)
{
    return parseDate(s).isValid();
}

QString dateTimeText(const QDateTime &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

// The decimal digits of |x| rounded half away from zero to `decimals`
// places, from its 15-significant-digit text. Returns integer and fraction
// digits (fraction exactly `decimals` long).
struct Decimal
{
    bool negative = false;
    QString intDigits;  // no leading zeros, "0" for zero
    QString fracDigits; // exactly `decimals` digits
    // Lets formatNumber leave out the minus sign of a value that rounded to nothing.
    bool isZero() const
    {
        for (QChar c : intDigits + fracDigits)
            if (c != QLatin1Char('0'))
                return false;
        return true;
    }
};

// Rounds on the text because the stored binary value of 2.675 lies slightly below it, yet prints
// as 2.67500000000000. The point stands after one digit, two places keep "267", and the next
// digit, 5, lifts that to "268", giving "2" and "68".
Decimal decimalRound(double x, int decimals)
{
    Decimal r;
    r.negative = std::signbit(x) && x != 0;
    double ax = std::fabs(x);
    QString e = QString::number(ax, 'e', 14); // d.dddddddddddddde±XX
    int epos = e.indexOf(QLatin1Char('e'));
    QString mant = e.left(epos);
    mant.remove(QLatin1Char('.'));
    int exp = e.mid(epos + 1).toInt();
    // value = 0.mant × 10^(exp+1)
    int intCount = exp + 1; // digits before the point (may be <= 0)
    QString all;            // digits with the point after position `point`
    int point;
    // 0.05 prints with exponent -2, so intCount is -1 and one zero goes in front: the digits start
    // "05" with the point before them.
    if (intCount <= 0) {
        all = QString(-intCount, QLatin1Char('0')) + mant;
        point = 0;
    } else {
        all = mant;
        if (all.size() < intCount)
            all.append(QString(intCount - all.size(), QLatin1Char('0')));
        point = intCount;
    }
    int keep = point + decimals;
    if (all.size() < keep + 1)
        all.append(QString(keep + 1 - all.size(), QLatin1Char('0')));
    bool up = all.at(keep) >= QLatin1Char('5');
    QString kept = all.left(keep);
    if (up) {
        // Adds one from the right, turning each 9 passed into 0: 9.99 at one place keeps "99",
        // which becomes "00", gets a 1 in front and moves the point, leaving "10" and "0".
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    r.intDigits = kept.left(point);
    r.fracDigits = kept.mid(point);
    while (r.intDigits.size() > 1 && r.intDigits.startsWith(QLatin1Char('0')))
        r.intDigits.remove(0, 1);
    if (r.intDigits.isEmpty())
        r.intDigits = QStringLiteral("0");
    return r;
}

} // namespace

namespace {

// roundHalfAway without the decimal text, where it gives the same double:
// x · 10^decimals below 10^13 (so that the whole part is exact) and not so
// near a half that the 15-significant-digit text could fall on its other
// side (the product's error and the text's rounding are both below
// 10^-14 of it). n / 10^decimals is then the double nearest the text's
// value, as reading the text gives.
bool quickRound(double x, int decimals, double &out)
{
    static const double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (decimals < 0 || decimals > 15 || !std::isfinite(x))
        return false;
    const double p = p10[decimals];
    const double y = std::fabs(x) * p;
    if (y >= 1e13)
        return false;
    const double whole = std::floor(y);
    const double f = y - whole;
    // 1.234 at two places has y = 123.4 and goes on to 1.23. 2.675 comes to about 267.5, too near
    // the half, and is left to decimalRound.
    if (std::fabs(f - 0.5) <= y * 1e-14 + 1e-9)
        return false;
    const double r = (f > 0.5 ? whole + 1 : whole) / p;
    out = x < 0 ? -r : r;
    return true;
}

// The pattern "0" or "0." and its decimals ("0.00", "0.000"), or -1.
int plainDecimals(const QString &pattern)
{
    if (pattern.isEmpty() || pattern.at(0) != QLatin1Char('0'))
        return -1;
    if (pattern.size() == 1)
        return 0;
    // A bare "0." is refused, because its point must be written with nothing after it, which the
    // pattern reader in formatNumber does.
    if (pattern.at(1) != QLatin1Char('.') || pattern.size() < 3)
        return -1;
    for (int i = 2; i < pattern.size(); ++i)
        if (pattern.at(i) != QLatin1Char('0'))
            return -1;
    return int(pattern.size()) - 2;
}

} // namespace

double roundHalfAway(double x, int decimals)
{
    if (!std::isfinite(x))
        return x;
    double quick;
    if (quickRound(x, decimals, quick))
        return quick;
    Decimal d = decimalRound(x, decimals);
    QString t = (d.negative ? QStringLiteral("-") : QString()) + d.intDigits;
    if (!d.fracDigits.isEmpty())
        t += QLatin1Char('.') + d.fracDigits;
    return t.toDouble();
}

double roundHalfEven(double x)
{
    return std::nearbyint(x); // default rounding mode: to nearest, ties to even
}

// Drops the mantissa's trailing zeros and writes the exponent with a sign and at least two digits:
// 1.5e20 becomes "1.5E+20".
static QString scientificText(double x, int digits)
{
    QString e = QString::number(x, 'e', digits - 1);
    int epos = e.indexOf(QLatin1Char('e'));
    QString mant = e.left(epos);
    if (mant.contains(QLatin1Char('.'))) {
        while (mant.endsWith(QLatin1Char('0')))
            mant.chop(1);
        if (mant.endsWith(QLatin1Char('.')))
            mant.chop(1);
    }
    int exp = e.mid(epos + 1).toInt();
    return mant + QStringLiteral("E%1%2").arg(exp < 0 ? QStringLiteral("-") : QStringLiteral("+")).arg(std::abs(exp), 2, 10, QLatin1Char('0'));
}

// Writes x in at most `digits` significant digits without trailing zeros, or in scientific form
// when its exponent is too large or too small. Zero and non-finite values must leave first, since
// they have no decimal exponent to work with.
static QString generalText(double x, int digits)
{
    if (x == 0)
        return QStringLiteral("0");
    if (!std::isfinite(x))
        return QString::number(x);
    // A value that is exactly a number of at most four decimals and a few
    // whole digits (a price, a quantity) is its own text with those
    // decimals: it has fewer digits than the general form rounds to. Told
    // by one product, so that any other value pays next to nothing.
    // A whole single-precision number below 10^7 has at most its 7 digits.
    if (digits == 7 && x == std::floor(x) && std::fabs(x) < 1e7)
        return QString::number(qint64(x));
    if (digits == 15 && std::fabs(x) >= 1e-4 && std::fabs(x) < 1e9) {
        const double scaled = x * 1e4;
        if (scaled == std::floor(scaled)) {
            static const double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4};
            auto whole = static_cast<qint64>(scaled);
            int decimals = 4;
            // 12.5 scales to 125000; three zeros fall off, each with one decimal, leaving 125 and
            // one decimal.
            while (decimals > 0 && whole % 10 == 0) {
                whole /= 10;
                --decimals;
            }
            // The product is rounded too and can land on a whole number by accident. Only a
            // quotient equal to x proves that these are its digits.
            if (double(whole) / p10[decimals] == x)
                return QString::number(x, 'f', decimals);
        }
    }
    int exp = int(std::floor(std::log10(std::fabs(x))));
    // Rounding can carry into the next power of ten.
    QString probe = QString::number(std::fabs(x), 'e', digits - 1);
    // For 0.09999999999999999 at 15 digits the probe reads 1.00000000000000e-01, so the exponent
    // is -1 although the value lies below 0.1.
    exp = probe.mid(probe.indexOf(QLatin1Char('e')) + 1).toInt();
    // At 15 digits 1e15 becomes "1E+15"; 0.00001, with exponent -5, stays plain, and 0.000001
    // becomes "1E-06".
    if (exp >= digits || exp < -5)
        return scientificText(x, digits);
    QString t = QString::number(x, 'f', std::max(0, digits - 1 - exp));
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

QString generalNumberText(double x)
{
    return generalText(x, 15);
}

QString singleText(float x)
{
    // Widening to double exposes the single's error, so 0.1 becomes about 0.10000000149; seven
    // digits hide it again.
    return generalText(double(x), 7);
}

QString formatNumber(double x, const QString &patternIn)
{
    // The plain patterns of the lists ("0.00", "0.000") without the pattern
    // reader, where that gives the same text: a value that rounds to no 0.
    // "#,##0.00" gives the same text as "0.00" below a thousand (no group
    // to mark).
    static const QLatin1String grouped("#,##");
    const bool groupedPlain = patternIn.startsWith(grouped);
    const int plain = plainDecimals(groupedPlain ? patternIn.mid(grouped.size()) : patternIn);
    double quick;
    // The limit applies to the rounded value: 999.996 becomes 1000, needs a comma under "#,##0.00"
    // and so goes on to the reader for "1,000.00". A result of 0 goes on as well, because -0.001
    // would otherwise print as "-0.00".
    if (plain >= 0 && quickRound(x, plain, quick) && quick != 0 && std::fabs(quick) < (groupedPlain ? 1e3 : 1e13))
        return QString::number(quick, 'f', plain);
    QString pattern = patternIn;
    if (pattern.isEmpty() || pattern.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0)
        return generalNumberText(x);
    if (pattern.compare(QLatin1String("Fixed"), Qt::CaseInsensitive) == 0)
        pattern = QStringLiteral("0.00");
    else if (pattern.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        pattern = QStringLiteral("#,##0.00");
    else if (pattern.compare(QLatin1String("Percent"), Qt::CaseInsensitive) == 0)
        pattern = QStringLiteral("0.00%");

    // Only the first section applies (we do not use ";"-separated sections).
    int semi = pattern.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        pattern = pattern.left(semi);

    // Split into literal prefix, numeric body and literal suffix.
    static const QString bodyChars = QStringLiteral("0#,.");
    int first = -1, last = -1;
    // The body runs from the first to the last of these characters: "¥#,##0.00元" has the prefix ¥
    // and the suffix 元.
    for (int i = 0; i < pattern.size(); ++i) {
        if (bodyChars.contains(pattern.at(i))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pattern;
    QString prefix = pattern.left(first);
    QString body = pattern.mid(first, last - first + 1);
    QString suffix = pattern.mid(last + 1);
    // Multiplied before rounding, so the places count on the percentage: 0.256 under "0.0%" is
    // "25.6%".
    if (prefix.contains(QLatin1Char('%')) || suffix.contains(QLatin1Char('%')))
        x *= 100;

    int dot = body.indexOf(QLatin1Char('.'));
    QString intSpec = dot >= 0 ? body.left(dot) : body;
    QString fracSpec = dot >= 0 ? body.mid(dot + 1) : QString();
    fracSpec.remove(QLatin1Char(','));
    bool grouping = intSpec.contains(QLatin1Char(','));
    // A 0 is a place that must be filled, a # one that may stay empty: "0.0##" has fracRequired 1
    // and fracMax 3, so 1.5 gives "1.5" and 1 gives "1.0".
    int minInt = intSpec.count(QLatin1Char('0'));
    int fracRequired = fracSpec.count(QLatin1Char('0'));
    int fracMax = fracSpec.size();

    Decimal d = decimalRound(x, fracMax);
    QString frac = d.fracDigits;
    while (frac.size() > fracRequired && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString integer = d.intDigits;
    // A zero whole part shows only where the pattern asks for it: 0.5 is ".5" under "#.##", and 5
    // is "005" under "000".
    if (integer == QLatin1String("0"))
        integer.clear();
    if (integer.size() < minInt)
        integer.prepend(QString(minInt - integer.size(), QLatin1Char('0')));
    if (grouping && integer.size() > 3) {
        QString g;
        int n = integer.size();
        for (int i = 0; i < n; ++i) {
            g.append(integer.at(i));
            // Counts the digits still to come: in 1234567 it is 6 after the 1 and 3 after the 4,
            // which gives "1,234,567".
            int rest = n - 1 - i;
            if (rest > 0 && rest % 3 == 0)
                g.append(QLatin1Char(','));
        }
        integer = g;
    }
    // The point is written before fraction digits or when the pattern ends with it: 5 is "5" under
    // "0.##" but "5." under "0.".
    QString out = integer;
    if (dot >= 0 && (!frac.isEmpty() || fracRequired > 0))
        out += QLatin1Char('.') + frac;
    else if (dot >= 0 && fracMax == 0)
        out += QLatin1Char('.');
    if (d.negative && !d.isZero())
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

// Walks the pattern one run of equal letters at a time; the run's length chooses the padding, so
// January is "1" for m and "01" for mm. Other characters are copied as they stand. An invalid date
// gives an empty text.
QString formatDate(const QDateTime &dt, const QString &pattern)
{
    if (!dt.isValid())
        return QString();
    if (pattern.isEmpty())
        return Variant(dt).toText();
    QString lower = pattern;
    QString out;
    bool lastWasHour = false;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < lower.size() && lower.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < lower.size()) {
        QChar c = lower.at(i).toLower();
        int n = run(c);
        if (c == QLatin1Char('y')) {
            out += n >= 3 ? QString::number(dt.date().year()) : QStringLiteral("%1").arg(dt.date().year() % 100, 2, 10, QLatin1Char('0'));
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('m')) {
            // "m" right after an hour is minutes; otherwise it is the month.
            int v = lastWasHour ? dt.time().minute() : dt.date().month();
            out += n >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('d')) {
            int v = dt.date().day();
            out += n >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('h')) {
            int v = dt.time().hour();
            out += n >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += n;
            lastWasHour = true;
        } else if (c == QLatin1Char('n')) {
            int v = dt.time().minute();
            out += n >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += n;
            lastWasHour = false;
        } else if (c == QLatin1Char('s')) {
            int v = dt.time().second();
            out += n >= 2 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
            i += n;
            lastWasHour = false;
        } else {
            out += lower.at(i);
            // In "yyyy-mm-dd hh:mm:ss" the colon leaves the flag set, so the second mm means
            // minutes. A space keeps it too; any other literal clears it, and m means the month
            // again.
            if (c != QLatin1Char(':'))
                lastWasHour = lastWasHour && c == QLatin1Char(' ');
            ++i;
        }
    }
    return out;
}

// The pattern decides before the value's kind: under one with date letters a number or a text is
// read as a date too, and a value that gives no date comes back as its own text. Empty and Null
// give an empty text under any pattern.
QString Format(const Variant &v, const QString &pattern)
{
    static const QString dateLetters = QStringLiteral("ymdhns");
    bool dateLike = false;
    for (QChar c : pattern)
        if (dateLetters.contains(c.toLower())) {
            dateLike = true;
            break;
        }
    // These two names contain date letters, such as n and d, but stand for numbers, so the finding
    // is taken back.
    if (pattern.compare(QLatin1String("General Number"), Qt::CaseInsensitive) == 0 ||
        pattern.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        dateLike = false;
    if (v.isEmptyOrNull())
        return QString();
    if (dateLike) {
        QDateTime d = v.toDate();
        return d.isValid() ? formatDate(d, pattern) : v.toText();
    }
    if (v.type() == Variant::Type::Date && pattern.isEmpty())
        return v.toText();
    if (v.type() == Variant::Type::Text && !IsNumeric(v.toText()))
        return pattern.isEmpty() ? v.toText() : v.toText();
    double x = 0;
    // "1,234.5" has to count in full here; toNumber would read it with Val, which stops at the
    // comma and gives 1.
    if (v.type() == Variant::Type::Text)
        parseDisplayedNumber(v.toText(), &x);
    else
        x = v.toNumber();
    return formatNumber(x, pattern);
}

// An empty function means the system clock. As a local static it is built on first use, so it can
// be called while other static objects are still being set up.
static std::function<QDateTime()> &clockRef()
{
    static std::function<QDateTime()> c;
    return c;
}

QDateTime now()
{
    auto &c = clockRef();
    return c ? c() : QDateTime::currentDateTime();
}

LocalMoment localNow()
{
    if (auto &c = clockRef()) {
        const QDateTime t = c();
        return {t.date(), t.time()};
    }
    // localtime_r keeps the zone it has (Qt's own conversions keep it
    // current) instead of checking the zone's file again.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    // tm counts years from 1900 and months from 0. A leap second can arrive as second 60, which
    // QTime does not accept, so it is held at 59.
    return {QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
            QTime(parts.tm_hour, parts.tm_min, qMin(parts.tm_sec, 59), int(ts.tv_nsec / 1000000))};
}

void setClock(std::function<QDateTime()> clock)
{
    clockRef() = std::move(clock);
}

// At 02:03:04.500 this is 7384.5. It starts again from 0 at midnight, so a difference taken across
// midnight comes out negative.
double Timer()
{
    QTime t = now().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

} // namespace vb
