#include "demoform.h"
#include "scenario.h"

#include "platform/filedialog.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
DemoForm *g_form = nullptr;

class ScenarioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgIdRegistry::registerClass(QStringLiteral("PlumeDemo.clsDemo"), []() -> QObject * {
            g_form = new DemoForm;
            g_form->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(g_form, &QObject::destroyed, [] { g_form = nullptr; });
            g_form->show();
            return g_form;
        });
        runner.setQueryFunction([](const QString &sql) {
            QList<QStringList> rows;
            if (sql == QLatin1String("select saved"))
                for (const QString &s : g_form ? g_form->saved : QStringList())
                    rows << s.split(QLatin1Char('|'));
            return rows;
        });
    }
    void TearDown() override { delete g_form; }
    ScenarioRunner runner;
};
} // namespace

TEST(ScenarioArguments, QuotesAndEscapes)
{
    bool ok = false;
    EXPECT_EQ(ScenarioRunner::splitArguments(QStringLiteral("set txtdat_0 \"a b\" x"), &ok),
              (QStringList{QStringLiteral("set"), QStringLiteral("txtdat_0"), QStringLiteral("a b"), QStringLiteral("x")}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ScenarioRunner::splitArguments(QStringLiteral("x \"a\\r\\nb\"")),
              (QStringList{QStringLiteral("x"), QStringLiteral("a\r\nb")}));
    EXPECT_EQ(ScenarioRunner::splitArguments(QStringLiteral("x \"say \\\"hi\\\"\" \"\"")),
              (QStringList{QStringLiteral("x"), QStringLiteral("say \"hi\""), QString()}));
    ScenarioRunner::splitArguments(QStringLiteral("x \"open"), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ScenarioTest, DrivesTheDemoFormWithMessageBoxAnswers)
{
    auto r = runner.run(QStringLiteral(R"(
# an empty name is refused
create PlumeDemo.clsDemo
window frmDemo
click cmdSave
expect-message "请输入名称！" "请注意" 48
# the user says No: nothing is saved
type txtdat_0 "阿司匹林"
type txtdat_1 "12.5.3x"
expect-text txtdat_1 "12.53"
answer No
click cmdSave
expect-message "确定保存吗？" "请确认" 36
expect-query "select saved"
# Yes through the Enter key saves
answer Yes
type txtdat_0 "{Enter}"
expect-message "确定保存吗？"
expect-no-message
expect-text lblStatus "已保存"
expect-query "select saved" "阿司匹林|12.53"
expect-window 演示 1
close
expect-window frmDemo 0
)"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
}

TEST_F(ScenarioTest, ReportsTheFailingLine)
{
    struct Case { const char *script; int line; const char *error; };
    const Case cases[] = {
        {"create PlumeDemo.clsDemo\nwindow frmDemo\nexpect-text lblStatus \"已保存\"", 3, "text was \"\""},
        {"create PlumeNothing.clsNothing", 1, "creating PlumeNothing.clsNothing failed"},
        {"create PlumeDemo.clsDemo\nclick cmdMissing", 2, "no control named cmdMissing"},
        {"create PlumeDemo.clsDemo\nclick cmdSave\nexpect-message \"别的\"", 3, "message was \"请输入名称！\""},
        {"bogus", 1, "unknown command bogus"},
    };
    runner.setTimeout(200);
    for (const Case &c : cases) {
        auto r = runner.run(QString::fromUtf8(c.script));
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.line, c.line) << c.script;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
        delete g_form;
    }
}

TEST(ScenarioDatabase, QueriesTheProcessDatabaseByDefault)
{
    ScenarioRunner runner;
    auto r = runner.run(QStringLiteral(R"S(
exec "create table demo_t (a text, b integer)"
exec "insert into demo_t values ('甲', 1), ('乙', NULL)"
expect-query "select a, b from demo_t order by b desc" "甲|1" "乙|"
)S"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
}

TEST(ScenarioCommands, GridsTreesFileDialogsAndTheClock)
{
    QWidget window;
    window.setObjectName("frmGrid");
    auto *grid = new QTableWidget(2, 2, &window);
    grid->setObjectName("MSFlexGrid1");
    grid->setHorizontalHeaderLabels({"编码", "名称"});
    auto *tree = new QTreeWidget(&window);
    tree->setObjectName("TreeView1");
    auto *top = new QTreeWidgetItem(tree, {"药品"});
    new QTreeWidgetItem(top, {"西药"});
    tree->expandAll();
    window.show();
    QString chosen;
    QObject::connect(tree, &QTreeWidget::itemClicked, [&](QTreeWidgetItem *n) { chosen = n->text(0); });

    ScenarioRunner runner;
    auto r = runner.run(QStringLiteral(R"(
window frmGrid
cell MSFlexGrid1 1 0 001
cell MSFlexGrid1 2 1 "阿莫西林 胶囊"
expect-cell MSFlexGrid1 0 1 名称
expect-cell MSFlexGrid1 1 0 001
expect-cell MSFlexGrid1 2 1 "阿莫西林 胶囊"
expect-node TreeView1 西药
expect-node TreeView1 中药 0
node TreeView1 西药
answer-file export/清单.xlsx
clock "2024-02-29 23:59:58"
)"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(grid->item(0, 0)->text(), "001");
    EXPECT_EQ(chosen, "西药");
    // The next file dialog gets the path, in the program folder.
    EXPECT_EQ(FileDialogs::getSaveFileName(nullptr, "导出"),
              QDir::cleanPath(TestEnv::programFolder() + "/export/清单.xlsx"));
    EXPECT_EQ(FileDialogs::getOpenFileName(nullptr, "打开"), QString()); // none left: cancelled
    // The clock runs on from the time set.
    const QDateTime now = vb::now();
    EXPECT_GE(now, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    EXPECT_LT(now, QDateTime(QDate(2024, 3, 1), QTime(0, 0, 30)));

    r = runner.run("expect-cell MSFlexGrid1 9 0 x\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("no cell 9,0")) << r.error.toStdString();
    r = runner.run("cell MSFlexGrid1\n");
    EXPECT_TRUE(r.error.contains("usage: cell <grid> <row> <col> <text>")) << r.error.toStdString();
}

TEST(ScenarioCommands, CreatePassesTheTagAndSaidMessagesAreMatchedByLeadingValues)
{
    QString tagSeen;
    ProgIdRegistry::registerClass("PlumeDemo.clsTagged", [&]() -> QObject * {
        clsMemory memo;
        Variant index, caller, tag;
        memo.GetStore(index, caller, tag);
        tagSeen = tag.toText();
        memo.Say("Start", 3, tag);
        return nullptr;
    });
    ScenarioRunner runner;
    auto r = runner.run(QStringLiteral(R"(
create PlumeDemo.clsTagged 窗体调用
expect-said Start 3 窗体调用
say Net 5 "进货 单" x
expect-said net 5
)"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(tagSeen, "窗体调用");
    // Only what was said since the previous expect-said counts.
    runner.setTimeout(200);
    r = runner.run("expect-said Net\n");
    EXPECT_FALSE(r.ok);
    r = runner.run("say Net 5 a\nexpect-said Net 6\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("heard [Net|5|a|]")) << r.error.toStdString();
}
