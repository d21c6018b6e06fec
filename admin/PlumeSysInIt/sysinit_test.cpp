/*
 * Exercises the deletion run both through its window, with scripted clicks and answers, and by
 * calling Initialisation::Run directly. Each test starts from the few rows that SetUp inserts and
 * judges the outcome mainly by counting what is left in the tables. Covered are a run with one
 * confirmation refused, a delete that fails near the end, and a process killed halfway followed by
 * a complete run.
 */
#include "initialisation.h"

#include "core/Jobs/jobs.h"

#include "platform/messagebox.h"
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "testenv.h"

#include <QEventLoop>
#include <csignal>
#include <gtest/gtest.h>

void registerPlumeSysInIt();

namespace {

struct SysInItTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeSysInIt();
        auto cn = ProcessConnection::get();
        // One row for each case of the users condition: u1 carries Tag 1, u2 is the operator with
        // a NULL Tag, and u3 is neither, so it is the one to go.
        cn->Execute(QStringLiteral("INSERT INTO Login_User (UserID, UserName, Tag) VALUES ('u1', 'last', '1'), "
                                   "('u2', 'operator', NULL), ('u3', 'other', '')"));
        cn->Execute(QStringLiteral("INSERT INTO BaseHp (MyID) VALUES ('h1')"));
        cn->Execute(QStringLiteral("INSERT INTO BaseCar (Carbm) VALUES ('c1')"));
        cn->Execute(QStringLiteral("INSERT INTO warehouse (myid) VALUES ('w1')"));
        cn->Execute(QStringLiteral("INSERT INTO warehouse_cg (myid) VALUES ('g1')"));
        // One work table is enough here, as Run skips the names the schema does not hold.
        cn->Execute(QStringLiteral("CREATE TABLE Zj_reportKC (x TEXT); INSERT INTO Zj_reportKC VALUES ('k')"));
        runner.hub()->setSys(HubSys::OperatorId, QStringLiteral("u2"));
    }
    // The name is pasted into the SQL as it stands, so pass fixed table names only.
    static qint64 rows(const QString &table)
    {
        qint64 n = 0;
        ProcessConnection::get()->forEachRow(QStringLiteral("SELECT count(*) FROM ") + table, {},
                                             [&](const VariantList &r) {
                                                 n = r.value(0).toInt64();
                                                 return false;
                                             });
        return n;
    }
};

TEST_F(SysInItTest, AsksFirstThenDeletesTheChosenGroupsKeepingTheOperator)
{
    // The check boxes are numbered like groups(): 0 BaseCar, 7 BaseHP, 12 Login_User, 23
    // warehouse. The answers are used in the order of the questions, No for the goods, then Yes
    // for the users and the ledger. BaseCar has no confirmation text and so uses up no answer.
    run(QStringLiteral(R"(
create PlumeSysInIt.clsSysInIt
expect-message 此功能用于系统的初始化操作，用于删除用户输入的的数据，请谨慎操作！ 请注意 0
window frmSysInIt
check Check1_0 1
check Check1_7 1
check Check1_12 1
check Check1_23 1
answer No
answer Yes
answer Yes
click cmdDelete
expect-message 是否真的删除药品资料 请注意 4
expect-message 是否真的删除登录用户 请注意 4
expect-message 危险！！是否真的删除单据资料，若删除，贵用户的单据资料将无法恢复 请注意 52
wait-idle
expect-window frmSysInIt 0
)"));
    EXPECT_EQ(rows(QStringLiteral("BaseCar")), 0);
    EXPECT_EQ(rows(QStringLiteral("BaseHp")), 1);       // answered No
    EXPECT_EQ(rows(QStringLiteral("warehouse")), 0);
    EXPECT_EQ(rows(QStringLiteral("warehouse_cg")), 1); // drafts not ticked
    EXPECT_EQ(rows(QStringLiteral("Zj_reportKC")), 0);  // work tables always
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT UserID FROM Login_User ORDER BY UserID"));
    QStringList kept;
    for (auto rs = sd.Rs(); !rs->Eof(); rs->MoveNext())
        kept << rs->value(0).toText();
    // u1 stays through its Tag and u2 through the operator id, although its Tag is NULL.
    EXPECT_EQ(kept, (QStringList{QStringLiteral("u1"), QStringLiteral("u2")}));
}

TEST_F(SysInItTest, AFailureDeletesNothingAndTheWindowStays)
{
    // A trigger makes the last table's deletion fail.
    ProcessConnection::get()->Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE DELETE ON Zj_reportKC BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    run(QStringLiteral(R"(
create PlumeSysInIt.clsSysInIt
expect-message 此功能用于系统的初始化操作，用于删除用户输入的的数据，请谨慎操作！
window frmSysInIt
check Check1_0 1
check Check1_23 1
answer Yes
click cmdDelete
expect-message 危险！！是否真的删除单据资料，若删除，贵用户的单据资料将无法恢复
wait-idle
expect-window frmSysInIt 1
)"));
    EXPECT_TRUE(runner.answerer().last().prompt.startsWith(QStringLiteral("操作没有完成，数据库保持原样。")));
    // Run handles the chosen tables before the work tables, so both had already lost their rows
    // when the trigger raised; only the rollback brings them back.
    EXPECT_EQ(rows(QStringLiteral("BaseCar")), 1);
    EXPECT_EQ(rows(QStringLiteral("warehouse")), 1);
}

// The deletion runs as a write job: killed in the middle (the users, the
// goods and the first step of the ledger deleted), it leaves the database as
// it was before.
TEST_F(SysInItTest, AnInitialisationKilledInTheMiddleLeavesTheDatabaseAsBefore)
{
    auto cn = ProcessConnection::get();
    // Together with w1 this makes 12001 rows, far more than one step of 100, so the run reports
    // from inside the ledger.
    cn->Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                               "INSERT INTO warehouse (myid) SELECT 'x' || i FROM n"));
    const QStringList tables{QStringLiteral("Login_User"), QStringLiteral("BaseHp"), QStringLiteral("BaseCar"),
                             QStringLiteral("warehouse"), QStringLiteral("warehouse_cg"), QStringLiteral("Zj_reportKC")};
    auto state = [&] {
        QList<qint64> out;
        for (const QString &t : tables)
            out << rows(t);
        return out;
    };
    const QList<qint64> before = state();
    EXPECT_EQ(before, (QList<qint64>{3, 1, 1, 12001, 1, 1}));
    QList<int> every;
    for (int i = 0; i < Initialisation::groups().size(); ++i)
        every << i;
    // The statement runs in a child process, so the parent outlives the kill and can look at the
    // database afterwards.
    EXPECT_EXIT(
        {
            QObject owner;
            Jobs::startJob(
                Jobs::Kind::Write, &owner,
                [&](Jobs::Context &ctx) {
                    Initialisation::Run(ctx.cn(), every, QStringLiteral("u2"),
                                        [](const QString &table, qint64 done, qint64 total) {
                                            // The first report for the ledger already meets this.
                                            // SIGKILL cannot be handled, so no destructor or
                                            // rollback code gets to run in the child.
                                            if (table == QLatin1String("warehouse") && done < total)
                                                std::raise(SIGKILL);
                                        });
                },
                [](const QString &) {});
            QEventLoop loop;
            loop.exec();
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(state(), before);

    // Run to its end, the steps reach the total.
    qint64 last = 0, of = -1;
    Initialisation::Run(*cn, every, QStringLiteral("u2"), [&](const QString &, qint64 done, qint64 total) {
        EXPECT_GE(done, last);
        last = done;
        of = total;
    });
    EXPECT_EQ(last, of);
    // The users drop from 3 to 2, as u1 and u2 are kept; the other five tables end empty.
    EXPECT_EQ(state(), (QList<qint64>{2, 0, 0, 0, 0, 0}));
}

} // namespace
