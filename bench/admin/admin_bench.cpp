// Administration benchmark on a private copy of the shared bench ledger
// (bench/support/ledger.h): the copy engine's database backup and restore
// against sqlcipher_export of the same file (the floor), the longest gap
// between two progress reports of a backup and of a restore as they run in
// the wizard's jobs (on the working thread, as the work moves), and one
// operations-log write with the table at its cap; last, the initialisation
// of the copy (every group) as its write job runs it, with the longest gap
// between two of its progress reports. Goals: backup and restore within 2x
// the floor, reports at most 100 ms apart, a log write under 5 ms.

#include "admin/PlumeHandleLog/operationslog.h"
#include "admin/PlumeSysDataBackUp/backupengine.h"
#include "admin/PlumeSysInIt/initialisation.h"
#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"

#include "platform/installation.h"
#include "core/PlumeSuperData/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

struct Fixtures
{
    QString live;     // a copy of the ledger file: restores write into it
    QString folder;
    Backup::Settings settings;
    QString backup;   // a backup of the copy, for the restores
    double backupGapMs = 0;
    double restoreGapMs = 0;
};
Fixtures fixtures;

void makeFixtures()
{
    Bench::Ledger &ledger = Bench::ledger();
    fixtures.folder = Bench::dataDir() + QStringLiteral("/admin");
    QDir().mkpath(fixtures.folder);
    fixtures.live = fixtures.folder + QStringLiteral("/vesk.kvt");
    QFile::remove(fixtures.live);
    // The ledger is open: what its write-ahead log holds goes into the file
    // before the file is copied.
    ledger.encrypted->checkpoint();
    if (!QFile::copy(ledger.encrypted->fileName(), fixtures.live))
        throw std::runtime_error("the ledger could not be copied");
    QString net;
    ledger.encrypted->forEachRow(QStringLiteral("SELECT ifnull(netid, '') FROM warehouse LIMIT 1"), {},
                                 [&](const VariantList &r) {
                                     net = r.value(0).toText();
                                     return false;
                                 });
    fixtures.settings = {fixtures.live, Installation::databaseKey(), net, QString()};
    fixtures.backup = fixtures.folder + QStringLiteral("/restore.mdb");
    // Run as the wizard's jobs run them: the work on this thread, each
    // report as the work moves; the gaps between two reports.
    auto measured = [](double *longest) {
        auto clock = std::make_shared<QElapsedTimer>();
        auto last = std::make_shared<qint64>(-1);
        clock->start();
        return Backup::Engine(
            fixtures.settings,
            [=](const QString &, qint64, qint64) {
                const qint64 now = clock->elapsed();
                if (*last >= 0)
                    *longest = std::max<double>(*longest, double(now - *last));
                *last = now;
            },
            [] { return true; });
    };
    // The read job of a backup.
    measured(&fixtures.backupGapMs).backupDatabase(fixtures.backup);
    // The write job of a restore: the file attached before, the work in one
    // transaction on the connection.
    {
        auto cn = Connection::open(fixtures.live, fixtures.settings.key);
        Backup::Engine(fixtures.settings).attach(*cn, fixtures.backup, Backup::FileKind::DatabaseBackup);
        Transaction tx(*cn);
        measured(&fixtures.restoreGapMs).restoreDatabaseAttached(*cn);
        tx.commit();
        Backup::Engine::detach(*cn);
    }

    // The log at its cap.
    auto cn = ProcessConnection::get();
    cn->Execute(QStringLiteral("DELETE FROM Use"));
    for (int i = 0; i < OperationsLog::MaxRows; ++i)
        cn->Execute(QStringLiteral("INSERT INTO Use (nowdate, UserName, UseTitl) VALUES (datetime('now'), 'a', 'x')"));
}

void DatabaseBackup(benchmark::State &state)
{
    Backup::Engine engine(fixtures.settings);
    const QString target = fixtures.folder + QStringLiteral("/backup.mdb");
    for (auto _ : state)
        engine.backupDatabase(target);
}

void DatabaseRestore(benchmark::State &state)
{
    Backup::Engine engine(fixtures.settings);
    for (auto _ : state)
        engine.restoreDatabase(fixtures.backup);
}

void Export(benchmark::State &state)
{
    const QString target = fixtures.folder + QStringLiteral("/export.db");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        auto cn = Connection::open(fixtures.live, fixtures.settings.key);
        cn->Execute(QStringLiteral("ATTACH DATABASE ? AS x"), {target});
        cn->Execute(QStringLiteral("SELECT sqlcipher_export('x')"));
        cn->Execute(QStringLiteral("DETACH DATABASE x"));
    }
}

void LogWrite(benchmark::State &state)
{
    const QDateTime at = QDateTime::currentDateTime();
    for (auto _ : state)
        OperationsLog::Write(QStringLiteral("a"), QStringLiteral("公司"), QStringLiteral("打开销售窗口"), at);
}

// The initialisation of every group on the copy, in one transaction as its
// write job runs it: the whole time and the longest gap between two
// progress reports. Run after the cases, which need the copy's rows.
struct InitialisationTimes
{
    double totalMs = 0;
    double longestGapMs = 0;
    double longestGapCpuMs = 0; // the worker's own CPU time in that gap
    QString longestGapTable;
};

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

InitialisationTimes initialiseCopy()
{
    InitialisationTimes out;
    auto cn = Connection::open(fixtures.live, fixtures.settings.key);
    QList<int> every;
    for (int i = 0; i < Initialisation::groups().size(); ++i)
        every << i;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double lastCpu = threadCpuMs();
    Transaction tx(*cn);
    Initialisation::Run(*cn, every, QString(), [&](const QString &table, qint64, qint64) {
        const qint64 now = clock.elapsed();
        const double cpu = threadCpuMs();
        if (double(now - last) > out.longestGapMs) {
            out.longestGapMs = double(now - last);
            out.longestGapCpuMs = cpu - lastCpu;
            out.longestGapTable = table;
        }
        last = now;
        lastCpu = cpu;
    });
    tx.commit();
    out.totalMs = double(clock.elapsed());
    return out;
}

} // namespace

BENCHMARK(DatabaseBackup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DatabaseRestore)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Export)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LogWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        makeFixtures();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the admin fixtures could not be made: %s\n", e.what());
        return 1;
    }
    Bench::ratioGoal("admin/backup", "DatabaseBackup", "Export", 2);
    Bench::ratioGoal("admin/restore", "DatabaseRestore", "Export", 2);
    Bench::timeGoal("admin/log-write", "LogWrite", 5);
    const int rc = Bench::run(argc, argv);
    Bench::printTime("admin/backup-progress-gap", fixtures.backupGapMs, 100);
    Bench::printTime("admin/restore-progress-gap", fixtures.restoreGapMs, 100);
    const InitialisationTimes init = initialiseCopy();
    std::printf("initialisation of the copy: %.0f ms; its longest gap: %.0f ms wall, %.1f ms CPU, in %s\n",
                init.totalMs, init.longestGapMs, init.longestGapCpuMs, qPrintable(init.longestGapTable));
    Bench::printTime("admin/initialisation-progress-gap", init.longestGapMs, 100);
    return rc;
}
