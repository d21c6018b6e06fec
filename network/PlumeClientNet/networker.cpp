/*
 * Finds the settings row for a worker kind and runs the worker's expiry countdown. arm() starts
 * the timer, each tick raises m_ticks, and the tick that reaches expiryTick stops the timer and
 * hands the worker to the callback. For Login that is the 31st tick of 2000 ms, about 62 seconds
 * before NetSettings::scaled() adjusts the interval.
 */
#include "networker.h"

#include "netsettings.h"

#include "shell/KVTtimer/kvttimer.h"

namespace {

const WorkerRow Rows[] = {
    {WorkerKind::Login, "cLogin", 5, 2000, 31},
    {WorkerKind::System, "cSystem", 5, 2000, 31},    {WorkerKind::Data, "cData", 4, 5000, 41},
    {WorkerKind::SendFile, "cSendFile", 3, 6000, 61}, {WorkerKind::CorrectData, "cCorrectData", 5, 3000, 31},
};

} // namespace

const WorkerRow &workerRow(WorkerKind kind)
{
    for (const WorkerRow &r : Rows)
        if (r.kind == kind)
            return r;
    return Rows[0];
}

Worker::Worker(WorkerKind kind, int entry, qint64 job, QObject *parent)
    : QObject(parent), m_row(&workerRow(kind)), m_entry(entry), m_job(job)
{
}

Worker::~Worker()
{
    if (m_timer) {
        m_timer->setEnabled(false);
        disconnect(m_timer.get(), nullptr, this, nullptr);
    }
}

void Worker::arm(std::function<void(Worker &)> expire)
{
    // A second arm() replaces the callback, but m_ticks runs on from where it stood.
    m_expire = std::move(expire);
    if (!m_timer) {
        m_timer = KVTtimer::create();
        connect(m_timer.get(), &KVTtimer::Tick, this, &Worker::onTick);
    }
    m_timer->setInterval(NetSettings::scaled(m_row->tickMs));
    m_timer->setEnabled(true);
}

// The timer stays with the worker (a tick may be running on it); it goes
// when the worker is deleted, which happens from the event loop.
void Worker::stop()
{
    if (m_timer)
        m_timer->setEnabled(false);
    m_expire = nullptr;
}

void Worker::onTick()
{
    if (++m_ticks < m_row->expiryTick)
        return;
    // Taken out first because stop() clears m_expire.
    auto expire = std::move(m_expire);
    stop();
    if (expire)
        expire(*this);
}
