#pragma once
// Long work off the painting thread (docs/jobs.md).
//
// A job runs a function on a worker thread and hands its result back to its
// owner (a window) on the painting thread. A read job reads through a
// connection of its own from a small pool (one snapshot of the database for
// the whole job: the write-ahead log lets it read while the process
// connection writes); a write job holds the process connection in one
// transaction, and the connection refuses every other thread meanwhile.
//
//   auto job = Jobs::start(Jobs::Kind::Read, this,
//       [from, to](Jobs::Context &ctx) { return Statements::income(ctx.cn(), from, to, ctx); },
//       [this](Statements::Rows rows) { show(rows); },
//       [this](const QString &error) { report(error); });
//   ...
//   job->cancel();   // the window closed: nothing is handed back
//
// Windows use JobRunner (controls/JobRunner) on top of this, which adds the
// progress on screen, the restart on a second refresh and the cancel on close.

#include "core/PlumeSuperData/connection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace Jobs {

enum class Kind {
    Read,   // a read connection of its own, one read transaction
    Write   // the process connection, one write transaction
};

// Thrown by Context::check (and so by progress and phase) once the job was
// cancelled. Any error after a cancel counts as the cancel.
struct Cancelled : std::exception
{
    const char *what() const noexcept override { return "cancelled"; }
};

// Where a job stands, for the window's progress.
struct Progress
{
    qint64 done = 0;
    qint64 total = 0;      // 0: unknown (a busy bar)
    QString phase;         // a text for the bar, or empty
};

class Job;

// What the job's function sees on its worker thread.
class Context
{
public:
    // Read: the job's read connection (inside one read transaction, so all
    // its reads see one state of the database; its temporary tables are its
    // own and dropped after it). Write: the process connection, inside the
    // job's one transaction (committed when the function returns, rolled
    // back when it throws or the job was cancelled). ProcessConnection::get()
    // on the worker gives the same connection.
    Connection &cn() const { return *m_cn; }
    bool cancelled() const;
    // Throws Cancelled when the job was cancelled.
    void check() const;
    // A count and its total (0: unknown); checks for a cancel.
    void progress(qint64 done, qint64 total);
    // A text for what the job does now; checks for a cancel.
    void phase(const QString &text);

private:
    friend class Job;
    Context(Job &job, Connection &cn) : m_job(job), m_cn(&cn) {}
    Job &m_job;
    Connection *m_cn;
};

using Work = std::function<void(Context &)>;
// Runs on the owner's thread once the work ended: with an empty text when it
// went through, with the error's message (for the user) when it failed.
using Then = std::function<void(const QString &error)>;

// One job. Made by start(); the facility keeps it until it has ended, so the
// owner may drop its pointer at any time.
class Job : public std::enable_shared_from_this<Job>
{
public:
    Kind kind() const { return m_kind; }
    // Asks the job to stop, from any thread: its function sees cancelled(),
    // a statement running on its connection stops at once, and nothing is
    // handed back. A write job rolls back.
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // True until the job has ended and its result was handed back (or
    // dropped).
    bool running() const { return !m_ended.load(std::memory_order_acquire); }
    Progress progress() const;

    // Internal: made by start().
    Job(Kind kind, QObject *owner, Work work, Then then);

private:
    friend class Context;
    friend std::shared_ptr<Job> startJob(Kind, QObject *, Work, Then);
    void run();
    void runRead();
    void runWrite();
    void runWork(Context &ctx);
    void finish(const QString &error);
    void setConnection(Connection *cn);

    Kind m_kind;
    QPointer<QObject> m_owner;
    bool m_hadOwner;
    Work m_work;
    Then m_then;
    QString m_file, m_key;                 // the database, taken on the painting thread
    std::shared_ptr<Connection> m_writer;  // a write job's process connection
    std::vector<std::function<void()>> m_afterCommit;   // queued by its committed transaction
    std::atomic<bool> m_cancelled {false};
    std::atomic<bool> m_ended {false};
    std::atomic<qint64> m_done {0}, m_total {0};
    mutable std::mutex m_lock;             // the phase text and the connection in use
    QString m_phase;
    Connection *m_running = nullptr;
};

// Starts a job: `work` on a worker, then `then` on the owner's thread (the
// owner lives on the painting thread). Nothing is handed back when the owner
// was destroyed or the job was cancelled. A write job is refused with
// DataError (Busy) while another write job holds the process connection or a
// transaction is open on it.
std::shared_ptr<Job> startJob(Kind kind, QObject *owner, Work work, Then then);

// The same with a result: `work` returns a value, which `done` receives on
// the owner's thread; `failed` gets the error's message.
template <typename WorkFn, typename DoneFn>
std::shared_ptr<Job> start(Kind kind, QObject *owner, WorkFn work, DoneFn done,
                           std::function<void(const QString &)> failed = {})
{
    using Result = std::decay_t<std::invoke_result_t<WorkFn &, Context &>>;
    auto result = std::make_shared<std::optional<Result>>();
    return startJob(
        kind, owner, [result, work = std::move(work)](Context &ctx) mutable { result->emplace(work(ctx)); },
        [result, done = std::move(done), failed = std::move(failed)](const QString &error) mutable {
            if (!error.isEmpty()) {
                if (failed)
                    failed(error);
            } else if (result->has_value()) {
                done(std::move(**result));
            }
        });
}

// Jobs started and not yet handed back, in the whole process.
int activeCount();

// Tells when the number of running jobs changes (on the painting thread):
// the scenario runner's wait-idle waits for 0.
class Monitor : public QObject
{
    Q_OBJECT
public:
    static Monitor *instance();

signals:
    void activeCountChanged(int count);

private:
    Monitor() = default;
};

// Read connections kept for the next job (tests look at them).
int idleReaders();

} // namespace Jobs
