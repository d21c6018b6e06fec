// The draft browser on the real hub and database: opening a draft by its
// type, re-running on another window's Bye (reading only when the drafts
// changed), Exit.

#include "drafts/VoucherListFrame/voucherlistform.h"

#include "componentfixture.h"
#include "core/PlumeSuperData/connection.h"

void registerPlumeWORKCG();

namespace {

struct DraftBrowserTest : ComponentFixture<VoucherListForm>
{
    void SetUp() override
    {
        registerPlumeWORKCG();
        ComponentFixture::SetUp();
        recorded << QStringLiteral("Call") << QStringLiteral("Start") << QStringLiteral("Bye");
        exec("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ckmc, zymc, unit) VALUES "
             "('D1', 'm1', '进货', 'JH20230601-1', '2023-06-01 08:00:00', '一号库', '张三', '本公司'), "
             "('D1', 'm2', '进货', 'JH20230601-1', '2023-06-01 08:00:00', '一号库', '张三', '本公司'), "
             "('D2', 'm3', '调拨调入', 'DB20230602-1', '2023-06-02 09:00:00', '一号库', '李四', '本公司'), "
             "('D3', 'm4', '物流结帐', 'JZ1', '2023-06-03 09:00:00', '一号库', '', '本公司'), "
             "('D4', '*', '进货', 'JH-placeholder', '2023-06-04 09:00:00', '一号库', '', '本公司')");
    }
    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }
    QString hwnd() const { return QString::number(form()->link()->hwnd()); }
};

} // namespace

TEST_F(DraftBrowserTest, OpensTheChosenDraftInItsComponentAndFollowsOtherWindowsBye)
{
    run("create PlumeWORKCG.clsworkcg\nwindow frmWork_CG\n");
    ASSERT_TRUE(said.contains("Start|5|" + hwnd() + "|草搞单据")) << said.join(' ').toStdString();
    run("expect-cell HFlexDat 1 2 调拨调入\nexpect-cell HFlexDat 2 3 JH20230601-1\nexpect-cell HFlexDat 3 3 \"\"\n"
        "click CmdSele\n");
    EXPECT_TRUE(said.contains("Call|" + hwnd() + "|Plumeworkdjdb.clsWORKDJDB~2|~D2"));
    const int reads = form()->rows().reads();

    // Another window closing without a change to the drafts reads nothing.
    run("say Bye 9\n");
    QCoreApplication::processEvents();
    form()->refreshNow();
    EXPECT_EQ(form()->rows().reads(), reads);

    // A purchase window posts its draft elsewhere and says Bye: gone.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq) SELECT djid, myid, djlx, djbm, djrq FROM warehouse_cg WHERE djid = 'D1'");
    exec("DELETE FROM warehouse_cg WHERE djid = 'D1'");
    run("say Bye 9\nexpect-cell HFlexDat 2 3 \"\"\nexpect-cell HFlexDat 1 3 DB20230602-1\n");
    EXPECT_EQ(form()->rows().reads(), reads + 1);

    run("say Exit\n");
    EXPECT_TRUE(formGone());
    EXPECT_TRUE(said.contains("Bye|5||"));
}
