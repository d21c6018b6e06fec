/*
 * Runs timers against the real event loop and, in the last test, against the manual clock, and
 * compares the ticks they raise with their ids and table rows. The support table belongs to the
 * whole process, so rows and still running timers carry over from one test to the next. A handler
 * here captures locals by reference, so its timer must not tick after the test's scope ends.
 */
#include "kvttimer.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs the event loop for ms milliseconds.
void runFor(int ms)
{
    // The condition never holds, so the wait always uses up its full time.
    TestEnv::waitUntil([]() { return false; }, ms);
}

} // namespace

TEST(KVTtimer, StartsOnlyWithBothEnabledAndAnInterval)
{
    auto t = KVTtimer::create();
    int ticks = 0;
    QObject::connect(t.get(), &KVTtimer::Tick, [&ticks]() { ++ticks; });
    EXPECT_FALSE(t->Enabled());
    EXPECT_EQ(t->Interval(), 0);
    // With an interval of 0 setEnabled() only stores the flag and returns before it asks for a
    // platform timer, so the id stays 0.
    t->setEnabled(true);
    EXPECT_EQ(t->timerId(), 0);
    runFor(60);
    EXPECT_EQ(ticks, 0);

    // Enabled is already true, so the interval alone starts the timer here.
    t->setInterval(10);
    EXPECT_NE(t->timerId(), 0);
    EXPECT_TRUE(TestEnv::waitUntil([&]() { return ticks >= 3; }));

    // The same interval again leaves the running timer alone; a new one
    // restarts it.
    const int id = t->timerId();
    t->setInterval(10);
    EXPECT_EQ(t->timerId(), id);
    // An interval of 0 frees the row and clears the id but leaves Enabled as it was.
    t->setInterval(0);
    EXPECT_EQ(t->timerId(), 0);
    EXPECT_TRUE(t->Enabled());
    const int before = ticks;
    runFor(50);
    EXPECT_EQ(ticks, before);

    // RaiseTick raises at once, running or not.
    t->RaiseTick();
    EXPECT_EQ(ticks, before + 1);
}

TEST(KVTtimer, TableGrowsByFiveAndReusesFreedRows)
{
    std::vector<std::shared_ptr<KVTtimer>> timers;
    // The sixth timer finds the first five rows taken, so the table grows from 5 to 10 and it gets
    // row 6.
    for (int i = 0; i < 6; ++i) {
        timers.push_back(KVTtimer::create());
        timers.back()->setInterval(1000);
        timers.back()->setEnabled(true);
    }
    EXPECT_EQ(KVTtimerSupport::rowCount(), 10);
    EXPECT_EQ(KVTtimerSupport::rowOf(timers[5].get()), 6);

    // This frees row 3. A starting timer takes the lowest free row, so the next one lands there
    // and the table does not grow.
    timers[2]->setEnabled(false);
    EXPECT_EQ(KVTtimerSupport::rowOf(timers[2].get()), 0);
    auto next = KVTtimer::create();
    next->setInterval(1000);
    next->setEnabled(true);
    EXPECT_EQ(KVTtimerSupport::rowOf(next.get()), 3);
    EXPECT_EQ(KVTtimerSupport::rowCount(), 10);
}

TEST(KVTtimer, TicksDueWhileTheHandlerRunsAreDropped)
{
    auto t = KVTtimer::create();
    int entered = 0, nested = 0, running = 0;
    QObject::connect(t.get(), &KVTtimer::Tick, [&]() {
        ++entered;
        // A nonzero count on entry would mean that Tick was raised again inside its own handler.
        if (running)
            ++nested;
        ++running;
        // A handler that yields for five periods.
        QElapsedTimer clock;
        clock.start();
        // Timer events can be delivered inside this loop; callback() returns early while the row
        // is marked busy.
        while (clock.elapsed() < 50)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        --running;
    });
    t->setInterval(10);
    t->setEnabled(true);
    runFor(320);
    t->setEnabled(false);
    EXPECT_EQ(nested, 0);
    EXPECT_GE(entered, 2);
    // The first tick comes at about 10 ms and each handler takes at least 50 ms, so starts fall
    // near 10, 60, 110 and so on up to 310: seven at most in 320 ms.
    EXPECT_LE(entered, 7);   // not one per period: the ones in between were lost
}

TEST(KVTtimer, AnErrorInTheHandlerStopsItForGood)
{
    auto t = KVTtimer::create();
    int ticks = 0;
    QObject::connect(t.get(), &KVTtimer::Tick, [&ticks]() {
        ++ticks;
        // callback() catches this, so it does not reach the event loop; it then frees the row but
        // leaves the object's id and Enabled alone.
        throw std::runtime_error("handler failed");
    });
    t->setInterval(5);
    t->setEnabled(true);
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return ticks > 0; }));
    runFor(100);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(t->Enabled());
    EXPECT_EQ(KVTtimerSupport::rowOf(t.get()), 0);
    // Switching off finds no row and only clears the id; switching on again
    // starts a new timer.
    t->setEnabled(false);
    EXPECT_EQ(t->timerId(), 0);
}

TEST(KVTtimer, FailedTimerSwitchedOffLeavesTheTimerThatGotItsIdRunning)
{
    // A's handler fails; its platform id is freed and handed to B. Switching
    // A off and releasing it must not stop B.
    auto a = KVTtimer::create();
    int aTicks = 0;
    QObject::connect(a.get(), &KVTtimer::Tick, [&aTicks]() {
        ++aTicks;
        throw std::runtime_error("handler failed");
    });
    a->setInterval(5);
    a->setEnabled(true);
    const int oldId = a->timerId();
    ASSERT_TRUE(TestEnv::waitUntil([&]() { return aTicks > 0; }));
    // The failed object still holds its old id, which is what makes the later switch-off a risk to
    // B.
    EXPECT_EQ(a->timerId(), oldId);

    std::vector<std::shared_ptr<KVTtimer>> others;
    std::shared_ptr<KVTtimer> b;
    // Timers that got another id are kept running in others, so their ids stay taken and the next
    // attempt must get a different one.
    for (int i = 0; i < 20 && !b; ++i) {
        auto t = KVTtimer::create();
        t->setInterval(5);
        t->setEnabled(true);
        (t->timerId() == oldId ? b : others.emplace_back()) = t;
    }
    ASSERT_TRUE(b) << "the platform did not reuse the freed id";
    int bTicks = 0;
    QObject::connect(b.get(), &KVTtimer::Tick, [&bTicks]() { ++bTicks; });

    // The row is looked up by owner and id together. B's row has the same id but another owner, so
    // nothing is stopped and only A's id is cleared.
    a->setEnabled(false);
    EXPECT_EQ(a->timerId(), 0);
    a.reset();
    EXPECT_NE(KVTtimerSupport::rowOf(b.get()), 0);
    EXPECT_TRUE(TestEnv::waitUntil([&]() { return bTicks >= 3; }));
    EXPECT_EQ(aTicks, 1);
    b->setEnabled(false);
    for (auto &t : others)
        t->setEnabled(false);
}

TEST(KVTtimer, RunningTimerLivesOnWhenItsHostLetsGo)
{
    int ticks = 0;
    std::weak_ptr<KVTtimer> weak;
    {
        auto t = KVTtimer::create();
        weak = t;
        QObject::connect(t.get(), &KVTtimer::Tick, [&ticks]() { ++ticks; });
        t->setInterval(5);
        // After this scope the reference in the timer's row is the only one left.
        t->setEnabled(true);
    }
    EXPECT_TRUE(TestEnv::waitUntil([&]() { return ticks >= 3; }));
    auto back = weak.lock();
    ASSERT_TRUE(back);
    // Stopping drops the row's reference, so back holds the last one and its reset destroys the
    // timer.
    back->setEnabled(false);
    back.reset();
    EXPECT_TRUE(weak.expired());

    // A stopped timer ends with its host.
    auto idle = KVTtimer::create();
    weak = idle;
    idle.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(KVTtimer, NoTimersAvailableWherePlatformRefuses)
{
    // A thread without an event loop gets no platform timer.
    bool thrown = false;
    qint32 number = 0;
    QString text;
    bool enabledAfter = false;
    std::thread worker([&]() {
        auto t = KVTtimer::create();
        t->setInterval(100);
        try {
            // The flag is stored before the platform timer is requested, so the exception leaves
            // Enabled true and the id 0.
            t->setEnabled(true);
        } catch (const KVTtimerError &e) {
            thrown = true;
            number = e.number();
            text = e.description();
        }
        enabledAfter = t->Enabled();
        EXPECT_EQ(t->timerId(), 0);
    });
    // The results are plain variables written by the worker, so they may be read only after the
    // join.
    worker.join();
    EXPECT_TRUE(thrown);
    EXPECT_EQ(number, qint32(0x80047925));
    EXPECT_EQ(text, "No timers available");
    EXPECT_TRUE(enabledAfter);
}

TEST(KVTtimer, ManualClockRaisesLongPeriodsInTimeOrderWithoutWaiting)
{
    // The clock must exist before the timers start, since the choice of clock is made at start.
    // Declared first, it is destroyed last and frees the row of the alarm that is still running.
    KVTtimerSupport::ManualClock clock;
    auto alarm = KVTtimer::create();    // 15 s
    auto reminder = KVTtimer::create(); // 20 s
    QStringList ticks;
    QObject::connect(alarm.get(), &KVTtimer::Tick, [&] { ticks << QString("alarm@%1").arg(clock.now()); });
    QObject::connect(reminder.get(), &KVTtimer::Tick, [&] {
        ticks << QString("reminder@%1").arg(clock.now());
        if (clock.now() >= 40000)
            reminder->setEnabled(false); // a handler may stop its own timer
    });
    alarm->setInterval(15000);
    alarm->setEnabled(true);
    reminder->setInterval(20000);
    reminder->setEnabled(true);
    EXPECT_NE(alarm->timerId(), reminder->timerId());

    clock.advance(14999);
    EXPECT_TRUE(ticks.isEmpty());
    clock.advance(1);
    EXPECT_EQ(ticks, QStringList({"alarm@15000"}));
    // From 15000 to 65000 the alarm is due at 30000, 45000 and 60000, the reminder at 20000 and
    // 40000, where it stops itself.
    clock.advance(50000);
    EXPECT_EQ(ticks, QStringList({"alarm@15000", "reminder@20000", "alarm@30000", "reminder@40000",
                                  "alarm@45000", "alarm@60000"}));
    EXPECT_EQ(clock.now(), 65000);
    // A timer stopped and started again counts its period from now.
    alarm->setEnabled(false);
    alarm->setEnabled(true);
    ticks.clear();
    clock.advance(14000);
    EXPECT_TRUE(ticks.isEmpty());
    clock.advance(1000);
    EXPECT_EQ(ticks, QStringList({"alarm@80000"}));
}
