#include "filenames.h"

#include <QDir>
#include <QFileInfo>

namespace FileNames {

QString plainName(const QString &name)
{
    const qsizetype cut = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString plain;
    for (QChar c : QStringView(name).mid(cut + 1)) {
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            plain += c;
    }
    plain = plain.trimmed();
    // Names are kept short enough for any file system (255 bytes), keeping
    // their extension (when it is one: a short tail after a dot).
    if (plain.toUtf8().size() > 200) {
        const qsizetype dot = plain.lastIndexOf(u'.');
        QString ext = dot > 0 ? plain.mid(dot) : QString();
        if (ext.toUtf8().size() > 32)
            ext.clear();
        QString base = plain.left(plain.size() - ext.size());
        while (!base.isEmpty() && (base.toUtf8().size() + ext.toUtf8().size() > 200 || base.back().isHighSurrogate()))
            base.chop(1);
        plain = base.trimmed() + ext;
    }
    if (plain.isEmpty() || plain == QLatin1String(".") || plain == QLatin1String(".."))
        return QStringLiteral("file");
    return plain;
}

QString uniquePathIn(const QString &folder, const QString &name)
{
    const QString plain = plainName(name);
    const QDir dir(folder);
    QString candidate = dir.filePath(plain);
    if (!QFileInfo::exists(candidate))
        return candidate;
    // The number goes before the last extension; a leading dot is part of
    // the name.
    const qsizetype dot = plain.lastIndexOf(u'.');
    const QString base = dot > 0 ? plain.left(dot) : plain;
    const QString ext = dot > 0 ? plain.mid(dot) : QString();
    for (int i = 2;; ++i) {
        candidate = dir.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(i).arg(ext));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace FileNames
