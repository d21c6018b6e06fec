/*
 * Drives the month-end window from end to end on a test ledger. Scripts seed warehouse rows under
 * a set clock, open the window, pick a day, click buttons, answer the message boxes and then query
 * the table for what was written. The fixture registers the form before a test and closes leftover
 * windows after it. Where a step has to happen while a message box is open, the test uses the
 * answerer's onShown hook, and it lets the jobs go idle before it counts rows.
 */
#include "frmworkyj.h"

#include "common/ledgertesting.h"
#include "controls/KVTbutton/buttoncore.h"
#include "core/Jobs/jobtesting.h"

#include "platform/messagebox.h"
#include "platform/units.h"
#include "platform/progid.h"
#include "scenario.h"
#include "openforms.h"
#include "testenv.h"

#include <QApplication>

// The form's header does not declare this function, so this declaration must be kept in step with
// the definition by hand.
void registerPlumeWORKYJ();

namespace {

// A purchase of 10 X in June, and a previous closing at the end of May.
const char *const ledger = R"S(
clock "2023-07-05 10:00:00"
exec "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, hpsl, shpsl, hpje) VALUES ('进货', 'P1', 'M1', 'N1', '2023-06-10 10:00:00', 'X', '药X', '10mg', '本地仓库', 'A', '盒', 10, 10, 100)"
exec "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, hpsl, shpsl, shpdj, hpje) VALUES ('物流月结', 'C0', 'M0', 'N1', '2023-05-31 23:00:00', 'X', '药X', '10mg', '本地仓库', 'A', '盒', 0, 0, 0, 0)"
create PlumeWORKYJ.clsWORKYJ
window frmWorkYJ
)S";

// GoogleTest builds a new fixture for each test, so hooks and queued answers left on the runner do
// not reach the next one.
class ClosingWindow : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // Must be done before a script reaches its create line, which asks for the form by its
        // registered name.
        registerPlumeWORKYJ();
    }
    void TearDown() override
    {
        // Forms still open close the one way forms close, and are gone
        // before the next test's data.
        TestEnv::closeForms(QStringLiteral("frmWorkYJ"));
        LedgerTest::TearDown();
    }

    // Looks the window up afresh on each call, so no pointer outlives a close. A hidden form does
    // not count, which lets the tests read null as "the window is gone".
    static frmWorkYJ *form()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmWorkYJ *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    // Emits the button's signal directly, with no mouse event, so it also works from a hook while
    // a message box is open. Without a visible form it does nothing; the name must belong to a
    // ButtonCore below the form.
    static void click(const char *button)
    {
        if (frmWorkYJ *f = form())
            emit f->findChild<ButtonCore *>(QString::fromLatin1(button))->Click();
    }

    // The seeded rows are dated 2023-05-31 and 2023-06-10, so a row on 2023-06-30 can only come
    // from a closing run.
    int closingRows() { return int(value("SELECT count(*) FROM warehouse WHERE djrq LIKE '2023-06-30%'").toNumber()); }

    ScenarioRunner runner;
};

} // namespace

// Follows one window from the first text to the closing. The seed explains the numbers: the
// closing of May 31 carried 0 and June brought 10 pieces for 100, so the goods review shows 10,
// the money review 100, and the new closing row holds 10 again. The "1|1" near the end means that
// the written rows share one djid while each has a myid of its own.
TEST_F(ClosingWindow, PickReviewAndClose)
{
    const auto r = runner.run(QString::fromUtf8(ledger) + QStringLiteral(R"S(
expect-text Text1 "     将进行指定会计期的结帐处理，该会计期可以是任一时间\n段。\n     你可以在结帐前点击“物流审核”按钮或“钱流审核”，分别\n对原始单据进行审核，也可以直接点击“结帐”按钮进行结帐处理\n。\n     其中钱流结帐后，付款金额为正数表示应收款，付款金额为负数表示应付款。\n"
click cmdYj
expect-message "请输入日期！" "请注意" 64
# A day not after the previous closing changes nothing.
set MonthViewRq2 2023-05-20
expect-message "上次做结帐的日期是 2023-05-31 23:00:00  ，请输入一个大于该日期的日期！" "请注意" 64
expect-text txtDat_1 ""
set MonthViewRq2 2023-06-30
expect-text txtDat_1 2023-06-30
click cmdCheckwl
expect-visible HFlexDat1 1
expect-cell HFlexDat1 1 1 X
expect-cell HFlexDat1 1 6 10
expect-cell HFlexDat2 1 2 进货
click cmdCheckQl
expect-visible HFlexDat1 0
expect-cell HFlexDat3 1 5 100
expect-cell HFlexDat4 1 2 进货
# No writes nothing.
answer No
click cmdYj
expect-message "即将进行结帐......\r\n\r\n真的进行结帐处理吗？" "请确认" 36
expect-query "SELECT count(*) FROM warehouse WHERE djrq LIKE '2023-06-30%'" 0
expect-window frmWorkYJ 1
answer Yes
click cmdYj
expect-message "即将进行结帐......\r\n\r\n真的进行结帐处理吗？" "请确认" 36
expect-said Net 1 warehouse
expect-window frmWorkYJ 0
expect-query "SELECT count(DISTINCT djid), count(DISTINCT myid) = count(*) FROM warehouse WHERE djrq LIKE '2023-06-30%'" "1|1"
expect-query "SELECT hpsl FROM warehouse WHERE djlx = '物流月结' AND djrq LIKE '2023-06-30%'" 10
)S"));
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
}

// The clock stands at 2023-07-05 10:00 and August 1 is picked. The box keeps showing the picked
// day, but the rows are stamped with the current time; the pattern leaves minutes and seconds open
// because the clock may run on.
TEST_F(ClosingWindow, AFutureDayEndsNowAndTheDayStaysShown)
{
    const auto r = runner.run(QString::fromUtf8(ledger) + QStringLiteral(R"S(
set MonthViewRq2 2023-08-01
expect-text txtDat_1 2023-08-01
answer Yes
click cmdYj
expect-window frmWorkYJ 0
expect-query "SELECT count(*) > 0 FROM warehouse WHERE djrq LIKE '2023-07-05 10:%' AND djlx = '物流月结'" 1
)S"));
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
}

TEST_F(ClosingWindow, AFailedRunWritesNothingAndTheWindowStays)
{
    // The trigger is created after the seed because the seed itself inserts a 物流月结 row, and it is
    // dropped before the REMOTE row for the same reason. In the second half June 30 had been
    // accepted when it was picked, yet the closing of July 1 arrives later, so only a check
    // repeated after the confirmation can refuse the run.
    const auto r = runner.run(QString::fromUtf8(ledger) + QStringLiteral(R"S(
set MonthViewRq2 2023-06-30
exec "CREATE TRIGGER refuse BEFORE INSERT ON warehouse WHEN NEW.djlx = '钱流月结' OR NEW.djlx = '物流月结' BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"
answer Yes
click cmdYj
expect-message "即将进行结帐......\r\n\r\n真的进行结帐处理吗？" "请确认" 36
expect-message "数据库操作失败：磁盘已满" "请注意" 64
expect-window frmWorkYJ 1
expect-query "SELECT count(*) FROM warehouse WHERE djrq LIKE '2023-06-30%'" 0
exec "DROP TRIGGER refuse"
# A closing of another unit of the network replicated meanwhile: the run is
# refused with the pick message.
exec "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm) VALUES ('物流月结', 'REMOTE', 'M9', 'N1', '2023-07-01 00:00:00', 'X')"
answer Yes
click cmdYj
expect-message "即将进行结帐......\r\n\r\n真的进行结帐处理吗？" "请确认" 36
expect-message "上次做结帐的日期是 2023-07-01 00:00:00  ，请输入一个大于该日期的日期！" "请注意" 64
expect-window frmWorkYJ 1
expect-query "SELECT count(*) FROM warehouse WHERE djrq LIKE '2023-06-30%'" 0
)S"));
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
}

// 结帐 clicked again and Exit said while the confirmation is open: the
// second click is inert, and Exit there writes nothing.
TEST_F(ClosingWindow, ClicksAndExitDuringTheConfirmation)
{
    auto r = runner.run(QString::fromUtf8(ledger) + "set MonthViewRq2 2023-06-30\n");
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    int asked = 0;
    // Only the first confirmation triggers the extra click. If that click did open a second box,
    // the count would become 2 instead of the test clicking on without end.
    runner.answerer().onShown = [&](const ShownMessage &m) {
        if (m.title == "请确认" && ++asked == 1)
            click("cmdYj");
    };
    // 6 is the message box result for Yes.
    runner.answerer().answerNext(6);
    click("cmdYj");
    EXPECT_EQ(asked, 1);
    // The closing is written by a job, so the rows are counted only once the jobs are idle.
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(int(value("SELECT count(DISTINCT djid) FROM warehouse WHERE djrq LIKE '2023-06-30%'").toNumber()), 1);
    EXPECT_FALSE(form());

    // Without this the closing just made would be the newest one, and picking June 30 again would
    // be refused as not later. It also brings the day's count back to 0 for the check below.
    cn->Execute("DELETE FROM warehouse WHERE djrq LIKE '2023-06-30%'");
    // No ledger text this time: the seeded rows are still in the table, only the window is gone.
    r = runner.run("create PlumeWORKYJ.clsWORKYJ\nwindow frmWorkYJ\nset MonthViewRq2 2023-06-30\n");
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    // Exit reaches the form while the box would wait for the user.
    runner.answerer().onShown = [&](const ShownMessage &m) {
        if (m.title == "请确认") {
            hub->Say(QString::fromLatin1(HubLabel::Exit));
            // Holds the box open until the form has gone, so that the answer comes back to a form
            // that is already closed.
            TestEnv::waitUntil([] { return !form(); });
        }
    };
    // The queued answer is Yes on purpose: with No, zero rows would prove nothing about Exit.
    runner.answerer().answerNext(6);
    click("cmdYj");
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(closingRows(), 0);
    EXPECT_FALSE(form());
}

// A period whose only line has an empty goods name (or partner name) has
// vouchers: the reviews show the line and say nothing.
TEST_F(ClosingWindow, AnOnlyLineWithoutANameIsNoEmptyPeriod)
{
    const auto r = runner.run(QStringLiteral(R"S(
clock "2023-07-05 10:00:00"
exec "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm, hpmc, ckmc, ph, hpmaindw, hpsl, shpsl, hpje, fkje) VALUES ('进货', 'P1', 'M1', 'N1', '2023-06-10 10:00:00', 'X', '', '本地仓库', 'A', '盒', 10, 10, 100, 0)"
create PlumeWORKYJ.clsWORKYJ
window frmWorkYJ
set MonthViewRq2 2023-06-30
click cmdCheckwl
expect-no-message
expect-cell HFlexDat1 1 1 X
expect-cell HFlexDat1 1 6 10
click cmdCheckQl
expect-no-message
expect-cell HFlexDat3 1 1 ""
expect-cell HFlexDat3 1 5 100
)S"));
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    ASSERT_TRUE(form());
    // With 1440 twips to the inch, 5000 twips are about 333 pixels at 96 dpi.
    EXPECT_GT(form()->height(), Units::twipsToPixels(5000));
}
