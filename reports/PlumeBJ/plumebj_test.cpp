// The alarm program on the hub and the timer clock of the tests: the first
// check one second after the start, the next 15 seconds after the start of
// the one before, records
// and the notice, and the messages that end it.

#include "form1.h"

#include "componentfixture.h"

#include "shell/KVTtimer/kvttimer.h"
#include "common/stocktotals.h"
#include "core/Jobs/jobtesting.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"

namespace {

struct AlarmProgramTest : ComponentFixture<Form1>
{
    void SetUp() override
    {
        registerPlumeBJ();
        ComponentFixture::SetUp();
        recorded << QStringLiteral("StartBack") << QStringLiteral("ByeBack");
        Form1::setPopupStarter([this](int style, int position, const QString &text, int ms) {
            popups << QStringLiteral("%1~%2~%3~%4").arg(style).arg(position).arg(text).arg(ms);
            return true;
        });
        vb::setClock([] { return QDateTime(QDate(2023, 7, 1), QTime(10, 0)); });
        cn = ProcessConnection::get();
        cn->Execute(QStringLiteral("INSERT INTO Login_Self (temp, netid) VALUES ('1', 'N1')"));
        cn->Execute(QStringLiteral("INSERT INTO BaseHP (MyID, hpbm, hpmc, hpdw, bjss, bjxs, bjlx) "
                                   "VALUES ('G1', 'A1', '阿莫西林', '盒', 100, 10, '1')"));
        buy(5);
    }
    void TearDown() override
    {
        Form1::setPopupStarter({});
        vb::setClock({});
        ComponentFixture::TearDown();
    }
    void buy(double qty)
    {
        cn->Execute(QStringLiteral("INSERT INTO warehouse (djlx, djid, netid, djrq, hpbm, hpmc, ckmc, hpmaindw, hpsl, "
                                   "shpsl) VALUES ('进货', 'P', 'N1', '2023-06-01 10:00:00', 'A1', '阿莫西林', '一库', "
                                   "'盒', ?, ?)"),
                    {qty, qty});
    }
    QString records()
    {
        QStringList out;
        cn->forEachRow(QStringLiteral("SELECT ckmc, hpsl, tag, bjrq FROM Zj_BjRecord ORDER BY rowid"), {},
                       [&](const VariantList &r) {
                           QStringList f;
                           for (const Variant &v : r)
                               f << v.toText();
                           out << f.join('|');
                           return true;
                       });
        return out.join(';');
    }
    // The timers move on, and a check they start ends.
    void advance(qint64 ms)
    {
        timers.advance(ms);
        QCoreApplication::processEvents();
        EXPECT_TRUE(JobTesting::idle());
    }
    KVTtimerSupport::ManualClock timers;
    std::shared_ptr<Connection> cn;
    QStringList popups;
};

TEST_F(AlarmProgramTest, ChecksAfterASecondThenEveryFifteenAndEndsOnCloseBJ)
{
    run(QStringLiteral("create Plumebj.clsbj baseinfobj"));
    ASSERT_TRUE(form());
    EXPECT_FALSE(form()->isVisible());
    EXPECT_EQ(WindowHandles::findWindowByTitle(QStringLiteral("报警程序")), form());
    EXPECT_TRUE(said.value(0).startsWith(QStringLiteral("StartBack|5|")));
    EXPECT_TRUE(said.value(0).endsWith(QStringLiteral("|报警程序")));

    advance(999);
    EXPECT_EQ(records(), QString());
    advance(1);
    EXPECT_EQ(records(), QStringLiteral("一库|5||2023-07-01 10:00:00"));
    EXPECT_EQ(popups, QStringList{QStringLiteral("0~3~现在发现报警记录~2000")});

    // Unchanged: no new record, no notice.
    cn->Execute(QStringLiteral("UPDATE Zj_BjRecord SET tag = '已报警'"));
    advance(15000);
    EXPECT_EQ(records(), QStringLiteral("一库|5|已报警|2023-07-01 10:00:00"));
    EXPECT_EQ(popups.size(), 1);

    // A sale between the checks: the record is replaced and announced.
    buy(2);
    advance(14999);
    EXPECT_EQ(popups.size(), 1);
    advance(1);
    EXPECT_EQ(records(), QStringLiteral("一库|7||2023-07-01 10:00:00"));
    EXPECT_EQ(popups.size(), 2);

    // Back between the lines: the record goes, nothing is announced.
    buy(50);
    advance(15000);
    EXPECT_EQ(records(), QString());
    EXPECT_EQ(popups.size(), 2);

    run(QStringLiteral("say Exit No"));
    EXPECT_TRUE(formGone());
    EXPECT_TRUE(said.last().startsWith(QStringLiteral("ByeBack|5|")));
}

// The next check starts 15 seconds after the previous one started, not after
// it ended; one that takes longer than 15 seconds is followed at once by one
// check, however many periods it took. A check is slow while the workers
// are held; each one reads the clock once when it writes its records.
TEST_F(AlarmProgramTest, TheNextCheckStartsFifteenSecondsAfterThePreviousStarted)
{
    int checks = 0;
    vb::setClock([&] {
        ++checks;
        return QDateTime(QDate(2023, 7, 1), QTime(10, 0));
    });
    run(QStringLiteral("create Plumebj.clsbj baseinfobj"));
    auto move = [&](qint64 ms) {
        timers.advance(ms);
        QCoreApplication::processEvents();
    };
    {
        // Started at 1 s, ended at 6 s.
        JobTesting::Gate gate;
        ASSERT_TRUE(JobTesting::holdWorkers(gate));
        move(1000);
        ASSERT_TRUE(form()->check());
        move(5000);
        gate.open = true;
        ASSERT_TRUE(JobTesting::idle());
        EXPECT_EQ(checks, 1);
    }
    move(9999);
    EXPECT_FALSE(form()->check());
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    move(1);
    ASSERT_TRUE(form()->check()); // at 16 s
    // It lasts 35 s: the ticks at 31 s and 46 s find it running.
    move(35000);
    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(checks, 3);
    EXPECT_FALSE(form()->check());
    run(QStringLiteral("say Exit No"));
    EXPECT_TRUE(formGone());
}

TEST_F(AlarmProgramTest, CloseBJEndsItAndNoCheckFollows)
{
    run(QStringLiteral("create Plumebj.clsbj baseinfobj\nsay CLOSEBJ"));
    EXPECT_TRUE(formGone());
    advance(20000);
    EXPECT_EQ(records(), QString());
    EXPECT_TRUE(popups.isEmpty());
}

// The check reads on a worker while the suite goes on; closing the program
// drops a check under way, and nothing of it is written.
TEST_F(AlarmProgramTest, TheCheckReadsOnAWorkerAndEndsWithTheProgram)
{
    run(QStringLiteral("create Plumebj.clsbj baseinfobj"));
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    timers.advance(1000);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form()->check());
    EXPECT_EQ(Jobs::activeCount(), 5);
    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(records(), QStringLiteral("一库|5||2023-07-01 10:00:00"));
    EXPECT_FALSE(form()->check());

    // Held again, and the program ends while its next check waits.
    JobTesting::Gate again;
    ASSERT_TRUE(JobTesting::holdWorkers(again));
    buy(2);
    timers.advance(15000);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form()->check());
    run(QStringLiteral("say CLOSEBJ"));
    EXPECT_TRUE(formGone());
    again.open = true;
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(records(), QStringLiteral("一库|5||2023-07-01 10:00:00"));
    EXPECT_TRUE(popups.size() == 1);
}

// The stock totals are checked by a job at the start, and the first check
// waits for that only; found out of step (a write they missed) they are set
// aside, and the checks read the rows until they are derived again.
TEST_F(AlarmProgramTest, TheStartChecksTheStockTotalsOnAWorkerAndSetsAsideThoseOutOfStep)
{
    StockTotals::ensure(*cn);
    cn->Execute(QStringLiteral("UPDATE warehouse_totals SET hpsl = hpsl + 100, shpsl = shpsl + 100, n = n + 1"));
    ASSERT_TRUE(StockTotals::ready(*cn));
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    run(QStringLiteral("create Plumebj.clsbj baseinfobj"));
    ASSERT_TRUE(form()->totals());
    timers.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form()->check());
    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_FALSE(form()->totals());
    EXPECT_FALSE(StockTotals::ready(*cn));
    EXPECT_EQ(records(), QStringLiteral("一库|5||2023-07-01 10:00:00"));
}

} // namespace
