#pragma once
// The two figures of a window that runs long work as a job (docs/jobs.md):
// the time from the click (or hub message) to the first painted progress,
// and the longest time the painting thread did not return to its event loop
// while the job ran (an event-loop stall meter).
//
//   Bench::JobTimes t = Bench::measureJob([&] { QTest::mouseClick(refresh, Qt::LeftButton); });
//   Bench::printTime("stock/refresh-first-progress", t.firstProgressMs, 200);
//   Bench::printTime("stock/refresh-longest-stall", t.longestStallMs, 100);
//
// The trigger runs inside the event loop, so its own time counts as a stall.
// Any QProgressBar that paints counts as the progress (JobRunner's bar and
// dialog, or a window's own bar). The run lasts until a job has started and
// every job has ended (Jobs::activeCount), or the timeout.

#include <functional>

namespace Bench {

struct JobTimes
{
    double firstProgressMs = -1;   // -1: no progress was painted (the job ended first)
    double longestStallMs = 0;
    double totalMs = 0;            // from the trigger to the end of the last job
    bool timedOut = false;
};

JobTimes measureJob(const std::function<void()> &trigger, int timeoutMs = 600000);

// The stall meter alone: while one lives, the longest gap between two turns
// of the painting thread's event loop (a precise 1 ms timer's ticks).
class StallMeter
{
public:
    StallMeter();
    ~StallMeter();
    StallMeter(const StallMeter &) = delete;
    StallMeter &operator=(const StallMeter &) = delete;
    double longestMs() const;

private:
    struct Impl;
    Impl *m;
};

} // namespace Bench
