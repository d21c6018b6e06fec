#include "kvttimer.h"

#include <QList>
#include <QTimer>

KVTtimerError::KVTtimerError() : std::runtime_error("No timers available") {}

namespace {

// One row per platform timer slot; rows are numbered from 1 outside.
struct Row
{
    std::shared_ptr<KVTtimer> timer;   // keeps a running timer alive
    int id = 0;                        // 0: the row is free
    bool busy = false;
    QTimer *platform = nullptr;        // nullptr for a timer on the manual clock
    qint64 due = 0;                    // on the manual clock: when it ticks next
    int period = 0;
};

// The manual clock of the tests, when one is installed.
struct Manual
{
    qint64 now = 0;
    int nextId = 1000000; // apart from the platform's timer ids
};
Manual *g_manual = nullptr;

// Never destroyed: timers still running when the program ends must not
// reach a table that is being torn down.
QList<Row> &rows()
{
    static auto *table = new QList<Row>;
    return *table;
}

// Rows are found by their owner as well as by id: the platform reuses the
// ids of timers it has freed, so after a failed Tick the failed object's old
// id may already belong to another object's timer.
qsizetype findRow(const KVTtimer *owner, int id)
{
    if (id == 0)
        return -1;
    const QList<Row> &t = rows();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i).id == id && t.at(i).timer.get() == owner)
            return i;
    return -1;
}

// The row of a platform timer (its callback).
qsizetype findRow(const QTimer *platform)
{
    const QList<Row> &t = rows();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i).id != 0 && t.at(i).platform == platform)
            return i;
    return -1;
}

void discard(QTimer *platform)
{
    if (!platform)
        return;
    platform->stop();
    // It may be the timer whose timeout is running right now.
    platform->deleteLater();
}

void callback(QTimer *platform, const KVTtimer *owner, int id);

int startPlatformTimer(KVTtimer *timer, int period)
{
    QTimer *platform = nullptr;
    int id = 0;
    if (g_manual) {
        id = g_manual->nextId++;
    } else {
        platform = new QTimer;
        platform->start(period);
        id = platform->timerId();
        if (id <= 0) {
            delete platform;
            throw KVTtimerError();
        }
        QObject::connect(platform, &QTimer::timeout, platform, [timer, id, platform]() { callback(platform, timer, id); });
    }

    QList<Row> &t = rows();
    qsizetype free = -1;
    for (qsizetype i = 0; i < t.size() && free < 0; ++i)
        if (t.at(i).id == 0)
            free = i;
    if (free < 0) {
        free = t.size();
        t.resize(t.size() + 5);
    }
    Row &row = t[free];
    row.timer = timer->shared_from_this();
    row.id = id;
    row.busy = false;
    row.platform = platform;
    row.period = period;
    row.due = g_manual ? g_manual->now + period : 0;
    return id;
}

// Frees the row of the id; the object it held is released last, as that may
// end it.
void killPlatformTimer(const KVTtimer *owner, int id)
{
    const qsizetype i = findRow(owner, id);
    if (i < 0)
        return;
    Row &row = rows()[i];
    discard(std::exchange(row.platform, nullptr));
    row.id = 0;
    row.busy = false;
    std::shared_ptr<KVTtimer> released = std::move(row.timer);
    released.reset();
}

// The row of a tick: a platform timer's by its timer, a manual one's by its
// owner and id.
qsizetype tickRow(QTimer *platform, const KVTtimer *owner, int id)
{
    return platform ? findRow(platform) : findRow(owner, id);
}

void callback(QTimer *platform, const KVTtimer *owner, int id)
{
    qsizetype i = tickRow(platform, owner, id);
    if (i < 0) {
        discard(platform);     // a stray timer
        return;
    }
    if (rows().at(i).busy)
        return;                // this period is dropped
    rows()[i].busy = true;
    std::shared_ptr<KVTtimer> timer = rows().at(i).timer;
    bool failed = false;
    try {
        timer->RaiseTick();
    } catch (...) {
        failed = true;
    }
    // The handler may have stopped or restarted timers: find the row again.
    i = tickRow(platform, owner, id);
    if (i < 0)
        return;
    if (failed) {
        // Stopped for good; the object keeps its id and Enabled, but no row
        // answers to it any more, so switching it off or releasing it later
        // cannot reach a timer that has been given the same id since.
        killPlatformTimer(timer.get(), rows().at(i).id);
        return;
    }
    rows()[i].busy = false;
}

} // namespace

std::shared_ptr<KVTtimer> KVTtimer::create()
{
    return std::shared_ptr<KVTtimer>(new KVTtimer);
}

KVTtimer::~KVTtimer()
{
    if (m_timerId != 0) {
        try {
            killPlatformTimer(this, m_timerId);
        } catch (...) {
        }
    }
}

void KVTtimer::setEnabled(bool newValue)
{
    if (newValue == m_enabled)
        return;
    m_enabled = newValue;
    if (m_interval == 0)
        return;
    if (newValue) {
        m_timerId = startPlatformTimer(this, m_interval);
    } else if (m_timerId != 0) {
        killPlatformTimer(this, m_timerId);
        m_timerId = 0;
    }
}

void KVTtimer::setInterval(qint32 newInterval)
{
    if (newInterval == m_interval)
        return;
    m_interval = newInterval;
    if (m_timerId != 0) {
        killPlatformTimer(this, m_timerId);
        m_timerId = 0;
    }
    if (newInterval != 0 && m_enabled)
        m_timerId = startPlatformTimer(this, newInterval);
}

void KVTtimer::RaiseTick()
{
    emit Tick();
}

namespace KVTtimerSupport {

ManualClock::ManualClock()
{
    if (!g_manual)
        g_manual = new Manual;
}

ManualClock::~ManualClock()
{
    // Timers left on the clock stop ticking; their rows are freed.
    QList<Row> &t = rows();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i).id != 0 && !t.at(i).platform)
            killPlatformTimer(t.at(i).timer.get(), t.at(i).id);
    delete std::exchange(g_manual, nullptr);
}

qint64 ManualClock::now() const
{
    return g_manual ? g_manual->now : 0;
}

void ManualClock::advance(qint64 ms)
{
    if (!g_manual)
        return;
    const qint64 target = g_manual->now + ms;
    for (;;) {
        // The next tick due by the target time, earliest first.
        qsizetype next = -1;
        const QList<Row> &t = rows();
        for (qsizetype i = 0; i < t.size(); ++i) {
            const Row &r = t.at(i);
            if (r.id != 0 && !r.platform && r.period > 0 && r.due <= target && (next < 0 || r.due < t.at(next).due))
                next = i;
        }
        if (next < 0)
            break;
        Row &row = rows()[next];
        g_manual->now = row.due;
        row.due += row.period;
        callback(nullptr, row.timer.get(), row.id);
        if (!g_manual)
            return;
    }
    g_manual->now = target;
}

int rowCount()
{
    return int(rows().size());
}

int rowOf(const KVTtimer *timer)
{
    const QList<Row> &t = rows();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i).id != 0 && t.at(i).timer.get() == timer)
            return int(i + 1);
    return 0;
}

} // namespace KVTtimerSupport
