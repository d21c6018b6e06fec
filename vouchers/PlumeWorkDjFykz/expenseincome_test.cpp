// The expense and general income vouchers with the real hub and database,
// driven through their named controls by the scenario runner.
#include "vouchers/frame/moneytesting.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>

void registerPlumeWorkDjFykz();
void registerPlumeWorkDjYbsr();

namespace {

const QString Expense = QStringLiteral("PlumeWorkDjFykz.clsWorkDjFykz");
const QString Income = QStringLiteral("PlumeWorkDjYbsr.clsWorkDjYbsr");

class ExpenseIncomeTest : public MoneyVoucherScenario
{
protected:
    void SetUp() override
    {
        beginMoney(registerPlumeWorkDjFykz);
        registerPlumeWorkDjYbsr();
    }

    void opened(const QString &progId, const char *formName)
    {
        run(QStringLiteral("create %1\nwindow %2\n").arg(progId, QString::fromLatin1(formName)));
    }

    void paste(int box, const QString &text)
    {
        QLineEdit *b = form()->box(box);
        b->setFocus();
        b->clear();
        QApplication::clipboard()->setText(text);
        b->paste();
    }
};

} // namespace

// Typed account texts in the payment box and the type box: by code (one
// account only), then by name (the first); outside the category nothing is
// found, the box is emptied and the picker asked.
TEST_F(ExpenseIncomeTest, TypedAccountsResolveInTheirCategory)
{
    opened(Expense, "frmWorkDjfykz");
    struct Case
    {
        int box;
        const char *typed, *shown, *picker;
    } cases[] = {
        {3, "现金", "现金", nullptr},       {3, "100201", "工商银行", nullptr}, {3, "管理费用", "", "PlumeBaseFkFs.clsBaseFkFs|fkfs"},
        {6, "管理费用", "管理费用", nullptr}, {6, "550201", "办公费", nullptr},   {6, "X1", "", "PlumeBaseFyLx.clsBaseFyLx|fylx"},
        {6, "杂费", "杂费", nullptr},       {6, "罚款收入", "", "PlumeBaseFyLx.clsBaseFyLx|fylx"},
        {6, "现金", "", "PlumeBaseFyLx.clsBaseFyLx|fylx"},
    };
    for (const Case &c : cases) {
        said.clear();
        form()->box(c.box)->clear();
        run(QStringLiteral("type txtdat_%1 %2{Enter}\n").arg(c.box).arg(QString::fromUtf8(c.typed)));
        EXPECT_EQ(form()->box(c.box)->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(said, c.picker ? QStringList{QStringLiteral("Call|%1|%2").arg(hwnd(), QString::fromUtf8(c.picker))}
                                 : QStringList())
            << c.typed;
    }
}

// A voucher of lines under different second-level accounts posts every
// line with the voucher's payment names and its own type names; the date
// carries no time of day.
TEST_F(ExpenseIncomeTest, LinesKeepTheirOwnTypeAccounts)
{
    opened(Expense, "frmWorkDjfykz");
    run(QStringLiteral("type txtdat_2 ZY1{Enter}\nsay Select %1 fkfs 1001~现金~\nset txtdat_4 5\n"
                       "say Select %1 fylx 5502~管理费用~\nset txtdat_7 1500\nset txtdat_8 办公\nclick CmdAdd\n"
                       "set txtdat_6 \"\"\ntype txtdat_6 550101{Enter}\nset txtdat_7 300\nclick CmdAdd\n"
                       "say Select %1 fylx 550201~办公费~k10\nset txtdat_7 0.5\nclick CmdAdd\n"
                       "expect-text txtdat_5 1,800.50\n")
            .arg(hwnd()));
    // The second line selected and its amount changed: it keeps its own
    // account, not the one picked last.
    form()->findChild<QTableView *>(QStringLiteral("HFlexDat"))->selectRow(1);
    run(QStringLiteral("expect-text txtdat_6 杂费\nexpect-text txtdat_7 300.00\nset txtdat_7 400\nclick CmdChange\n"
                       "expect-text txtdat_5 1,900.50\n"));
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    run(QStringLiteral("expect-query \"SELECT fylx, fyje, zckmzc, zckmmc, fkfs, fkje, kmzc, kmmc, djrq || '', djlx, bz FROM warehouse "
                       "ORDER BY fyje\" "
                       "\"办公费|0.5|支出类|管理费用|现金|5|资产合计|现金|2023-06-01 00:00:00|费用开支|办公\" "
                       "\"杂费|400|支出类|营业费用|现金|5|资产合计|现金|2023-06-01 00:00:00|费用开支|办公\" "
                       "\"管理费用|1500|支出类|管理费用|现金|5|资产合计|现金|2023-06-01 00:00:00|费用开支|办公\"\n"));
}

// Text that reaches a box without a key of its own (pasted, or one key
// left without Enter) is looked up too: the stored names are those of the
// text shown, never of the choice before it.
TEST_F(ExpenseIncomeTest, PastedOrOneKeyTextIsLookedUp)
{
    opened(Income, "frmWorkDjYbsr");
    run(QStringLiteral("type txtdat_2 ZY1{Enter}\nsay Select %1 fkfs 1001~现金~\nsay Select %1 srlx 6301~营业外收入~\n")
            .arg(hwnd()));
    form()->box(3)->clear();
    run(QStringLiteral("type txtdat_3 7\n"));
    form()->box(4)->setFocus();
    EXPECT_EQ(form()->box(3)->text(), QStringLiteral("农业银行"));
    paste(6, QStringLiteral("630101"));
    run(QStringLiteral("set txtdat_7 10\nclick CmdAdd\nexpect-text txtdat_6 罚款收入\nanswer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("expect-query \"SELECT fkfs, kmmc, fylx, zckmzc, zckmmc, fyje FROM warehouse\" "
                       "\"农业银行|银行存款|罚款收入|收入类|营业外收入|10\"\n"));
}

// The twins' line messages differ at Change (a question or an information);
// posting: the payment method when something was paid, before the handler;
// a voucher without lines; and the month-end lock on the stored day.
TEST_F(ExpenseIncomeTest, RefusalsOfLinesAndPosting)
{
    opened(Expense, "frmWorkDjfykz");
    run(QStringLiteral("set txtdat_6 办公费\nclick CmdAdd\nexpect-message 请输入金额！ 请注意 64\n"
                       "answer No\nclick CmdChange\nexpect-message 输入的金额有误！ 请注意 36\nclose\n"));
    ASSERT_TRUE(formGone());
    opened(Income, "frmWorkDjYbsr");
    run(QStringLiteral("set txtdat_6 罚款收入\nclick CmdAdd\nexpect-message 请输入金额 请注意 64\n"
                       "click CmdChange\nexpect-message 请输入金额 请注意 64\n"
                       "set txtdat_4 5\nclick cmdSave\nexpect-message 请选择付款方式！ 请注意 0\n"
                       "set txtdat_4 0\nclick cmdSave\nexpect-message 请选择经手人！\n"
                       "type txtdat_2 ZY1{Enter}\nclick cmdSave\nexpect-message 请录入原始数据！\n"
                       "say Select %1 srlx 6301~营业外收入~\nset txtdat_7 8\nclick CmdAdd\n")
            .arg(hwnd()));
    // Closed at 10:00 on the voucher's day: the voucher is stored at the day's
    // start and so falls inside the closed period, whatever the time now.
    closedAt("2023-06-01 10:00:00");
    vb::setClock([] { return QDateTime(QDate(2023, 6, 1), QTime(11, 0)); });
    run(QStringLiteral("click cmdSave\nexpect-message 在这个日期之前已经做了月结，请选择另一个日期 请注意 0\n"
                       "expect-visible MonthViewRq 1\nset MonthViewRq 2023-06-02\nexpect-text txtdat_0 YBSR202306021\n"
                       "answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("expect-query \"SELECT djrq || '', djbm, fkje, coalesce(fkfs, '') FROM warehouse WHERE djlx = '一般收入'\" "
                       "\"2023-06-02 00:00:00|YBSR202306021|0|\"\n"));
}

// Kept as a draft, reopened with its own day's next number, then shown
// read-only with its stored number and date.
TEST_F(ExpenseIncomeTest, DraftAndReadOnly)
{
    opened(Expense, "frmWorkDjfykz");
    run(QStringLiteral("say Select %1 fkfs 1001~现金~\nclick CmdClose\n").arg(hwnd()));
    ASSERT_TRUE(formGone());
    exec("UPDATE warehouse_cg SET djrq = '2023-05-20 00:00:00'");
    const QString id = value(QStringLiteral("SELECT djid FROM warehouse_cg"));
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjfykz\nexpect-text txtdat_1 2023-05-20\n"
                       "expect-text txtdat_0 FYKZ202305201\nexpect-text txtdat_3 现金\nexpect-text txtdat_5 0.00\n")
            .arg(Expense, id));
    run(QStringLiteral("type txtdat_2 ZY1{Enter}\nsay Select %1 fylx 5501~营业费用~\nset txtdat_7 2\nclick CmdAdd\n"
                       "answer Yes\nclick cmdSave\n")
            .arg(hwnd()));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjfykz\nexpect-text txtdat_0 FYKZ202305201\n"
                       "expect-text txtdat_1 2023-05-20\nexpect-enabled cmdfylx 0\nexpect-enabled cmdSave 0\n"
                       "expect-text txtdat_7 2.00\nclose\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(Expense, id));
}
