/*
 * Runs real jobs against a real database and looks at them from the painting thread while they run
 * and after they end. Most tests park a job at a Gate: the test waits until the job has reached
 * it, acts on the process connection or the job, then opens the gate or cancels, and waits for
 * idle() before it looks at the results. The JobsChild tests are bodies for a second process,
 * which lets the Jobs tests see what remains after a kill or a normal end. The row counts expected
 * assume that jobs_rows is empty when a test in the Jobs group begins.
 */
#include "jobs.h"

#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/schema.h"
#include "core/PlumeSuperData/worktable.h"
#include "platform/installation.h"
#include "jobtesting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

// A namespace-scope object, so the table is registered before the tests run and open the database.
Schema::Registrar reg(Schema::Table{QStringLiteral("jobs_rows"),
                                    {{QStringLiteral("n"), Schema::ColumnType::Integer, {}},
                                     {QStringLiteral("t"), Schema::ColumnType::Text, {}}},
                                    {}});

// Asks for the connection at each call and keeps no reference, since two tests reset the process
// connection midway. On a job's worker the same call would give the job's connection.
Connection &process()
{
    return *ProcessConnection::get();
}

// The table name can be replaced, which the tests use to provoke an error with a missing table and
// to count the temporary tables of a reader.
qint64 count(Connection &cn, const QString &table = QStringLiteral("jobs_rows"))
{
    return JobTesting::rowCount(cn, table);
}

// Inserts n = from up to from + rows - 1, so addRows(cn, 10, 5) adds 10 to 14. The tests choose
// ranges that do not overlap, so that a count tells which of the writes took effect.
void addRows(Connection &cn, int from, int rows)
{
    for (int i = from; i < from + rows; ++i)
        cn.Execute(QStringLiteral("INSERT INTO jobs_rows (n, t) VALUES (?, ?)"), {i, QStringLiteral("row")});
}

using JobTesting::Gate;
using JobTesting::idle;
using JobTesting::childHome;
using JobTesting::startChild;

// A statement that runs for minutes unless it is stopped.
const QString Endless = QStringLiteral(
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000000000) SELECT count(*) FROM c");

} // namespace

TEST(Jobs, ResultProgressAndTheCountOfRunningJobs)
{
    addRows(process(), 0, 10);
    // Made before the job starts, because startJob emits the raised count before it returns. The
    // two signals expected at the end are 1 from the start and 0 from the hand-back.
    QSignalSpy changes(Jobs::Monitor::instance(), &Jobs::Monitor::activeCountChanged);
    Gate gate;
    QThread *worker = nullptr;
    QThread *handedOn = nullptr;
    qint64 result = -1;
    QObject owner;
    auto job = Jobs::start(
        Jobs::Kind::Read, &owner,
        [&](Jobs::Context &ctx) {
            worker = QThread::currentThread();
            ctx.phase(QStringLiteral("数行"));
            ctx.progress(5, 10);
            gate.wait(ctx);
            return count(ctx.cn());
        },
        [&](qint64 n) {
            handedOn = QThread::currentThread();
            result = n;
        });
    // Needs no waiting: the count is raised on this thread inside startJob, whether or not a
    // worker has picked the job up.
    EXPECT_EQ(Jobs::activeCount(), 1);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return gate.reached == 1; }));
    // The job set its phase and progress before it reached the gate, so both are in place by now.
    const Jobs::Progress p = job->progress();
    EXPECT_EQ(p.done, 5);
    EXPECT_EQ(p.total, 10);
    EXPECT_EQ(p.phase, QStringLiteral("数行"));
    EXPECT_TRUE(job->running());
    gate.open = true;
    ASSERT_TRUE(idle());
    EXPECT_EQ(result, 10);
    EXPECT_NE(worker, QCoreApplication::instance()->thread());
    // The hand-back is queued to the Monitor, which belongs to the thread that first asked for it,
    // here the painting thread through the spy above.
    EXPECT_EQ(handedOn, QCoreApplication::instance()->thread());
    // The ended flag is set after the result callback and before the count falls, so a count of 0
    // means that running() is already false.
    EXPECT_FALSE(job->running());
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 0);

    // An error reaches the failed callback as the user's message.
    QString error;
    Jobs::start(
        Jobs::Kind::Read, &owner, [](Jobs::Context &ctx) { return count(ctx.cn(), QStringLiteral("no_such_table")); },
        [](qint64) { ADD_FAILURE() << "no result expected"; }, [&](const QString &e) { error = e; });
    ASSERT_TRUE(idle());
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_table"))) << error.toStdString();
}

TEST(Jobs, ReadersDoNotWaitForTheWriterNorTheWriterForReaders)
{
    addRows(process(), 0, 10);
    // The process connection holds a write transaction: a job still reads,
    // at once, what was committed.
    {
        Transaction tx(process());
        addRows(process(), 10, 5);
        qint64 seen = -1;
        QElapsedTimer clock;
        clock.start();
        Jobs::start(Jobs::Kind::Read, nullptr, [](Jobs::Context &ctx) { return count(ctx.cn()); },
                    [&](qint64 n) { seen = n; });
        // The job starts and ends while the transaction above is still open: a read job takes only
        // the file name from the process connection and does not claim it.
        ASSERT_TRUE(idle());
        // The five rows added in the open transaction are not visible to another connection, so
        // the job counts 10 and not 15.
        EXPECT_EQ(seen, 10);
        EXPECT_LT(clock.elapsed(), 1000);
        tx.commit();
    }
    // A job holds its snapshot: the writer commits meanwhile without
    // waiting, and the job's reads all see the state it began with.
    Gate gate;
    QPair<qint64, qint64> seen {-1, -1};
    Jobs::start(
        Jobs::Kind::Read, nullptr,
        [&](Jobs::Context &ctx) {
            // Reading once before the gate settles the snapshot in any case: in a deferred
            // transaction SQLite takes it only at the first read.
            const qint64 first = count(ctx.cn());
            gate.wait(ctx);
            return qMakePair(first, count(ctx.cn()));
        },
        [&](QPair<qint64, qint64> n) { seen = n; });
    ASSERT_TRUE(TestEnv::waitUntil([&] { return gate.reached == 1; }));
    QElapsedTimer clock;
    clock.start();
    {
        Transaction tx(process());
        addRows(process(), 15, 5);
        tx.commit();
    }
    EXPECT_LT(clock.elapsed(), 1000);
    gate.open = true;
    ASSERT_TRUE(idle());
    // The job began after the first block had committed 10 + 5 rows. Its second count comes after
    // the commit of five more and must still be 15, while the process connection already sees 20.
    EXPECT_EQ(seen, qMakePair(qint64(15), qint64(15)));
    EXPECT_EQ(count(process()), 20);
}

TEST(Jobs, CancelStopsARunningStatementAtOnceAndHandsNothingBack)
{
    std::atomic<bool> started {false};
    bool handed = false;
    QObject owner;
    // Both callbacks set the flag, so an interrupted statement that was reported as a failure
    // would be noticed as well as a result.
    auto job = Jobs::start(
        Jobs::Kind::Read, &owner,
        [&](Jobs::Context &ctx) {
            started = true;
            qint64 n = 0;
            ctx.cn().forEachRow(Endless, {}, [&n](const VariantList &r) {
                n = r.at(0).toInt64();
                return false;
            });
            return n;
        },
        [&](qint64) { handed = true; }, [&](const QString &) { handed = true; });
    ASSERT_TRUE(TestEnv::waitUntil([&] { return started.load(); }));
    // The started flag is raised just before the statement begins; the pause makes it likely that
    // the cancel meets a running statement and not the gap before it.
    QThread::msleep(50);   // inside the statement
    QElapsedTimer clock;
    clock.start();
    // Works in two ways: it interrupts the connection in use, and it sets the flag that the
    // statement's progress handler asks for. The error the statement then ends with is dropped by
    // Job::run, because the job counts as cancelled.
    job->cancel();
    ASSERT_TRUE(idle());
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(handed);

    // Interrupted from outside the job (the connection's own interrupt): the
    // statement ends with its error, promptly.
    std::atomic<Connection *> running {nullptr};
    QString error;
    Jobs::start(
        Jobs::Kind::Read, nullptr,
        [&](Jobs::Context &ctx) {
            running = &ctx.cn();
            return ctx.cn().forEachRow(Endless, {}, [](const VariantList &) { return false; });
        },
        [](qint64) {}, [&](const QString &e) { error = e; });
    ASSERT_TRUE(TestEnv::waitUntil([&] { return running.load() != nullptr; }));
    QThread::msleep(50);
    clock.restart();
    // The job itself is not cancelled here, so run() keeps the error and it reaches the failed
    // callback. The pointer is good because the job still holds its connection inside the
    // statement.
    running.load()->interrupt();
    ASSERT_TRUE(idle());
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(error, QStringLiteral("操作已取消"));
}

TEST(Jobs, ACancelledJobLeavesNoWorkTableNoReadTransaction)
{
    addRows(process(), 0, 10);
    Gate gate;
    auto job = Jobs::start(
        Jobs::Kind::Read, nullptr,
        [&](Jobs::Context &ctx) {
            WorkTable work(ctx.cn(), QStringLiteral("Zj_report"), {{QStringLiteral("n"), Schema::ColumnType::Integer, {}}});
            ctx.cn().Execute(QStringLiteral("INSERT INTO ") + work.name() + QStringLiteral(" SELECT n FROM jobs_rows"));
            // A table the job's code leaves behind, and one made through the
            // process connection as the engines do.
            ctx.cn().Execute(QStringLiteral("CREATE TEMP TABLE left_behind (a)"));
            // Names no connection and so takes the process connection, which runRead has bound to
            // the job's reader on this thread; the check below confirms the binding.
            WorkTable viaProcess(QStringLiteral("Zj_other"), {{QStringLiteral("n"), Schema::ColumnType::Integer, {}}});
            EXPECT_EQ(ProcessConnection::get().get(), &ctx.cn());
            count(ctx.cn());
            gate.wait(ctx);
            return 0;
        },
        [](int) { ADD_FAILURE() << "a cancelled job hands nothing back"; });
    ASSERT_TRUE(TestEnv::waitUntil([&] { return gate.reached == 1; }));
    // Committed after the job took its snapshot. If the job's read transaction stayed open, SQLite
    // could not move this change out of the log and the checkpoint below would fail.
    addRows(process(), 10, 1);
    // The gate is never opened in this test, so the job can leave its wait only through the
    // cancel.
    job->cancel();
    ASSERT_TRUE(idle());
    EXPECT_EQ(Jobs::activeCount(), 0);
    // The reader goes back to the pool while runRead unwinds, before the hand-back is queued, so
    // the number is settled once idle() returns. A reader whose reset failed would not be kept and
    // would leave 0.
    EXPECT_EQ(Jobs::idleReaders(), 1);
    // No read transaction is left open: the log empties.
    EXPECT_TRUE(process().checkpoint());
    // The next job gets the same connection, clean.
    qint64 temps = -1;
    // sqlite_temp_master lists the temporary objects of the connection that asks, so 0 means that
    // neither the work tables nor left_behind reached this job.
    Jobs::start(Jobs::Kind::Read, nullptr, [](Jobs::Context &ctx) { return count(ctx.cn(), QStringLiteral("sqlite_temp_master")); },
                [&](qint64 n) { temps = n; });
    ASSERT_TRUE(idle());
    EXPECT_EQ(temps, 0);
    EXPECT_EQ(Jobs::idleReaders(), 1);
}

TEST(Jobs, AReadJobCannotWrite)
{
    QString error;
    // The pool opens its connections read-only, so the INSERT itself fails and its message comes
    // back through the failed callback.
    Jobs::start(Jobs::Kind::Read, nullptr, [](Jobs::Context &ctx) { addRows(ctx.cn(), 0, 1); return 0; }, [](int) {},
                [&](const QString &e) { error = e; });
    ASSERT_TRUE(idle());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(count(process()), 0);
}

TEST(Jobs, ARecordsetReadInAJobIsHandedBackAndWritesThroughTheProcessConnection)
{
    addRows(process(), 0, 3);
    // Taken here on the painting thread, because inside the job ProcessConnection::get() returns
    // the job's reader.
    const std::shared_ptr<Connection> writer = ProcessConnection::get();
    QThread *painting = QCoreApplication::instance()->thread();
    std::shared_ptr<Recordset> list;
    QObject owner;
    Jobs::start(
        Jobs::Kind::Read, &owner,
        [writer, painting](Jobs::Context &ctx) {
            auto rs = std::make_shared<Recordset>();
            rs->Open(QStringLiteral("SELECT n, t FROM jobs_rows ORDER BY n"), ProcessConnection::get());
            EXPECT_NE(rs->ActiveConnection().get(), writer.get());
            EXPECT_EQ(rs->ActiveConnection().get(), &ctx.cn());
            // Done before the recordset leaves the job: the reader goes back to the pool
            // afterwards and may serve another job, so the recordset must not keep writing or
            // reading through it.
            rs->setActiveConnection(writer);
            // Must happen on the worker, since Qt lets an object be moved only from the thread it
            // currently belongs to.
            rs->moveToThread(painting);
            return rs;
        },
        [&](std::shared_ptr<Recordset> rs) { list = std::move(rs); });
    ASSERT_TRUE(idle());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->thread(), painting);
    ASSERT_EQ(list->RecordCount(), 3);

    // The read connection was read-only: an edit, an addition and a deletion
    // reach the file only through the process connection.
    list->Fields(QStringLiteral("t")) = Variant(QStringLiteral("changed"));
    list->Update();
    list->AddNew();
    list->Fields(QStringLiteral("n")) = Variant(10);
    list->Update();
    // The rows are now 0, 1, 2 and 10. The last is the added one and the one before it is 2, so
    // the deletion takes row 2 and three rows remain.
    list->MoveLast();
    list->MovePrevious();
    list->Delete();
    EXPECT_EQ(count(process()), 3);
    EXPECT_EQ(process().firstValue(QStringLiteral("SELECT t FROM jobs_rows WHERE n = 0")).toText(),
              QStringLiteral("changed"));
    // Of 2 and 10 only one is left, and the next line shows that it is 10.
    EXPECT_EQ(process().firstValue(QStringLiteral("SELECT count(*) FROM jobs_rows WHERE n IN (2, 10)")).toInt64(), 1);
    EXPECT_EQ(process().firstValue(QStringLiteral("SELECT count(*) FROM jobs_rows WHERE n = 10")).toInt64(), 1);
}

TEST(Jobs, AWriteJobHoldsTheProcessConnectionInOneTransaction)
{
    addRows(process(), 0, 10);
    Gate gate;
    QStringList order;
    QObject owner;
    Jobs::start(
        Jobs::Kind::Write, &owner,
        [&](Jobs::Context &ctx) {
            addRows(ctx.cn(), 100, 5);
            ctx.progress(5, 10);
            // Held until the commit and then passed to the job's runner, which queues it for the
            // painting thread. finish() runs that queue before the result callback, hence the
            // order "said", "done".
            ctx.cn().afterCommit([&order] { order << QStringLiteral("said"); });
            gate.wait(ctx);
            // On the worker this is the process connection the job has adopted, so these rows join
            // the same transaction as the five above.
            addRows(*ProcessConnection::get(), 105, 5);
            return 10;
        },
        [&](int) { order << QStringLiteral("done"); });
    ASSERT_TRUE(TestEnv::waitUntil([&] { return gate.reached == 1; }));

    // Meanwhile the painting thread is refused at once, never joins the
    // job's transaction and may still show a box.
    QElapsedTimer clock;
    clock.start();
    // A write, a read and the opening of a transaction are tried in turn, and each must throw Busy
    // at once instead of waiting for the job.
    for (const auto &use : std::vector<std::function<void()>>{
             [] { addRows(process(), 200, 1); }, [] { count(process()); }, [] { Transaction tx(process()); }}) {
        try {
            use();
            ADD_FAILURE() << "the connection was used from the painting thread";
        } catch (const DataError &e) {
            EXPECT_EQ(e.kind(), DataError::Kind::Busy);
        }
    }
    EXPECT_LT(clock.elapsed(), 100);
    // Asked on the painting thread, this does not count the transaction that the job holds open on
    // its worker.
    EXPECT_FALSE(Connection::anyTransactionOpen());
    // The refusal comes from claiming the connection, before the job is counted as active, so the
    // later idle() has nothing extra to wait for.
    EXPECT_THROW(Jobs::start(Jobs::Kind::Write, nullptr, [](Jobs::Context &) { return 0; }, [](int) {}), DataError);
    // A reader sees none of it yet.
    qint64 seen = -1;
    Jobs::start(Jobs::Kind::Read, nullptr, [](Jobs::Context &ctx) { return count(ctx.cn()); }, [&](qint64 n) { seen = n; });
    // Waits for the value and not for idle(), since the write job is still parked at its gate and
    // keeps the count above 0.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return seen >= 0; }));
    EXPECT_EQ(seen, 10);

    gate.open = true;
    ASSERT_TRUE(idle());
    // What was queued after the commit ran on this thread, before the result.
    EXPECT_EQ(order, (QStringList{"said", "done"}));
    // The first 10 rows, five written before the gate and five after it.
    EXPECT_EQ(count(process()), 20);

    // A job that fails or is cancelled leaves nothing; the connection works.
    QString error;
    Jobs::start(
        Jobs::Kind::Write, &owner,
        [](Jobs::Context &ctx) -> int {
            addRows(ctx.cn(), 300, 5);
            // Leaves the function before runWrite can commit, so the five rows above are rolled
            // back; the text of the DataError becomes the message handed to the failed callback.
            throw DataError(DataError::Kind::General, QStringLiteral("写入失败"));
        },
        [](int) {}, [&](const QString &e) { error = e; });
    ASSERT_TRUE(idle());
    EXPECT_EQ(error, QStringLiteral("写入失败"));
    Gate second;
    auto cancelled = Jobs::start(
        Jobs::Kind::Write, &owner,
        [&](Jobs::Context &ctx) {
            addRows(ctx.cn(), 400, 5);
            ctx.cn().afterCommit([] { ADD_FAILURE() << "rolled back: nothing is said"; });
            second.wait(ctx);
            return 0;
        },
        [](int) { ADD_FAILURE() << "cancelled"; });
    ASSERT_TRUE(TestEnv::waitUntil([&] { return second.reached == 1; }));
    cancelled->cancel();
    ASSERT_TRUE(idle());
    // Still 20: neither the rows from 300 nor those from 400 were committed.
    EXPECT_EQ(count(process()), 20);
    // Shows that the cancelled job gave the connection back, as the painting thread can write
    // through it again.
    addRows(process(), 500, 1);
    EXPECT_EQ(count(process()), 21);
}

// The child of the next test: a write job that stops half way and waits to
// be killed.
TEST(JobsChild, WriteUntilKilled)
{
    // In an ordinary run of all tests no child home is set, and the body is skipped.
    if (!childHome())
        GTEST_SKIP() << "started by Jobs.AKilledWriteJobLeavesTheDatabaseAsBefore";
    Jobs::start(
        Jobs::Kind::Write, nullptr,
        [](Jobs::Context &ctx) {
            for (int i = 0; i < 2000; ++i) {
                addRows(ctx.cn(), 1000 + i, 1);
                // Counts towards 4000 although the loop ends at 2000, so the job stops halfway
                // with its rows written but not committed.
                ctx.progress(i, 4000);
            }
            JobTesting::sayAndWaitToBeKilled(ctx, "HALF");
            return 0;
        },
        [](int) {});
    // The condition never holds, so the child stays alive until the parent kills it, and for at
    // most a minute if the parent does not.
    TestEnv::waitUntil([] { return false; }, 60000);
}

TEST(Jobs, AKilledWriteJobLeavesTheDatabaseAsBefore)
{
    addRows(process(), 0, 10);
    QByteArray out;
    ASSERT_TRUE(JobTesting::killChildWhenItSays(QStringLiteral("JobsChild.WriteUntilKilled"), "HALF", &out))
        << out.constData();

    // A fresh open reads the file as it was before the job.
    ProcessConnection::resetForTests();
    EXPECT_EQ(count(process()), 10);
    // A second, separate connection, so that the result does not rest on the process connection
    // alone.
    auto fresh = Connection::open(ProcessConnection::databasePath(), Installation::databaseKey());
    EXPECT_EQ(count(*fresh), 10);
    // Starts at 0, so a quick_check that returned no row at all would fail the test too. A sound
    // database gives a single row with the text ok.
    qint64 ok = 0;
    fresh->forEachRow(QStringLiteral("PRAGMA quick_check"), {}, [&ok](const VariantList &r) {
        ok = r.at(0).toText() == QLatin1String("ok");
        return false;
    });
    EXPECT_EQ(ok, 1);
}

// The child of the next test: reads through a job, writes, and ends.
TEST(JobsChild, ReadWriteAndEnd)
{
    if (!childHome())
        GTEST_SKIP() << "started by Jobs.AProgramThatEndsLeavesOneFile";
    qint64 seen = -1;
    Jobs::start(Jobs::Kind::Read, nullptr, [](Jobs::Context &ctx) { return count(ctx.cn()); }, [&](qint64 n) { seen = n; });
    // The job's reader stays open in the idle pool after this, so the end of the process has a
    // reader to close before the process connection.
    ASSERT_TRUE(idle());
    EXPECT_EQ(seen, 10);
    addRows(process(), 10, 5);
}

TEST(Jobs, AProgramThatEndsLeavesOneFile)
{
    addRows(process(), 0, 10);
    // Closes the parent's connection before the child starts. SQLite removes the log only when the
    // last connection to the file closes, so one left open here would keep the -wal file in place.
    ProcessConnection::resetForTests();
    const QString path = ProcessConnection::databasePath();
    QProcess child;
    startChild(child, QStringLiteral("JobsChild.ReadWriteAndEnd"));
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().constData();
    // Its readers closed before its own connection, which moved the log into
    // the file: the file alone holds every row.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    // Opened only after the look for the -wal file, because opening a database in write-ahead mode
    // can create that file again. The 15 rows are the parent's 10 and the child's 5.
    EXPECT_EQ(count(*Connection::open(path, Installation::databaseKey())), 15);
}
