// Values to and from the stored forms, and matching rows against filters.

#include "recordsetdata.h"
#include "textrule.h"

#include "schema.h"

#include "platform/vbhelpers.h"

#include <QSet>
#include <algorithm>

using namespace SqlUtil;
using namespace RecordsetDetail;

namespace RecordsetDetail {

// A text already in the stored form ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss")
// needs no parsing; anything else goes the long way.
bool normalisedDate(const QString &s, bool isDay, QString *out)
{
    // Indexes without a bounds check, so it may run only after the length test below.
    auto digits = [&s](int from, int n) {
        for (int i = from; i < from + n; ++i)
            if (!s.at(i).isDigit())
                return false;
        return true;
    };
    if (s.size() != 10 && s.size() != 19)
        return false;
    if (!digits(0, 4) || s.at(4) != QLatin1Char('-') || !digits(5, 2) || s.at(7) != QLatin1Char('-') || !digits(8, 2))
        return false;
    // The shape test alone would let 2023-02-30 through; the calendar check refuses it and leaves
    // the text to the slower parser.
    if (!QDate(s.left(4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt()).isValid())
        return false;
    // Each column gets one fixed width: "2024-03-05" becomes "2024-03-05 00:00:00" in a
    // date-and-time column, and "2024-03-05 14:30:00" is cut to "2024-03-05" in a day column.
    // matchValue compares dates as text and depends on this.
    if (s.size() == 19) {
        if (s.at(10) != QLatin1Char(' ') || !digits(11, 2) || s.at(13) != QLatin1Char(':') || !digits(14, 2) ||
            s.at(16) != QLatin1Char(':') || !digits(17, 2))
            return false;
        if (!QTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt()).isValid())
            return false;
        *out = isDay ? s.left(10) : s;
    } else {
        *out = isDay ? s : s + QStringLiteral(" 00:00:00");
    }
    return true;
}

bool isNumericType(int t)
{
    // The range works because the numbers 2 to 6 are all numeric types; Date is 7 and falls just
    // outside. Booleans count as numeric since they are stored as 0 or 1.
    return (t >= FieldType::SmallInt && t <= FieldType::Currency) || t == FieldType::UnsignedTinyInt ||
           t == FieldType::Boolean;
}

} // namespace RecordsetDetail

// Turns a stored value into the one callers see, roughly the reverse of toStorage. A date text
// that cannot be parsed is handed back as text instead of being lost.
Variant RecordsetData::present(int c, const Variant &stored) const
{
    if (stored.isEmpty())
        return Variant::null(); // a field of a new row never set
    if (stored.isNull())
        return stored;
    int t = cols.at(c).type;
    if (t == FieldType::Boolean && stored.isNumeric())
        return Variant(stored.toNumber() != 0);
    if (t == FieldType::Date && stored.isText() && !stored.toText().isEmpty()) {
        QDateTime d = vb::parseDate(stored.toText());
        if (d.isValid())
            return Variant(d);
    }
    return stored;
}

// Never returns, which is why toStorage can go on after a call to it without a return of its own.
void RecordsetData::mismatch(int c, const Variant &v) const
{
    throw DataError(DataError::Kind::TypeMismatch,
                    QStringLiteral("字段“%1”不能接受值“%2”（类型不符）").arg(cols.at(c).name, v.toText()));
}

// Converts a caller's value to the form the rows hold, chosen by the column's type, or throws
// TypeMismatch. matchValue also runs filter dates through it.
Variant RecordsetData::toStorage(int c, const Variant &v) const
{
    if (v.isEmptyOrNull())
        return Variant::null();
    if (v.isObject())
        mismatch(c, v);
    const ColumnInfo &ci = cols.at(c);
    int t = ci.type;
    // Type 0 is a column whose type is not known yet; it is treated as text, so a number set on it
    // is kept as its text.
    if (t == FieldType::Text || t == FieldType::LongText || t == 0) {
        if (v.type() == Variant::Type::Date)
            return Variant(ci.isDay ? vb::dayText(v.toDate().date()) : vb::dateTimeText(v.toDate()));
        return Variant(v.toText());
    }
    if (t == FieldType::Date) {
        if (v.isText()) {
            QString norm;
            if (normalisedDate(v.toText(), ci.isDay, &norm))
                return Variant(norm);
        }
        // Starts out invalid, so a value that is neither a date nor a text, such as a number, ends
        // in the mismatch below.
        QDateTime d;
        if (v.type() == Variant::Type::Date) {
            d = v.toDate();
        } else if (v.isText()) {
            QString s = vb::Trim(v.toText());
            if (s.isEmpty())
                return Variant(QString()); // "no date": kept as an empty text
            d = vb::parseDate(s);
        }
        if (!d.isValid())
            mismatch(c, v);
        return Variant(ci.isDay ? vb::dayText(d.date()) : vb::dateTimeText(d));
    }
    // numbers and Booleans
    double x = 0;
    if (v.isNumeric()) {
        x = v.toNumber();
    } else if (v.isText()) {
        // Blank text means Null for a number, unlike the date branch above, which keeps an empty
        // text.
        QString s = vb::Trim(v.toText());
        if (s.isEmpty())
            return Variant::null();
        if (t == FieldType::Boolean && s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return Variant(qint64(1));
        if (t == FieldType::Boolean && s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return Variant(qint64(0));
        // A text is refused only when both readings fail: first as a displayed number, then by
        // IsNumeric.
        if (!vb::parseDisplayedNumber(s, &x)) {
            if (!vb::IsNumeric(s))
                mismatch(c, v);
            x = vb::Val(s);
        }
    } else {
        mismatch(c, v);
    }
    switch (t) {
    case FieldType::Boolean:
        return Variant(qint64(x != 0 ? 1 : 0));
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::UnsignedTinyInt: {
        // Rounding comes before the range test: for UnsignedTinyInt, 255.4 rounds to 255 and is
        // accepted, while 255.5 rounds to the even 256 and is refused.
        double r = vb::roundHalfEven(x);
        double lo = t == FieldType::SmallInt ? -32768.0 : t == FieldType::Integer ? -2147483648.0 : 0.0;
        double hi = t == FieldType::SmallInt ? 32767.0 : t == FieldType::Integer ? 2147483647.0 : 255.0;
        if (r < lo || r > hi)
            throw DataError(DataError::Kind::TypeMismatch,
                            QStringLiteral("字段“%1”的值 %2 超出范围").arg(ci.name, v.toText()));
        return Variant(qint64(r));
    }
    case FieldType::Single:
        // The trip through float drops the digits a Single cannot hold: 0.1 is kept as about
        // 0.100000001490116.
        return Variant(double(float(x)));
    default:
        return Variant(x);
    }
}

// Compares a stored value with a filter's value by the column's type. A stored Null equals
// nothing, not even Null; the IsNull operator is the way to find such rows.
bool RecordsetData::matchValue(int c, const Variant &stored, const Variant &value) const
{
    if (stored.isEmptyOrNull())
        return false;
    int t = cols.at(c).type;
    if (isNumericType(t)) {
        double want = 0;
        if (value.isNumeric() || value.type() == Variant::Type::Boolean) {
            want = value.toNumber();
        } else {
            QString s = vb::Trim(value.toText());
            if (t == FieldType::Boolean && (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0))
                want = 1;
            else if (!vb::IsNumeric(s))
                return false;
            else
                want = vb::Val(s);
        }
        double have = stored.toNumber();
        // Compares truth, not number, so a filter value of -1 matches a stored 1.
        if (t == FieldType::Boolean)
            return (have != 0) == (want != 0);
        return have == want;
    }
    if (t == FieldType::Date) {
        // Normalising first lets "2024-03-05 00:00:00" match a day column holding "2024-03-05". A
        // value that is no date simply matches nothing here, where setting it would be an error.
        try {
            Variant norm = toStorage(c, value);
            return stored.toText() == norm.toText();
        } catch (const DataError &) {
            return false;
        }
    }
    return TextRule::same(stored.toText(), value.toText());
}

// Walks the filter tree for one row, reading the stored values, not those present gives. And and
// Or stop as soon as the left side decides.
bool RecordsetData::matches(const RecordFilter::Node *n, const Row *r) const
{
    using Op = RecordFilter::Node::Op;
    switch (n->op) {
    case Op::And:
        return matches(n->left.get(), r) && matches(n->right.get(), r);
    case Op::Or:
        return matches(n->left.get(), r) || matches(n->right.get(), r);
    default:
        break;
    }
    int c = requireColumn(n->column);
    const Variant &v = r->values.at(c);
    switch (n->op) {
    case Op::IsNull:
        return v.isEmptyOrNull();
    case Op::Equals:
        return matchValue(c, v, n->value);
    case Op::NotEquals:
        // A Null row satisfies neither Equals nor NotEquals, so the two together need not cover
        // all rows.
        return !v.isEmptyOrNull() && !matchValue(c, v, n->value);
    case Op::StartsWith:
        // Both sides are folded so that case does not count, and the text is compared literally,
        // without wildcards.
        return !v.isEmptyOrNull() && TextRule::fold(v.toText()).startsWith(TextRule::fold(n->value.toText()));
    case Op::Contains:
        return !v.isEmptyOrNull() && TextRule::fold(v.toText()).contains(TextRule::fold(n->value.toText()));
    default:
        return false;
    }
}

bool RecordsetData::matches(const RecordFilter &f, const Row *r) const
{
    // The isNone test must come first, since the overload for nodes dereferences its pointer.
    return f.isNone() || matches(f.m_node.get(), r);
}

// Visits both branches of every And and Or, so an unknown column throws NoSuchField even where
// matches would have stopped before reaching it, or where there are no rows to test.
void RecordsetData::validate(const RecordFilter::Node *n) const
{
    if (!n)
        return;
    if (n->left || n->right) {
        validate(n->left.get());
        validate(n->right.get());
    } else {
        requireColumn(n->column);
    }
}

// The first sort key that differs decides. A result of 0 leaves tied rows in their existing order,
// because rebuildView uses a stable sort.
int RecordsetData::compareRows(const Row *a, const Row *b) const
{
    for (const auto &key : sortKeys) {
        const Variant &x = a->values.at(key.first);
        const Variant &y = b->values.at(key.first);
        int r;
        bool xn = x.isEmptyOrNull(), yn = y.isEmptyOrNull();
        if (xn || yn) {
            r = xn == yn ? 0 : (xn ? -1 : 1);
        } else if (x.isNumeric() && y.isNumeric()) {
            double dx = x.toNumber(), dy = y.toNumber();
            r = dx < dy ? -1 : (dx > dy ? 1 : 0);
        } else {
            // Stored dates are compared here as text; with the year first and fixed widths, that
            // is also calendar order.
            r = TextRule::compare(x.toText(), y.toText());
        }
        // Descending turns the Null rule round as well: Nulls come first in ascending order and
        // last in descending.
        if (r != 0)
            return key.second ? -r : r;
    }
    return 0;
}
