#include "jobs.h"

#include "platform/installation.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <set>
#include <vector>

namespace Jobs {

namespace {

// At most this many jobs run at once; more wait their turn.
constexpr int MaxWorkers = 4;
// Read connections kept open for the next job (SQLCipher's key derivation
// makes opening one slow).
constexpr size_t MaxIdleReaders = 3;
// How often SQLite asks a running statement whether its job was cancelled,
// in steps of its program.
constexpr int CancelCheckSteps = 1000;

int g_active = 0;   // on the painting thread only

std::mutex g_jobsLock;
std::set<Job *> g_jobs;   // every job not yet ended, for the end of the process

void stopEverything();

QThreadPool *workers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(MaxWorkers);
        p->setExpiryTimeout(60000);
        // The process ends: cancel what runs and wait for it, so that no
        // worker uses a connection that is being closed.
        qAddPostRoutine(stopEverything);
        return p;
    }();
    return pool;
}

// The read connections of finished jobs, reset, for the next ones.
std::mutex g_readersLock;
std::vector<std::shared_ptr<Connection>> g_idleReaders;

void stopEverything()
{
    {
        std::lock_guard<std::mutex> lock(g_jobsLock);
        for (Job *job : g_jobs)
            job->cancel();
    }
    workers()->waitForDone(10000);
    // Closed before the process connection, so that it closes last and
    // moves the write-ahead log into the file.
    std::lock_guard<std::mutex> lock(g_readersLock);
    g_idleReaders.clear();
}

std::shared_ptr<Connection> takeReader(const QString &file, const QString &key)
{
    {
        std::lock_guard<std::mutex> lock(g_readersLock);
        // Connections to another file (a test moved the program folder)
        // are not used again.
        std::erase_if(g_idleReaders, [&file](const auto &cn) { return cn->fileName() != file; });
        if (!g_idleReaders.empty()) {
            std::shared_ptr<Connection> cn = std::move(g_idleReaders.back());
            g_idleReaders.pop_back();
            return cn;
        }
    }
    return Connection::open(file, key, Connection::DefaultBusyTimeoutMs, Connection::Access::ReadOnly);
}

void giveBack(std::shared_ptr<Connection> cn)
{
    try {
        cn->resetForReuse();
    } catch (...) {
        return;   // closed when the last reference goes
    }
    std::lock_guard<std::mutex> lock(g_readersLock);
    if (g_idleReaders.size() < MaxIdleReaders)
        g_idleReaders.push_back(std::move(cn));
}

QString messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DataError &e) {
        return e.message();
    } catch (const InstallationError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("后台工作失败");
}

} // namespace

bool Context::cancelled() const
{
    return m_job.cancelled();
}

void Context::check() const
{
    if (m_job.cancelled())
        throw Cancelled();
}

void Context::progress(qint64 done, qint64 total)
{
    m_job.m_done.store(done, std::memory_order_relaxed);
    m_job.m_total.store(total, std::memory_order_relaxed);
    check();
}

void Context::phase(const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(m_job.m_lock);
        m_job.m_phase = text;
    }
    check();
}

Job::Job(Kind kind, QObject *owner, Work work, Then then)
    : m_kind(kind), m_owner(owner), m_hadOwner(owner != nullptr), m_work(std::move(work)), m_then(std::move(then))
{
}

void Job::cancel()
{
    m_cancelled.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_running)
        m_running->interrupt();
}

Progress Job::progress() const
{
    Progress p;
    p.done = m_done.load(std::memory_order_relaxed);
    p.total = m_total.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(m_lock);
    p.phase = m_phase;
    return p;
}

void Job::setConnection(Connection *cn)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = cn;
}

void Job::run()
{
    QString error;
    try {
        if (m_kind == Kind::Read)
            runRead();
        else
            runWrite();
    } catch (const Cancelled &) {
    } catch (...) {
        // A statement stopped by the cancel ends with an error: the cancel
        // it is.
        if (!cancelled())
            error = messageOf(std::current_exception());
    }
    finish(error);
}

namespace {

// Undoes, in reverse order, what a job set up on its worker and connection,
// also when the job's function throws.
class Cleanup
{
public:
    ~Cleanup()
    {
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
            }
        }
    }
    void add(std::function<void()> step) { m_steps.push_back(std::move(step)); }

private:
    std::vector<std::function<void()>> m_steps;
};

} // namespace

void Job::runRead()
{
    if (cancelled())
        return;
    std::shared_ptr<Connection> cn = takeReader(m_file, m_key);
    Cleanup cleanup;
    cleanup.add([cn] { giveBack(cn); });
    setConnection(cn.get());
    cleanup.add([this] { setConnection(nullptr); });
    ProcessConnection::bindThread(cn);
    cleanup.add([] { ProcessConnection::bindThread(nullptr); });
    cn->setProgressHandler([this] { return !cancelled(); }, CancelCheckSteps);
    // One read transaction: every read of the job sees one state of the
    // database; nothing is kept (a reader writes only its own temporary
    // tables, which go with it).
    Transaction snapshot(*cn);
    Context ctx(*this, *cn);
    runWork(ctx);
}

void Job::runWork(Context &ctx)
{
    ctx.check();
    m_work(ctx);
    ctx.check();
}

void Job::runWrite()
{
    Connection &cn = *m_writer;
    cn.adopt();
    Cleanup cleanup;
    cleanup.add([&cn] { cn.release(); });
    cleanup.add([&cn] {
        cn.setProgressHandler({});
        cn.setAfterCommitRunner({});
    });
    if (cancelled())
        return;
    setConnection(&cn);
    cleanup.add([this] { setConnection(nullptr); });
    cn.setProgressHandler([this] { return !cancelled(); }, CancelCheckSteps);
    // What is said about the change (Net, a follow-up Call) runs on the
    // painting thread once the transaction has committed.
    // painting thread once the transaction has committed and the connection
    // is free again.
    cn.setAfterCommitRunner([this](std::function<void()> fn) { m_afterCommit.push_back(std::move(fn)); });
    Transaction tx(cn);
    Context ctx(*this, cn);
    runWork(ctx);
    tx.commit();
}

void Job::finish(const QString &error)
{
    std::shared_ptr<Job> self = shared_from_this();
    {
        // Nothing the job held stays with it; the key least of all.
        m_key.fill(QLatin1Char('\0'));
        m_key.clear();
        m_writer.reset();
    }
    QMetaObject::invokeMethod(Monitor::instance(), [self, error] {
        // What a committed write job queued is said whatever became of the
        // window.
        for (auto &fn : std::exchange(self->m_afterCommit, {})) {
            try {
                fn();
            } catch (const std::exception &e) {
                qWarning("after the commit of a job: %s", e.what());
            }
        }
        if (!self->cancelled() && (!self->m_hadOwner || self->m_owner) && self->m_then) {
            try {
                self->m_then(error);
            } catch (const std::exception &e) {
                qWarning("the result of a job: %s", e.what());
            }
        }
        // What the functions hold goes on the painting thread.
        self->m_then = {};
        self->m_work = {};
        {
            std::lock_guard<std::mutex> lock(g_jobsLock);
            g_jobs.erase(self.get());
        }
        self->m_ended.store(true, std::memory_order_release);
        emit Monitor::instance()->activeCountChanged(--g_active);
    }, Qt::QueuedConnection);
}

std::shared_ptr<Job> startJob(Kind kind, QObject *owner, Work work, Then then)
{
    Monitor *monitor = Monitor::instance();
    // The database is open (and its log mode set) before any worker reads.
    std::shared_ptr<Connection> process = ProcessConnection::get();
    auto job = std::make_shared<Job>(kind, owner, std::move(work), std::move(then));
    job->m_file = process->fileName();
    try {
        job->m_key = Installation::databaseKey();
    } catch (const InstallationError &e) {
        throw DataError(DataError::Kind::CannotOpen, e.message());
    }
    if (kind == Kind::Write) {
        process->claimForWorker();
        job->m_writer = process;
    }
    {
        std::lock_guard<std::mutex> lock(g_jobsLock);
        g_jobs.insert(job.get());
    }
    emit monitor->activeCountChanged(++g_active);
    workers()->start([job] { job->run(); });
    return job;
}

int activeCount()
{
    return g_active;
}

Monitor *Monitor::instance()
{
    static Monitor *monitor = new Monitor;
    return monitor;
}

int idleReaders()
{
    std::lock_guard<std::mutex> lock(g_readersLock);
    return int(g_idleReaders.size());
}

} // namespace Jobs
