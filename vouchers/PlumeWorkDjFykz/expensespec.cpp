/*
 * Builds the voucher frame's description of two near-identical vouchers, expense and income. The
 * kind is reduced to one flag, and each difference (ids, captions, sizes, pickers, account
 * category, messages) is chosen where it is set, so whatever has no choice applies to both. Header
 * boxes end at 5 and the line editor uses 6 to 8; the line amounts add up into header box 5.
 */
#include "expensespec.h"

#include "vouchers/frame/specfields.h"

#include "common/pickerrequest.h"
#include "common/vouchertypes.h"

#include "platform/messagebox.h"

using namespace VoucherFrame;

namespace ExpenseIncome {

VoucherTypeSpec spec(Kind kind)
{
    const bool expense = kind == Kind::Expense;
    const QString attention = QStringLiteral("请注意");
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(expense ? VoucherType::Expense : VoucherType::Income);
    s.caption = s.typeWord;
    s.formName = expense ? QStringLiteral("frmWorkDjfykz") : QStringLiteral("frmWorkDjYbsr");
    s.title = s.typeWord;
    s.prefix = expense ? QStringLiteral("FYKZ") : QStringLiteral("YBSR");
    s.progId = expense ? QStringLiteral("PlumeWorkDjFykz.clsWorkDjFykz") : QStringLiteral("PlumeWorkDjYbsr.clsWorkDjYbsr");
    s.size = expense ? QSize(8580, 6225) : QSize(8430, 6200);
    // Stored without a time of day: a voucher of 2023-06-01 counts as 00:00:00 and so falls under
    // a month-end closed at 10:00 that day.
    s.dateKind = DateKind::Date;
    // The date and the total: one is set through the calendar, the other summed from the lines.
    s.lockedBoxes = {1, 5};
    s.confirmTitle = attention;
    s.confirmNoFocus = 6;
    s.renumberOnEmpty = false;
    s.calendarAt = expense ? QPoint(4275, 765) : QPoint(4170, 855);
    s.numberMaxLength = 20;
    s.boxCount = 9;

    // The payment method is checked before the handler.
    HeaderField payment = Fields::paymentMethod(3, "付款方式(&F)", expense ? "cmdfkfs" : "cmdFkfs");
    payment.requiredMessage = QStringLiteral("请选择付款方式！");
    // Box 4 is the amount paid. With 5 there a missing payment method stops posting; with 0 the
    // voucher posts without one.
    payment.requiredWhenNonZero = 4;
    // Counted, so a voucher with nothing but a payment method is kept as a draft on closing.
    payment.inBlankTest = true;
    HeaderField paid = Fields::amount(4, "fkje", expense ? "实付" : "实收");
    paid.inBlankTest = false;
    HeaderField total = Fields::typed(5, "", "总 额:", Filter::None);
    total.inBlankTest = false;
    s.header = {payment, Fields::handler(2), paid, total};
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header,
                    PostCheck::NoLine};
    s.noLineFocus = 6;

    LineEditorSpec &l = s.line;
    l.keyColumn = QStringLiteral("fylx");
    l.columns = QStringLiteral("fylx fyje djbm djrq fkfs zymc djid myid djlx zybm netmc netid fkje bz zckmzc zckmmc "
                               "kmzc kmmc unitid unit")
                    .split(QLatin1Char(' '));
    l.grid = {{QStringLiteral("fylx"), expense ? QStringLiteral("费用类型") : QStringLiteral("收入类型"), 2000},
              {QStringLiteral("fyje"), QStringLiteral("金额"), expense ? 1600 : 1500},
              {QStringLiteral("bz"), QStringLiteral("摘要"), 4000}};
    l.idRule = LineIdRule::KeepOnChange;
    // The last argument limits the lookup to one account category: 管理费用 resolves for an expense,
    // 罚款收入 does not.
    const HeaderField type = expense ? Fields::account(6, "fylx", "费用类型(&L)", "cmdfylx", "费用类型", Pickers::ExpenseTypes,
                                                 "fylx", "支出类")
                               : Fields::account(6, "fylx", "收入类型(&S)", "cmdsrlx", "收入类型", Pickers::IncomeTypes,
                                                 "srlx", "收入类");
    l.fields = {type, Fields::amount(7, "fyje", "金 额:", "###,##0.00"), Fields::typed(8, "bz", "摘 要:", Filter::Light)};
    const LineMessage noAmount{expense ? QStringLiteral("请输入金额！") : QStringLiteral("请输入金额"), MsgStyle::Information,
                               attention};
    // The expense voucher asks a yes/no question (4 + 32 = 36) when a line is changed; income
    // repeats its information message (64).
    const LineMessage wrongAmount = expense ? LineMessage{QStringLiteral("输入的金额有误！"), MsgStyle::YesNo | MsgStyle::Question,
                                                          attention}
                                            : noAmount;
    l.fieldChecks = {{FieldCheck::Filled, 6}, {FieldCheck::NonZero, 7, noAmount}};
    l.fieldChangeChecks = {{FieldCheck::Filled, 6}, {FieldCheck::NonZero, 7, wrongAmount}};
    l.enterWrapTo = 6;
    // Lines of 1500, 300 and 0.5 show as 1,800.50 in box 5; changing 300 to 400 gives 1,900.50.
    l.totalColumn = QStringLiteral("fyje");
    l.totalBox = 5;
    l.totalFormat = QStringLiteral("#,##0.00");

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title2 = expense ? QStringLiteral("费用开支") : QStringLiteral("收入报表");
    p.header = expense ? Fields::boxPairs({{"单号：", 0}, {"日期：", 1}, {"付款方式：", 3}, {"实付：", 4}, {"经手人：", 2},
                                           {"总金额：", 5}})
                       : Fields::boxPairs({{"单号：", 0}, {"日期：", 1}, {"收款方式：", 3}, {"实收：", 4}, {"经手人：", 2},
                                           {"总额：", 5}});
    // Titles, print fields and their order belong together: the first title heads fylx, the second
    // fyje, the third bz.
    p.columnTitles = {expense ? QStringLiteral("费用类型") : QStringLiteral("收入类型"), QStringLiteral("金额"),
                      QStringLiteral("摘要")};
    p.fields = QStringLiteral("~fylx~fyje~bz~");
    return s;
}

} // namespace ExpenseIncome
