/*
 * Turns table values into the "~" separated text sent between units, and back. On the way out
 * valueText() writes a stored value by its column type and join() escapes the values and strings
 * the pairs together; on the way in parse() splits the text and convert() turns each value into
 * what the column stores. Names are joined unescaped, so they must not contain "~". The functions
 * share no state.
 */
#include "recordtext.h"

#include "platform/vbhelpers.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace RecordText {

using T = Schema::ColumnType;

QString escape(const QString &value)
{
    QString v = value;
    // The change is one way: nothing here turns U+FF5E back into "~" on receipt.
    v.replace(QLatin1Char('~'), QChar(0xFF5E));
    return v;
}

QString join(const Pairs &pairs)
{
    QStringList parts;
    parts.reserve(pairs.size() * 2);
    for (const Pair &p : pairs) {
        parts << p.first << escape(p.second);
    }
    return parts.join(QLatin1Char('~'));
}

Pairs parse(const QString &text)
{
    Pairs pairs;
    const QStringList f = fields(text);
    for (qsizetype i = 0; i < f.size(); i += 2)
        pairs.append({f.at(i), i + 1 < f.size() ? f.at(i + 1) : QString()});
    return pairs;
}

QStringList fields(const QString &text)
{
    // split() on an empty text would give one empty field, and parse() would make a pair without a
    // name from it.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('~'));
}

QString after(const QString &text, int n)
{
    qsizetype pos = 0;
    // With "U1~name~Ann", n = 1 skips one separator and gives "name~Ann"; n = 3 finds no third
    // separator and gives "".
    for (int i = 0; i < n; ++i) {
        const qsizetype sep = text.indexOf(QLatin1Char('~'), pos);
        if (sep < 0)
            return QString();
        pos = sep + 1;
    }
    return text.mid(pos);
}

namespace {

bool isWhole(T type)
{
    return type == T::SmallInt || type == T::Integer || type == T::Byte;
}

bool isNumber(T type)
{
    return isWhole(type) || type == T::Single || type == T::Double || type == T::Currency;
}

QString storedText(const Variant &v)
{
    if (v.type() == Variant::Type::Double)
        return vb::generalNumberText(v.toNumber());
    return v.toText();
}

} // namespace

QString valueText(const Variant &stored, T type)
{
    if (stored.isEmptyOrNull())
        return QString();
    switch (type) {
    case T::Boolean:
        if (stored.isText()) {
            const QString t = vb::Trim(stored.toText());
            if (t.isEmpty())
                return QString();
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("True");
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return QStringLiteral("False");
        }
        return stored.toNumber() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case T::Single:
        if (!stored.isText())
            return vb::singleText(float(stored.toNumber()));
        return storedText(stored);
    case T::DateTime:
    case T::Date: {
        const QDateTime d = stored.isText() ? vb::parseDate(stored.toText()) : stored.toDate();
        // A stored value that is no valid date goes out as its plain text instead of being
        // dropped.
        if (!d.isValid())
            return storedText(stored);
        return type == T::Date ? vb::dayText(d.date()) : vb::dateTimeText(d);
    }
    default:
        return storedText(stored);
    }
}

bool convert(const QString &text, T type, Variant *out)
{
    const QString t = vb::Trim(text);
    // A blank text stays an empty string here; for the other types it becomes Null.
    if (type == T::Text || type == T::LongText) {
        *out = Variant(t);
        return true;
    }
    if (t.isEmpty()) {
        *out = Variant::null();
        return true;
    }
    if (isNumber(type)) {
        bool ok = false;
        const double x = QLocale::c().toDouble(t, &ok);
        if (!ok || !std::isfinite(x))
            return false;
        // A single holds what a float holds: a larger number could not be
        // written back (nor sent on).
        if (type == T::Single && std::abs(x) > double(std::numeric_limits<float>::max()))
            return false;
        if (!isWhole(type)) {
            *out = Variant(x);
            return true;
        }
        // The range is checked after rounding: for a Byte, 255.4 becomes 255 and is taken, while
        // 255.5 goes to the even 256 and is refused. The check must also stay ahead of the cast to
        // qint64, which is undefined for a double beyond its range.
        const double r = vb::roundHalfEven(x);
        double lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
        if (type == T::SmallInt) {
            lo = -32768;
            hi = 32767;
        } else if (type == T::Byte) {
            lo = 0;
            hi = 255;
        }
        if (r < lo || r > hi)
            return false;
        *out = Variant(qint64(r));
        return true;
    }
    if (type == T::Boolean) {
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            *out = Variant(true);
            return true;
        }
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            *out = Variant(false);
            return true;
        }
        bool ok = false;
        // A number counts as a Boolean too: "0" is False, "-1" or "2" is True.
        const double x = QLocale::c().toDouble(t, &ok);
        if (!ok)
            return false;
        *out = Variant(x != 0);
        return true;
    }
    // Dates.
    const QDateTime d = vb::parseDate(t);
    if (!d.isValid())
        return false;
    *out = Variant(type == T::Date ? vb::dayText(d.date()) : vb::dateTimeText(d));
    return true;
}

} // namespace RecordText
