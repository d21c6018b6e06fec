#pragma once
// The rules of the account subtrees (table BaseHjkm) that need no window:
// rights strings, automatic codes and paths relative to a top account.
// The account editors (accounteditor.h) use them; a path is the MyIDs of an
// account's ancestors joined by "\".

#include <QSet>
#include <QString>

namespace AccountRules {

// The full rights string of an account made by the editors.
inline const QString FullRights = QStringLiteral("D=1;C=1;F=1;Y=1");

// A right (D delete, C change, F add below, Y move) is granted when the
// character right after the first "<letter>=" (found without regard to
// case) is "1". An empty string, or one without the letter, grants nothing.
bool hasRight(const QString &power, QChar letter);

// The right of a stored account of BaseHjkm: `idOrPath` is its MyID, or a
// path whose part after the last "\" is. No such account, or an empty or
// Null HjPower, grants nothing.
bool HasAccountRight(const QString &idOrPath, QChar letter);

// The lowest four-digit code from "0001" to "9999" that none of `codes`
// is (exact comparison); empty when all are taken.
QString nextFreeCode(const QSet<QString> &codes);

// A stored path made relative to the top account: its leading segment is
// removed when it is the top account's MyID as a whole segment ("R\A\B" →
// "A\B", "R" → ""); any other path is returned as it is ("R1\A" stays).
QString relativePath(const QString &stored, const QString &rootId);
// The stored path of a relative one.
QString storedPath(const QString &relative, const QString &rootId);

} // namespace AccountRules
