// The list frame with the draft browser's spec, on the real hub and
// database: the empty list, narrowing as the user types, refused
// characters, the handler look-up, the pickers' answers, opening a row,
// collapsing, printing.

#include "voucherlistform.h"

#include "componentfixture.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"
#include "print/PrintPanel/frmprint.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QApplication>

namespace {

// Registers the form under a test component name, lets the base class set up hub and database,
// then fills the warehouses and handlers that the look-ups need. Each test drives the window with
// a script of lines and compares the hub messages kept in `said`.
struct ListFormTest : ComponentFixture<VoucherListForm>
{
    void SetUp() override
    {
        registerForm<VoucherListForm>(QStringLiteral("TestList.clsList"), VoucherList::draftBrowser());
        ComponentFixture::SetUp();
        recorded << QStringLiteral("Call") << QStringLiteral("Start") << QStringLiteral("Bye");
        hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
        exec("INSERT INTO BaseCk (MyID, CkBm, CkMc) VALUES ('c1', 'CK1', '一号库'), ('c2', 'CK2', '二号库')");
        // z2 and z3 share the code ZY2, so typing that code finds two names and cannot resolve to
        // one; ZY1 belongs to z1 alone.
        exec("INSERT INTO BaseZy (MyID, ZyBm, ZyMc) VALUES ('z1', 'ZY1', '张三'), ('z2', 'ZY2', '李四'), ('z3', 'ZY2', '王五')");
    }
    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }
    static void drafts()
    {
        // Five table rows make five list rows: the two of D1 differ in the warehouse, so DISTINCT
        // keeps both. Only D3 has an amount in fkje (150), which makes it the one row the paid
        // filter leaves.
        exec("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ckmc, ckbm, zymc, zybm, fkje, unit) VALUES "
             "('D1', 'm1', '进货', 'JH20230601-1', '2023-06-01 08:00:00', '一号库', 'CK1', '张三', 'ZY1', 0, '本公司'), "
             "('D1', 'm2', '进货', 'JH20230601-1', '2023-06-01 08:00:00', '二号库', 'CK2', '张三', 'ZY1', 0, '本公司'), "
             "('D2', 'm3', '调拨调出', 'DB20230602-1', '2023-06-02 09:00:00', '一号库', 'CK1', '李四', 'ZY2', 0, '本公司'), "
             "('D3', 'm4', '付款', 'FK20230603-1', '2023-06-03 10:00:00', '', '', '张三', 'ZY1', 150, '本公司'), "
             "('D4', 'm5', '记帐凭证', 'PZ20230604-1', '2023-06-04 10:00:00', '', '', '', '', 0, '本公司')");
    }
    QString hwnd() const { return QString::number(form()->link()->hwnd()); }
};

} // namespace

TEST_F(ListFormTest, AnEmptyListShowsOneEmptyRowAndNothingToPrintOrOpen)
{
    // Row 0 is the header and row 1 a blank row, which stays even with no data. CmdSele is clicked
    // while only that blank row exists.
    run("create TestList.clsList\nwindow frmWork_CG\n"
        "expect-said Start 5\n"
        "expect-cell HFlexDat 0 2 单据类型\nexpect-cell HFlexDat 1 2 \"\"\n"
        "expect-enabled CmdPrint 0\n"
        "click CmdSele\n");
    EXPECT_EQ(form()->windowTitle(), "草搞单据");
    EXPECT_EQ(form()->findChild<FlexGrid *>("HFlexDat")->Rows(), 2);
    // The blank row has no identity to open, so the click must not have sent a Call.
    EXPECT_TRUE(said.filter("Call|").isEmpty());
}

TEST_F(ListFormTest, FiltersNarrowTheListAndTheChosenRowOpensInItsComponent)
{
    drafts();
    // The type and number cases narrow the rows held, while the payment cases need a new read.
    // Each case checks the row after the last match for blanks as well, which proves that the
    // other vouchers are gone and not only moved down. With DB typed, D2 is row 1 and row 2 is
    // blank.
    run("create TestList.clsList\nwindow frmWork_CG\n"
        // Newest first; a voucher of two warehouses gives two rows.
        "expect-cell HFlexDat 1 3 PZ20230604-1\nexpect-cell HFlexDat 4 3 JH20230601-1\nexpect-cell HFlexDat 5 3 JH20230601-1\n"
        "expect-enabled CmdPrint 1\n"
        // Typed number: a refused character is dropped.
        "type txtDat_0 D'B\nexpect-text txtDat_0 DB\n"
        "expect-cell HFlexDat 1 2 调拨调出\nexpect-cell HFlexDat 2 2 \"\"\n"
        "click CmdSele\n"
        "set txtDat_0 \"\"\n"
        "set ctDjLx 付款\nexpect-cell HFlexDat 1 3 FK20230603-1\nexpect-cell HFlexDat 2 3 \"\"\n"
        "set ctDjLx 全部单据\n"
        "click OptionFk_1\nexpect-cell HFlexDat 1 3 FK20230603-1\nexpect-cell HFlexDat 2 3 \"\"\n"
        "click OptionFk_2\nexpect-cell HFlexDat 1 3 PZ20230604-1\n"
        "click OptionFk_0\n"
        // Pasted text with a refused character empties the box.
        "set txtDat_0 \"JH;\"\nexpect-text txtDat_0 \"\"\n"
        // The accounting voucher opens in its component.
        "click CmdSele\n");
    // One Call for each click, in click order: D2 while DB narrowed the list to it, then D4, the
    // newest row once every filter is back to its default.
    EXPECT_EQ(said.filter("Call|"),
              (QStringList{"Call|" + hwnd() + "|Plumeworkdjdb.clsWORKDJDB~2|~D2",
                           "Call|" + hwnd() + "|PlumeworkdjJzpz.clsWORKDJJzpz~2|~D4"}));
    EXPECT_EQ(form()->DjId(), "D4");
}

TEST_F(ListFormTest, HandlerIsLookedUpAndPickersAnswerIntoTheirBoxes)
{
    drafts();
    // ZY1 is replaced by its name on Enter. 张三 has the two rows of D1 and the later D3, so D3
    // comes first.
    run("create TestList.clsList\nwindow frmWork_CG\n"
        "type txtDat_4 ZY1{Enter}\nexpect-text txtDat_4 张三\nexpect-cell HFlexDat 1 3 FK20230603-1\n"
        "set txtDat_4 \"\"\n");
    // The handle belongs to the window, so it can be read only after the first run has created the
    // form.
    const QString h = hwnd();
    // A code two handlers share resolves nothing; neither code nor name: emptied, picker asked.
    run(QStringLiteral("type txtDat_4 ZY2{Enter}\nexpect-text txtDat_4 \"\"\n"
                       "expect-said Call %1 Plumebasezy.clsBASEZY zy\n"
                       "say Select %1 zy ZY2~李四\nexpect-text txtDat_4 李四\n"
                       "expect-cell HFlexDat 1 3 DB20230602-1\nexpect-cell HFlexDat 2 3 \"\"\n"
                       "set txtDat_4 \"\"\n"
                       "click cmdCk\nexpect-said Call %1 Plumebaseck.clsBASECK ck~checkbox\n"
                       // Another window's answer and an unknown tag are ignored.
                       "say Select 1 ck c1\nsay Select %1 dw c1\nexpect-text txtDat_3 \"\"\n"
                       "say Select %1 ck c2~c1\nexpect-text txtDat_3 二号库~一号库\n"
                       "expect-cell HFlexDat 1 5 一号库\nexpect-cell HFlexDat 3 3 JH20230601-1\nexpect-cell HFlexDat 4 3 \"\"\n"
                       // Delete in a locked box empties it.
                       "type txtDat_3 {Delete}\nexpect-text txtDat_3 \"\"\n"
                       "expect-cell HFlexDat 1 3 PZ20230604-1\n")
            .arg(h));
}

TEST_F(ListFormTest, DatesComeFromTheCalendarsAndCollapsingHidesThem)
{
    drafts();
    // From 2023-06-02 on, D4, D3 and D2 remain. A last day of 2023-06-01 then lies before the
    // first day and leaves nothing. With the first day deleted, D1 shows although it was written
    // at 08:00 on the last day, because that day counts in full. Collapsing hides an open calendar
    // too but keeps the filter.
    run("create TestList.clsList\nwindow frmWork_CG\n"
        "click cmdfrom\nexpect-visible MonthViewRq1 1\nset MonthViewRq1 2023-06-02\n"
        "expect-visible MonthViewRq1 0\nexpect-text txtDat_1 2023-06-02\n"
        "expect-cell HFlexDat 3 3 DB20230602-1\nexpect-cell HFlexDat 4 3 \"\"\n"
        "click cmdto\nset MonthViewRq2 2023-06-01\nexpect-cell HFlexDat 1 3 \"\"\n"
        "type txtDat_1 {Backspace}\nexpect-cell HFlexDat 1 3 JH20230601-1\n"
        "click cmdto\nexpect-visible MonthViewRq2 1\n"
        "expect-text CmdEdit 收敛(&O)\nclick CmdEdit\n"
        "expect-text CmdEdit 展开(&O)\nexpect-visible MonthViewRq2 0\nexpect-visible FrameEdit 0\n"
        "expect-cell HFlexDat 1 3 JH20230601-1\n"
        "click CmdEdit\nexpect-visible FrameEdit 1\n");
}

TEST_F(ListFormTest, PrintsTheRowsShownWithItsLayoutAndComesBackAfterThePreview)
{
    drafts();
    hub->setSys(HubSys::OperatorName, QStringLiteral("管理员"));
    run("create TestList.clsList\nwindow frmWork_CG\ntype txtDat_0 JH\nexpect-cell HFlexDat 3 3 \"\"\nclick CmdPrint\n");
    // The preview is a top-level window of its own and not a child of the form, so it is looked
    // for among the application's windows until it is visible.
    FrmPrint *preview = nullptr;
    ASSERT_TRUE(TestEnv::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
                preview = f;
        return preview != nullptr;
    }));
    // While the preview is open the hub is marked as printing and the list is disabled; closing
    // the preview enables the list again.
    EXPECT_TRUE(hub->Sys(HubSys::PrintBusy).toBool());
    EXPECT_FALSE(form()->isEnabled());
    const PrintDocument &d = preview->document();
    EXPECT_EQ(d.title1, "本公司");
    EXPECT_EQ(d.title2, "本公司临时票证记录");
    EXPECT_EQ(d.name, "管理员");
    // Labels and values alternate. An empty filter box still gives its empty value, so the pairs
    // keep their places.
    EXPECT_EQ(d.header, (QStringList{"临时票证类型：", "全部单据", "", "", "索引单号：", "JH", "付款类型：", "不管是否付款",
                                     "开始日期：", "", "结束日期：", "", "仓库：", "", "经手人：", ""}));
    // Only the two rows of D1 go to print, without the grid's blank row. This is an ASSERT because
    // the next check reads the current record.
    ASSERT_EQ(d.records->RecordCount(), 2);
    EXPECT_EQ(d.records->value("djbm").toText(), "JH20230601-1");
    preview->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return form()->isEnabled(); }));
}

TEST_F(ListFormTest, TheTableIsReadOnAWorkerAndTheBoxesAsTheyAreWhenItEndsNarrowIt)
{
    drafts();
    // Every worker busy: the list's read waits its turn, so the window is
    // seen while its read is under way.
    JobTesting::Gate gate;
    // Each job holds its worker until the gate opens.
    for (int i = 0; i < 4; ++i)
        Jobs::start(Jobs::Kind::Read, nullptr, [&gate](Jobs::Context &ctx) { gate.wait(ctx); return 0; }, [](int) {});
    // Creating the list before all four jobs have reached the gate could let its read slip onto a
    // free worker.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return gate.reached == 4; }));
    run("create TestList.clsList\nwindow frmWork_CG\n");
    EXPECT_TRUE(form()->jobs()->busy());
    // A read is counted when its rows are taken over, not when it is asked for.
    EXPECT_EQ(form()->rows().reads(), 0);
    // The four gate jobs and the one read of the list.
    EXPECT_EQ(Jobs::activeCount(), 5);
    // The bar shows over the list; typed keys meanwhile start no second read.
    run("expect-visible JobProgress 1\ntype txtDat_0 JH\n");
    // Gives a re-run scheduled by the typed keys the chance to run before the jobs are counted
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(Jobs::activeCount(), 5);
    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    // The read was asked for with an empty number box; JH was typed later and still narrows the
    // result, since the boxes are looked at when the rows arrive.
    run("expect-cell HFlexDat 1 3 JH20230601-1\nexpect-cell HFlexDat 2 3 JH20230601-1\nexpect-cell HFlexDat 3 3 \"\"\n"
        "expect-visible JobProgress 0\n");
    EXPECT_EQ(form()->rows().reads(), 1);

    // Closed while its read waits: the read is cancelled and nothing comes.
    JobTesting::Gate again;
    for (int i = 0; i < 4; ++i)
        Jobs::start(Jobs::Kind::Read, nullptr, [&again](Jobs::Context &ctx) { again.wait(ctx); return 0; }, [](int) {});
    ASSERT_TRUE(TestEnv::waitUntil([&] { return again.reached == 4; }));
    run("click OptionFk_1\n");   // the payment is read from the table
    // The click may only schedule the re-run, so the fifth job has to be waited for before the
    // form is closed.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return Jobs::activeCount() == 5; }));
    run("click CmdClose\n");
    EXPECT_TRUE(formGone());
    again.open = true;
    // The gate jobs hold `again` by reference, so they have to end before it goes out of scope.
    EXPECT_TRUE(JobTesting::idle());
}
