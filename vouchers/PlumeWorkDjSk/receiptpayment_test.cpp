// The receipt and payment vouchers with the real hub and database, driven
// through their named controls by the scenario runner.
#include "vouchers/frame/moneytesting.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

void registerPlumeWorkDjSk();
void registerPlumeWorkDjfk();

namespace {

const QString Receipt = QStringLiteral("PlumeWorkDjSk.clsWorkDjSk");
const QString Payment = QStringLiteral("PlumeWorkdjfk.clsWorkDjfk");

class ReceiptPaymentTest : public MoneyVoucherScenario
{
protected:
    void SetUp() override
    {
        beginMoney(registerPlumeWorkDjSk);
        registerPlumeWorkDjfk();
    }
};

// Per twin: ProgID, form, type word, number prefix.
struct Twin
{
    QString progId, form, type, prefix;
};

class ReceiptPaymentTwins : public ReceiptPaymentTest, public ::testing::WithParamInterface<Twin>
{
};

} // namespace

// A new voucher of three lines (the cash account picked, a bank account by
// its code, the bank group by its name) posts as three rows of one voucher,
// the account names of each line its own; shown read-only afterwards.
TEST_P(ReceiptPaymentTwins, ThreeLinesPostAsOneVoucher)
{
    const Twin t = GetParam();
    const QString number = t.prefix + QStringLiteral("202306011");
    run(QStringLiteral("create %1\nwindow %2\nexpect-text txtdat_0 %3\nexpect-text txtdat_1 2023-06-01\n"
                       "type txtdat_2 DW1{Enter}\ntype txtdat_3 张三{Enter}\n")
            .arg(t.progId, t.form, number));
    run(QStringLiteral("say Select %1 fkfs 1001~现金~\nset txtdat_6 100\nset txtdat_7 首付\nclick CmdAdd\n"
                       "set txtdat_5 \"\"\ntype txtdat_5 100201{Enter}\nexpect-text txtdat_5 工商银行\nset txtdat_6 1234.5\nclick CmdAdd\nexpect-no-message\n"
                       "expect-text txtdat_6 1,234.50\n"
                       "set txtdat_5 \"\"\ntype txtdat_5 银行存款{Enter}\nset txtdat_6 0.5\nclick CmdAdd\n")
            .arg(hwnd()));
    ASSERT_EQ(form()->lines()->RecordCount(), 3);
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请注意 36\n"));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    run(QStringLiteral("expect-query \"SELECT fkfs, fkje, kmzc, kmmc, djlx, djbm, djrq, dwmc, dwbm, zymc, zybm, hpxx, netid, unitid "
                       "FROM warehouse ORDER BY fkje\" "
                       "\"银行存款|0.5|资产合计|银行存款|%1|%2|2023-06-01 09:30:00|甲公司|DW1|张三|ZY1|首付|N1|U1\" "
                       "\"现金|100|资产合计|现金|%1|%2|2023-06-01 09:30:00|甲公司|DW1|张三|ZY1|首付|N1|U1\" "
                       "\"工商银行|1234.5|资产合计|银行存款|%1|%2|2023-06-01 09:30:00|甲公司|DW1|张三|ZY1|首付|N1|U1\"\n"
                       "expect-query \"SELECT count(DISTINCT djid), count(DISTINCT myid) FROM warehouse\" 1|3\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(t.type, number));
    run(QStringLiteral("create %1 不可修改~%2\nwindow %3\nexpect-visible Ima 1\nexpect-enabled cmdSave 0\n"
                       "expect-enabled CmdAdd 0\nexpect-enabled cmdFkfs 0\nexpect-enabled cmdPrint 1\n"
                       "expect-text txtdat_2 甲公司\nexpect-text txtdat_0 %4\ntype txtdat_7 x\nclose\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       "expect-query \"SELECT count(*) FROM warehouse\" 3\n")
            .arg(t.progId, id, t.form, number));
}

// The payment twin resolves a picked text on Enter as well; the receipt
// resolves typed text only.
TEST_P(ReceiptPaymentTwins, EnterResolvesPickedTextInThePaymentOnly)
{
    const Twin t = GetParam();
    run(QStringLiteral("create %1\nwindow %2\n").arg(t.progId, t.form));
    run(QStringLiteral("say Select %1 dw DW9~不在册~\ntype txtdat_2 {Enter}\n").arg(hwnd()));
    if (t.type == QStringLiteral("付款")) {
        EXPECT_EQ(form()->box(2)->text(), QString());
        EXPECT_EQ(said, QStringList{QStringLiteral("Call|%1|PlumeBaseDw.clsBaseDw|dw").arg(hwnd())});
    } else {
        EXPECT_EQ(form()->box(2)->text(), QStringLiteral("不在册"));
        EXPECT_TRUE(said.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, ReceiptPaymentTwins,
                         ::testing::Values(Twin{Receipt, QStringLiteral("frmWorkDjSk"), QStringLiteral("收款"), QStringLiteral("SK")},
                                           Twin{Payment, QStringLiteral("frmWorkDjfk"), QStringLiteral("付款"), QStringLiteral("FK")}),
                         [](const auto &info) { return info.param.prefix.toStdString(); });

// Every refusal of posting once, in the order of the checks; nothing is
// stored by any of them.
TEST_F(ReceiptPaymentTest, PostingRefusesInOrder)
{
    exec("INSERT INTO warehouse (djid, djlx, djbm, djrq, unitid, netid) VALUES ('P', '收款', 'FK202306011', "
         "'2023-05-01 08:00:00', 'U1', 'N1')");
    closedAt("2023-06-01 10:00:00");
    run(QStringLiteral("create %1\nwindow frmWorkDjfk\nexpect-text txtdat_0 FK202306012\n"
                       "set txtdat_0 FK202306011\nclick cmdSave\nexpect-message 单据编号重复,请重新输入 请注意 0\n"
                       "set txtdat_0 \"\"\nclick cmdSave\nexpect-message 请录入单号！ 请注意 0\nexpect-text txtdat_0 \"\"\n"
                       "set txtdat_0 FK202306012\nset txtdat_1 x\nclick cmdSave\nexpect-message 请录入正确的日期！\n"
                       "set txtdat_1 2023-06-01\nclick cmdSave\n"
                       "expect-message 在这个日期之前已经做了月结，请选择另一个日期 请注意 0\nexpect-visible MonthViewRq 1\n"
                       "set MonthViewRq 2023-06-02\nexpect-text txtdat_0 FK202306021\n"
                       "click cmdSave\nexpect-message 请选择往来单位！\ntype txtdat_2 甲公司{Enter}\n"
                       "click cmdSave\nexpect-message 请选择经手人！\ntype txtdat_3 ZY1{Enter}\n"
                       "set txtdat_6 abc\nclick cmdSave\nexpect-message 付款金额请填入数字！ 请注意 0\n"
                       "set txtdat_6 \"\"\nclick cmdSave\nexpect-message 记录不完整，请检查！ 请注意 64\n")
            .arg(Payment));
    // The line checks of Add: the amount first, then the account.
    run(QStringLiteral("set txtdat_6 0.000\nclick CmdAdd\nexpect-message 输入的金额有误！ 请注意 64\n"
                       "set txtdat_6 5\nclick CmdAdd\nexpect-no-message\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       "say Select %1 fkfs 100201~工商银行~k3\nclick CmdAdd\n"
                       "answer No\nclick cmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请注意 36\n")
            .arg(hwnd()));
    EXPECT_EQ(form()->lines()->RecordCount(), 1);
    EXPECT_TRUE(said.filter(QStringLiteral("Net")).isEmpty());
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse WHERE djlx = '付款'\" 0\n"));
}

// The amount box: keys other than digits and one point refused, a text
// with a minus sign or no number emptied, "0.000" when left; a selected
// line's grouped amount is read as its value when changed without retyping.
TEST_F(ReceiptPaymentTest, AmountBoxTextsAndGroupedAmounts)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjSk\ntype txtdat_2 DW1{Enter}\ntype txtdat_3 ZY1{Enter}\n").arg(Receipt));
    QLineEdit *amount = form()->box(6);
    struct Case
    {
        const char *typed, *shown;
    } keys[] = {{"-1", "1"}, {".", ""}, {"12", "12"}, {"1.2.3", "1.23"}};
    for (const Case &c : keys) {
        amount->clear();
        run(QStringLiteral("type txtdat_6 %1\n").arg(QString::fromLatin1(c.typed)));
        EXPECT_EQ(amount->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    for (const char *pasted : {"-1", "abc"}) {
        amount->clear();
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        amount->paste();
        EXPECT_EQ(amount->text(), QString()) << pasted;
    }
    amount->setText(QStringLiteral("12"));
    form()->box(7)->setFocus();
    EXPECT_EQ(amount->text(), QStringLiteral("12.000"));

    run(QStringLiteral("say Select %1 fkfs 1001~现金~\nset txtdat_6 1234.5\nclick CmdAdd\nexpect-text txtdat_6 1,234.50\n")
            .arg(hwnd()));
    // Leaving the box, then changing the line's summary only.
    form()->box(6)->setFocus();
    form()->box(7)->setFocus();
    EXPECT_EQ(form()->box(6)->text(), QStringLiteral("1234.500"));
    form()->refresh();
    run(QStringLiteral("expect-text txtdat_6 1,234.50\nset txtdat_7 改\nclick CmdChange\nexpect-no-message\n"
                       "answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("expect-query \"SELECT fkje, hpxx FROM warehouse\" 1234.5|改\n"));
}

// A posting that fails at one of its writes stores nothing, says nothing
// and leaves the voucher in the form, kept whole as a draft on closing.
TEST_F(ReceiptPaymentTest, AFailedWriteLeavesTheDraftWhole)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjSk\ntype txtdat_2 DW1{Enter}\ntype txtdat_3 ZY1{Enter}\n").arg(Receipt));
    run(QStringLiteral("say Select %1 fkfs 1001~现金~\nset txtdat_6 1\nclick CmdAdd\nset txtdat_6 2\nclick CmdAdd\n"
                       "set txtdat_6 3\nclick CmdAdd\n")
            .arg(hwnd()));
    exec("CREATE TEMP TRIGGER fail_one BEFORE INSERT ON warehouse WHEN NEW.fkje = 2 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    run(QStringLiteral("answer Yes\nclick cmdSave\nskip-messages\n"));
    exec("DROP TRIGGER fail_one");
    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->lines()->RecordCount(), 3);
    EXPECT_TRUE(said.isEmpty());
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse WHERE djlx = '收款'\" 0\nclose\n"
                       "expect-query \"SELECT count(*), sum(fkje) FROM warehouse_cg\" 3|6\n"));
}

// Kept as a draft and reopened: a draft of today keeps its number, one of
// an earlier day takes the next number of its own day.
TEST_F(ReceiptPaymentTest, DraftsKeptAndReopened)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjSk\nclick CmdClose\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(Receipt));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("create %1\nwindow frmWorkDjSk\ntype txtdat_2 DW1{Enter}\nset txtdat_0 SK77\nclick CmdClose\n"
                       "expect-query \"SELECT count(*), max(dwbm), max(djbm), max(coalesce(fkfs, '')) FROM warehouse_cg\" "
                       "\"1|DW1|SK77|\"\n")
            .arg(Receipt));
    ASSERT_TRUE(formGone());
    const QString id = value(QStringLiteral("SELECT djid FROM warehouse_cg"));
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjSk\nexpect-text txtdat_0 SK77\nexpect-text txtdat_2 甲公司\nclose\n")
            .arg(Receipt, id));
    ASSERT_TRUE(formGone());
    exec("UPDATE warehouse_cg SET djrq = '2023-05-20 08:00:00'");
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjSk\nexpect-text txtdat_1 2023-05-20\nexpect-text txtdat_0 SK202305201\n")
            .arg(Receipt, id));
}
