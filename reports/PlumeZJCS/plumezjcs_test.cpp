// The urging list's window: all warehouses at opening, one after the
// picker's answer, a warehouse of another network refused.

#include "frmzjcs.h"

#include "componentfixture.h"

#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

namespace {

// Opens the window on a batch table that the tests fill through `buy`, for company U1 in network
// N1 at a fixed moment. `cn` is the process connection, so rows written here are there for the
// window's read.
struct UrgingTest : ComponentFixture<frmZj_CS>
{
    void SetUp() override
    {
        registerPlumeZJCS();
        ComponentFixture::SetUp();
        // With "Call" recorded, the window's request to the warehouse picker can be read back from
        // `said`.
        recorded << QStringLiteral("Call");
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        // Urge dates are measured against this clock, 2003-05-01 10:00, so the outcome doesn't
        // depend on the day of the run.
        vb::setClock([] { return QDateTime(QDate(2003, 5, 1), QTime(10, 0)); });
        cn = ProcessConnection::get();
    }
    void TearDown() override
    {
        vb::setClock({});
        ComponentFixture::TearDown();
    }
    // Buys five of a batch for the own company. `lead` goes into hpcxq, the days before the expiry
    // at which urging begins; a fraction is allowed.
    void buy(const char *name, const char *house, const char *expiry, double lead)
    {
        cn->Execute(QStringLiteral("INSERT INTO warehouse (djlx, djid, netid, unitid, djrq, hpbm, hpmc, ckmc, hpmaindw, "
                                   "hpsl, shpsl, ph, hpyxq, hpcxq) VALUES ('进货', 'P', 'N1', 'U1', '2003-01-01 10:00:00', "
                                   "'X', ?, ?, '盒', 5, 5, 'B7', ?, ?)"),
                    {QString::fromUtf8(name), QString::fromUtf8(house), QString::fromUtf8(expiry), lead});
    }
    std::shared_ptr<Connection> cn;
};

TEST_F(UrgingTest, ListsTheBatchesDueAndNarrowsToAPickedWarehouse)
{
    buy("阿莫西林", "一库", "2003-05-10", 30);  // urged since 2003-04-10
    buy("板蓝根", "二库", "2003-05-10", 30);
    buy("感冒灵", "一库", "2003-05-10", 2.5);   // from 2003-05-07
    // Two of the three batches are due, and 板蓝根 is expected first although it was bought second.
    // Column 0 is the grid's fixed one, so the name stands in column 1.
    run(QStringLiteral(R"(
create PlumeZJCS.clsZJCS 窗体调用
window frmZj_CS
expect-cell HFlexDat 0 1 品名
expect-cell HFlexDat 1 1 板蓝根
expect-cell HFlexDat 1 4 5
expect-cell HFlexDat 1 7 2003-05-10
expect-cell HFlexDat 2 1 阿莫西林
expect-enabled cmdPrint 1
click cmdck
)"));
    EXPECT_EQ(said.value(0).section('|', 2), QStringLiteral("Plumebaseck.clsBASECK|ck"));
    const qint32 me = form()->link()->hwnd();
    // N2 is not the network N1 set in SetUp: the box stays empty and both lines remain.
    hub->Say(QString::fromLatin1(HubLabel::Select), me, QStringLiteral("ck"), QStringLiteral("02~二库~N2"));
    run(QStringLiteral("expect-message 二库不是本公司的仓库 请注意 0\nexpect-text TxtDat_3 \"\""));
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(form()->lines().size(), 2);
    hub->Say(QString::fromLatin1(HubLabel::Select), me, QStringLiteral("ck"), QStringLiteral("02~二库~N1"));
    run(QStringLiteral("expect-text TxtDat_3 二库\nexpect-cell HFlexDat 1 1 板蓝根\nexpect-no-message"));
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(form()->lines().size(), 1);
}

// An expiry of 2004-05-10 less 30 days gives 2004-04-10, still ahead of the clock. The two rows
// are the headings and the blank line.
TEST_F(UrgingTest, NothingDueShowsOneBlankRowAndNoExport)
{
    buy("阿莫西林", "一库", "2004-05-10", 30);
    run(QStringLiteral("create PlumeZJCS.clsZJCS\nwindow frmZj_CS\nexpect-enabled cmdPrint 0\nexpect-cell HFlexDat 1 1 \"\""));
    EXPECT_EQ(form()->findChild<FlexGrid *>(QStringLiteral("HFlexDat"))->Rows(), 2);
}

// The list is read on a worker: the window shows its headings and a bar
// meanwhile, a warehouse picked meanwhile starts the read again, and closing
// the window drops it.
TEST_F(UrgingTest, TheListIsReadOnAWorkerThatAPickRestartsAndClosingDrops)
{
    buy("阿莫西林", "一库", "2003-05-10", 30);
    buy("板蓝根", "二库", "2003-05-10", 30);
    // Holding the workers keeps the read pending, so the state before its result can be checked.
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    run(QStringLiteral("create PlumeZJCS.clsZJCS\nwindow frmZj_CS\nexpect-cell HFlexDat 0 1 品名\nexpect-visible JobProgress 1\n"));
    EXPECT_TRUE(form()->jobs()->busy());
    EXPECT_EQ(Jobs::activeCount(), 5);
    hub->Say(QString::fromLatin1(HubLabel::Select), form()->link()->hwnd(), QStringLiteral("ck"), QStringLiteral("02~二库~N1"));
    run(QStringLiteral("expect-text TxtDat_3 二库\n"));
    EXPECT_EQ(Jobs::activeCount(), 6);   // the first read cancelled: it hands nothing back
    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    // One line, not two: the result of the first read, over both warehouses, must not replace that
    // of the picked one.
    EXPECT_EQ(form()->lines().size(), 1);
    run(QStringLiteral("expect-cell HFlexDat 1 1 板蓝根\nexpect-visible JobProgress 0\n"));

    JobTesting::Gate again;
    ASSERT_TRUE(JobTesting::holdWorkers(again));
    hub->Say(QString::fromLatin1(HubLabel::Select), form()->link()->hwnd(), QStringLiteral("ck"), QStringLiteral("01~一库~N1"));
    // Closing has to meet a running read, so the test waits until the pick has started one.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return form()->jobs()->busy(); }));
    run(QStringLiteral("click CmdClose\n"));
    EXPECT_TRUE(formGone());
    // The workers go on after the window is gone, and the dropped read must still come to its end.
    again.open = true;
    EXPECT_TRUE(JobTesting::idle());
}

} // namespace
