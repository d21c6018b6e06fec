/*
 * Checks that a path names a plain file and passes it on, either to the function kept through
 * setOpener() or, when that is empty, to the desktop.
 */
#include "fileopener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileOpener {

namespace {
std::function<void(const QString &)> &opener()
{
    static std::function<void(const QString &)> f;
    return f;
}
} // namespace

bool openable(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // The suffix test ignores case, so "a.DESKTOP" is refused like "a.desktop".
    return info.exists() && info.isFile() && !info.isExecutable()
        && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0;
}

bool open(const QString &path)
{
    if (!openable(path))
        return false;
    // An absolute path does not depend on the working directory.
    const QString full = QFileInfo(path).absoluteFilePath();
    if (opener())
        opener()(full);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(full));
    return true;
}

void setOpener(std::function<void(const QString &path)> f)
{
    opener() = std::move(f);
}

} // namespace FileOpener
