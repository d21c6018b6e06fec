/*
 * Measures a background job as the user would feel it: total time, first paint of a progress bar
 * and longest stretch in which the event loop did not turn. measureJob() runs the trigger inside
 * its own event loop, with StallMeter and FirstPaint watching, until the job count returns to zero
 * or the time is up.
 */
#include "jobtiming.h"

#include "core/Jobs/jobs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>

namespace Bench {

struct StallMeter::Impl
{
    QTimer tick;
    QElapsedTimer clock;
    qint64 lastNs = 0;
    qint64 longestNs = 0;
};

StallMeter::StallMeter() : m(new Impl)
{
    m->tick.setTimerType(Qt::PreciseTimer);
    m->tick.setInterval(1);
    // A blocked event loop delivers no ticks, so the gap between two of them shows the stall:
    // ticks at 5 ms and 48 ms give 43 ms. The timer's own interval is part of each gap.
    QObject::connect(&m->tick, &QTimer::timeout, [this] {
        const qint64 now = m->clock.nsecsElapsed();
        m->longestNs = std::max(m->longestNs, now - m->lastNs);
        m->lastNs = now;
    });
    m->clock.start();
    m->tick.start();
}

StallMeter::~StallMeter()
{
    delete m;
}

double StallMeter::longestMs() const
{
    // The gap up to now counts too (a stall still going on).
    return double(std::max(m->longestNs, m->clock.nsecsElapsed() - m->lastNs)) / 1e6;
}

namespace {

// Notes the first paint of any progress bar.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    double ms = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ms < 0 && event->type() == QEvent::Paint && qobject_cast<QProgressBar *>(watched))
            ms = double(m_clock.nsecsElapsed()) / 1e6;
        // Passes the event on, so that watching does not stop the painting.
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

} // namespace

JobTimes measureJob(const std::function<void()> &trigger, int timeoutMs)
{
    JobTimes times;
    QElapsedTimer clock;
    QEventLoop loop;
    bool started = false;
    // The count is zero before the job begins as well, so zero means finished only once a job was
    // seen.
    auto ended = [&] { return started && Jobs::activeCount() == 0; };
    QObject guard;
    QObject::connect(Jobs::Monitor::instance(), &Jobs::Monitor::activeCountChanged, &guard, [&](int count) {
        if (count > 0)
            started = true;
        if (ended())
            loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        times.timedOut = true;
        loop.quit();
    });
    FirstPaint paint(clock);
    StallMeter stalls;
    // Deferred until the loop runs, because a quit() before exec() would be lost. If no job ever
    // starts, the timeout ends the wait.
    QTimer::singleShot(0, &guard, [&] {
        clock.start();
        timeout.start(timeoutMs);
        trigger();
        if (Jobs::activeCount() > 0)
            started = true;
        // Covers a job that began and ended within the trigger.
        if (ended())
            loop.quit();
    });
    loop.exec();
    times.totalMs = double(clock.nsecsElapsed()) / 1e6;
    times.firstProgressMs = paint.ms;
    times.longestStallMs = stalls.longestMs();
    return times;
}

} // namespace Bench
