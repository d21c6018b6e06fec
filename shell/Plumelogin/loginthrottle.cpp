/*
 * Counts wrong passwords in one process-wide state and turns the count into a time before which no
 * new try is allowed.
 */
#include "loginthrottle.h"

#include <QElapsedTimer>
#include <algorithm>

namespace LoginThrottle {

namespace {
struct State
{
    int failures = 0;
    qint64 notBefore = 0;
    bool started = false;
    std::function<qint64()> clock;
};
State &state()
{
    static State s;
    return s;
}

qint64 now()
{
    State &s = state();
    if (s.clock)
        return s.clock();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}
} // namespace

qint64 remainingMs()
{
    const State &s = state();
    return s.started ? std::max<qint64>(0, s.notBefore - now()) : 0;
}

void failed()
{
    State &s = state();
    ++s.failures;
    if (s.failures <= FreeFailures)
        return;
    // Failure 4 gives no doubling and 1 s, failure 9 gives 32 s, and from failure 10 on 64 s or
    // more is cut to 60 s. The limit of 16 keeps the shift in range.
    const int doublings = std::min(s.failures - FreeFailures - 1, 16);
    s.notBefore = now() + std::min<qint64>(MaxWaitMs, qint64(1000) << doublings);
    s.started = true;
}

void succeeded()
{
    State &s = state();
    s.failures = 0;
    s.started = false;
    s.notBefore = 0;
}

void setClock(std::function<qint64()> clock)
{
    state().clock = std::move(clock);
}

} // namespace LoginThrottle
