#pragma once
// Test helpers of the worker facility: a job that waits for the test, a row
// count, waiting until no job runs, and a child process of the test program
// on the test's database (to be killed half way through a write job).

#include "jobs.h"
#include "testenv.h"

#include "platform/installation.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace JobTesting {

// A job's code waits at the gate (polling its cancel) until the test opens
// it; `reached` counts the jobs that got there.
struct Gate
{
    std::atomic<bool> open {false};
    std::atomic<int> reached {0};
    void wait(Jobs::Context &ctx)
    {
        ++reached;
        while (!open) {
            ctx.check();
            QThread::msleep(2);
        }
    }
};

// Starts as many read jobs as run at once, each waiting at the gate, so that
// the next read job waits its turn; true once all of them are there.
inline bool holdWorkers(Gate &gate)
{
    const int workers = 4;
    for (int i = 0; i < workers; ++i)
        Jobs::start(Jobs::Kind::Read, nullptr, [&gate](Jobs::Context &ctx) { gate.wait(ctx); return 0; }, [](int) {});
    return TestEnv::waitUntil([&] { return gate.reached == workers; });
}

inline qint64 rowCount(Connection &cn, const QString &table)
{
    qint64 n = -1;
    cn.forEachRow(QStringLiteral("SELECT count(*) FROM ") + table, {}, [&n](const VariantList &r) {
        n = r.at(0).toInt64();
        return false;
    });
    return n;
}

// Runs the event loop until every job has ended and handed back.
inline bool idle()
{
    return TestEnv::waitUntil([] { return Jobs::activeCount() == 0; });
}

// Starts this test program for one test (a gtest filter such as
// "JobsChild.WriteUntilKilled") on this test's program folder.
inline void startChild(QProcess &child, const QString &test)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLUME_JOBS_CHILD_HOME"), Installation::programFolder());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
}

// In a child started by startChild: takes the parent's program folder and
// returns true; in a test run of its own, false (the test skips).
inline bool childHome()
{
    const QByteArray home = qgetenv("PLUME_JOBS_CHILD_HOME");
    if (home.isEmpty())
        return false;
    qputenv("PLUME_HOME", home);
    Installation::reset();
    ProcessConnection::resetForTests();
    return true;
}

// In a child: says `mark` on its output and waits, inside its job, to be
// killed.
[[noreturn]] inline void sayAndWaitToBeKilled(Jobs::Context &ctx, const char *mark)
{
    std::printf("%s\n", mark);
    std::fflush(stdout);
    for (;;) {
        ctx.check();
        QThread::msleep(10);
    }
}

// Starts the child test, waits until it says `mark` and kills it (SIGKILL).
// False, with what the child wrote in `output`, when it never said it.
inline bool killChildWhenItSays(const QString &test, const char *mark, QByteArray *output = nullptr)
{
    QProcess child;
    startChild(child, test);
    QByteArray out;
    const bool said = child.waitForStarted() && TestEnv::waitUntil([&] {
        out += child.readAllStandardOutput();
        return out.contains(mark);
    }, 60000);
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    if (output)
        *output = out;
    return said;
}

} // namespace JobTesting
