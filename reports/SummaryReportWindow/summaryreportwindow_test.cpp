// The summary report window's members, the company overview and the
// salesman performance, with the real hub and database, driven through
// their named controls.
#include "summaryreportwindow.h"

#include "componentfixture.h"
#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"

#include "reports/PlumeCompanyBuss/frmcompanybuss.h"
#include "reports/PlumeZjXsYj/frmzjxsyj.h"
#include "reports/Summaries/ledgerdays.h"
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/printtesting.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSpinBox>
#include <gtest/gtest.h>

void registerPlumeZJFY();
void registerPlumeZJybsr();
void registerPlumeZJGDZC();
void registerPlumeZJSF();
void registerPlumeCompanyBuss();
void registerPlumeZjXsYj();

using namespace SummaryReports;

namespace {

class SummaryWindowTest : public ComponentFixture<SummaryReportForm>
{
protected:
    void SetUp() override
    {
        registerPlumeZJFY();
        registerPlumeZJybsr();
        registerPlumeZJGDZC();
        registerPlumeZJSF();
        registerPlumeCompanyBuss();
        registerPlumeZjXsYj();
        ComponentFixture::SetUp();
        recorded << "Start" << "Bye" << "Call";
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
    }

    static void exec(const QString &sql, const VariantList &params = {})
    {
        ProcessConnection::get()->Execute(sql, params);
    }
    // A voucher line of the own unit.
    static void line(const char *djlx, const char *djid, const char *when, const char *columns, const VariantList &values)
    {
        exec(QStringLiteral("INSERT INTO warehouse (djlx, djid, myid, netid, djrq, %1) VALUES (?, ?, ?, 'N1', ?, %2)")
                 .arg(QString::fromLatin1(columns),
                      QStringList(QList<QString>(values.size(), QStringLiteral("?"))).join(", ")),
             VariantList{QString::fromUtf8(djlx), QString::fromLatin1(djid),
                         QStringLiteral("M%1").arg(++serial), QString::fromLatin1(when)} +
                 values);
    }
    void TearDown() override
    {
        if (object && object->form())
            delete object->form();
    }
    QString hwnd() const { return form() ? QString::number(form()->link()->hwnd()) : QString(); }

    static inline int serial = 0;
};

} // namespace

// The expense summary: opening shows every type and the first type's
// detail; a picked type (only the own window's answer), dates and Delete
// refresh; a double-click opens the voucher read-only, each time.
TEST_F(SummaryWindowTest, ExpenseSummaryFiltersPicksAndOpensVouchers)
{
    line("费用开支", "F1", "2024-03-01 10:00:00", "fylx, fyje", {"房租", 100});
    line("费用开支", "F2", "2024-03-10 10:00:00", "fylx, fyje", {"水电", 20});
    line("费用开支", "F3", "2024-04-10 10:00:00", "fylx, fyje", {"房租", 50});
    run("create PlumeZJFY.clsZJFY\nwindow frmZj_fykz\n"
        "expect-cell HFlexDat1 0 1 费用类型\nexpect-cell HFlexDat1 1 1 房租\nexpect-cell HFlexDat1 1 3 150\n"
        "expect-cell HFlexDat1 2 1 水电\nexpect-cell HFlexDat2 0 1 日期\nexpect-cell HFlexDat2 2 4 50\n");
    EXPECT_EQ(said.first(), "Start|5|" + hwnd() + "|费用开支");
    // The type picker; an answer for another window or tag changes nothing.
    run("click cmdfylx\nexpect-said Call " + hwnd() + " Plumebasefylx.clsBASEFYLX fy\n"
        "say Select 12345 fy \"01~水电~x\"\nexpect-text txtDat_0 \"\"\n"
        "say Select " + hwnd() + " srlx \"01~水电~x\"\nexpect-text txtDat_0 \"\"\n"
        "say Select " + hwnd() + " fy \"01~水电~x\"\nexpect-text txtDat_0 水电\n"
        "expect-cell HFlexDat1 1 1 水电\nexpect-cell HFlexDat2 1 4 20\n");
    // Dates: the end day whole; a reversed range gives the blank rows;
    // Delete empties a box.
    run("set txtDat_0 \"\"\nset MonthViewRq2 2024-03-10\nexpect-text txtDat_2 2024-03-10\n"
        "expect-cell HFlexDat1 1 3 100\nset MonthViewRq1 2024-03-11\nexpect-cell HFlexDat1 1 1 \"\"\n"
        "expect-cell HFlexDat2 1 1 \"\"\ntype txtDat_1 {Delete}\nexpect-text txtDat_1 \"\"\n"
        "expect-cell HFlexDat1 1 3 100\n");
    // The detail has no date bound; a double-click opens its voucher, twice.
    run("row HFlexDat1 1\nexpect-cell HFlexDat2 2 4 50\nrow HFlexDat2 2\ndblclick HFlexDat2\n"
        "expect-said Call " + hwnd() + " Plumeworkdjfykz.clsWORKDJFYKZ~2 不可修改~F3\n"
        "dblclick HFlexDat2\nexpect-said Call " + hwnd() + " Plumeworkdjfykz.clsWORKDJFYKZ~2 不可修改~F3\n"
        "close\n");
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said.last(), "Bye|5||");
}

// The asset summary pairs purchases and outgoing lines; the detail print
// names the selected asset; a print while a preview is open does nothing.
TEST_F(SummaryWindowTest, AssetSummaryAndPrinting)
{
    line("资产购置", "Z1", "2024-03-01 10:00:00", "zcmc, hpsl, fyje", {"货车", 3, 900});
    line("资产折旧", "Z2", "2024-03-31 10:00:00", "zcmc, fyje", {"货车", 30});
    run("create PlumeZJGDZC.clsZJGDZC\n");
    run("window frmZj_gdzc\nexpect-cell HFlexDat1 1 1 货车\n"
        "expect-cell HFlexDat1 1 2 3\nexpect-cell HFlexDat1 1 3 870\nexpect-cell HFlexDat2 2 3 资产折旧\n"
        "row HFlexDat2 2\ndblclick HFlexDat2\nexpect-said Call " + hwnd() + " Plumeworkdjzczj.clsWORKDJZCZJ~2 不可修改~Z2\n");
    hub->setSys(HubSys::PrintBusy, QStringLiteral("True"));
    run("click CmdPrint2\n");
    EXPECT_TRUE(form()->isEnabled());
    EXPECT_FALSE(form()->isMinimized());
}

// The partner report: a typed code becomes the name; an unknown name empties
// the box and calls the picker (Enter refreshes for every partner, leaving
// does not); the timer runs after a preview closed and stops at a print.
TEST_F(SummaryWindowTest, PartnerBoxSettlingAndTimer)
{
    exec("INSERT INTO Basedw (dwbm, dwmc) VALUES ('001', '甲公司'), ('002', '乙公司')");
    line("进货", "J1", "2024-03-01 10:00:00", "dwmc, hpje, fkje", {"甲公司", 100, 30});
    line("销售", "X1", "2024-03-02 10:00:00", "dwmc, hpje, fkje", {"乙公司", 200, 50});
    KVTtimerSupport::ManualClock clock;
    run("create PlumeZJSF.clsZJSF\nwindow frmZj_Money\nexpect-cell HFlexDat1 1 1 乙公司\n"
        "expect-cell HFlexDat1 1 2 150\nexpect-cell HFlexDat1 3 1 \"  合 计  \"\nexpect-cell HFlexDat1 3 3 70\n"
        "type txtDat_0 001{Enter}\nexpect-text txtDat_0 甲公司\nexpect-cell HFlexDat1 1 1 甲公司\n"
        "expect-cell HFlexDat1 2 3 70\nexpect-cell HFlexDat2 1 2 进货\n");
    const int before = form()->refreshes();
    run("type txtDat_0 {Enter}\n");
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(form()->refreshes(), before); // settled: no look-up, no refresh
    // Unknown, by Enter: emptied, the picker, every partner again.
    run("set txtDat_0 \"\"\ntype txtDat_0 丙{Enter}\nexpect-text txtDat_0 \"\"\n"
        "expect-said Call " + hwnd() + " Plumebasedw.clsBASEDW dw\nexpect-cell HFlexDat1 3 1 \"  合 计  \"\n");
    // Unknown, by leaving: the picker without a refresh.
    const int settled = form()->refreshes();
    run("type txtDat_0 丙\nclick HFlexDat1\nexpect-text txtDat_0 \"\"\n"
        "expect-said Call " + hwnd() + " Plumebasedw.clsBASEDW dw\n");
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(form()->refreshes(), settled);
    // Refused keys.
    run("type txtDat_0 \"a*b\"\nexpect-text txtDat_0 ab\n");
    // The timer: off until a preview closes, then every 20 s until a print.
    EXPECT_FALSE(form()->timerOn());
    run("say PrintOff " + hwnd() + "\n");
    EXPECT_TRUE(form()->timerOn());
    ASSERT_TRUE(JobTesting::idle());
    const int ticking = form()->refreshes();
    clock.advance(20000);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return form()->refreshes() == ticking + 1; }));
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(form()->refreshes(), ticking + 1);
    hub->setSys(HubSys::PrintBusy, QStringLiteral("True"));
    run("click cmdPrint1\n");
    EXPECT_TRUE(form()->timerOn()); // busy: nothing changes
    hub->setSys(HubSys::PrintBusy, QStringLiteral("False"));
    run("click cmdPrint1\n");
    EXPECT_FALSE(form()->timerOn());
}

// The company overview: the figures, the date-order message and its
// recomputation from the start date, the year list and the months.
TEST_F(SummaryWindowTest, CompanyOverview)
{
    line("销售", "X1", "2003-12-01 00:00:00", "hpje, fkje", {150, 57});
    line("收款", "S1", "2004-02-01 10:00:00", "fkje", {43});
    run("create PlumeCompanyBuss.clsCompanyBuss\nwindow frmCompanyBuss\nexpect-text TxtDat_0 150\n"
        "expect-text TxtDat_2 100\nexpect-text TxtDat_6 150\nexpect-text TxtDat_4 66.66%\nexpect-text TxtDat_7 43\nexpect-text TxtDat_5 0%\n");
    exec("DELETE FROM warehouse WHERE djlx = '收款'");
    run("click cmdRefresh\nexpect-text TxtDat_5 \"\"\n");
    line("收款", "S1", "2004-02-01 10:00:00", "fkje", {43});
    run("set DateView1 2003-11-05\nexpect-text TxT_0 2003年11月05日\nset DateView2 2004-02-10\n"
        "expect-text Combo1 2003\nexpect-text TxtDat_26 150\nchoose Combo1 2004\nexpect-text TxtDat_26 0\n"
        "click Option1_1\nexpect-text TxtDat_16 43\n"
        "answer OK\nset DateView2 2003-11-01\n"
        "expect-message 开始日期>结束日期,请重新输入 请注意\nexpect-text TxT_1 \"\"\nexpect-text TxtDat_2 100\n");

    // The printout: two blocks, both months' figures afresh, to PDF; the
    // window stays usable.
    hub->setSys(HubSys::OperatorName, QStringLiteral("张三"));
    run("set DateView2 2004-02-10\nexpect-text Combo1 2003\nchoose Combo1 2004\nclick CmdPrint\n");
    FrmPrint *p = nullptr;
    ASSERT_TRUE(TestEnv::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
                p = f;
        return p != nullptr;
    }));
    const PrintDocument &doc = p->document();
    EXPECT_EQ(doc.tag, 4);
    EXPECT_EQ(doc.header.mid(0, 2), QStringList({"日期:", "2003年11月05日到2004年02月10日"}));
    EXPECT_EQ(doc.title1, "本公司公司营业报表");
    EXPECT_EQ(doc.block1.at(2), QStringList({"收款率", "66.66%", "付款率", "0%"}));
    EXPECT_EQ(doc.block1.at(7), QStringList({"库存金额", "0", "", ""}));
    EXPECT_EQ(doc.block2.at(0), QStringList({"2004年", "销售额", "回款总额"}));
    EXPECT_EQ(doc.block2.at(2), QStringList({"二  月", "0", "43"}));
    EXPECT_EQ(doc.foot1, QStringList({"制表人:张三"}));
    EXPECT_TRUE(object->form()->isEnabled());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("overview.pdf"));
    printToPdf(pdf);
    p->Print();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    QPointer<FrmPrint> closing(p);
    p->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return closing.isNull(); }));
}

// The salesman's month: the staff answer for this window only, [1st, next
// 1st), the total row; a double-click opens the sale.
TEST_F(SummaryWindowTest, SalesmanPerformance)
{
    line("销售", "X1", "2024-12-31 23:59:59", "zymc, hpmc, hpje", {"王五", "药A", 10});
    line("销售", "X2", "2025-01-01 00:00:00", "zymc, hpmc, hpje", {"王五", "药A", 30});
    run("create PlumeZjXsYj.clsZjXsYj\n");
    run("window FrmZjXsYj\nexpect-cell HFlexDat1 0 5 商品名称\n"
        "click CmdMan\nsay Select 99 zy \"01~王五\"\nexpect-text TxtDat_2 \"\"\n"
        "say Select " + QString::number(static_cast<ComponentForm *>(object->form())->link()->hwnd()) +
        " ZY \"01~王五\"\nexpect-text TxtDat_2 王五\n");
    auto *years = object->form()->findChild<QSpinBox *>("UpDown1");
    ASSERT_TRUE(years);
    years->setValue(2024);
    object->form()->findChild<QSpinBox *>("UpDown2")->setValue(12);
    run("click CmdOK\nexpect-cell HFlexDat1 1 5 药A\nexpect-cell HFlexDat1 2 5 \"合  计\"\nexpect-cell HFlexDat1 2 10 10\n"
        "row HFlexDat1 1\ndblclick HFlexDat1\nexpect-said Call * Plumeworkdjwlxs.clsWORKDJWLXS~2 不可修改~X1\n");
    years->setValue(3001);
    run("expect-text TxtDat_0 3000\n");
}

// Each window computes on a worker. With every worker held its computation
// waits its turn, so the window is seen while it runs: the bar shows, and
// of a refresh clicked twice only the second hands its rows back. Closing
// the window while it computes cancels the job: no job, no read
// transaction left.
TEST_F(SummaryWindowTest, ComputationsRunOnAWorkerRestartAndEndWithTheWindow)
{
    line("费用开支", "F1", "2024-03-01 10:00:00", "fylx, fyje", {"房租", 100});
    Summaries::LedgerDays::ensure(*ProcessConnection::get());
    const struct
    {
        const char *progId, *window, *refresh;
    } windows[] = {
        {"PlumeZJFY.clsZJFY", "frmZj_fykz", "cmdRe"},
        {"PlumeZJSF.clsZJSF", "frmZj_Money", "cmdRe"},
        {"PlumeCompanyBuss.clsCompanyBuss", "frmCompanyBuss", "cmdRefresh"},
        {"PlumeZjXsYj.clsZjXsYj", "FrmZjXsYj", "CmdOK"},
    };
    auto holdEveryWorker = [](JobTesting::Gate &gate) {
        for (int i = 0; i < 4; ++i)
            Jobs::start(Jobs::Kind::Read, nullptr, [&gate](Jobs::Context &ctx) { gate.wait(ctx); return 0; },
                        [](int) {});
        return TestEnv::waitUntil([&] { return gate.reached == 4; });
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.window);
        JobTesting::Gate gate;
        ASSERT_TRUE(holdEveryWorker(gate));
        run(QStringLiteral("create %1\nwindow %2\n").arg(w.progId, w.window));
        int handed = 0;
        for (JobRunner *r : object->form()->findChildren<JobRunner *>())
            QObject::connect(r, &JobRunner::finished, [&handed] { ++handed; });
        run(QStringLiteral("click %1\nclick %1\nexpect-visible JobProgress 1\n").arg(w.refresh));
        gate.open = true;
        ASSERT_TRUE(JobTesting::idle());
        EXPECT_EQ(handed, 1);

        JobTesting::Gate again;
        ASSERT_TRUE(holdEveryWorker(again));
        run(QStringLiteral("click %1\nexpect-visible JobProgress 1\nclose\n").arg(w.refresh));
        EXPECT_TRUE(formGone());
        again.open = true;
        ASSERT_TRUE(JobTesting::idle());
        EXPECT_TRUE(ProcessConnection::checkpoint());
    }
}

// Day sums out of step with the ledger (their triggers gone, as after new
// rules) are rebuilt by a write job before the overview shows its figures,
// which then count rows written since.
TEST_F(SummaryWindowTest, OverviewRebuildsDaySumsOutOfStepFirst)
{
    line("销售", "X1", "2024-03-01 10:00:00", "hpje", {150});
    run("create PlumeCompanyBuss.clsCompanyBuss\nwindow frmCompanyBuss\nexpect-text TxtDat_0 150\n");
    QStringList triggers;
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'zj_ledgerdays_%'"), {},
        [&](const VariantList &r) {
            triggers << r.at(0).toText();
            return true;
        });
    ASSERT_FALSE(triggers.isEmpty());
    for (const QString &t : std::as_const(triggers))
        exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(t));
    line("销售", "X2", "2024-03-02 10:00:00", "hpje", {20});
    run("click cmdRefresh\nexpect-text TxtDat_0 170\n");
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_TRUE(Summaries::LedgerDays::inStep(*ProcessConnection::get()));
    line("销售", "X3", "2024-03-03 10:00:00", "hpje", {5});
    run("click cmdRefresh\nexpect-text TxtDat_0 175\n");
}
