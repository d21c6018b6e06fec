// The analysis window, driven through its named controls on a test hub: the
// three analyses' figures and captions, the profit's start day, the
// selection following the grid's row, drill-down, printing, and the older
// build on the older hub.

#include "analysisform.h"

#include "reports/KVTzjJH/kvtzjjh.h"

#include "common/ledgertesting.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"
#include "controls/KVTbutton/buttoncore.h"
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/printhost.h"
#include "shell/OlderHub/memoclass.h"

#include "platform/windowhandles.h"
#include "openforms.h"
#include "scenario.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

void registerPlumeZJLY();
void registerPlumeZjSale();
void registerPlumezjJH();

namespace {

// Two warehouses, three goods (two share a name), a purchase, a sale, a
// transfer out and a closing of the own unit; two goods that differ only in
// their name.
const char *const seed = R"S(
exec "INSERT INTO BaseCk (MyID, CkBm, CkMc) VALUES ('W1', '01', '一库'), ('W2', '02', '二库')"
exec "INSERT INTO BaseHp (MyID, hpBm, HpMc) VALUES ('G1', 'AB1', '阿莫西林'), ('G2', 'CD2', '板蓝根'), ('G3', 'EF3', '板蓝根')"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('物流月结', 'C1', '', 'M0', 'N1', '2023-05-31 23:00:00', 'CD2', '板蓝根', '', '一库', '袋', '袋', 2, 2, 4)"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('进货', 'P1', 'JH1', 'M1', 'N1', '2023-06-01 10:00:00', 'AB1', '阿莫西林', '10mg', '一库', '盒', '盒', 10, 10, 50)"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('销售', 'S1', 'XS1', 'M2', 'N1', '2023-06-02 10:00:00', 'AB1', '阿莫西林', '10mg', '一库', '盒', '盒', 4, 4, 40)"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('调拨调出', 'T1', 'DB1', 'M3', 'N1', '2023-06-03 10:00:00', 'AB1', '阿莫西林', '10mg', '一库', '盒', '盒', 1, 1, 5)"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('进货', 'P2', 'JH2', 'M4', 'N1', '2023-06-04 10:00:00', 'XY9', '甲', '1g', '一库', '盒', '盒', 1, 1, 12.5)"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('进货', 'P3', 'JH3', 'M5', 'N1', '2023-06-05 10:00:00', 'XY9', '乙', '1g', '一库', '盒', '盒', 2, 2, 3)"
)S";

class AnalysisWindowTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        registerPlumeZJLY();
        registerPlumeZjSale();
        registerPlumezjJH();
        QObject::connect(hub.get(), &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             if (HubLabel::is(label, HubLabel::Call))
                                 calls << QStringList{one.toText(), two.toText(), three.toText()};
                         });
    }
    void TearDown() override
    {
        for (const char *name : {"frmZj_FxLY", "frmZj_FxSale", "frmZj_FxJH"})
            TestEnv::closeForms(QString::fromLatin1(name));
        LedgerTest::TearDown();
    }

    static AnalysisForm *form()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<AnalysisForm *>(w); f && !f->isClosing())
                return f;
        return nullptr;
    }
    static FlexGrid *grid(AnalysisForm *f, const char *name)
    {
        return f->findChild<FlexGrid *>(QString::fromLatin1(name));
    }
    static QLineEdit *box(AnalysisForm *f, int i)
    {
        return f->findChild<QLineEdit *>(QStringLiteral("txtDat_%1").arg(i));
    }
    static FrmPrint *preview()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<FrmPrint *>(w); p && p->isVisible())
                return p;
        return nullptr;
    }
    static void click(AnalysisForm *f, const char *button)
    {
        emit f->findChild<ButtonCore *>(QString::fromLatin1(button))->Click();
    }
    static void openLine(AnalysisForm *f, int row)
    {
        grid(f, "HFlexDat2")->setRow(row);
        emit grid(f, "HFlexDat2")->DblClick();
    }

    void run(QString script)
    {
        if (AnalysisForm *f = form())
            script.replace(QStringLiteral("HWND"), QString::number(WindowHandles::handleOf(f)));
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    }
    // Opens the window; its first run reads on a worker, waited for unless
    // the test looks at it while it runs.
    void open(const char *progId, const char *window, bool waitForTheRun = true)
    {
        run(QString::fromUtf8(seed) + "create " + progId + "\nwindow " + window + "\n");
        if (waitForTheRun) {
            ASSERT_TRUE(JobTesting::idle());
        }
    }

    ScenarioRunner runner;
    QList<QStringList> calls;
};

} // namespace

// The profit: FIFO against the purchase, the closing's stock as a layer at
// its cost; captions; the detail's lines open their vouchers, a closing line
// opens nothing.
TEST_F(AnalysisWindowTest, ProfitFiguresAndDrillDown)
{
    open("PlumeZJLY.clsZJLY", "frmZj_FxLY");
    run(R"S(
expect-said Start * * 利润分析
expect-cell HFlexDat1 0 3 "规格        "
expect-cell HFlexDat1 0 6 利润
expect-cell HFlexDat1 1 1 AB1
expect-cell HFlexDat1 1 4 5
expect-cell HFlexDat1 1 6 20
expect-cell HFlexDat1 2 1 "合 计"
expect-cell HFlexDat1 2 6 20
expect-cell HFlexDat2 0 3 单据编号
expect-cell HFlexDat2 1 2 调拨调出
expect-cell HFlexDat2 2 2 销售
expect-cell HFlexDat2 3 2 进货
)S");
    AnalysisForm *f = form();
    EXPECT_EQ(f->windowTitle(), "利润分析");
    const QString hwnd = QString::number(WindowHandles::handleOf(f));
    openLine(f, 1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.last(), (QStringList{hwnd, "Plumeworkdjdb.clsWORKDJDB~2", "不可修改~T1"}));
    openLine(f, 2);
    EXPECT_EQ(calls.last(), (QStringList{hwnd, "Plumeworkdjwlxs.clsWORKDJWLXS~2", "不可修改~S1"}));
    // From the 4th on, the start day waits for its box to settle.
    run("click cmdDate1\nset MonthViewRq1 2023-06-04\nexpect-text txtDat_2 2023-06-04\n"
        "expect-cell HFlexDat1 1 1 AB1\ntype txtDat_2 {Enter}\nwait-idle\nexpect-cell HFlexDat1 1 1 \"合 计\"\n"
        "expect-cell HFlexDat2 1 2 \"\"\n");
    EXPECT_EQ(f->SelectedGoodsCode(), "");
}

// The purchase analysis: its own pickers' tags, average prices, and the
// selection following the grid's row: two items differing in their name
// alone each show their own lines, and the detail print names the one
// selected.
TEST_F(AnalysisWindowTest, PurchaseSelectionFollowsTheRow)
{
    open("PlumeZJJH.clsZJJH", "frmZj_FxJH");
    run(R"S(
expect-said Start * * 进货分析
expect-cell HFlexDat1 1 1 AB1
expect-cell HFlexDat1 1 6 5
expect-cell HFlexDat1 2 1 XY9
expect-cell HFlexDat1 2 2 乙
expect-cell HFlexDat1 2 6 1.5
expect-cell HFlexDat1 3 2 甲
expect-cell HFlexDat1 3 7 12.5
expect-cell HFlexDat1 4 1 "合 计"
expect-cell HFlexDat1 4 7 65.5
click cmdCk
expect-said Call HWND Plumebaseck.clsBASECK ck~checkbox
type txtDat_1 " 维生 "
click cmdHp
expect-said Call HWND Plumebasehp.clsBASEHP hp~checkbox~维生
)S");
    AnalysisForm *f = form();
    box(f, 1)->clear();
    grid(f, "HFlexDat1")->setRow(3);
    EXPECT_EQ(f->SelectedGoodsName(), "甲");
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(grid(f, "HFlexDat2")->TextMatrix(1, 11), "P2");
    run("click CmdPrint2\n");
    ASSERT_TRUE(TestEnv::waitUntil([] { return preview() != nullptr; }));
    QPointer<FrmPrint> p = preview();
    EXPECT_EQ(p->state().documentType, "进货分析明细");
    EXPECT_EQ(p->document().header.mid(4, 4), (QStringList{"药品编码：", "XY9", "药品名称：", "甲"}));
    EXPECT_EQ(p->document().records->RecordCount(), 1);
    EXPECT_FALSE(f->isEnabled());
    // A refresh while the preview is open changes nothing it shows.
    cn->Execute("DELETE FROM warehouse WHERE djid = 'P2'");
    f->RefreshAnalysis();
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(p->document().records->RecordCount(), 1);
    p->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f->isEnabled(); }));
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(grid(f, "HFlexDat1")->TextMatrix(3, 1), "合 计");
}

// The sales analysis: the sale alone; the summary print under its key and
// texts; a print while another preview is open does nothing.
TEST_F(AnalysisWindowTest, SalesPrintsTheSummary)
{
    open("PlumeZJXS.clsZJXS", "frmZj_FxSale");
    run(R"S(
expect-said Start * * 销售分析
expect-cell HFlexDat1 1 1 AB1
expect-cell HFlexDat1 1 4 4
expect-cell HFlexDat1 1 6 10
expect-cell HFlexDat1 2 1 "合 计"
say Select HWND hp G1~X9
expect-text txtDat_1 阿莫西林
wait-idle
click cmdPrint1
)S");
    ASSERT_TRUE(TestEnv::waitUntil([] { return preview() != nullptr; }));
    QPointer<FrmPrint> p = preview();
    EXPECT_EQ(p->state().documentType, "销售分析总表");
    EXPECT_EQ(p->document().title2, "本公司销售分析总表");
    EXPECT_EQ(p->document().header,
              (QStringList{"仓库类型：", "本地仓库", "所地仓库：", "", "药品名称：", "阿莫西林", "", "", "开始日期：", "",
                           "结束日期：", ""}));
    EXPECT_EQ(p->state().selectedTitles,
              (QStringList{"药品编码", "药品名称", "规格", "药品总数", "药品单位", "成本单价", "药品金额"}));
    click(form(), "CmdPrint2");
    EXPECT_EQ(p->state().documentType, "销售分析总表");
    p->close();
    ASSERT_TRUE(TestEnv::waitUntil([] { return !PrintHost::busy(); }));
}

// The older build: registered with an empty caption, two windows for two
// Working calls; "HP" answers are not the window's; a sales return line
// opens in the purchase voucher, read-only; the total row keeps the detail;
// an emptied box refreshes when it settles; a print refreshes at once and
// leaves the window usable.
TEST_F(AnalysisWindowTest, OlderBuildOnTheOlderHub)
{
    runner.run(QString::fromUtf8(seed) +
               "exec \"INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, "
               "hpdw, hpsl, shpsl, hpje) VALUES ('销售退货', 'R1', 'TH1', 'M9', 'N1', '2023-06-06 10:00:00', 'AB1', "
               "'阿莫西林', '10mg', '一库', '盒', '盒', 1, 1, 9)\"\n");
    MemoClass memo;
    KVTZJFXJH entry;
    entry.Working(&memo, 5);
    QPointer<AnalysisForm> first = entry.form();
    entry.Working(&memo, 6);
    ASSERT_TRUE(JobTesting::idle());
    ASSERT_EQ(memo.windows().size(), 2);
    EXPECT_EQ(memo.windows().at(0).caption, "");
    entry.form()->closeForm();
    EXPECT_EQ(memo.windows().size(), 1);

    const QString hwnd = QString::number(WindowHandles::handleOf(first));
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(1, 4), "11");
    EXPECT_EQ(grid(first, "HFlexDat2")->TextMatrix(1, 2), "销售退货");
    openLine(first, 1);
    EXPECT_EQ(calls.last().mid(1), (QStringList{"Plumeworkdjwljh.clsWORKDJWLJH~2", "不可修改~R1"}));
    click(first, "cmdHp");
    EXPECT_EQ(calls.last(), (QStringList{hwnd, "PlumeBaseHp.clsBaseHp", "hp~CheckBox~"}));
    hub->Say(QStringLiteral("Select"), hwnd.toInt(), QStringLiteral("HP"), QStringLiteral("G2"));
    EXPECT_EQ(box(first, 1)->text(), "");
    hub->Say(QStringLiteral("Select"), hwnd.toInt(), QStringLiteral("hp"), QStringLiteral("G1"));
    EXPECT_EQ(box(first, 1)->text(), "阿莫西林");
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(2, 1), "合 计");
    // The total row keeps the lines shown.
    grid(first, "HFlexDat1")->setRow(2);
    EXPECT_EQ(grid(first, "HFlexDat2")->TextMatrix(1, 2), "销售退货");
    EXPECT_EQ(first->SelectedGoodsCode(), "");
    // Delete empties the box; settling it refreshes over every item.
    box(first, 1)->setFocus();
    QTest::keyClick(box(first, 1), Qt::Key_Delete);
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(2, 1), "合 计");
    QTest::keyClick(box(first, 1), Qt::Key_Return);
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(2, 1), "XY9");
    // The public methods fill their box under their key only, without a refresh.
    first->ApplyGoodsPick(QStringLiteral("frmzj_fxjh_ck"), QStringLiteral("G1"));
    EXPECT_EQ(box(first, 1)->text(), "");
    first->ApplyGoodsPick(QStringLiteral("frmzj_fxjh_hp"), QStringLiteral("G1"));
    EXPECT_EQ(box(first, 1)->text(), "阿莫西林");
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(2, 1), "XY9");

    click(first, "cmdPrint1");
    ASSERT_TRUE(TestEnv::waitUntil([] { return preview() != nullptr; }));
    EXPECT_EQ(preview()->state().documentType, "进货分析总表");
    EXPECT_EQ(preview()->document().title1, "总店");
    EXPECT_TRUE(first->isEnabled());
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(2, 1), "合 计"); // refreshed with the goods picked
    preview()->close();
    first->closeForm();
    EXPECT_TRUE(memo.windows().isEmpty());
}

// A run on a ledger long enough to take a while: it reads on a worker, the
// window shows its bar and a picker's answer (a hub message) returns at once
// and starts the run again; closing the window while it runs leaves no job,
// no open read transaction and no work table.
TEST_F(AnalysisWindowTest, RunsOnAWorkerAndClosingItLeavesNothing)
{
    cn->Execute("PRAGMA cache_size = -400000");
    cn->Execute("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200000) "
                "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpsl, shpsl, "
                "hpje) SELECT CASE WHEN i % 3 = 0 THEN '进货' ELSE '销售' END, 'G' || (i / 5), 'GM' || i, 'N1', "
                "date('2022-01-01', '+' || (i % 360) || ' days') || ' 10:00:00', CASE WHEN i % 500 = 0 THEN 'AB1' "
                "ELSE 'P' || (i % 500) END, CASE WHEN i % 500 = 0 THEN '阿莫西林' ELSE '药' || (i % 500) END, '10mg', "
                "'一库', '盒', 1 + i % 5, 1 + i % 5, (1 + i % 5) * 10 FROM k");
    open("PlumeZJLY.clsZJLY", "frmZj_FxLY", false);
    QPointer<AnalysisForm> f = form();
    ASSERT_TRUE(f && f->jobs()->busy());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return f->jobs()->progressBar() && f->jobs()->progressBar()->isVisible(); }));
    EXPECT_TRUE(f->jobs()->busy()) << "the run ended before the window was tried";

    QElapsedTimer said;
    said.start();
    hub->Say(QStringLiteral("Select"), int(WindowHandles::handleOf(f)), QStringLiteral("hp"), QStringLiteral("G1"));
    EXPECT_LT(said.elapsed(), 1000);
    EXPECT_EQ(box(f, 1)->text(), "阿莫西林");
    ASSERT_TRUE(f->jobs()->busy()) << "the run ended before it was closed";
    f->closeForm();
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_TRUE(ProcessConnection::checkpoint());
    qint64 temps = -1;
    Jobs::start(Jobs::Kind::Read, nullptr,
                [](Jobs::Context &ctx) { return JobTesting::rowCount(ctx.cn(), QStringLiteral("sqlite_temp_master")); },
                [&](qint64 n) { temps = n; });
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(temps, 0);
}
