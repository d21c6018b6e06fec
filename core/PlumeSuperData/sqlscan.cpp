// The shape of a SELECT statement, as far as the recordset needs it.

#include "recordsetdata.h"

namespace RecordsetDetail {

// Walks the text once without building a parse tree, skipping blanks, comments and quoted parts
// and tracking parenthesis depth. A statement it cannot treat as a plain row-by-row SELECT ends
// the scan early with a default-constructed SelectShape. Otherwise insertAt is the offset just
// behind SELECT, or behind ALL: 6 for "SELECT a FROM t", 10 for "SELECT ALL a FROM t".
SelectShape scanSelect(const QString &sql)
{
    SelectShape shape;
    int depth = 0;
    int n = sql.size();
    bool seenSelect = false, seenFrom = false, expectModifier = false;
    QString prevWord;
    int i = 0;
    // Characters above 127 count as word characters, so a name in a non-Latin script stays one
    // word.
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127; };
    while (i < n) {
        QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int e = sql.indexOf(QStringLiteral("*/"), i + 2);
            // A block comment without its end swallows the rest of the text.
            i = e < 0 ? n : e + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    // A doubled quote stands for one quote inside the text: in 'it''s' the scan
                    // jumps over the pair and ends at the last quote. Square brackets have no such
                    // escape.
                    if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing mark. If it is missing, i becomes n + 1, which still ends the
            // outer loop.
            ++i;
            expectModifier = false;
            prevWord.clear();
            continue;
        }
        if (c == QLatin1Char('(')) {
            // prevWord survives blanks and comments, so "COUNT (" is recognised like "COUNT(". An
            // aggregate in the top-level select list folds many rows into one.
            if (depth == 0 && seenSelect && !seenFrom) {
                static const QSet<QString> aggregates = {QStringLiteral("COUNT"), QStringLiteral("SUM"),
                                                         QStringLiteral("MIN"), QStringLiteral("MAX"),
                                                         QStringLiteral("AVG"), QStringLiteral("TOTAL"),
                                                         QStringLiteral("GROUP_CONCAT")};
                if (aggregates.contains(prevWord))
                    return SelectShape();
            }
            ++depth;
            ++i;
            prevWord.clear();
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            ++i;
            prevWord.clear();
            continue;
        }
        if (isWordChar(c)) {
            int s = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            QString w = sql.mid(s, i - s).toUpper();
            // Words inside parentheses are ignored, so the SELECT and FROM of a subquery do not
            // count for the outer statement.
            if (depth == 0) {
                if (!seenSelect) {
                    if (w != QLatin1String("SELECT"))
                        return SelectShape();
                    seenSelect = true;
                    shape.insertAt = i;
                    expectModifier = true;
                    prevWord = w;
                    continue;
                }
                if (expectModifier) {
                    expectModifier = false;
                    if (w == QLatin1String("DISTINCT"))
                        return SelectShape();
                    if (w == QLatin1String("ALL")) {
                        shape.insertAt = i;
                        prevWord = w;
                        continue;
                    }
                }
                if (w == QLatin1String("FROM"))
                    seenFrom = true;
                // These words make a result row stand for something other than one row of a table.
                if (w == QLatin1String("GROUP") || w == QLatin1String("UNION") || w == QLatin1String("INTERSECT") ||
                    w == QLatin1String("EXCEPT") || w == QLatin1String("HAVING") || w == QLatin1String("SELECT") ||
                    w == QLatin1String("VALUES"))
                    return SelectShape();
            }
            prevWord = w;
            continue;
        }
        expectModifier = false;
        prevWord.clear();
        ++i;
    }
    // "SELECT 1" gets an insertAt but is not simple, as it has no FROM.
    shape.simple = seenSelect && seenFrom;
    return shape;
}

} // namespace RecordsetDetail
