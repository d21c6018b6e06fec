/*
 * Tests the operations log from both ends: the cap on the table by calling OperationsLog::Write,
 * and the background window by hub messages from scenario scripts. Both parts read the outcome
 * back from the table Use. In the last test a second connection holds the write lock, to show that
 * entries wait in memory and arrive in order.
 */
#include "operationslog.h"

#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "testenv.h"

#include "platform/installation.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

void registerPlumeHandleLog();

namespace {

QStringList titles()
{
    QStringList out;
    // Rows with the same nowdate fall back to rowid, so the list follows the order of insertion.
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT UseTitl FROM Use ORDER BY nowdate, rowid"), {},
                                         [&](const VariantList &row) {
                                             out << row.value(0).toText();
                                             return true;
                                         });
    return out;
}

qint64 count()
{
    qint64 n = 0;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT count(*) FROM Use"), {}, [&](const VariantList &row) {
        n = row.value(0).toInt64();
        return false;
    });
    return n;
}

TEST(OperationsLog, KeepsTheNewestRowsNeverWipes)
{
    const QDateTime t0(QDate(2026, 12, 1), QTime(8, 0));
    auto cn = ProcessConnection::get();
    Transaction tx(*cn);
    // Titles 0 to 1499 are one second apart, so a title also tells the age of its row.
    for (int i = 0; i < 1500; ++i)
        cn->Execute(QStringLiteral("INSERT INTO Use (nowdate, UserName, UseTitl) VALUES (?, 'a', ?)"),
                    {t0.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString::number(i)});
    tx.commit();
    OperationsLog::Write(QStringLiteral("a"), QStringLiteral("公司"), QStringLiteral("1500"), t0.addSecs(1500));
    // 1500 rows and one more make exactly MaxRows, so nothing is deleted yet.
    EXPECT_EQ(count(), 1501);
    OperationsLog::Write(QStringLiteral("a"), QStringLiteral("公司"), QStringLiteral("1501"), t0.addSecs(1501));
    // The next row would be number 1502; the delete in the same transaction takes out title 0.
    EXPECT_EQ(count(), 1501);
    const QStringList t = titles();
    EXPECT_EQ(t.first(), QStringLiteral("1"));   // the oldest went
    EXPECT_EQ(t.last(), QStringLiteral("1501"));
}

struct WriterTest : ScenarioFixture
{
    void SetUp() override { registerPlumeHandleLog(); }
};

TEST_F(WriterTest, RecordsLoginWindowsAndLeavingOnce)
{
    // Before anyone has logged in nothing is written.
    run(QStringLiteral("create PlumeHandleLog.clsHandleLog\nsay Start 5 0 销售\nsay Bye 5"));
    // Without an operator name record() drops the entry. The window is still noted as open, and
    // Bye 5 removes it again.
    EXPECT_TRUE(titles().isEmpty());
    runner.hub()->setSys(HubSys::OperatorName, QStringLiteral("张三"));
    // Four rows come of this: 系统登录 as a window caption is excluded, so Start 6 and Bye 6 leave
    // nothing, Bye 9 has no matching Start, and Exit No is not a leaving. Exit 2 Exit writes the
    // leaving at once; the closing that follows does not write it again, because m_leavingWritten
    // is set.
    run(QStringLiteral(R"(
say Login 1
expect-said WorkEnd
say Start 5 0 销售
say Start 6 0 系统登录
say Bye 6
say Bye 5
say Bye 9
say Exit No
expect-window frmHandleLog 1
say Exit 2 Exit
expect-window frmHandleLog 0
)"));
    EXPECT_TRUE(TestEnv::waitUntil([] { return titles().size() == 4; }));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("系统登录"), QStringLiteral("打开销售窗口"),
                                     QStringLiteral("关闭销售窗口"), QStringLiteral("退出系统")}));
}

TEST_F(WriterTest, ADatabaseHeldElsewhereNeitherFreezesTheWindowNorLosesItsEntry)
{
    runner.hub()->setSys(HubSys::OperatorName, QStringLiteral("张三"));
    run(QStringLiteral("create PlumeHandleLog.clsHandleLog\n"));
    // Another program holds the database for writing.
    ProcessConnection::get();
    auto other = Connection::open(ProcessConnection::databasePath(), Installation::databaseKey());
    // BEGIN IMMEDIATE takes the write lock straight away, so the window's insert finds the
    // database busy.
    other->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    QElapsedTimer clock;
    clock.start();
    run(QStringLiteral("say Start 5 0 销售\n"));
    EXPECT_LT(clock.elapsed(), 1000); // not the database's five seconds
    // The second entry meets the same lock but brings no message, since m_busyTold stays set until
    // a write succeeds.
    run(QStringLiteral("expect-message 数据库正被其他程序使用，操作日志将在数据库空闲后写入。 请注意 64\n"
                       "say Bye 5\nexpect-no-message\n"));
    EXPECT_TRUE(titles().isEmpty());
    // Once it is free, both entries are written, in order.
    other->Execute(QStringLiteral("COMMIT"));
    // No further hub message is needed: the retry timer, every 250 ms, writes both entries in one
    // transaction.
    EXPECT_TRUE(TestEnv::waitUntil([] { return titles().size() == 2; }));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("打开销售窗口"), QStringLiteral("关闭销售窗口")}));
    run(QStringLiteral("expect-said WorkEnd\n"));
}

} // namespace
