#pragma once
// The timers of the transport (retry, check, the short waits around an
// accepted connection, the held turn) come from a clock, so that a test can
// run them on a clock it advances by hand.

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class ShipTimer
{
public:
    virtual ~ShipTimer() = default;
    // Starts (or restarts) the timer: `tick` runs after `ms`, and again every
    // `ms` when `repeat` is set.
    virtual void start(int ms, bool repeat) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class ShipClock
{
public:
    virtual ~ShipClock() = default;
    virtual std::unique_ptr<ShipTimer> makeTimer(std::function<void()> tick) = 0;
    // The clock of the event loop (QTimer).
    static ShipClock *system();
};

// A clock that moves only when told. Ticks run from advance(), in time order.
class ManualShipClock : public ShipClock
{
public:
    std::unique_ptr<ShipTimer> makeTimer(std::function<void()> tick) override;
    // Moves the clock on by `ms`, running every tick that falls due on the way
    // (each at its own time).
    void advance(int ms);
    qint64 now() const { return m_now; }

private:
    friend class ManualShipTimer;
    struct Entry;
    std::vector<Entry *> m_timers;
    qint64 m_now = 0;
};
