// The voucher look-up: posted vouchers of every unit, opened read-only (the
// maintenance record too), closing rows listed but opening nothing, no
// re-run on Bye, print texts.

#include "drafts/VoucherListFrame/voucherlistform.h"

#include "componentfixture.h"
#include "controls/FlexGrid/flexgrid.h"
#include "core/PlumeSuperData/connection.h"

#include <QApplication>

void registerPlumeWORKCY();

namespace {

struct LookUpTest : ComponentFixture<VoucherListForm>
{
    void SetUp() override
    {
        registerPlumeWORKCY();
        ComponentFixture::SetUp();
        recorded << QStringLiteral("Call") << QStringLiteral("Start");
        // The dates rise from P1 to P3 and the list shows the latest first, so P3 stands in grid
        // row 1, P2 in row 2 and P1 in row 3.
        exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, ckmc, zymc, unit, netmc) VALUES "
             "('P1', 'm1', '进货', 'JH20230601-1', '2023-06-01 08:00:00', '一号库', '张三', '本公司', '总部'), "
             "('P2', 'm2', '商品养护', 'YH20230602-1', '2023-06-02 08:00:00', '一号库', '张三', '本公司', '总部'), "
             "('P3', 'm3', '钱流月结', 'YJ1', '2023-06-03 08:00:00', '', '', '分店', '分部')");
    }
    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }
    QString hwnd() const { return QString::number(form()->link()->hwnd()); }
};

} // namespace

TEST_F(LookUpTest, ListsPostedVouchersOfEveryUnitAndOpensThemReadOnly)
{
    run("create PlumeWORKCY.clsworkcy\nwindow frmWork_CY\n"
        "expect-cell HFlexDat 0 1 \" 所属公司\"\nexpect-cell HFlexDat 0 2 \" 所属部门\"\n"
        "expect-cell HFlexDat 1 1 分部\nexpect-cell HFlexDat 1 3 钱流月结\n"
        "click CmdSele\n"                                     // a closing row opens nothing
        "set ctDjLx 全部单据\n");
    EXPECT_TRUE(said.contains("Start|5|" + hwnd() + "|单据"));
    auto *grid = form()->findChild<FlexGrid *>("HFlexDat");
    // Grid row 0 holds the headings, so row 2 is the second voucher, P2.
    grid->setRow(2);
    run("click CmdSele\n");
    grid->setRow(3);
    run("click CmdSele\n");
    // Compares the whole list of calls in order, so a call made by the earlier click on the
    // closing row would show up as an extra entry and fail here.
    EXPECT_EQ(said.filter("Call|"), (QStringList{"Call|" + hwnd() + "|PlumeZJyh.clsZJYH~2|不可修改~P2",
                                                 "Call|" + hwnd() + "|Plumeworkdjwljh.clsWORKDJWLJH~2|不可修改~P1"}));

    // Posted meanwhile: not listed on Bye, only on the next activation.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq) VALUES ('P4', 'm4', '销售', 'XS20230605-1', '2023-06-05 08:00:00')");
    // Pumping the events afterwards gives a refresh timer, had Bye started one, the chance to fire
    // before the grid is checked.
    run("say Bye 9\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->TextMatrix(1, 4), "YJ1");
    // Sent straight to the form, so the test does not depend on the window system really
    // activating it. P4 has the latest date and therefore comes in at row 1.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form(), &activate);
    run("expect-cell HFlexDat 1 4 XS20230605-1\n");
}
