/*
 * Tests the reverse-closing wizard with one long scenario on a seeded ledger. The script pages
 * forward, declines a delete, confirms one, removes the last closing by double click and ends on
 * the empty list. After each step it compares the rows left in the table, the buttons and the
 * network messages with what was seeded.
 */
#include "common/ledgertesting.h"

#include "scenario.h"
#include "openforms.h"
#include "testenv.h"

#include "core/PlumeMemory/componentform.h"

#include <QApplication>

void registerPlumeWORKYJF();

namespace {

class ReverseClosing : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // The script's create line needs this registration.
        registerPlumeWORKYJF();
    }
    void TearDown() override
    {
        // Forms still open close the one way forms close, and are gone
        // before the next test's data.
        TestEnv::closeForms(QStringLiteral("frmWorkYjF"));
        LedgerTest::TearDown();
    }
    ScenarioRunner runner;
};

} // namespace

TEST_F(ReverseClosing, DeletesTheNewestClosingOfTheOwnUnit)
{
    // Two closings of the own unit (each of the three kinds), one of another
    // unit at the same moment as the newer.
    for (const char *type : {"物流月结", "钱流月结", "资产负债"}) {
        // Each pass adds one row to both closings, so B1 and B2 end up with three rows each, the 3
        // that the queries and the Net messages expect.
        post(goods(type, "X", 1, 1, "2023-06-30 23:59:59") + with("djid", "B1"));
        post(goods(type, "X", 1, 1, "2023-07-31 23:59:59") + with("djid", "B2"));
    }
    // B9 differs from B2 only in its unit and P1 in its type, at the same moment. Both must
    // survive, which shows that the moment alone does not select a row for deletion.
    post(goods("物流月结", "X", 1, 1, "2023-07-31 23:59:59") + with("djid", "B9") + with("netid", "N2"));
    post(goods("进货", "X", 1, 1, "2023-07-31 23:59:59") + with("djid", "P1"));
    // Read before the script runs, because the rows are gone by the time their ids are expected in
    // the messages. Ordering by rowid picks the row posted first.
    const QString myid = value("SELECT myid FROM warehouse WHERE djid = 'B2' ORDER BY rowid").toText();
    const QString older = value("SELECT myid FROM warehouse WHERE djid = 'B1' ORDER BY rowid").toText();
    // The newer closing stands in row 1, so the first delete hits B2 without a row being chosen.
    // Then B1 moves up to row 1, and the double click there removes it through the same question.
    const auto r = runner.run(QStringLiteral(R"(
create PlumeWORKYJF.clsWORKYJF
window 反月结向导
expect-enabled cmdPrev 0
expect-enabled cmdDel 0
expect-visible Frame1 1
click cmdnext
expect-visible Frame2 1
expect-enabled cmdnext 0
expect-enabled cmdPrev 1
expect-enabled cmdDel 1
expect-cell HFlexdat 1 1 "2023-07-31 23:59:59"
expect-cell HFlexdat 2 1 "2023-06-30 23:59:59"
answer No
click cmdDel
expect-message "是否真的删除这些月结单" "警告" 4
expect-query "SELECT count(*) FROM warehouse WHERE djid = 'B2'" 3
answer Yes
click cmdDel
expect-message "是否真的删除这些月结单" "警告" 4
expect-said Net 3 warehouse )") + myid + QStringLiteral(R"(
expect-query "SELECT count(*) FROM warehouse WHERE djid = 'B2'" 0
expect-query "SELECT djid FROM warehouse WHERE djrq = '2023-07-31 23:59:59' ORDER BY djid" B9 P1
expect-query "SELECT count(*) FROM warehouse WHERE djid = 'B1'" 3
expect-text cmdOk 退出
expect-cell HFlexdat 1 1 "2023-06-30 23:59:59"
answer Yes
dblclick HFlexdat
expect-message "是否真的删除这些月结单" "警告" 4
expect-said Net 3 warehouse )") + older + QStringLiteral(R"(
expect-query "SELECT count(*) FROM warehouse WHERE djid = 'B1'" 0
expect-text Text2 "当前数据库已无月结,请按退出键或取消键退出"
expect-enabled cmdDel 0
expect-enabled cmdPrev 0
click cmdOk
expect-window 反月结向导 0
)"));
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error.toStdString();
}
