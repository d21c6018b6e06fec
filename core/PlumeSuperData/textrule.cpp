#include "textrule.h"

namespace TextRule {

QString fold(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return out;
}

bool same(const QString &a, const QString &b)
{
    return a.size() == b.size() && fold(a) == fold(b);
}

int compare(const QString &a, const QString &b)
{
    return fold(a).compare(fold(b));
}

QString sql(const QString &expression)
{
    return QLatin1Char('(') + expression + QStringLiteral(") COLLATE NOCASE");
}

} // namespace TextRule
