// The chart of accounts editor and picker with the real hub and database,
// driven through its named controls.
#include "basedata/BaseEditorFrame/accounteditor.h"

#include "componentfixture.h"

#include "controls/MultiTree/multitree.h"
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/printhost.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QApplication>
#include <QToolButton>
#include <gtest/gtest.h>

// Exercises the chart of accounts window through scripts that set boxes, click buttons and check
// messages, stored rows and hub traffic. The fixture registers the form and collects hub messages
// in `said`; seed() supplies a small chart of system and user accounts. Within a test the steps
// share one database and mostly one window, so later steps rely on rows, box contents and
// selections left by earlier ones. The tests cover refusals, an empty chart, tree moves, picking
// with and without the right to edit, and printing.
void registerPlumeBaseHjkm();

namespace {

const QString ProgId = QStringLiteral("PlumeBaseHjkm.clsBaseHjkm");

class ChartOfAccountsTest : public ComponentFixture<AccountEditor>
{
protected:
    void SetUp() override
    {
        registerPlumeBaseHjkm();
        ComponentFixture::SetUp();
        // Net messages are collected too, so an empty `said` proves that a change was not
        // announced.
        recorded << QStringLiteral("Net");
        caller = 61;
    }

    // 资产 and 负债 are the system's: 资产 takes children but neither
    // moves nor goes, 负债 takes none. The banks are the user's.
    static void seed()
    {
        // Kmzl holds the MyIDs of the accounts above, from the top down and without the account's
        // own: K6 below 工行 has A1\A3\K1. Code 0004 is left free on purpose for the test of the
        // next free code. The nine rows are counted by the print test.
        ProcessConnection::get()->Execute(QStringLiteral(
            "INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl, HjPower, kmjm) VALUES "
            "('A1', '1', '资产', '', 'D=0;C=0;F=1;Y=0', ''), "
            "('A2', '1001', '现金', 'A1', 'D=0;C=0;F=1;Y=0', 'XJ'), "
            "('A3', '1002', '银行存款', 'A1', 'D=0;C=0;F=1;Y=0', ''), "
            "('K1', '0001', '工行', 'A1\\A3', 'D=1;C=1;F=1;Y=1', ''), "
            "('K2', '0002', '建行', 'A1\\A3', 'D=1;C=1;F=1;Y=1', ''), "
            "('K3', '0003', '农行', 'A1\\A3', 'D=1;C=1;F=1;Y=1', ''), "
            "('K5', '0005', '中行', 'A1\\A3', 'D=1;C=1;F=1;Y=1', ''), "
            "('K6', '0006', '工行一部', 'A1\\A3\\K1', 'D=1;C=1;F=1;Y=1', ''), "
            "('B1', '2', '负债', '', 'D=0;C=0;F=0;Y=0', '')"));
    }

    // Drops the selected account on the node of `key` (path, MyID, "\").
    void dropOn(const QString &key)
    {
        // The key ends with the account's own MyID and a backslash, so 建行 is "A1\A3\K2\". The
        // account to move must have been selected before.
        TreeNodeView *view = form()->tree()->tree();
        view->dropSelectedOn(view->node(key));
    }
};

} // namespace

TEST_F(ChartOfAccountsTest, TheEditorsMessagesAndTheSystemAccountsProtection)
{
    seed();
    run(QStringLiteral("create %1 窗体调用\nwindow frmBaseHjkm\nwait-idle\nexpect-visible CmdSele 0\nexpect-enabled CmdDel 1\n"
                       "click CmdEdit\n")
            .arg(ProgId));
    // The order matters. The first Add has both names filled in, so only the parent can be the
    // reason for its refusal. Under 银行存款 each step then mends one fault and meets the next, until
    // 招行 is stored with code 0009, trimmed of its blanks; the later change and delete steps work
    // on that row. In the expected path the backslash is doubled once for C++ and once more for
    // the script, so "\\\\" stands for one stored backslash.
    run(QStringLiteral(
        // Nothing below an account without the right F.
        "set txtDat_0 2\nexpect-text txtDat_1 负债\nset txtDat_1 应付\nset txtDat_2 2001\nclick CmdAdd\nwait-idle\n"
        "expect-message 此项目下不能增加 提示信息 64\n"
        // Below 银行存款: both names, neither held by another account.
        "set txtDat_0 1002\nexpect-text txtDat_1 银行存款\nset txtDat_1 \"\"\nclick CmdAdd\nwait-idle\n"
        "expect-message 请输入科目全名 提示信息 64\n"
        "set txtDat_1 招行\nset txtDat_2 \"\"\nclick CmdAdd\nexpect-message 请输入科目编号 提示信息 64\n"
        "set txtDat_1 工行\nset txtDat_2 0009\nclick CmdAdd\nexpect-message 科目名称不能重复 提示信息 64\n"
        "set txtDat_1 \" 招行 \"\nset txtDat_2 0001\nclick CmdAdd\nexpect-message 科目编号不能重复 提示信息 64\n"
        "set txtDat_2 0009\nset txtDat_3 ZH\nclick CmdAdd\nwait-idle\nexpect-no-message\n"
        "expect-query \"SELECT Kmzl, KmBm, kmjm, Ykzj, HjPower FROM BaseHjkm WHERE Kmmc = '招行'\" "
        "\"A1\\\\A3|0009|ZH||D=1;C=1;F=1;Y=1\"\n"
        "expect-node MultiTree1 招行\n"
        // A system account keeps its full name; its short name changes.
        "set txtDat_0 1001\nexpect-text txtDat_1 现金\nset txtDat_3 现金简名\nclick CmdChange\nwait-idle\nexpect-no-message\n"
        "set txtDat_1 库存现金\nclick CmdChange\nexpect-message 此科目为系统建立，不能修改！ 请注意: 64\n"
        "expect-query \"SELECT Kmmc, kmjm FROM BaseHjkm WHERE MyID = 'A2'\" 现金|现金简名\n"
        // Its own code and name are no duplicates; another's are.
        "set txtDat_0 0009\nexpect-text txtDat_1 招行\nset txtDat_4 注解\nclick CmdChange\nwait-idle\nexpect-no-message\n"
        "set txtDat_2 0001\nclick CmdChange\nexpect-message 科目编号不能重复 提示信息 64\n"
        "set txtDat_2 0009\nset txtDat_1 建行\nclick CmdChange\nexpect-message 科目名称不能重复 提示信息 64\n"
        "expect-query \"SELECT Kmmc, Ykzj FROM BaseHjkm WHERE KmBm = '0009'\" 招行|注解\n"
        // Delete: the system's account, an account with children, then asked.
        "set txtDat_0 1002\nexpect-text txtDat_1 银行存款\nclick CmdDel\nexpect-message 此科目为系统建立，不能删除！ 请注意: 64\n"
        "set txtDat_0 0001\nexpect-text txtDat_1 工行\nclick CmdDel\nexpect-message 此项录包含子项,不能删除 提示信息 64\n"
        "set txtDat_0 0009\nexpect-text txtDat_1 招行\nanswer No\nclick CmdDel\nexpect-message 确定要删除此项目吗? 请确认 36\n"
        "expect-query \"SELECT count(*) FROM BaseHjkm WHERE KmBm = '0009'\" 1\n"
        "answer Yes\nclick CmdDel\nexpect-message 确定要删除此项目吗? 请确认 36\n"
        "expect-query \"SELECT count(*) FROM BaseHjkm WHERE KmBm = '0009'\" 0\nexpect-node MultiTree1 招行 0\n"
        // A box holding a refused character is emptied.
        "type txtDat_3 ab'\nexpect-text txtDat_3 \"\"\ntype txtDat_4 x;\nexpect-text txtDat_4 \"\"\n"
        "type txtDat_0 00:\nexpect-text txtDat_0 \"\"\n"));
    EXPECT_TRUE(said.isEmpty()) << "the chart's changes stay in the unit";
}

TEST_F(ChartOfAccountsTest, AnEmptyChartHasNothingToPrintOrAddUnder)
{
    // No seed() here. Both names are filled in, so the missing parent is the only thing left to
    // refuse.
    run(QStringLiteral("create %1 窗体调用\nwindow frmBaseHjkm\nwait-idle\nexpect-enabled CmdPrint 0\nclick CmdEdit\n"
                       "set txtDat_1 资产\nset txtDat_2 1\nclick CmdAdd\nexpect-message 请先建立主项目 提示信息 64\n"
                       "expect-query \"SELECT count(*) FROM BaseHjkm\" 0\n")
            .arg(ProgId));
    EXPECT_FALSE(form()->tree()->button(0)->isVisible()) << "no new top-level account";
}

TEST_F(ChartOfAccountsTest, TheTreeAddsWithTheNextFreeCodeAndMovesWithinTheRights)
{
    seed();
    run(QStringLiteral("create %1 窗体调用\nwindow frmBaseHjkm\nwait-idle\n").arg(ProgId));
    // The codes in use are 0001, 0002, 0003, 0005 and 0006, so the new account takes the gap 0004
    // and not 0007. Typing a name afterwards renames that same row, which is why it is looked up
    // by its code.
    run(QStringLiteral("node MultiTree1 负债\nclick Picture1_1\nexpect-message 不能在此项目下增加子项录 提示信息 64\n"
                       "node MultiTree1 资产\nnode MultiTree1 银行存款\nclick Picture1_1\nwait-idle\nexpect-no-message\n"
                       "expect-query \"SELECT KmBm, Kmzl, HjPower FROM BaseHjkm WHERE Kmmc = '新建子项目1'\" "
                       "\"0004|A1\\\\A3|D=1;C=1;F=1;Y=1\"\n"
                       "type . 招行{Enter}\nwait-idle\n"
                       "expect-query \"SELECT Kmmc FROM BaseHjkm WHERE KmBm = '0004'\" 招行\n"));
    // 工行 with its child moves below 建行; both paths are stored.
    run(QStringLiteral("node MultiTree1 工行\n"));
    // 工行 goes from A1\A3 to A1\A3\K2, and its child 工行一部 from A1\A3\K1 to A1\A3\K2\K1. The child's
    // path has to be rewritten as well, or it would still point to the old place.
    dropOn(QStringLiteral("A1\\A3\\K2\\"));
    run(QStringLiteral("expect-no-message\nexpect-query \"SELECT MyID, Kmzl FROM BaseHjkm WHERE MyID IN ('K1', 'K6') ORDER BY MyID\" "
                       "\"K1|A1\\\\A3\\\\K2\" \"K6|A1\\\\A3\\\\K2\\\\K1\"\n"));
    // 现金 may not move; nothing moves below 负债.
    run(QStringLiteral("node MultiTree1 现金\n"));
    // 银行存款 does take children, so this refusal comes from 现金 itself.
    dropOn(QStringLiteral("A1\\A3\\"));
    run(QStringLiteral("expect-message 不能移动到项目的记录下 提示信息 64\nnode MultiTree1 中行\n"));
    // The other way round: 中行 has the same rights as 工行, which has just moved, so here the target
    // refuses.
    dropOn(QStringLiteral("B1\\"));
    // Both refused accounts keep their paths: A2 stays below A1, K5 below A1\A3.
    run(QStringLiteral("expect-message 不能移动到项目的记录下 提示信息 64\n"
                       "expect-query \"SELECT Kmzl FROM BaseHjkm WHERE MyID IN ('A2', 'K5') ORDER BY MyID\" A1 \"A1\\\\A3\"\n"));
    EXPECT_TRUE(said.isEmpty());
}

TEST_F(ChartOfAccountsTest, PickingAnswersThePathOfNamesAndEditingNeedsTheChartsRight)
{
    seed();
    // B73 is the right that decides here; with 0 the picker opens but cannot edit.
    hub->setSys(HubSys::OperatorRights, QStringLiteral("B6=1;B73=0"));
    run(QStringLiteral("create %1 hjkm\nwindow frmBaseHjkm\nwait-idle\nexpect-visible CmdSele 1\nexpect-enabled CmdDel 0\n"
                       "expect-enabled CmdChange 0\nexpect-enabled CmdAdd 0\n")
            .arg(ProgId));
    EXPECT_FALSE(form()->treeEditable());
    EXPECT_FALSE(form()->tree()->button(1)->isVisible());
    EXPECT_EQ(form()->tree()->OLEDropMode(), 0);
    // Pointed at the editor by the menu again: edit mode, the tree's buttons back.
    const QString hwnd = QString::number(form()->link()->hwnd());
    // The new tag is put in the store and the Active message makes the open window take it up. B73
    // is still 0, yet Add is enabled, so the right limits the picker and not the editor opened
    // from the menu.
    hub->SetStore(5, 0, QStringLiteral("窗体调用"));
    run(QStringLiteral("say Active %1\nexpect-visible CmdSele 0\nexpect-enabled CmdAdd 1\nexpect-visible Picture1_1 1\n").arg(hwnd));
    // The same window becomes a picker again, now for caller 77.
    hub->SetStore(5, 77, QStringLiteral("hjkm"));
    run(QStringLiteral("say Active %1\nexpect-visible CmdSele 1\n"
                       "set txtDat_0 0006\nclick CmdSele\nexpect-window frmBaseHjkm 0\n")
            .arg(hwnd));
    ASSERT_TRUE(formGone());
    // The answer goes to 77, the latest caller, not to the 61 of SetUp. It spells out the path
    // A1\A3\K1 in names and ends with the picked account's own.
    EXPECT_EQ(said, QStringList{QStringLiteral("Select|77|hjkm|资产\\银行存款\\工行\\工行一部")});
    // With the right the picker's tree and Add work as the editor's.
    hub->setSys(HubSys::OperatorRights, QStringLiteral("B73=1"));
    // The pick closed the window, so a new one is created under the changed right.
    run(QStringLiteral("create %1 hjkm\nwindow frmBaseHjkm\nwait-idle\nexpect-enabled CmdAdd 1\nexpect-visible Picture1_1 1\n").arg(ProgId));
    EXPECT_EQ(form()->tree()->OLEDropMode(), 1);
}

// The whole chart is printed; the locate text only heads the page. The
// preview's close gives the form back and reloads the chart.
TEST_F(ChartOfAccountsTest, PrintsTheWholeChartWithTheLocateTextInTheHeader)
{
    seed();
    hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
    run(QStringLiteral("create %1 窗体调用\nwindow frmBaseHjkm\nwait-idle\nset txtDat_0 0001\nclick CmdPrint\n").arg(ProgId));
    FrmPrint *p = nullptr;
    // The preview is a separate top-level window, so it is searched for by type; hidden ones are
    // passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
            p = f;
    ASSERT_NE(p, nullptr);
    // A reference into the preview, so everything read from it comes before the preview is closed.
    const PrintDocument &doc = p->document();
    EXPECT_EQ(doc.header, (QStringList{QStringLiteral("索引编号："), QStringLiteral("0001")}));
    // All nine seeded accounts, although the locate box matches only one.
    EXPECT_EQ(doc.records->RecordCount(), 9);
    EXPECT_EQ(doc.title1, QStringLiteral("本公司"));
    EXPECT_EQ(doc.title2, QStringLiteral("会计科目"));
    EXPECT_EQ(p->state().documentType, QStringLiteral("会计科目"));
    EXPECT_EQ(p->state().selectedFields.join('~'), QStringLiteral("kmbm~kmmc~kmjm"));
    EXPECT_FALSE(form()->isEnabled());
    // Written straight to the database without the form's knowledge, so the tenth record can only
    // show up if the list is read again.
    ProcessConnection::get()->Execute(QStringLiteral(
        "INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl, HjPower) VALUES ('B2', '2001', '应付', 'B1', 'D=1;C=1;F=1;Y=1')"));
    p->close();
    // The form is given back only after the close has been handled, hence the wait for both
    // conditions; the wait-idle after it lets the reload finish before the records are counted.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return form()->isEnabled() && !PrintHost::busy(); }));
    run(QStringLiteral("wait-idle\n"));
    EXPECT_EQ(form()->list()->RecordCount(), 10);
    // With an empty locate box the header says all accounts.
    run(QStringLiteral("set txtDat_0 \"\"\nclick CmdPrint\n"));
    // Without this flag the test would pass silently if no preview opened, as the loop would then
    // check nothing.
    bool shown = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible()) {
            EXPECT_EQ(f->document().header, (QStringList{QStringLiteral("索引编号："), QStringLiteral("所有会计科目")}));
            f->close();
            shown = true;
        }
    EXPECT_TRUE(shown);
}
