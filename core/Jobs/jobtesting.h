#pragma once
// Test helpers of the worker facility: a job that waits for the test, a row
// count, and waiting until no job runs.

#include "jobs.h"
#include "testenv.h"

#include <QThread>

#include <atomic>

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

} // namespace JobTesting
