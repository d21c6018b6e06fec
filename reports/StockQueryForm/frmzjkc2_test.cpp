// The stock query window, driven through its named controls on a test hub:
// the filters and their pickers, typed names, dates and keys, the detail and
// its drill-down, printing, and the older build on the older hub.

#include "frmzjkc2.h"

#include "common/ledgertesting.h"
#include "common/stocktotals.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"
#include "controls/KVTbutton/buttoncore.h"
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/printhost.h"
#include "shell/OlderHub/memoclass.h"

#include "platform/units.h"
#include "platform/windowhandles.h"
#include "openforms.h"
#include "scenario.h"
#include "testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>

void registerPlumeZjkc();

namespace {

// Three warehouses (two share a code), three goods (two share a name) and a
// few lines of the own unit, the last of them after a closing.
const char *const seed = R"S(
exec "INSERT INTO BaseCk (MyID, CkBm, CkMc) VALUES ('W1', '01', '一库'), ('W2', '02', '二库'), ('W3', '02', '三库')"
exec "INSERT INTO BaseHp (MyID, hpBm, HpMc) VALUES ('G1', 'AB1', '阿莫西林'), ('G2', 'CD2', '板蓝根'), ('G3', 'EF3', '板蓝根')"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('进货', 'P1', 'JH1', 'M1', 'N1', '2023-06-01 10:00:00', 'AB1', '阿莫西林', '10mg', '一库', '盒', '盒', 10, 10, 50)"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('销售', 'S1', 'XS1', 'M2', 'N1', '2023-06-02 10:00:00', 'AB1', '阿莫西林', '10mg', '二库', '盒', '盒', 4, 4, 40)"
exec "INSERT INTO warehouse (djlx, djid, djbm, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, hpje) VALUES ('进货', 'P2', 'JH2', 'M3', 'N1', '2023-06-03 10:00:00', 'CD2', '板蓝根', '', '二库', '袋', '袋', 3, 3, 9)"
exec "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, hpmaindw, hpdw, hpsl, shpsl, shpdj, hpje, hpdj) VALUES ('物流月结', 'C1', 'M4', 'N1', '2023-05-31 23:00:00', 'EF3', '板蓝根', '', '一库', '袋', '袋', 2, 2, 4, 4, 2)"
)S";

class StockWindowTest : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        registerPlumeZjkc();
        QObject::connect(hub.get(), &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             if (HubLabel::is(label, HubLabel::Call))
                                 calls << QStringList{one.toText(), two.toText(), three.toText()};
                         });
    }
    void TearDown() override
    {
        TestEnv::closeForms(QStringLiteral("frmZj_kc2"));
        LedgerTest::TearDown();
    }

    static frmZj_kc2 *form()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmZj_kc2 *>(w); f && !f->isClosing())
                return f;
        return nullptr;
    }
    static FlexGrid *grid(frmZj_kc2 *f, const char *name) { return f->findChild<FlexGrid *>(QString::fromLatin1(name)); }
    static FrmPrint *preview()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<FrmPrint *>(w); p && p->isVisible())
                return p;
        return nullptr;
    }

    void run(QString script)
    {
        if (frmZj_kc2 *f = form())
            script.replace(QStringLiteral("HWND"), QString::number(WindowHandles::handleOf(f)));
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
    }
    // The window opened on the seeded ledger; its stock totals made first
    // unless `deriving` (so the start derives nothing: a picker's look-up on
    // the painting thread is not refused by the derivation's write jobs).
    void open(bool deriving = false)
    {
        run(QString::fromUtf8(seed));
        if (!deriving)
            StockTotals::ensure(*ProcessConnection::get());
        run("create PlumeZJKC.clsZJKC\nwindow frmZj_kc2\n");
    }
    // The lists' reads on their workers have ended.
    static void settle() { ASSERT_TRUE(JobTesting::idle()); }

    static void click(frmZj_kc2 *f, const char *button)
    {
        emit f->findChild<ButtonCore *>(QString::fromLatin1(button))->Click();
    }
    // A detail line double-clicked.
    static void openLine(frmZj_kc2 *f, int row)
    {
        grid(f, "HFlexDat2")->setRow(row);
        emit grid(f, "HFlexDat2")->DblClick();
    }

    ScenarioRunner runner;
    QList<QStringList> calls; // One, Two, Three of every Call said
};

} // namespace

TEST_F(StockWindowTest, OpensOnTheOwnUnitWithEveryGoodsItem)
{
    open();
    run(R"S(
expect-said Start * * 仓库查询
expect-cell HFlexDat1 0 4 库存量
expect-cell HFlexDat1 1 1 AB1
expect-cell HFlexDat1 1 3 10mg
expect-cell HFlexDat1 1 4 6.00
expect-cell HFlexDat1 1 6 5.000
expect-cell HFlexDat1 1 7 30.00
expect-cell HFlexDat1 2 1 CD2
expect-cell HFlexDat1 3 1 EF3
expect-cell HFlexDat1 4 1 "  合  计"
expect-cell HFlexDat1 4 7 43.00
expect-cell HFlexDat2 0 8 总数量
expect-cell HFlexDat2 1 2 销售
expect-cell HFlexDat2 1 8 4.00
expect-cell HFlexDat2 1 9 10.000
expect-cell HFlexDat2 2 2 进货
)S");
    EXPECT_EQ(form()->windowTitle(), "仓库查询");
    // The total row: one empty detail line; a refresh elsewhere is not seen
    // until the next run.
    grid(form(), "HFlexDat1")->setRow(4);
    EXPECT_EQ(grid(form(), "HFlexDat2")->Rows(), 2);
    EXPECT_EQ(grid(form(), "HFlexDat2")->TextMatrix(1, 2), "");
    EXPECT_EQ(form()->SelectedHpbm(), "");
    // Active is not the window's; any Exit closes it.
    run("say Active HWND\nexpect-window frmZj_kc2 1\nsay Exit No\nexpect-window frmZj_kc2 0\nexpect-said Bye\n");
}

// Taken into the main window's work area (as the main window adopts a
// component's window), it opens at its own size, at the top, centred.
TEST_F(StockWindowTest, OpensAtItsSizeInTheMainWindowsArea)
{
    QMdiArea area;
    area.resize(1600, 900);
    area.show();
    open();
    frmZj_kc2 *f = form();
    QMdiSubWindow *sub = area.addSubWindow(f);
    sub->show();
    QApplication::processEvents();
    EXPECT_EQ(f->size(), f->sizeHint());
    EXPECT_EQ(f->sizeHint(), QSize(Units::twipsToPixels(11800), Units::twipsToPixels(6720)));
    EXPECT_EQ(sub->y(), 0);
    EXPECT_NEAR(sub->x() + sub->width() / 2, area.viewport()->width() / 2, 1);
    sub->setWidget(nullptr);
}

TEST_F(StockWindowTest, PickerAnswersFillTheFiltersInAnswerOrder)
{
    open();
    run(R"S(
click cmdCk
expect-said Call HWND Plumebaseck.clsBASECK ck~CheckBox
click cmdHp
expect-said Call HWND Plumebasehp.clsBASEHP hp~CheckBox~
say Select HWND ck W2~X9~W1
expect-text txtDat_0 二库~一库
say Select HWND hp G3~G1
expect-text txtDat_1 板蓝根~阿莫西林
expect-cell HFlexDat1 1 1 AB1
expect-cell HFlexDat1 1 4 6.00
expect-cell HFlexDat1 2 1 EF3
expect-cell HFlexDat1 3 1 "  合  计"
# Answers for another window, or with another tag, change nothing.
say Select 1 ck W2
say Select HWND dw W2
expect-text txtDat_0 二库~一库
)S");
    EXPECT_EQ(form()->PickedHpbmList(), "EF3~AB1");
}

TEST_F(StockWindowTest, TypedNamesResolveOnEnter)
{
    open();
    run(R"S(
# A name of two goods: the first; a warehouse code: its name.
type txtDat_1 板蓝根{Enter}
expect-text txtDat_1 板蓝根
expect-cell HFlexDat1 1 1 CD2
expect-cell HFlexDat1 2 1 "  合  计"
type txtDat_0 01{Enter}
expect-text txtDat_0 一库
expect-cell HFlexDat1 1 1 "  合  计"
# A code two warehouses share matches nothing: emptied, the picker asked.
type txtDat_0 {Delete}
type txtDat_0 02{Enter}
expect-text txtDat_0 ""
expect-said Call HWND Plumebaseck.clsBASECK ck~CheckBox
# An unknown goods name asks the picker with what was typed.
type txtDat_1 {Delete}
type txtDat_1 维生{Enter}
expect-said Call HWND Plumebasehp.clsBASEHP hp~CheckBox~维生
expect-text txtDat_1 ""
# Refused keys are dropped; a % empties the box.
type txtDat_1 a~b'c
expect-text txtDat_1 abc
type txtDat_1 %
expect-text txtDat_1 ""
)S");
    EXPECT_EQ(form()->PickedHpbmList(), "CD2");
}

TEST_F(StockWindowTest, DatesFromTheCalendarsAndKeys)
{
    open();
    run(R"S(
click cmdDate1
expect-visible MonthViewRq1 1
click cmdDate1
expect-visible MonthViewRq1 0
click cmdDate1
set MonthViewRq1 2023-06-02
expect-visible MonthViewRq1 0
expect-text txtDat_2 2023-06-02
# From the 2nd on: the sale alone went out, after the items with inbound rows.
expect-cell HFlexDat1 1 1 CD2
expect-cell HFlexDat1 2 1 AB1
expect-cell HFlexDat1 2 4 -4.00
expect-cell HFlexDat1 2 6 10.000
type txtDat_2 {Backspace}
expect-text txtDat_2 ""
)S");
    // Emptying does not recompute by itself; Enter moves on, round to the start.
    EXPECT_EQ(grid(form(), "HFlexDat1")->TextMatrix(2, 1), "AB1");
    auto *end = form()->findChild<QLineEdit *>(QStringLiteral("txtDat_3"));
    end->setFocus();
    run("type txtDat_3 {Enter}\n");
    EXPECT_EQ(QApplication::focusWidget(), form()->findChild<QLineEdit *>(QStringLiteral("txtDat_0")));
}

TEST_F(StockWindowTest, DetailLinesOpenTheirVoucher)
{
    open();
    settle();
    frmZj_kc2 *f = form();
    const QString hwnd = QString::number(WindowHandles::handleOf(f));
    openLine(f, 2);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.last(), (QStringList{hwnd, "Plumeworkdjwljh.clsWORKDJWLJH~2", "不可修改~P1"}));
    // A closing line opens nothing.
    grid(f, "HFlexDat1")->setRow(3);
    settle();
    ASSERT_EQ(grid(f, "HFlexDat2")->TextMatrix(1, 2), "物流月结");
    EXPECT_EQ(grid(f, "HFlexDat2")->TextMatrix(1, 8), "2.00");
    EXPECT_EQ(grid(f, "HFlexDat2")->TextMatrix(1, 9), "2.000");
    openLine(f, 1);
    EXPECT_EQ(calls.size(), 1);
}

// Both lists print through the print host under their keys; while the
// preview is open the window waits, minimised and disabled; the preview
// keeps the rows it was given.
TEST_F(StockWindowTest, PrintsBothListsUnderTheirKeys)
{
    open();
    frmZj_kc2 *f = form();
    run("say Select HWND hp G1\n");
    settle();
    run("click CmdPrint2\n");
    ASSERT_TRUE(TestEnv::waitUntil([] { return preview() != nullptr; }));
    QPointer<FrmPrint> p = preview();
    EXPECT_EQ(p->state().documentType, "库存查询明细");
    EXPECT_EQ(p->document().title1, "本公司");
    EXPECT_EQ(p->document().title2, "本公司库存查询明细");
    EXPECT_EQ(p->document().header,
              (QStringList{"仓库类型：", "本地仓库", "所在仓库：", "", "药品编码：", "AB1", "药品名称：", "阿莫西林",
                           "开始日期：", "", "结束日期：", ""}));
    EXPECT_EQ(p->document().records->RecordCount(), 2);
    EXPECT_FALSE(f->isEnabled());
    EXPECT_TRUE(PrintHost::busy());
    // While a preview is open nothing else prints; a row written meanwhile
    // is not the preview's.
    cn->Execute("DELETE FROM warehouse WHERE djid = 'S1'");
    f->RefreshStock();
    EXPECT_EQ(p->document().records->RecordCount(), 2);
    p->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f->isEnabled(); }));
    run("expect-cell HFlexDat1 1 4 10.00\nclick cmdPrint1\n");
    ASSERT_TRUE(TestEnv::waitUntil([] { return preview() != nullptr; }));
    p = preview();
    EXPECT_EQ(p->state().documentType, "库存查询总表");
    EXPECT_EQ(p->state().selectedTitles,
              (QStringList{"药品编码", "药品名称", "规格", "库存量", "药品单位", "成本单价", "库存金额"}));
    EXPECT_EQ(p->document().header.mid(4, 4), (QStringList{"药品名称：", "阿莫西林", "", ""}));
    p->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return f->isEnabled(); }));
}

TEST_F(StockWindowTest, OlderBuildOnTheOlderHub)
{
    runner.run(QString::fromUtf8(seed));
    MemoClass memo;
    memo.handOver(5);
    auto *first = new frmZj_kc2(&memo, 5);
    first->start();
    settle();
    memo.handOver(6);
    auto *second = new frmZj_kc2(&memo, 6);
    second->start();
    ASSERT_EQ(memo.windows().size(), 2);
    EXPECT_EQ(memo.windows().at(0).caption, "库存");
    EXPECT_EQ(first->windowTitle(), "仓库查询");
    second->closeForm();
    EXPECT_EQ(memo.windows().size(), 1);

    const QString hwnd = QString::number(WindowHandles::handleOf(first));
    // Pack sizes merge; a purchase return would go out.
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(0, 3), "库存量");
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(1, 3), "6.00");
    // The goods picker is asked with "HP"; an answer "HP" is not the
    // window's, "hp" fills the box and the change refreshes.
    click(first, "cmdHp");
    EXPECT_EQ(calls.last(), (QStringList{hwnd, "PlumeBaseHp.clsBaseHp", "hp~CheckBox~"}));
    hub->Say(QStringLiteral("Select"), hwnd.toInt(), QStringLiteral("HP"), QStringLiteral("G2"));
    EXPECT_EQ(first->findChild<QLineEdit *>(QStringLiteral("txtDat_1"))->text(), "");
    hub->Say(QStringLiteral("Select"), hwnd.toInt(), QStringLiteral("hp"), QStringLiteral("G2"));
    EXPECT_EQ(first->findChild<QLineEdit *>(QStringLiteral("txtDat_1"))->text(), "板蓝根");
    settle();
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(1, 1), "CD2");
    // A detail line, the closing's too, asks for the purchase voucher with
    // the bare identity.
    openLine(first, 1);
    EXPECT_EQ(calls.last(), (QStringList{hwnd, "Plumeworkdjwljh.clsWORKDJWLJH~2", "P2"}));
    // Backspace empties a box and recomputes over all goods.
    first->findChild<QLineEdit *>(QStringLiteral("txtDat_1"))->setFocus();
    QTest::keyClick(first->findChild<QLineEdit *>(QStringLiteral("txtDat_1")), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(grid(first, "HFlexDat1")->TextMatrix(1, 1), "AB1");
    // The public methods fill the boxes under their keys only.
    first->ApplyWarehousePick(QStringLiteral("frmzj_kc2_hp"), QStringLiteral("W1"));
    EXPECT_EQ(first->findChild<QLineEdit *>(QStringLiteral("txtDat_0"))->text(), "");
    first->ApplyWarehousePick(QStringLiteral("frmzj_kc2_ck"), QStringLiteral("W1"));
    EXPECT_EQ(first->findChild<QLineEdit *>(QStringLiteral("txtDat_0"))->text(), "一库");

    // A print refreshes at once and then every 20 seconds; the window stays
    // usable.
    EXPECT_FALSE(first->timer()->isActive());
    click(first, "cmdPrint1");
    ASSERT_TRUE(TestEnv::waitUntil([] { return preview() != nullptr; }));
    EXPECT_EQ(preview()->state().documentType, "库存查询总表");
    EXPECT_EQ(preview()->document().title1, "总店");
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(first->timer()->isActive());
    EXPECT_EQ(first->timer()->interval(), 20000);
    preview()->close();
    first->closeForm();
    EXPECT_TRUE(memo.windows().isEmpty());
}

// The summary and the detail are read on workers, each with a bar over its
// grid while the window goes on: a second refresh starts the summary again
// (the first hands nothing back), a chosen line's detail comes when it is
// read, and closing the window drops a read under way.
TEST_F(StockWindowTest, TheListsAreReadOnWorkersThatARefreshRestartsAndClosingDrops)
{
    // The stock totals kept: the start derives nothing.
    run(QString::fromUtf8(seed));
    StockTotals::ensure(*ProcessConnection::get());
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    run("create PlumeZJKC.clsZJKC\nwindow frmZj_kc2\n");
    run("expect-visible SummaryProgress 1\n");
    frmZj_kc2 *f = form();
    EXPECT_TRUE(f->summaryJobs()->busy());
    run("say Select HWND hp G1\n");   // the picked goods item refreshes
    EXPECT_EQ(Jobs::activeCount(), 6);
    gate.open = true;
    settle();
    run("expect-cell HFlexDat1 1 1 AB1\nexpect-cell HFlexDat1 2 1 \"  合  计\"\nexpect-cell HFlexDat2 1 2 销售\n"
        "expect-visible SummaryProgress 0\n");

    run("say Select HWND hp G3~G1\n");
    settle();
    JobTesting::Gate detail;
    ASSERT_TRUE(JobTesting::holdWorkers(detail));
    grid(f, "HFlexDat1")->setRow(2);
    run("expect-visible DetailProgress 1\n");
    EXPECT_TRUE(f->detailJobs()->busy());
    detail.open = true;
    settle();
    run("expect-cell HFlexDat2 1 2 物流月结\nexpect-visible DetailProgress 0\n");

    JobTesting::Gate closing;
    ASSERT_TRUE(JobTesting::holdWorkers(closing));
    f->RefreshStock();
    EXPECT_TRUE(f->summaryJobs()->busy());
    run("close frmZj_kc2\nexpect-window frmZj_kc2 0\n");
    closing.open = true;
    settle();
}

// Stock totals not kept are derived at the start by a write job behind a
// progress dialog, the painting thread free meanwhile, and the first run
// follows; closing the window first drops the derivation, and nothing of it
// is kept.
TEST_F(StockWindowTest, TheStartDerivesTheStockTotalsOffThePaintingThread)
{
    Connection &cn = *ProcessConnection::get();
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    open(true);
    frmZj_kc2 *f = form();
    ASSERT_TRUE(f->totalsJobs());
    EXPECT_TRUE(f->totalsJobs()->busy());
    EXPECT_TRUE(f->totalsJobs()->dialog() && f->totalsJobs()->dialog()->isVisible());
    EXPECT_FALSE(f->summaryJobs()->busy());
    run("close frmZj_kc2\nexpect-window frmZj_kc2 0\n");
    gate.open = true;
    settle();
    EXPECT_FALSE(StockTotals::ready(cn));
    EXPECT_EQ(cn.firstValue(QStringLiteral("SELECT count(*) FROM warehouse_totals")).toNumber(), 0);

    open(true);
    settle();
    EXPECT_TRUE(StockTotals::ready(cn));
    EXPECT_TRUE(StockTotals::inStep(cn));
    run("expect-cell HFlexDat1 1 1 AB1\n");
}
