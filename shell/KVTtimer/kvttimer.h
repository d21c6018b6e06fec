#pragma once
// A timer that needs no window: the host sets Interval and Enabled and gets
// Tick on every period. Every timer of a process is served by one support
// table (KVTtimerSupport) that owns the platform timers.
//
// A running timer keeps itself alive: the support table holds a reference to
// it, so a host that lets go of a running timer (drops its shared_ptr) does
// not stop it; ticks go on, raised to nobody, until it is stopped.

#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>

// "No timers available" (number &H80047925): the platform gave no timer.
class KVTtimerError : public std::runtime_error
{
public:
    KVTtimerError();
    static constexpr qint32 Number = qint32(0x80047925);
    qint32 number() const { return Number; }
    QString description() const { return QString::fromStdString(what()); }
};

class KVTtimer : public QObject, public std::enable_shared_from_this<KVTtimer>
{
    Q_OBJECT
public:
    static std::shared_ptr<KVTtimer> create();
    ~KVTtimer() override;

    bool Enabled() const { return m_enabled; }
    // Throws KVTtimerError when a platform timer was needed and none could be
    // had; the new value is kept all the same.
    void setEnabled(bool newValue);

    qint32 Interval() const { return m_interval; }
    void setInterval(qint32 newInterval);

    // Raises Tick at once.
    void RaiseTick();

    // The id of this timer's platform timer; 0 when none runs for it.
    int timerId() const { return m_timerId; }

signals:
    // An exception thrown by a handler stops the timer for good (Enabled
    // still reads true).
    void Tick();

private:
    KVTtimer() = default;
    bool m_enabled = false;
    qint32 m_interval = 0;
    int m_timerId = 0;
};

// The support table, read-only for tests and diagnostics.
namespace KVTtimerSupport {
// Rows in the table (grows by 5 when full).
int rowCount();
// The row (from 1) serving the timer, or 0.
int rowOf(const KVTtimer *timer);

// A clock the tests move on by hand: while one lives, timers that start run
// on it instead of the platform's timers, so a 15-second alarm or a
// 20-second reminder is tested without waiting. advance() raises every tick
// that falls due, in time order, at once; a period whose handler is still
// running is dropped as it is on the platform's timers.
class ManualClock
{
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    void advance(qint64 ms);
    // Milliseconds since the clock was installed.
    qint64 now() const;
};
} // namespace KVTtimerSupport
