// The statement windows, their month-end list and the stand-alone program,
// with the real hub and database, driven through their named controls.
#include "statementwindow.h"

#include "componentfixture.h"
#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"

#include "monthend/MonthEnd/closingrun.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "platform/progid.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "controls/KVTbutton/kvtbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

void registerPlumeZjJyCount();
void registerPlumeZjZcFz();

using namespace StatementWindows;

namespace {

const QString Income = QStringLiteral("PlumeZjJyCount.ClsZjJycount");
const QString Sheet = QStringLiteral("PlumeZjZcFz.ClsZjZcFz");

class StatementWindowTest : public ComponentFixture<StatementWindow>
{
protected:
    void SetUp() override
    {
        registerPlumeZjJyCount();
        registerPlumeZjZcFz();
        ComponentFixture::SetUp();
        recorded << "Start" << "Bye" << "frmyj";
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        exec("INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl) VALUES ('A', '1', '资产合计', ''), "
             "('A1', '101', '现金', 'A'), ('L', '2', '负债合计', ''), ('L1', '201', '应付账款', 'L'), "
             "('I', '4', '收入类', ''), ('I1', '401', '主营业务收入', 'I'), ('E', '5', '支出类', ''), "
             "('E1', '501', '管理费用', 'E')");
    }

    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }

    // A fee of 管理费用 paid in cash, of a unit.
    static void fee(double amount, const char *when, const char *netid = "N1")
    {
        ProcessConnection::get()->Execute(
            "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, fyje, zckmmc, kmzc, kmmc) "
            "VALUES ('费用开支', ?, ?, ?, ?, ?, '管理费用', '资产合计', '现金')",
            {QStringLiteral("F%1").arg(++serial), QStringLiteral("M%1").arg(serial), QString::fromLatin1(netid),
             QString::fromLatin1(when), amount});
    }

    static void close(const char *end, const char *batch)
    {
        MonthEnd::RunClosing(*ProcessConnection::get(),
                             MonthEnd::ClosingHeader{QString::fromLatin1(batch), QString::fromLatin1(end), "N1", "总店",
                                                     "本公司", "U1", "张三"},
                             {});
    }

    // Three fees, two closings between them.
    static void ledger()
    {
        // A partner's opening balance, so that each closing writes rows of
        // its own (its partner balances).
        exec("INSERT INTO warehouse (djlx, djid, myid, netid, djrq, dwmc, fkje) "
             "VALUES ('应收应付期初数', 'Q1', 'Q1', 'N1', '2023-01-05 10:00:00', '甲', 10)");
        fee(1, "2023-01-10 10:00:00");
        close("2023-01-31 23:59:59", "C1");
        fee(4, "2023-02-10 10:00:00");
        close("2023-02-28 23:59:59", "C2");
        fee(8, "2023-03-10 10:00:00");
    }

    int starts() const { return int(said.filter(QRegularExpression("^Start\\|")).size()); }

    static inline int serial = 0;
};

} // namespace

// Opening builds the rows, the first activation computes once; a pick
// shows its period until 刷新; the list says no Start of its own and closes
// after the windows recomputed.
TEST_F(StatementWindowTest, IncomeComputesOnceAndShowsAPickUntilRefreshed)
{
    ledger();
    run("create " + Income + "\nwindow frmZjJycount\n"
        "expect-cell MSHFlexGrid1 0 3 本月发生额(元)\nexpect-cell MSHFlexGrid1 3 2 支出类\n"
        "expect-cell MSHFlexGrid1 4 2 \"     管理费用\"\nexpect-cell MSHFlexGrid1 6 2 \"利  润\"\n"
        "expect-cell MSHFlexGrid1 4 3 13\nexpect-cell MSHFlexGrid1 4 4 13\nexpect-cell MSHFlexGrid1 6 3 -13\n");
    form()->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(form()->computations(), 1);
    EXPECT_EQ(said, QStringList{"Start|5|" + QString::number(form()->link()->hwnd()) + "|业务概览簿"});

    run("click cmdMonth\nwindow FrmYj\nexpect-cell HFlexDat1 1 1 \"2023年02月28日 23:59:59\"\n"
        "expect-cell HFlexDat1 2 1 \"2023年01月31日 23:59:59\"\nrow HFlexDat1 1\ndblclick HFlexDat1\n"
        "expect-said frmyj \"2023-02-28 23:59:59\" \"2023-01-31 23:59:59\" " +
        Income +
        "\nexpect-window FrmYj 0\nwindow frmZjJycount\nexpect-cell MSHFlexGrid1 4 3 4\n"
        "expect-cell MSHFlexGrid1 4 4 13\n");
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(said.filter(QRegularExpression("^Bye\\|")).size(), 0);
    run("click cmdRe\nexpect-cell MSHFlexGrid1 4 3 13\n");
    // The oldest closing: everything up to it.
    run("click cmdMonth\nwindow FrmYj\nexpect-cell HFlexDat1 2 1 \"2023年01月31日 23:59:59\"\nrow HFlexDat1 2\n"
        "dblclick HFlexDat1\nwindow frmZjJycount\n"
        "expect-cell MSHFlexGrid1 4 3 1\n");
    // Another unit's fee counts with every unit.
    fee(100, "2023-03-11 10:00:00", "N2");
    run("click OptionFw_1\nexpect-cell MSHFlexGrid1 4 3 113\nclick OptionFw_0\nexpect-cell MSHFlexGrid1 4 3 13\n");
    run("click CmdClose\n");
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said.last(), "Bye|5||");
}

// The balance sheet shows a picked closing's stored rows with the all-units
// option disabled until the next computation; an income statement does not
// take the sheet's pick.
TEST_F(StatementWindowTest, BalanceSheetSnapshotAndTheOtherKindsPick)
{
    ledger();
    run("create " + Income + "\nwindow frmZjJycount\nexpect-cell MSHFlexGrid1 4 3 13\n");
    QPointer<StatementWindow> income = form();
    run("create " + Sheet + "\nwindow frmZjZcFz\nexpect-cell MSHFlexGrid1 0 1 \"资  产\"\n"
        "expect-cell MSHFlexGrid1 2 1 \"     现金\"\nexpect-cell MSHFlexGrid1 2 2 -13\n"
        "expect-cell MSHFlexGrid1 5 3 \"     利润\"\nexpect-cell MSHFlexGrid1 5 4 -13\n"
        "expect-cell MSHFlexGrid1 7 2 -13.00\nexpect-cell MSHFlexGrid1 7 4 -3.00\n");
    run("click cmdMonth\nwindow FrmYj\nexpect-cell HFlexDat1 1 1 \"2023年02月28日 23:59:59\"\nrow HFlexDat1 1\n"
        "dblclick HFlexDat1\n"
        "expect-said frmyj \"2023-02-28 23:59:59\" \"\" " +
        Sheet +
        "\nwindow frmZjZcFz\nexpect-cell MSHFlexGrid1 2 2 -5\nexpect-enabled OptionFw_1 0\n"
        "click cmdRe\nexpect-cell MSHFlexGrid1 2 2 -13\nexpect-enabled OptionFw_1 1\n");
    ASSERT_TRUE(income);
    EXPECT_EQ(income->computations(), 1);
    // Exit closes every statement window and an open list.
    run("click cmdMonth\nwindow FrmYj\nsay Exit\nexpect-window FrmYj 0\n");
    ASSERT_TRUE(formGone());
    EXPECT_TRUE(TestEnv::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !income;
    }));
}

// Without closings the list shows one blank row, on which a double-click does
// nothing; the list outlives its window and is not reloaded while open.
TEST_F(StatementWindowTest, AnEmptyListAndAListThatOutlivesItsWindow)
{
    run("create " + Income + "\nwindow frmZjJycount\nclick cmdMonth\nwindow FrmYj\n");
    ASSERT_TRUE(JobTesting::idle());
    run("expect-cell HFlexDat1 1 1 \"\"\ndblclick HFlexDat1\nexpect-window FrmYj 1\n");
    FrmYj *list = FrmYj::openList(Income);
    ASSERT_TRUE(list);
    close("2023-01-31 23:59:59", "C1");
    run("window frmZjJycount\nclick cmdMonth\n");
    EXPECT_EQ(FrmYj::openList(Income), list);
    EXPECT_TRUE(list->list().isEmpty());
    run("window frmZjJycount\nclick CmdClose\nexpect-window FrmYj 1\nwindow FrmYj\nclose\nexpect-window FrmYj 0\n");
    EXPECT_EQ(said.filter(QRegularExpression("^(Start|Bye)\\|")), (QStringList{
        "Start|5|" + said.first().section('|', 2, 2) + "|业务概览簿", "Bye|5||"}));
}

// The stand-alone program: the suite's operator; the login first when
// nobody is logged in; a refused right ends it; it announces nothing, its
// pick reaches the component's windows, and it ends with its last window.
TEST_F(StatementWindowTest, TheStandAloneProgram)
{
    ledger();
    int logins = 0;
    ProgIdRegistry::registerClass("Plumelogin.clsLogin", [&]() -> QObject * {
        ++logins;
        return nullptr;
    });
    hub->setSys(HubSys::LoggedIn, false);
    {
        StatementProgram program;
        bool finished = false;
        QObject::connect(&program, &StatementProgram::finish, [&] { finished = true; });
        EXPECT_TRUE(program.start());
        EXPECT_EQ(logins, 1);
        hub->Say(QString::fromLatin1(HubLabel::Login), 2);
        EXPECT_TRUE(TestEnv::waitUntil([&] { return finished; }));
    }
    {
        hub->setSys(HubSys::OperatorRights, QStringLiteral("B74=0"));
        StatementProgram program;
        EXPECT_TRUE(program.start());
        hub->setSys(HubSys::LoggedIn, true);
        run("answer 1\n");
        hub->Say(QString::fromLatin1(HubLabel::Login), 1);
        run("expect-message 请确定你是否有此权限 提示 64\n");
        EXPECT_TRUE(program.finished());
    }
    hub->setSys(HubSys::OperatorRights, QStringLiteral("B74=1"));
    run("create " + Income + "\nwindow frmZjJycount\nexpect-cell MSHFlexGrid1 4 3 13\n");
    said.clear();
    StatementProgram program;
    bool finished = false;
    QObject::connect(&program, &StatementProgram::finish, [&] { finished = true; });
    ASSERT_TRUE(program.start());
    StatementWindow *own = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<StatementWindow *>(w); s && s != form() && !s->isClosing())
            own = s;
    ASSERT_TRUE(own);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return own->computations() == 1; }));
    own->findChild<KVTbutton::Button *>("cmdMonth")->Click();
    run("window FrmYj\nexpect-cell HFlexDat1 1 1 \"2023年02月28日 23:59:59\"\nrow HFlexDat1 1\ndblclick HFlexDat1\n"
        "expect-window FrmYj 0\n");
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(own->rows().at(3).at(2), "4");
    EXPECT_EQ(form()->rows().at(3).at(2), "4");
    EXPECT_EQ(said.filter(QRegularExpression("^(Start|Bye)\\|")), QStringList{});
    hub->Say(QString::fromLatin1(HubLabel::Exit));
    EXPECT_TRUE(TestEnv::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return finished;
    }));
}

// A pick on a ledger long enough that the statement takes seconds (the
// figures to date read the ten months since the newest closing; the
// closings came without their kept figures, which the first computation
// reads from every row and then stores): the month-end list's "frmyj"
// returns at once, and while the statement computes on a worker the main
// window repaints, another window opens and the hub serves; at the end the
// statement shows the figures.
TEST_F(StatementWindowTest, APickComputesOnAWorkerWhileTheSuiteGoesOn)
{
    // A cache that holds the indexes makes the 200,000 rows quick to write.
    exec("PRAGMA cache_size = -400000");
    exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 200000) "
         "INSERT INTO warehouse (djlx, djid, myid, netid, djrq, hpbm, hpmc, hpgg, ckmc, ph, hpmaindw, hpsl, shpsl, "
         "hpje) SELECT CASE WHEN i % 3 = 0 THEN '进货' ELSE '销售' END, 'G' || (i / 5), 'GM' || i, 'N1', "
         "date('2023-01-01', '+' || (i % 360) || ' days') || ' 10:00:00', 'P' || (i % 500), '药' || (i % 500), "
         "'10mg', '本地仓库', 'A', '盒', 1 + i % 5, 1 + i % 5, (1 + i % 5) * 10 FROM k");
    // Two closings that wrote their balance sheet only (as one replicated
    // from another unit before its figures were kept).
    exec("INSERT INTO warehouse (djlx, djid, myid, netid, djrq, kmzc, kmmc, fkje) VALUES "
         "('资产负债', 'C1', 'C1M', 'N1', '2023-01-31 23:59:59', '资产合计', '现金', 0), "
         "('资产负债', 'C2', 'C2M', 'N1', '2023-02-28 23:59:59', '资产合计', '现金', 0)");
    auto sum = [](const char *where) {
        double v = 0;
        ProcessConnection::get()->forEachRow(
            QStringLiteral("SELECT total(hpje) FROM warehouse WHERE djlx = '销售' AND %1").arg(QString::fromUtf8(where)),
            {}, [&](const VariantList &r) {
                v = r.at(0).toNumber();
                return false;
            });
        return vb::generalNumberText(v);
    };

    // The main window stands beside: it repaints while the statement runs.
    struct Main : QWidget
    {
        int paints = 0;
        void paintEvent(QPaintEvent *) override { ++paints; }
    } main;
    main.resize(200, 100);
    main.show();

    run("create " + Income + "\nwindow frmZjJycount\nwait-idle 120000\n");
    QPointer<StatementWindow> income = form();
    recorded << "Ping";
    run("click cmdMonth\nwindow FrmYj\nexpect-cell HFlexDat1 1 1 \"2023年02月28日 23:59:59\"\nrow HFlexDat1 1\n");
    QElapsedTimer said;
    said.start();
    run("dblclick HFlexDat1\n");
    // The list's Say came back while the statement still computes.
    EXPECT_LT(said.elapsed(), 1000);
    ASSERT_TRUE(income && income->jobs()->busy());

    const int paints = main.paints;
    main.update();
    EXPECT_TRUE(TestEnv::waitUntil([&] { return main.paints > paints; }));
    EXPECT_TRUE(income->jobs()->busy());
    run("create " + Sheet + "\nwindow frmZjZcFz\n");
    EXPECT_TRUE(income->jobs()->busy());
    hub->Say(QStringLiteral("Ping"), 1);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return this->said.contains(QStringLiteral("Ping|1||")); }));
    EXPECT_TRUE(income->jobs()->busy()) << "the statement ended before the suite was tried";

    run("wait-idle 120000\n");
    ASSERT_TRUE(income);
    EXPECT_EQ(income->rows().at(1).at(2), sum("djrq > '2023-01-31 23:59:59' AND djrq <= '2023-02-28 23:59:59'"));
    EXPECT_EQ(income->rows().at(1).at(3), sum("1"));
    // The figures are kept with both closings now.
    int kept = 0;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT count(DISTINCT djrq) FROM Zj_ClosingFigures"), {},
                                         [&](const VariantList &r) {
                                             kept = int(r.at(0).toNumber());
                                             return false;
                                         });
    EXPECT_EQ(kept, 2);

    // A second 刷新 cancels the running computation and starts again;
    // closing the window cancels it: no job, no open read transaction.
    const int started = income->computations();
    auto *refresh = income->findChild<KVTbutton::Button *>("cmdRe");
    refresh->Click();
    ASSERT_TRUE(income->jobs()->busy());
    refresh->Click();
    EXPECT_EQ(income->computations(), started + 2);
    EXPECT_TRUE(TestEnv::waitUntil([] { return Jobs::activeCount() == 1; }));
    ASSERT_TRUE(income->jobs()->busy());
    income->closeForm();
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_TRUE(ProcessConnection::checkpoint());
}
