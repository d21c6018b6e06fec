// Start-up benchmark. Each sample starts a program as a new process and
// takes the moment its first window is shown (written by the program's
// probe, see shell/PlumeVesk/firstwindowprobe.h) minus the moment it was
// started, both on CLOCK_MONOTONIC.
//
//   launcher: PlumeVesk with the main window's ProgID, on an existing
//             database (made by one untimed run first), its own hub each time;
//   launcher with 100 more components: the same, with a hundred dummy
//             component libraries more in the component table
//             (PLUME_COMPONENT_TABLE): the start must not grow with it;
//   floor:    a bare Qt program that shows one window.
//
// Both run from the same process, on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise, 9 times each. Goal: the launcher's median
// within 1.5x the bare program's.

#include "bench/support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <time.h>

namespace {

QString binFolder;
QTemporaryDir *home = nullptr;
int runNumber = 0;

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Starts the program and returns the milliseconds to its first window, or a
// negative number when it showed none.
double firstWindowMs(const QString &program, const QStringList &args, const QString &extraTable = QString())
{
    const QString probe = home->filePath(QStringLiteral("shown-%1").arg(++runNumber));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLUME_HOME"), home->path());
    // The installation's own key: a fresh folder makes one in plume.conf.
    env.remove(QStringLiteral("PLUME_DB_KEY"));
    env.insert(QStringLiteral("PLUME_HUB"), QStringLiteral("bench-hub-%1-%2").arg(QCoreApplication::applicationPid()).arg(runNumber));
    env.insert(QStringLiteral("PLUME_BENCH_FIRST_WINDOW"), probe);
    if (!extraTable.isEmpty())
        env.insert(QStringLiteral("PLUME_COMPONENT_TABLE"), extraTable);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = nowNs();
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    QFile f(probe);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const qint64 shown = f.readAll().split(' ').value(0).toLongLong();
    return (shown - started) / 1e6;
}

void run(benchmark::State &state, const QString &program, const QStringList &args,
         const QString &extraTable = QString())
{
    for (auto _ : state) {
        const double ms = firstWindowMs(program, args, extraTable);
        if (ms < 0) {
            state.SkipWithError("no window was shown");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_LauncherFirstWindow(benchmark::State &state)
{
    run(state, binFolder + QStringLiteral("/PlumeVesk"), {QStringLiteral("PlumeMainMenu.clsMainMenu")});
}

void BM_Launcher100ComponentsFirstWindow(benchmark::State &state)
{
    run(state, binFolder + QStringLiteral("/PlumeVesk"), {QStringLiteral("PlumeMainMenu.clsMainMenu")},
        home->filePath(QStringLiteral("components/components.tbl")));
}

void BM_BareQtFirstWindow(benchmark::State &state)
{
    run(state, binFolder + QStringLiteral("/bench_bare_window"), {});
}

} // namespace

BENCHMARK(BM_BareQtFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_LauncherFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_Launcher100ComponentsFirstWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    binFolder = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;
    home = &dir;
    // A hundred dummy component libraries, each a file of its own, and the
    // table that lists them.
    QDir().mkpath(home->filePath(QStringLiteral("components")));
    QString table;
    for (int i = 1; i <= 100; ++i) {
        const QString lib = home->filePath(QStringLiteral("components/libBenchDummy%1.so").arg(i));
        if (!QFile::copy(binFolder + QStringLiteral("/libBenchDummyComponent.so"), lib)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(lib));
            return 1;
        }
        table += QStringLiteral("BenchDummy%1.clsDummy\t%2\n").arg(i).arg(lib);
    }
    QFile tableFile(home->filePath(QStringLiteral("components/components.tbl")));
    if (!tableFile.open(QIODevice::WriteOnly) || tableFile.write(table.toUtf8()) < 0)
        return 1;
    tableFile.close();
    // The database exists before the timed runs: one untimed start makes it.
    if (firstWindowMs(binFolder + QStringLiteral("/PlumeVesk"), {QStringLiteral("PlumeMainMenu.clsMainMenu")}) < 0) {
        std::fprintf(stderr, "the launcher showed no window\n");
        return 1;
    }
    Bench::ratioGoal("startup/login-window", "BM_LauncherFirstWindow", "BM_BareQtFirstWindow", 1.5);
    Bench::ratioGoal("startup/login-window-100-components", "BM_Launcher100ComponentsFirstWindow",
                     "BM_BareQtFirstWindow", 1.5);
    return Bench::run(argc, argv);
}
