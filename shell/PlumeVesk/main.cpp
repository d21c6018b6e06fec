// The launcher program: the one the user starts.

#include "firstwindowprobe.h"
#include "launcher.h"

#include "platform/installation.h"
#include "platform/messagebox.h"
#include "platform/startup.h"
#include "core/PlumeMemory/clsmemory.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    // Before anything can start a program: the secrets leave the
    // environment, and the process is not dumpable.
    Installation::takeSecrets();
    if (QString problem = Startup::displayProblem(); !problem.isEmpty())
        return Startup::fail(problem);
    // The hub program starts first thing and gets ready while the launcher
    // loads the GUI and builds itself up (only from a folder that passes the
    // installation checks; their message is shown once the GUI is there).
    if (Startup::installationProblem().isEmpty())
        clsMemory::prestartHub();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PlumeVesk"));
    // Component windows come and go; the launcher ends when its own hidden
    // window unloads.
    QApplication::setQuitOnLastWindowClosed(false);
    FirstWindowProbe::installIfAsked(app);

    if (QString problem = Startup::installationProblem(); !problem.isEmpty())
        return Startup::fail(problem);

    Launcher launcher;
    // Ends every running event loop, message boxes' included.
    QObject::connect(&launcher, &Launcher::finished, &app, [&launcher] { QCoreApplication::exit(launcher.exitCode()); });
    if (!launcher.start(QCoreApplication::arguments().mid(1).join(QLatin1Char(' '))))
        return 0;
    // Left already while the start was still running (a Login 2 answered
    // inside one of its messages).
    if (launcher.hasUnloaded())
        return launcher.exitCode();
    const int code = app.exec();
    return code != 0 ? code : launcher.exitCode();
}
