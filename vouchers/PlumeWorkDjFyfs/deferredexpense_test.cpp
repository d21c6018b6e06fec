// The deferred expense vouchers on the grid voucher frame: what is their own
// (the picker's four cells, the single total, the line and posting checks,
// the amount column left at its default); the frame's common behaviour is
// tested with the accounting voucher.
#include "vouchers/GridVoucherFrame/gridvouchertesting.h"

void registerPlumeWorkDjFyfs();
void registerPlumeWorkDjFytx();

namespace {

const QString Incurred = QStringLiteral("PlumeWorkDjFyfs.ClsWorkDjFyfs");
const QString Amortised = QStringLiteral("PlumeWorkDjFytx.ClsWorkDjFytx");

// Registers both the incurred and the amortised voucher, so each test can create either by its
// program id.
class DeferredExpenseTest : public GridVoucherTest
{
protected:
    void SetUp() override
    {
        GridVoucherTest::SetUp();
        registerPlumeWorkDjFyfs();
        registerPlumeWorkDjFytx();
    }

    // Addresses the column by field name instead of position, so the tests do not depend on the
    // grid's column order.
    QString cell(int row, const char *field) const { return grid()->TextMatrix(row, Variant(QString::fromLatin1(field))); }
};

} // namespace

// Fills two lines through the account picker, one opened from the name cell and one from the code
// cell, then posts them and reads back the stored rows.
TEST_F(DeferredExpenseTest, APickedAccountFillsFourCellsAndTheTotalSumsTheLines)
{
    run(QStringLiteral("create %1 窗体调用\nwindow FrmFyfs\nexpect-text labeldw_2 合计金额(元):\nexpect-text labeldw_3 \"\"\n")
            .arg(Incurred));
    // Typed before the account is picked, to prove further down that the pick leaves the remark
    // alone.
    ASSERT_TRUE(typeInto(1, "hpxx", QStringLiteral("rent")));
    ASSERT_TRUE(pressCellButton(1, QStringLiteral("fkfs")));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.at(0), QStringLiteral("Call|%1|PlumeBaseFkFs.clsBaseFkFs|fkfs").arg(hwnd()));
    run(QStringLiteral("say Select %1 fkfs 1002~工行~R1\\C2\n").arg(hwnd()));
    EXPECT_EQ(cell(1, "fkbm"), QStringLiteral("1002"));
    EXPECT_EQ(cell(1, "fkfs"), QStringLiteral("工行"));
    // This category is not part of the picker's answer, which gives code and name; kmmc simply
    // repeats the name.
    EXPECT_EQ(cell(1, "kmzc"), QStringLiteral("支出类"));
    EXPECT_EQ(cell(1, "kmmc"), QStringLiteral("工行"));
    EXPECT_EQ(cell(1, "hpxx"), QStringLiteral("rent")) << "the remark stays";
    EXPECT_TRUE(cell(1, "fkje").isEmpty());

    // A line with the amount 0 cannot be left.
    ASSERT_TRUE(typeInto(1, "fkje", QStringLiteral("0")));
    clickCell(2, QStringLiteral("fkje"));
    run(QStringLiteral("expect-message 总帐科目未填写或明细科目未填写 请注意 0\n"));
    ASSERT_TRUE(typeInto(1, "fkje", QStringLiteral("100"), true));
    // The button in the code cell leads to the same fkfs answer, and the choice lands in row 2,
    // where the button was pressed.
    ASSERT_TRUE(pressCellButton(2, QStringLiteral("fkbm")));
    run(QStringLiteral("say Select %1 fkfs 1001~现金~R1\n").arg(hwnd()));
    EXPECT_EQ(cell(2, "fkfs"), QStringLiteral("现金"));
    ASSERT_TRUE(typeInto(2, "fkje", QStringLiteral("23.5")));
    // Going to another cell ends the edit in row 2, so the total can be read as 100 + 23.5 =
    // 123.50.
    ASSERT_TRUE(enterCell(1, QStringLiteral("hpxx")));
    run(QStringLiteral("expect-text labeldw_3 123.50\nsay Select %1 basezy ZY1~张三\nanswer Yes\nclick CmdSave\n").arg(hwnd()));
    ASSERT_TRUE(formGone());
    // fyje is never written: the column's default 0.
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, fkbm, fkfs, kmzc, kmmc, fkje, fyje FROM warehouse ORDER BY fkje\" "
                       "\"待摊费用发生|FYFS202306011|1001|现金|支出类|现金|23.5|0\" "
                       "\"待摊费用发生|FYFS202306011|1002|工行|支出类|工行|100|0\"\n"));
}

// An empty account name makes the line count as no data at all, while a NULL name or a zero amount
// makes it an incomplete line; hence the two messages.
TEST_F(DeferredExpenseTest, PostingRefusesAnEmptyAccountNullAccountOrZeroAmount)
{
    // name is put into the SQL as it stands and so brings its own quotes; that lets one table hold
    // an empty string, NULL and a real name.
    const struct
    {
        const char *djid, *name, *amount, *message;
    } drafts[] = {{"E", "''", "5", "请录入原始数据！"},
                  {"N", "NULL", "5", "数据不完整,不能过帐,请重新检查"},
                  {"Z", "'现金'", "0", "数据不完整,不能过帐,请重新检查"}};
    for (const auto &d : drafts) {
        // %1 appears three times, giving each draft its own djid, myid and number from one letter.
        exec(QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, zybm, zymc, fkbm, fkfs, fkje) "
                            "VALUES ('%1', 'm%1', '待摊费用发生', 'FYFS-%1', '2023-06-01 08:00:00', 'ZY1', '张三', '1001', %2, %3)")
                 .arg(QString::fromLatin1(d.djid), QString::fromUtf8(d.name), QString::fromLatin1(d.amount)));
        run(QStringLiteral("create %1 ~%2\nwindow FrmFyfs\nclick CmdSave\nexpect-message %3 请注意 0\nclick cmdClose\n")
                .arg(Incurred, QString::fromLatin1(d.djid), QString::fromUtf8(d.message)));
        ASSERT_TRUE(formGone());
    }
    // Checked once after the loop: none of the three drafts may have reached the posted table.
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse\" 0\n"));
}

// The mirror of the incurred voucher: the account goes to fybm and fylx, and the amount to fyje.
TEST_F(DeferredExpenseTest, TheAmortisedVoucherTransfersToAnExpenseAccount)
{
    run(QStringLiteral("create %1 窗体调用\nwindow FrmFytx\nexpect-text txtdat_0 FYTX202306011\n").arg(Amortised));
    ASSERT_TRUE(pressCellButton(1, QStringLiteral("fybm")));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.at(0), QStringLiteral("Call|%1|PlumeBaseFyLx.clsBaseFyLx|fylx").arg(hwnd()));
    // Two answers arrive in a row, and the cells below must show the fylx choice alone, with kmmc
    // 办公费 and not 现金.
    run(QStringLiteral("say Select %1 fkfs 1001~现金~R1\nsay Select %1 fylx 5502~办公费~R5\\C1\n").arg(hwnd()));
    EXPECT_EQ(cell(1, "fybm"), QStringLiteral("5502"));
    EXPECT_EQ(cell(1, "fylx"), QStringLiteral("办公费"));
    EXPECT_EQ(cell(1, "kmzc"), QStringLiteral("支出类"));
    EXPECT_EQ(cell(1, "kmmc"), QStringLiteral("办公费"));
    ASSERT_TRUE(typeInto(1, "fyje", QStringLiteral("30")));
    run(QStringLiteral("say Select %1 basezy ZY1~张三\nanswer Yes\nclick CmdSave\n").arg(hwnd()));
    ASSERT_TRUE(formGone());
    // fkje was not entered here and is stored as 0, just as fyje is for the incurred voucher.
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, fybm, fylx, kmmc, fkje, fyje FROM warehouse\" "
                       "\"待摊费用摊销|FYTX202306011|5502|办公费|办公费|0|30\"\n"));
}
