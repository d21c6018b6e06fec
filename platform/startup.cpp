/*
 * Finds what keeps a program from starting, as message texts, and tells the user. displayProblem
 * must run before the QApplication is made, because Qt ends the process itself when it finds no
 * display platform; report works with or without one.
 */
#include "startup.h"

#include "installation.h"
#include "messagebox.h"

#include <QApplication>
#include <cstdio>

namespace Startup {

QString displayProblem()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    return QStringLiteral("没有可用的显示环境：请在图形桌面中启动，或设置 QT_QPA_PLATFORM（例如 offscreen）。");
}

QString installationProblem()
{
    // The folder is checked first and the first InstallationError ends the checks. Any other
    // exception passes on to the caller.
    try {
        Installation::checkProgramFolder();
        Installation::checkSettingsFile();
    } catch (const InstallationError &e) {
        return e.message();
    }
    return QString();
}

void report(const QString &message)
{
    // Written and flushed first, so the text is out before any box opens.
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    // A box only where somebody can answer it: not on the offscreen and
    // minimal platforms (unless a test answers the boxes).
    const QString platform = QGuiApplication::platformName();
    const bool headless = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && (!headless || MessageBoxService::hasAnswerer()))
        MsgBox(message, 16, QStringLiteral("请注意"));
}

int fail(const QString &message, int exitCode)
{
    report(message);
    return exitCode;
}

} // namespace Startup
