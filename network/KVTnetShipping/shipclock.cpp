/*
 * Supplies timers behind one interface from two sources of time: Qt's event loop, or a manual
 * clock that moves only when advance() is called. Manual timers register an entry with their
 * clock, and advance() runs the due ones in order on the caller's stack.
 */
#include "shipclock.h"

#include <QTimer>
#include <algorithm>

namespace {

class QtShipTimer : public ShipTimer
{
public:
    explicit QtShipTimer(std::function<void()> tick)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [t = std::move(tick)]() { t(); });
    }
    void start(int ms, bool repeat) override
    {
        m_timer.setSingleShot(!repeat);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock : public ShipClock
{
public:
    std::unique_ptr<ShipTimer> makeTimer(std::function<void()> tick) override
    {
        return std::make_unique<QtShipTimer>(std::move(tick));
    }
};

} // namespace

ShipClock *ShipClock::system()
{
    static SystemClock clock;
    return &clock;
}

struct ManualShipClock::Entry
{
    std::function<void()> tick;
    bool active = false;
    bool repeat = false;
    int interval = 0;
    qint64 due = 0;
    quint64 order = 0; // start order, for ticks due at the same time
};

class ManualShipTimer : public ShipTimer
{
public:
    ManualShipTimer(ManualShipClock *clock, std::function<void()> tick)
        : m_clock(clock)
    {
        m_entry.tick = std::move(tick);
        m_clock->m_timers.push_back(&m_entry);
    }
    // Takes the entry out of the list so that advance() never reaches a destroyed timer. The clock
    // must outlive its timers, as this uses it.
    ~ManualShipTimer() override
    {
        auto &v = m_clock->m_timers;
        v.erase(std::remove(v.begin(), v.end(), &m_entry), v.end());
    }
    void start(int ms, bool repeat) override
    {
        static quint64 counter = 0;
        m_entry.active = true;
        m_entry.repeat = repeat;
        // At least 1 ms: a repeating timer with interval 0 would stay due at the same moment and
        // advance() would never end.
        m_entry.interval = qMax(ms, 1);
        m_entry.due = m_clock->m_now + m_entry.interval;
        m_entry.order = ++counter;
    }
    void stop() override { m_entry.active = false; }
    bool isActive() const override { return m_entry.active; }

private:
    ManualShipClock *m_clock;
    ManualShipClock::Entry m_entry;
};

std::unique_ptr<ShipTimer> ManualShipClock::makeTimer(std::function<void()> tick)
{
    return std::make_unique<ManualShipTimer>(this, std::move(tick));
}

void ManualShipClock::advance(int ms)
{
    const qint64 target = m_now + ms;
    for (;;) {
        // The earliest active timer due by the target; a tick may start, stop
        // or delete timers, so look again after each one.
        Entry *next = nullptr;
        for (Entry *e : m_timers) {
            if (e->active && e->due <= target
                && (!next || e->due < next->due || (e->due == next->due && e->order < next->order)))
                next = e;
        }
        if (!next)
            break;
        // Time stands at the due moment during the tick, so a timer started there counts from it.
        // Re-arming comes before the tick so that a stop() or start() inside it has the last word.
        // From 0, advance(7000) with a repeating 3000 ms timer ticks at 3000 and 6000, leaves it
        // due at 9000 and ends at 7000.
        m_now = next->due;
        if (next->repeat)
            next->due += next->interval;
        else
            next->active = false;
        auto tick = next->tick; // the timer may go away inside its tick
        tick();
    }
    m_now = target;
}
