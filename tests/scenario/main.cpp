// plume-scenario: runs scenario scripts against the real suite.
//
//   plume-scenario [--home DIR] [--timeout MS] SCRIPT...
//   plume-scenario [--home DIR] [--timeout MS] --stdin
//
// Starts the suite as its desktop entry does (the hub process, the database,
// the launcher with its start-up road and the main window as its command,
// components created as they are used) on a
// fresh program folder (or DIR), runs each script with the scenario runner
// (tests/support/scenario.h), where `create` goes through the launcher's
// CallComponent, and prints "ok" or the failing line with its reason. The
// exit code is 0 when every script passed, 1 when one failed and 2 for a
// wrong command line. --timeout sets how long the scripts' waits last (5 s
// unless set).
//
// With --stdin the scripts come one after another from the standard input,
// each ended by a line holding only "."; each is answered on the standard
// output by "ok" or "fail <line>: <reason>", and the end of the input ends
// the suite. The suite's event loop runs between the scripts: the tests'
// units of the branch network run so, driven step by step.

#include "scenario.h"
#include "testenv.h"

#include "platform/installation.h"
#include "platform/nestedloop.h"
#include "platform/progid.h"
#include "print/PrintPanel/printedread.h"
#include "shell/OlderHub/memoclass.h"
#include "core/PlumeMemory/clsmemory.h"
#include "shell/PlumeVesk/launcher.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <unistd.h>


namespace {

void print(FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int usage()
{
    print(stderr, QStringLiteral("usage: plume-scenario [--home DIR] [--timeout MS] (SCRIPT... | --stdin)"));
    return 2;
}

// Runs the scripts arriving on the standard input until it ends.
void runFromInput(ScenarioRunner &runner)
{
    QByteArray pending;
    bool ended = false;
    bool busy = false;
    QEventLoop loop;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    auto runPending = [&] {
        if (busy)
            return; // a script waiting on the event loop: its caller goes on
        busy = true;
        qsizetype end;
        while ((end = pending.indexOf("\n.\n")) >= 0) {
            const QString script = QString::fromUtf8(pending.left(end + 1));
            pending.remove(0, end + 3);
            const ScenarioRunner::Result r = runner.run(script);
            print(stdout, r.ok ? QStringLiteral("ok") : QStringLiteral("fail %1: %2").arg(r.line).arg(r.error));
        }
        busy = false;
        if (ended)
            loop.quit();
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            pending.append(buffer, n);
        } else {
            notifier.setEnabled(false);
            ended = true;
        }
        runPending();
    });
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QString home;
    QStringList scripts;
    bool fromInput = false;
    int timeoutMs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--home")) {
            if (++i >= argc)
                return usage();
            home = QString::fromLocal8Bit(argv[i]);
        } else if (a == QLatin1String("--timeout")) {
            if (++i >= argc || (timeoutMs = QString::fromLocal8Bit(argv[i]).toInt()) <= 0)
                return usage();
        } else if (a == QLatin1String("--stdin")) {
            fromInput = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            scripts << a;
        }
    }
    if (scripts.isEmpty() == !fromInput)
        return usage();
    QStringList texts;
    for (const QString &s : scripts) {
        QFile f(s);
        if (!f.open(QIODevice::ReadOnly)) {
            print(stderr, QStringLiteral("%1: cannot be read").arg(s));
            return 2;
        }
        texts << QString::fromUtf8(f.readAll());
    }

    // A fresh program folder unless one was named; without a display the
    // windows live off screen.
    std::unique_ptr<QTemporaryDir> fresh;
    if (home.isEmpty()) {
        fresh = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/plume-scenario-XXXXXX"));
        home = fresh->path();
    }
    qputenv("PLUME_HOME", QFileInfo(home).absoluteFilePath().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Installation::reset();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("PlumeVesk"));
    QApplication::setQuitOnLastWindowClosed(false);
    clsMemory::prestartHub();

    int failures = 0;
    // A message box, a broadcast or a wait inside a transaction is a fault
    // of the component, even where it catches the error.
    NestedLoop::setObserver([&failures](const QString &message) {
        print(stdout, QStringLiteral("refused: %1").arg(message));
        ++failures;
    });
    {
        Launcher launcher;
        ScenarioRunner runner;
        if (timeoutMs > 0)
            runner.setTimeout(timeoutMs);
        runner.setCreateFunction([&launcher](const QString &progId, const QString &tag) {
            launcher.CallComponent(progId, Variant(0), 0, tag);
        });
        // expect-printed reads what the print control received.
        runner.setPrintedFunction(&PrintedRead::field);
        // The older builds: a host holding the older hub calls Working.
        MemoClass older;
        std::vector<std::unique_ptr<QObject>> builds;
        runner.setWorkingFunction([&](const QString &progId, int index) {
            builds.emplace_back(ProgIdRegistry::create(progId));
            if (!QMetaObject::invokeMethod(builds.back().get(), "Working", Q_ARG(MemoClass *, &older),
                                           Q_ARG(int, index)))
                throw std::runtime_error("the component has no Working");
        });
        // Started as the desktop entry starts it: the main window opens after
        // the login.
        if (!launcher.start(Launcher::MainMenuProgId)) {
            print(stderr, QStringLiteral("another launcher runs on %1").arg(home));
            return 1;
        }
        if (fromInput)
            runFromInput(runner);
        for (int i = 0; i < scripts.size(); ++i) {
            const ScenarioRunner::Result r = runner.run(texts.at(i));
            if (r.ok) {
                print(stdout, QStringLiteral("ok %1").arg(scripts.at(i)));
            } else {
                print(stdout, QStringLiteral("%1: %2").arg(scripts.at(i), r.error));
                ++failures;
                break;
            }
        }
        // Leave as the user leaves: every window unloads, then the launcher.
        if (!launcher.hasUnloaded()) {
            bool finished = false;
            QObject::connect(&launcher, &Launcher::finished, [&finished] { finished = true; });
            launcher.unloadWindow();
            TestEnv::waitUntil([&] { return finished; }, 10000);
        }
    }
    return failures ? 1 : 0;
}
