// The launcher program: the one the user starts.

#include "firstwindowprobe.h"
#include "launcher.h"

#include "platform/installation.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QStringList>

void registerAllComponents();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PlumeVesk"));
    // Component windows come and go; the launcher ends when its own hidden
    // window unloads.
    QApplication::setQuitOnLastWindowClosed(false);
    FirstWindowProbe::installIfAsked(app);

    try {
        Installation::checkProgramFolder();
    } catch (const InstallationError &e) {
        MsgBox(e.message(), 16, QStringLiteral("请注意"));
        return 1;
    }

    registerAllComponents();
    Launcher launcher;
    // Ends every running event loop, message boxes' included.
    QObject::connect(&launcher, &Launcher::finished, &app, [] { QCoreApplication::exit(0); });
    if (!launcher.start(QCoreApplication::arguments().mid(1).join(QLatin1Char(' '))))
        return 0;
    // Left already while the start was still running (a Login 2 answered
    // inside one of its messages).
    if (launcher.hasUnloaded())
        return 0;
    return app.exec();
}
