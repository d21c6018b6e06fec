// The stand-alone income statement: the statement window and its month-end
// list without the launcher, on the suite's hub and database.

#include "reports/StatementWindow/statementwindow.h"

#include "platform/startup.h"
#include "core/PlumeMemory/clsmemory.h"

#include <QApplication>

int main(int argc, char **argv)
{
    if (QString problem = Startup::displayProblem(); !problem.isEmpty())
        return Startup::fail(problem);
    if (Startup::installationProblem().isEmpty())
        clsMemory::prestartHub();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("业务概览簿"));
    // The program ends when its last statement window or month-end list has
    // gone, not when a window is merely hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    if (QString problem = Startup::installationProblem(); !problem.isEmpty())
        return Startup::fail(problem);

    StatementWindows::StatementProgram program;
    QObject::connect(&program, &StatementWindows::StatementProgram::finish, &app, [] { QCoreApplication::exit(0); });
    if (!program.start())
        return 0;
    return app.exec();
}
