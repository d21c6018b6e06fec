#include "textrule.h"

namespace TextRule {

QString fold(const QString &text)
{
    // A text without a capital is shared, not copied: keys are folded by
    // the thousand (indexes, trees) and most have none.
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && !(p[i].unicode() >= 'A' && p[i].unicode() <= 'Z'))
        ++i;
    if (i == n)
        return text;
    QString out = text;
    for (QChar *c = out.data() + i, *end = out.data() + n; c != end; ++c) {
        if (c->unicode() >= 'A' && c->unicode() <= 'Z')
            *c = QChar(c->unicode() + ('a' - 'A'));
    }
    return out;
}

namespace {

inline char16_t folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + ('a' - 'A')) : c;
}

// UTF-16 units ordered as their characters' codes are: a surrogate (a
// character beyond U+FFFF) after every other unit.
inline int orderOf(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF ? int(c) + 0x10000 : int(c);
}

} // namespace

bool same(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (folded(a[i].unicode()) != folded(b[i].unicode()))
            return false;
    }
    return true;
}

int compare(QStringView a, QStringView b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = orderOf(folded(a[i].unicode())), y = orderOf(folded(b[i].unicode()));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString sql(const QString &expression)
{
    return QLatin1Char('(') + expression + QStringLiteral(") COLLATE NOCASE");
}

} // namespace TextRule
