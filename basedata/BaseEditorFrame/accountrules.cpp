/*
 * Works on rights strings, codes and paths as plain text, reading the database only in
 * HasAccountRight(), which hands the stored string to hasRight(); relativePath() takes the top
 * account off a path and storedPath() puts it back.
 */
#include "accountrules.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

namespace AccountRules {

bool hasRight(const QString &power, QChar letter)
{
    const QString key = QString(letter) + QLatin1Char('=');
    const int at = int(power.indexOf(key, 0, Qt::CaseInsensitive));
    // The length test covers a string that ends at the sign: for "F=" the key is at 0 and index 2
    // is past the end, so nothing is granted.
    return at >= 0 && at + 2 < power.size() && power.at(at + 2) == QLatin1Char('1');
}

bool HasAccountRight(const QString &idOrPath, QChar letter)
{
    const QString id = idOrPath.section(QLatin1Char('\\'), -1);
    if (id.isEmpty())
        return false;
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT HjPower FROM BaseHjkm WHERE MyID = ?"), {Variant(id)});
    return !sd.Rs()->Eof() && hasRight(sd.Rs()->value(0).toText(), letter);
}

QString nextFreeCode(const QSet<QString> &codes)
{
    for (int n = 1; n <= 9999; ++n) {
        const QString code = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!codes.contains(code))
            return code;
    }
    return QString();
}

QString relativePath(const QString &stored, const QString &rootId)
{
    if (rootId.isEmpty())
        return stored;
    // The top account's own identity has no separator after it, so the prefix test below would
    // miss it.
    if (stored == rootId)
        return QString();
    const QString lead = rootId + QLatin1Char('\\');
    return stored.startsWith(lead) ? stored.mid(lead.size()) : stored;
}

QString storedPath(const QString &relative, const QString &rootId)
{
    if (relative.isEmpty())
        return rootId;
    return rootId.isEmpty() ? relative : rootId + QLatin1Char('\\') + relative;
}

} // namespace AccountRules
