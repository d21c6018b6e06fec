/*
 * Runs the log viewer against a small seeded log and checks the filter, the delete and the print
 * preview. Scripts cover what the window shows and asks; the preview is a separate top-level
 * window, so C++ code finds it and waits for it. Seeding comes before the window is created,
 * except where a test adds rows behind an open preview.
 */
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/printhost.h"
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "testenv.h"

#include <QApplication>
#include <QPointer>
#include <QTableWidget>
#include <gtest/gtest.h>

void registerPlumeSysWorkLog();

namespace {

struct ViewerTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeSysWorkLog();
        runner.hub()->setSys(HubSys::CompanyName, QStringLiteral("总店"));
        runner.hub()->setSys(HubSys::OperatorName, QStringLiteral("张三"));
    }
    // Adds three rows, oldest first, so the newest-first list shows them reversed, with 退出系统 on
    // top. A second call adds the same three again and makes six.
    static void seed()
    {
        auto cn = ProcessConnection::get();
        Transaction tx(*cn);
        const QList<QStringList> rows = {{QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("张三"), QStringLiteral("系统登录")},
                                         {QStringLiteral("2026-12-01 09:00:00"), QStringLiteral("李四"), QStringLiteral("系统登录")},
                                         {QStringLiteral("2026-12-01 10:00:00"), QStringLiteral("张三"), QStringLiteral("退出系统")}};
        for (const QStringList &r : rows)
            cn->Execute(QStringLiteral("INSERT INTO Use (nowdate, UserNetmc, UserName, Uselx, UseTitl) "
                                       "VALUES (?, '总店', ?, '窗口类', ?)"),
                        {r.at(0), r.at(1), r.at(2)});
        tx.commit();
    }
    static FrmPrint *preview()
    {
        // Hidden previews are skipped. The result is null until one is on screen, so callers poll
        // it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
};

// The list newest first; a chosen operator restricts it and a delete takes
// only the rows shown.
TEST_F(ViewerTest, FiltersAndDeletesOnlyTheShownOperator)
{
    seed();
    run(QStringLiteral(R"(
create PlumeSysWorkLog.clsSysWorkLog
window FrmSysWorkLog
expect-text Text1 显示所有.....
expect-cell Grid1 1 5 退出系统
expect-cell Grid1 3 5 系统登录
set Text1 李四
expect-cell Grid1 1 3 李四
answer No
click cmdDelete
expect-message 所显示操作信息将全部删除！请将重要信息进行备份！您确定要删除吗？ 请注意，这是不可返回的操作！
expect-query "SELECT count(*) FROM Use" 3
answer Yes
click cmdDelete
expect-message 所显示操作信息将全部删除！请将重要信息进行备份！您确定要删除吗？
expect-query "SELECT UserName, UseTitl FROM Use ORDER BY nowdate" 张三|系统登录 张三|退出系统
expect-text Text1 显示所有.....
expect-cell Grid1 2 5 系统登录
say WorkEnd
expect-enabled cmdPrint 1
)"));
    // All deleted: one placeholder line, nothing to print, nothing to delete.
    run(QStringLiteral(R"(
answer Yes
click cmdDelete
expect-message 所显示操作信息将全部删除！请将重要信息进行备份！您确定要删除吗？
expect-query "SELECT count(*) FROM Use" 0
expect-enabled cmdPrint 0
expect-cell Grid1 1 5 ""
click cmdDelete
expect-no-message
)"));
}

// Printing opens the preview of the log's layout, with the window disabled
// until the preview closes; then the list is loaded again.
TEST_F(ViewerTest, PrintsTheLogAndComesBackAfterThePreview)
{
    seed();
    run(QStringLiteral("create PlumeSysWorkLog.clsSysWorkLog\nwindow FrmSysWorkLog\nclick cmdPrint"));
    ASSERT_TRUE(TestEnv::waitUntil([] { return preview() != nullptr; }));
    // A guarded pointer, because the preview may be destroyed on closing; the wait below tests
    // isNull() before it touches the window.
    QPointer<FrmPrint> p = preview();
    QWidget *form = runner.currentWindow();
    EXPECT_EQ(p->state().documentType, QStringLiteral("操作日志"));
    EXPECT_EQ(p->document().title1, QStringLiteral("总店"));
    EXPECT_EQ(p->document().title2, QStringLiteral("操作日志记录"));
    EXPECT_EQ(p->document().name, QStringLiteral("张三"));
    EXPECT_EQ(p->state().selectedTitles,
              (QStringList{QStringLiteral("操作时间"), QStringLiteral("单位名称"), QStringLiteral("操作人员"),
                           QStringLiteral("操作内容")}));
    EXPECT_EQ(p->document().records->RecordCount(), 3);
    // While the preview is open the form is disabled, so its list and filter cannot be changed by
    // hand under the records being printed.
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(PrintHost::busy());

    // A row written meanwhile shows once the preview has closed.
    seed();
    p->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return p.isNull() || !p->isVisible(); }));
    // The form becoming usable again is the sign that printing has ended, so the row count is read
    // only after it.
    EXPECT_TRUE(TestEnv::waitUntil([&] { return form->isEnabled(); }));
    // Three rows from the start plus three added behind the preview. The test sends no WorkEnd, so
    // the extra rows can only come from the reload after printing.
    EXPECT_EQ(form->findChild<QTableWidget *>(QStringLiteral("Grid1"))->rowCount(), 6);
}

} // namespace
