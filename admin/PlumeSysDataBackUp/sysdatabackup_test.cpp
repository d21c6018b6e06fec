/*
 * Drives the backup wizard through scripted clicks and file answers, then checks captions,
 * messages and the rows left in the warehouse table. The fixture registers the form and adds one
 * row, w1, which the tests later look for. Three tests go through the window; the last one calls
 * the engine inside a write job in a child process, because it has to kill that process in
 * mid-restore.
 */
#include "backupengine.h"

#include "scenariofixture.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include "platform/installation.h"
#include "platform/messagebox.h"

#include <QDir>
#include <QEventLoop>
#include <csignal>
#include <gtest/gtest.h>

void registerPlumeSysDataBackUp();

namespace {

struct WizardTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeSysDataBackUp();
        runner.hub(); // listening from the start
        // The row w1 is what the first test restores, what must survive the refused files in the
        // third, and what gets a second row beside it in the last.
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO warehouse (myid, netid, djlx, djrq) VALUES ('w1', NULL, '进货', '2026-10-05 00:00:00')"));
    }
};

// The refused vesk.kvt shows that the wizard stays usable after a bad target: the next click with
// b.mdb succeeds. The table is then emptied, so the w1 found at the end can only come from the
// backup. A second window is created for the restore, as the first ends in its finished state.
TEST_F(WizardTest, BacksUpAndRestoresThroughThePages)
{
    run(QStringLiteral(R"(
create PlumeSysDataBackUp.clsSysDataBackUp
expect-said CLOSEBJ
window FrmSysDataBackUp
expect-enabled cmdNext 0
click Option1_0
click cmdNext
expect-enabled cmdBack 1
click Option2_1
expect-text cmdNext 备份(&B)
answer-file vesk.kvt
click cmdNext
expect-message 您所选择的数据库不合要求,请重新选择数据库 请注意 0
answer-file b.mdb
click cmdNext
expect-text cmdCancel 完成(&O)
expect-enabled cmdNext 0
exec "DELETE FROM warehouse"
close
create PlumeSysDataBackUp.clsSysDataBackUp
window FrmSysDataBackUp
click Option1_1
click cmdNext
click Option2_1
expect-text cmdNext 恢复(&R)
answer-file b.mdb
click cmdNext
expect-text cmdCancel 完成(&O)
expect-query "SELECT myid FROM warehouse" w1
)"));
}

// The caption 取消 without its shortcut letter is the one showClosings sets, so it shows that the
// empty-list branch was taken.
TEST_F(WizardTest, MonthEndWithoutClosingsCannotGoOn)
{
    run(QStringLiteral(R"(
create PlumeSysDataBackUp.clsSysDataBackUp
window FrmSysDataBackUp
click Option1_0
click cmdNext
click Option2_0
click cmdNext
expect-message 很抱歉，贵公司至今还未做过月结，我们不能继续下去 请注意: 0
expect-enabled cmdNext 0
expect-enabled cmdBack 1
expect-text cmdCancel 取消
)"));
}

TEST_F(WizardTest, RefusesFoldersAndForeignLayoutsBeforeAnythingRuns)
{
    // A folder whose name ends like a database file, so the name alone does not give it away.
    QDir().mkpath(TestEnv::programFolder() + QStringLiteral("/folder.mdb"));
    run(QStringLiteral(R"(
create PlumeSysDataBackUp.clsSysDataBackUp
window FrmSysDataBackUp
click Option1_0
click cmdNext
click Option2_1
answer-file old.mdb
click cmdNext
expect-text cmdCancel 完成(&O)
)"));
    {
        // The backup as an older layout would have it: the ledger without its
        // amounts.
        auto b = Connection::open(TestEnv::programFolder() + QStringLiteral("/old.mdb"), Installation::databaseKey());
        // Copies five columns into a new table that then takes the old name. The table is found
        // but lacks columns, which is the case the layout check must catch.
        b->Execute(QStringLiteral("CREATE TABLE w AS SELECT djid, myid, netid, djlx, djrq FROM warehouse"));
        b->Execute(QStringLiteral("DROP TABLE warehouse"));
        b->Execute(QStringLiteral("ALTER TABLE w RENAME TO warehouse"));
    }
    run(QStringLiteral(R"(
close
create PlumeSysDataBackUp.clsSysDataBackUp
window FrmSysDataBackUp
click Option1_1
click cmdNext
click Option2_1
skip-messages
answer-file folder.mdb
click cmdNext
answer-file old.mdb
click cmdNext
expect-enabled cmdNext 1
expect-window frmJobProgress 0
)"));
    const QList<ShownMessage> shown = runner.answerer().shown();
    // Guards the index size() - 2 below. Only the last two messages are compared, the folder's
    // first and the old layout's second, as earlier ones may be in the list.
    ASSERT_GE(shown.size(), 2);
    const QString wrongKind = QStringLiteral("您所选择的数据库不合要求,请重新选择数据库\n（");
    EXPECT_EQ(shown.at(shown.size() - 2).prompt,
              wrongKind + TestEnv::programFolder() + QStringLiteral("/folder.mdb 是一个文件夹，不是数据库文件）"));
    // Compares only the beginning, so the test does not depend on which missing column is named
    // first.
    EXPECT_TRUE(shown.last().prompt.startsWith(wrongKind + QStringLiteral("备份文件的数据结构与本系统不同：表 warehouse 缺少列 ")))
        << shown.last().prompt.toStdString();
    EXPECT_EQ(shown.last().title, QStringLiteral("请注意"));
    // The count of 1 shows that w1 is still there after both refusals.
    EXPECT_EQ(ProcessConnection::get()->forEachRow(QStringLiteral("SELECT 1 FROM warehouse WHERE myid = 'w1'"), {},
                                                   [](const VariantList &) { return true; }),
              1);
}

// A restore runs as a write job: killed in the middle, it leaves the
// database as it was before.
TEST_F(WizardTest, ARestoreKilledInTheMiddleLeavesTheDatabaseAsBefore)
{
    auto cn = ProcessConnection::get();
    cn->Execute(QStringLiteral("INSERT INTO warehouse (myid, netid, djlx, djrq) VALUES ('w2', NULL, '销售', '2026-10-06 00:00:00')"));
    const Backup::Settings settings{ProcessConnection::databasePath(), Installation::databaseKey(), QString(), QString()};
    const QString file = TestEnv::programFolder() + QStringLiteral("/b.mdb");
    // Taken before the update below, so the backup and the live table differ and a restore that
    // got through would show.
    Backup::Engine(settings).backupDatabase(file);
    // Changed since: the restore deletes and adds rows again.
    cn->Execute(QStringLiteral("UPDATE warehouse SET djlx = 'changed'"));
    // Joins id and type into one string per row, such as w1 and changed into "w1changed", in a
    // fixed order so that two lists can be compared.
    auto state = [&] {
        QStringList rows;
        cn->forEachRow(QStringLiteral("SELECT myid || djlx FROM warehouse ORDER BY myid"), {}, [&](const VariantList &r) {
            rows << r.value(0).toText();
            return true;
        });
        return rows;
    };
    const QStringList before = state();
    // The statement runs in a child process, so the kill ends only that one; this process then
    // reads the database the child was working on.
    EXPECT_EXIT(
        {
            QObject owner;
            Backup::Engine(settings).attach(*cn, file, Backup::FileKind::DatabaseBackup);
            Jobs::startJob(
                Jobs::Kind::Write, &owner,
                [&](Jobs::Context &ctx) {
                    Backup::Engine engine(
                        settings,
                        [](const QString &, qint64 done, qint64) {
                            // SIGKILL cannot be caught, so no destructor or rollback code runs in
                            // the child.
                            if (done > 0)
                                std::raise(SIGKILL); // rows of the first step were deleted and added
                        },
                        [&ctx] { return !ctx.cancelled(); });
                    engine.restoreDatabaseAttached(ctx.cn());
                },
                [](const QString &) {});
            QEventLoop loop;
            loop.exec();
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(state(), before);
    // Makes sure the comparison above means something: the state held the changed rows, not those
    // of the backup.
    EXPECT_EQ(before, (QStringList{QStringLiteral("w1changed"), QStringLiteral("w2changed")}));
}

} // namespace
