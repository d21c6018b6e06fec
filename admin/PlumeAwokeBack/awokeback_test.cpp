/*
 * Checks the reminder background on two levels: first the list of today's times and the due test
 * with fixed dates, then the whole window run by a scenario. The fixture replaces both the timer
 * clock and the clock behind vb::now(), which have to move together so that ticks and time of day
 * agree. A listener on the hub counts the calls for the popup.
 */
#include "common/reminders.h"
#include "platform/vbhelpers.h"
#include "scenariofixture.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include <gtest/gtest.h>

void registerPlumeAwokeBack();

namespace {

TEST(Reminders, TodaysListAndTheMinuteThatIsDue)
{
    auto cn = ProcessConnection::get();
    // The row marked 不提醒 and the one of the next day must stay out, which leaves 08：30 and 14：00,
    // each followed by ~.
    cn->Execute(QStringLiteral("INSERT INTO Per_Date (\"date\", WarnTimer, checktag) VALUES "
                               "('2026-12-17', '08：30', '提醒'), ('2026-12-17', '14：00', '提醒'), "
                               "('2026-12-17', '09：00', '不提醒'), ('2026-12-18', '10：00', '提醒')"));
    const QString today = Reminders::TodayTimes(QDate(2026, 12, 17));
    EXPECT_EQ(today, QStringLiteral("08：30~14：00~"));
    struct Case
    {
        QTime at;
        bool due;
    };
    // A time is due for its whole minute: 14:00:59 still rings, 14:01:00 does not. 4:00 is there
    // because the text 4：00 is also the tail of 14：00, which a plain search would find.
    for (const Case &c : {Case{QTime(14, 0, 0), true}, Case{QTime(14, 0, 59), true}, Case{QTime(14, 1, 0), false},
                          Case{QTime(4, 0, 0), false}, Case{QTime(8, 30, 20), true}})
        EXPECT_EQ(Reminders::Due(today, QDateTime(QDate(2026, 12, 17), c.at)), c.due) << c.at.toString().toStdString();
    EXPECT_FALSE(Reminders::Due(QString(), QDateTime(QDate(2026, 12, 17), QTime(0, 0))));
}

struct AwokeBackTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeAwokeBack();
        QObject::connect(runner.hub(), &clsMemory::Message,
                         [this](const QString &label, const Variant &, const Variant &two, const Variant &) {
                             if (HubLabel::is(label, HubLabel::Call)
                                 && two.toText() == QLatin1String("PlumeTimerAwoke.clsTimerAwoke"))
                                 ++calls;
                         });
        ProcessConnection::get()->Execute(QStringLiteral(
            "INSERT INTO Per_Date (\"date\", WarnTimer, checktag) VALUES ('2026-12-17', '14：00', '提醒'), "
            "('2026-12-18', '00：00', '提醒')"));
    }
    // The clock set in the test captures the fixture, so it is taken out before the fixture goes.
    void TearDown() override { vb::setClock({}); }
    // Moves both clocks on by `ms` and lets the Calls arrive.
    void advance(qint64 ms)
    {
        // The time moves first, so that a tick fired by the next line already reads the new one.
        at = at.addMSecs(ms);
        timers.advance(ms);
        TestEnv::waitUntil([] { return false; }, 50);
    }
    KVTtimerSupport::ManualClock timers;
    QDateTime at{QDate(2026, 12, 17), QTime(13, 59, 50)};
    int calls = 0;
};

TEST_F(AwokeBackTest, RingsThreeTimesInTheMinuteAndRebuildsAfterMidnight)
{
    vb::setClock([this] { return at; });
    run(QStringLiteral("create PlumeAwokeBack.clsAwokeBack\nwindow frmAwokeBack"));
    EXPECT_EQ(runner.hub()->Sys(HubSys::TodayReminderTimes).toText(), QStringLiteral("14：00~"));
    for (int i = 0; i < 6; ++i)  // 14:00:10, :30, :50, 14:01:10 ...
        advance(20000);
    // From 13:59:50 in steps of 20 seconds, three ticks fall in 14:00 and the other three in
    // 14:01.
    EXPECT_EQ(calls, 3);

    // Past midnight yesterday's 14：00 no longer rings; today's list holds 00：00.
    calls = 0;
    at = QDateTime(QDate(2026, 12, 18), QTime(0, 0, 5));
    // The tick at 00:00:25 finds another date than m_day, rebuilds the list and rings from it in
    // the same pass.
    advance(20000);
    EXPECT_EQ(runner.hub()->Sys(HubSys::TodayReminderTimes).toText(), QStringLiteral("00：00~"));
    EXPECT_EQ(calls, 1);

    // A change of operator leaves it running; leaving the system closes it.
    run(QStringLiteral("say Exit No\nexpect-window frmAwokeBack 1\nsay Exit 2 EXIT\nexpect-window frmAwokeBack 0"));
}

} // namespace
