/*
 * Checks the scenario runner, which drives windows from line-based scripts, against windows built
 * by the tests themselves. The fixture registers a factory for the demo form: a script's create
 * line makes the form, later lines click and type in it, and expect-query reads what it saved
 * through a hook. The other tests use plain Qt widgets, a background job or the process database.
 * A run returns ok, a line and an error text, and many of the failing scripts pin the wording,
 * some also the line that is blamed.
 */
#include "demoform.h"
#include "scenario.h"

#include "core/Jobs/jobs.h"
#include "platform/filedialog.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {
// The demo form now alive, or null. The factory sets it and the form's destroyed signal clears it,
// so deleting through it is harmless after a script has closed the form.
DemoForm *g_form = nullptr;

class ScenarioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgIdRegistry::registerClass(QStringLiteral("PlumeDemo.clsDemo"), []() -> QObject * {
            g_form = new DemoForm;
            // A script's close line thereby destroys the form instead of hiding it, which also
            // resets g_form.
            g_form->setAttribute(Qt::WA_DeleteOnClose);
            QObject::connect(g_form, &QObject::destroyed, [] { g_form = nullptr; });
            g_form->show();
            return g_form;
        });
        // Stands in for a database: "select saved" returns the form's rows, split at the bar into
        // columns, so "甲|5.00" becomes two. Other queries, or no form, give no rows.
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
    // The script text holds a backslash and a letter; the runner turns them into a real carriage
    // return and line feed.
    EXPECT_EQ(ScenarioRunner::splitArguments(QStringLiteral("x \"a\\r\\nb\"")),
              (QStringList{QStringLiteral("x"), QStringLiteral("a\r\nb")}));
    // An empty pair of quotes must survive as an empty argument, or a script could not expect or
    // set an empty text.
    EXPECT_EQ(ScenarioRunner::splitArguments(QStringLiteral("x \"say \\\"hi\\\"\" \"\"")),
              (QStringList{QStringLiteral("x"), QStringLiteral("say \"hi\""), QString()}));
    // A quote left open is reported through ok; the calls above show that the pointer may be left
    // out.
    ScenarioRunner::splitArguments(QStringLiteral("x \"open"), &ok);
    EXPECT_FALSE(ok);
}

TEST_F(ScenarioTest, DrivesTheDemoFormWithMessageBoxAnswers)
{
    // The name typed before the No answer stays in its box, so the later line needs only {Enter}
    // to save. An expect-query without rows demands an empty result, and each expect-message uses
    // up one shown box, which is why expect-no-message passes after the last. The window is looked
    // up once by its title and once by its object name.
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
    // These scripts are meant to fail, so waiting for something that never comes is kept short.
    runner.setTimeout(200);
    for (const Case &c : cases) {
        auto r = runner.run(QString::fromUtf8(c.script));
        EXPECT_FALSE(r.ok) << c.script;
        // Lines count from 1: in the first case create is 1, window is 2 and the failing
        // expect-text is 3.
        EXPECT_EQ(r.line, c.line) << c.script;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
        // The next script must not find this case's form. The destroyed handler nulls the pointer,
        // so TearDown can delete again, and the cases that made no form delete null.
        delete g_form;
    }
}

// A command run while the box is open, the boxes answered in the order they
// are answered; a failure there fails the line that showed the box, and a
// box that never comes fails at the end.
TEST_F(ScenarioTest, RunsACommandWhileTheNextMessageIsShown)
{
    // The form reads its amount only after the confirmation returns, so the 5 set while the box is
    // open is saved as 5.00. In the second part two clicks show two boxes but add one row: the
    // inner click gets No, the outer Yes, which makes two rows in total.
    auto r = runner.run(QStringLiteral(R"(
create PlumeDemo.clsDemo
window frmDemo
type txtdat_0 甲
during-next-message set txtdat_1 5
answer Yes
click cmdSave
expect-message 确定保存吗？
expect-query "select saved" "甲|5.00"
# A second click while the confirmation is open: its own box is answered
# first (No), then the first one (Yes).
answer No
answer Yes
during-next-message click cmdSave
click cmdSave
expect-message 确定保存吗？
expect-message 确定保存吗？
expect-query "select saved" "甲|5.00" "甲|5.00"
)"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // The next script needs a new form with an empty name box, since it expects the message that
    // asks for a name.
    delete g_form;

    runner.setTimeout(200);
    r = runner.run(QStringLiteral("create PlumeDemo.clsDemo\nwindow frmDemo\nduring-next-message click cmdMissing\n"
                                  "click cmdSave\nexpect-message 请输入名称！\n"));
    EXPECT_EQ(r.line, 4);
    EXPECT_TRUE(r.error.contains("during the message (line 3): click cmdMissing: no control named cmdMissing"))
        << r.error.toStdString();
    // The form of the previous script is still open, so expect-text finds the label without a
    // create line. With no box shown, the failure goes to the line that registered the command.
    r = runner.run(QStringLiteral("during-next-message click cmdSave\nexpect-text lblStatus \"\"\n"));
    EXPECT_EQ(r.line, 1);
    EXPECT_TRUE(r.error.contains("no message was shown to run \"click cmdSave\" in")) << r.error.toStdString();
    r = runner.run(QStringLiteral("during-next-message bogus\n"));
    // An unknown command is reported although no box comes, whereas a missing control, as above,
    // shows up only when the command runs.
    EXPECT_TRUE(r.error.contains("unknown command bogus")) << r.error.toStdString();
}

TEST(ScenarioCommands, ListsRowsWindowStatesAndCountedMessages)
{
    QWidget window;
    window.setObjectName("frmLists");
    auto *combo = new QComboBox(&window);
    combo->setObjectName("Combo1");
    combo->addItems({"全部", "进货", "销售"});
    auto *list = new QListWidget(&window);
    list->setObjectName("List1");
    auto *grid = new QTableWidget(3, 2, &window);
    grid->setObjectName("MSFlexGrid1");
    window.show();
    // A work window in a main window's area, minimised there (as printing
    // minimises a voucher).
    QMdiArea area;
    area.setObjectName("frmMain");
    auto *form = new QWidget;
    form->setObjectName("frmVoucher");
    auto *note = new QLabel("单据", form);
    note->setObjectName("lblNote");
    QMdiSubWindow *frame = area.addSubWindow(form);
    area.show();
    frame->showMinimized();
    ASSERT_FALSE(form->isVisible()); // a minimised frame hides its form
    // A form kept hidden (as the goods picker waits for its caller).
    QWidget hidden;
    hidden.setObjectName("frmHidden");

    ScenarioRunner runner;
    // The minimised voucher has to be found although it is not visible. An expect-entries line
    // without values demands an empty list. Said messages match by their leading values, so "Net
    // 1" counts 2 of the 3; the count also uses up "Net 2", hence the 0 that follows.
    auto r = runner.run(QStringLiteral(R"(
window frmLists
expect-entries Combo1 全部 进货 销售
expect-entries List1
expect-rows MSFlexGrid1 3
window frmVoucher
expect-state frmVoucher minimized
expect-text lblNote 单据
expect-state frmLists normal
say Net 1 warehouse
say Net 1 warehouse
say Net 2 warehouse
expect-said-count 2 Net 1
expect-said-count 0 Net
)"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();

    runner.setTimeout(200);
    // A hidden form is taken once no shown one came within the timeout.
    r = runner.run("window frmHidden\nexpect-state frmHidden normal\n");
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    struct Case { const char *script; const char *error; };
    const Case cases[] = {
        {"expect-entries Combo1 全部 进货", "entries were [全部] [进货] [销售]"},
        {"expect-entries List1 甲", "entries were none"},
        {"expect-entries lblNote 甲", "lblNote is not a list"},
        {"expect-rows MSFlexGrid1 2", "rows were 3"},
        {"expect-state frmVoucher normal", "frmVoucher is minimized"},
        {"expect-state frmNone normal", "no window frmNone"},
        {"expect-state frmVoucher small", "not a state: small"},
        {"say Net 1\nsay Net 1\nsay Net 1\nexpect-said-count 2 Net", "said 3 times"},
        {"say Net 1\nexpect-said-count 2 Net", "said 1 times"},
        {"expect-printed title1 x", "nothing reads what was printed here"},
    };
    // The scripts have no window line, yet reach controls of both frmLists and frmVoucher after
    // frmHidden was the last window taken. The expect-printed case has to run before the hook
    // below is set, because it checks the error given without one.
    for (const Case &c : cases) {
        r = runner.run(QString::fromUtf8(c.script));
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << c.script << ": " << r.error.toStdString();
    }
    // What was printed, read through the hook: a field, its text, or why not.
    runner.setPrintedFunction([](const QString &field, QString *text) {
        *text = field == QLatin1String("title1") ? QStringLiteral("职员名单") : QStringLiteral("no printed field ") + field;
        // The result tells whether the field exists; when it is false, the text is used as the
        // error message.
        return field == QLatin1String("title1");
    });
    r = runner.run(QStringLiteral("expect-printed title1 职员名单"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    for (const Case &c : {Case{"expect-printed title1 客户名单", "title1 was \"职员名单\""},
                          Case{"expect-printed title9 x", "no printed field title9"}}) {
        r = runner.run(QString::fromUtf8(c.script));
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << c.script << ": " << r.error.toStdString();
    }
    // Shown again, the window is taken as it is shown.
    frame->showNormal();
    r = runner.run("window frmVoucher\nexpect-state frmVoucher normal\n");
    EXPECT_TRUE(r.ok) << r.error.toStdString();
}

// wait-idle waits for the worker facility's jobs, results handed back.
TEST(ScenarioCommands, WaitIdleWaitsForTheJobsAndTheirResults)
{
    // Atomic because the job reads it in its loop while this test goes on and sets it later.
    std::atomic<bool> release{false};
    QObject owner;
    int handedBack = 0;
    Jobs::start(
        Jobs::Kind::Read, &owner,
        [&release](Jobs::Context &ctx) {
            while (!release.load()) {
                ctx.check();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return 7;
        },
        [&handedBack](int value) { handedBack = value; });
    ScenarioRunner runner;
    // The job cannot end before release is set, so this wait is certain to run out after its 100
    // ms.
    auto r = runner.run("wait-idle 100\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("1 jobs still running after 100 ms")) << r.error.toStdString();
    release = true;
    r = runner.run("wait-idle\n");
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // Checked straight after wait-idle with no event processing between, so the runner itself must
    // have let the result arrive.
    EXPECT_EQ(handedBack, 7);
    EXPECT_EQ(Jobs::activeCount(), 0);
}

TEST(ScenarioDatabase, QueriesTheProcessDatabaseByDefault)
{
    ScenarioRunner runner;
    // The S delimiter is needed because the SQL contains a bracket followed by a quote, which
    // would end a plain raw string. No query function is set, so the process database answers. A
    // NULL reads as empty text, and SQLite sorts it last in descending order.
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
    // Script row 0 is the header, so script row 1 is item row 0; columns count from 0 in both.
    EXPECT_EQ(grid->item(0, 0)->text(), "001");
    EXPECT_EQ(chosen, "西药");
    // The next file dialog gets the path, in the program folder.
    EXPECT_EQ(FileDialogs::getSaveFileName(nullptr, "导出"),
              QDir::cleanPath(TestEnv::programFolder() + "/export/清单.xlsx"));
    EXPECT_EQ(FileDialogs::getOpenFileName(nullptr, "打开"), QString()); // none left: cancelled
    // The clock runs on from the time set.
    const QDateTime now = vb::now();
    EXPECT_GE(now, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
    // The clock was set two seconds before midnight on a leap day, so the bound leaves 32 seconds
    // for the steps between and allows the date to roll over to 1 March.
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
    // The factory reads the tag from the store, where create has put it, and says it on the hub
    // for the script to hear. It returns no object, and create still succeeds.
    ProgIdRegistry::registerClass("PlumeDemo.clsTagged", [&]() -> QObject * {
        clsMemory memo;
        Variant index, caller, tag;
        memo.GetStore(index, caller, tag);
        tagSeen = tag.toText();
        memo.Say("Start", 3, tag);
        return nullptr;
    });
    ScenarioRunner runner;
    // "expect-said net 5" hears "Net 5" with two more values after it: the label's case is ignored
    // and trailing values may be left out.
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
    // The error lists what was heard as the label and three values, the last one empty here.
    EXPECT_TRUE(r.error.contains("heard [Net|5|a|]")) << r.error.toStdString();
}
