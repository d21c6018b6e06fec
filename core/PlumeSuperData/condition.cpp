/*
 * Builds WHERE conditions as SQL text with a list of bound values beside it. Factories produce
 * single tests, passing column names through columnSql, and the operators join them in
 * parentheses. The values must stay in the order of their placeholders, so text and lists are
 * always joined left to right. Empty text stands for the condition that holds always, and the
 * operators and output methods treat it separately.
 */
#include "condition.h"

#include "connection.h"

#include <QRegularExpression>

namespace {

// Skips question marks inside single or double quotes: "a = '?' AND b > ?" counts 1. A doubled
// quote inside a text closes and reopens it at once, so the count stays right.
int placeholders(const QString &sql)
{
    int n = 0;
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            ++n;
        }
    }
    return n;
}

// Turns "50%_a" into "50\%\_a". The backslash is escaped as well, and it must remain the character
// named in the ESCAPE clauses of the callers.
QString likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

QString Condition::columnSql(const QString &column)
{
    // "t.hpbm" becomes "t"."hpbm" with each part quoted, so a column named like an SQL keyword
    // works. An empty part, as in "a..b", fails the pattern and throws.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QStringList parts = column.split(QLatin1Char('.'));
    QStringList quoted;
    for (const QString &p : parts) {
        if (!plain.match(p).hasMatch())
            throw DataError(DataError::Kind::General, QStringLiteral("不是有效的字段名：%1").arg(column));
        quoted << QLatin1Char('"') + p + QLatin1Char('"');
    }
    return quoted.join(QLatin1Char('.'));
}

Condition Condition::sql(const QString &fragment, const VariantList &values)
{
    // The count is checked before the blank test, so a blank fragment given values throws, while
    // one without values holds always.
    if (placeholders(fragment) != values.size())
        throw DataError(DataError::Kind::General,
                        QStringLiteral("条件需要 %1 个参数，却给了 %2 个").arg(placeholders(fragment)).arg(values.size()));
    if (fragment.trimmed().isEmpty())
        return Condition();
    return Condition(fragment, values);
}

Condition Condition::compare(const QString &column, const QString &op, const Variant &value)
{
    // The operator goes into the SQL as text and cannot be bound, so only these six are let
    // through. In SQL a comparison with NULL holds for no row, "<>" included; use isNull for that.
    static const QStringList ops = {"=", "<>", "<", "<=", ">", ">="};
    if (!ops.contains(op))
        throw DataError(DataError::Kind::General, QStringLiteral("不是有效的比较：%1").arg(op));
    return Condition(columnSql(column) + QLatin1Char(' ') + op + QStringLiteral(" ?"), {value});
}

Condition Condition::isNull(const QString &column)
{
    return Condition(columnSql(column) + QStringLiteral(" IS NULL"), {});
}

Condition Condition::isEmpty(const QString &column)
{
    const QString c = columnSql(column);
    return Condition(QStringLiteral("(%1 IS NULL OR %1 = '')").arg(c), {});
}

Condition Condition::startsWith(const QString &column, const QString &prefix)
{
    if (prefix.isEmpty())
        return Condition();
    return Condition(columnSql(column) + QStringLiteral(" LIKE ? ESCAPE '\\'"), {likeLiteral(prefix) + QLatin1Char('%')});
}

Condition Condition::startsWithRange(const QString &column, const QString &prefix)
{
    if (prefix.isEmpty())
        return Condition();
    // For "ab" the range takes in "ab" and "abz" but not "ac". The case and order rules are those
    // of the column's collation.
    const QString c = columnSql(column);
    // U+10FFFF sorts after every character that can follow the prefix.
    const QString upper = prefix + QString::fromUcs4(U"\U0010FFFF");
    return Condition(QStringLiteral("%1 >= ? AND %1 < ?").arg(c), {prefix, upper});
}

Condition Condition::contains(const QString &column, const QString &part)
{
    if (part.isEmpty())
        return Condition();
    return Condition(columnSql(column) + QStringLiteral(" LIKE ? ESCAPE '\\'"),
                     {QLatin1Char('%') + likeLiteral(part) + QLatin1Char('%')});
}

Condition Condition::dateRange(const QString &column, const QDate &from, const QDate &to)
{
    Condition c;
    if (from.isValid())
        c &= compare(column, QStringLiteral(">="), from.toString(QStringLiteral("yyyy-MM-dd")));
    // The upper end is the next day, exclusive: a last day of yyyy-01-31 gives < 'yyyy-02-01', so
    // a row at yyyy-01-31 18:30:00 still matches. With both days invalid the result holds always.
    if (to.isValid())
        c &= compare(column, QStringLiteral("<"), to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    return c;
}

Condition Condition::between(const QString &column, const Variant &lo, const Variant &hi)
{
    // SQL's BETWEEN does not swap its ends, so lo above hi matches nothing.
    return Condition(columnSql(column) + QStringLiteral(" BETWEEN ? AND ?"), {lo, hi});
}

Condition Condition::in(const QString &column, const VariantList &values)
{
    // An empty list must not turn into an empty Condition, which would match every row.
    if (values.isEmpty())
        return never();
    QStringList marks;
    // One placeholder for each value: three values give IN (?,?,?).
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    return Condition(columnSql(column) + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                     values);
}

Condition Condition::never()
{
    // The text is not empty, so isAlways() is false and the condition survives being joined with
    // others.
    return Condition(QStringLiteral("0"), {});
}

Condition Condition::operator&&(const Condition &other) const
{
    if (isAlways())
        return other;
    if (other.isAlways())
        return *this;
    // The parentheses keep an OR inside either side from binding wrongly: "a OR b" joined with "c"
    // gives (a OR b) AND (c).
    return Condition(QLatin1Char('(') + m_sql + QStringLiteral(") AND (") + other.m_sql + QLatin1Char(')'),
                     m_params + other.m_params);
}

Condition Condition::operator||(const Condition &other) const
{
    // Or-ing with something that holds always does not narrow anything, so both texts and their
    // values are dropped together.
    if (isAlways() || other.isAlways())
        return Condition();
    return Condition(QLatin1Char('(') + m_sql + QStringLiteral(") OR (") + other.m_sql + QLatin1Char(')'),
                     m_params + other.m_params);
}

Condition Condition::operator!() const
{
    if (isAlways())
        return never();
    // NOT of an unknown result is still unknown in SQL: negating hpsl = 1 does not bring in the
    // rows where hpsl is NULL.
    return Condition(QStringLiteral("NOT (") + m_sql + QLatin1Char(')'), m_params);
}

QString Condition::where() const
{
    return isAlways() ? QString() : QStringLiteral(" WHERE ") + m_sql;
}

QString Condition::andText() const
{
    // The parentheses keep an OR in this condition from escaping the WHERE that the statement
    // already has.
    return isAlways() ? QString() : QStringLiteral(" AND (") + m_sql + QLatin1Char(')');
}
