/*
 * Builds the data of two vouchers in one function: Kind picks the texts, ids, sizes and line
 * tests, and the rest is shared. Boxes are known by number throughout: 0 to 7 belong to the
 * header, 8 to 11 to the line being edited. A line's value is worked out into fyje when the line
 * is written, and the sum of fyje goes to box 6. A renumbered box therefore has to change in the
 * fields, checks, focus targets and print pairs together.
 */
#include "assetspec.h"

#include "vouchers/frame/specfields.h"

#include "common/pickerrequest.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"

using namespace VoucherFrame;

namespace AssetTrade {

VoucherTypeSpec spec(Kind kind)
{
    const bool purchase = kind == Kind::Purchase;
    const QString attention = QStringLiteral("请注意");
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(purchase ? VoucherType::AssetPurchase : VoucherType::AssetSale);
    s.caption = s.typeWord;
    s.formName = purchase ? QStringLiteral("frmWorkDjZcGz") : QStringLiteral("frmWorkDjzcbm");
    s.title = s.typeWord;
    s.prefix = purchase ? QStringLiteral("ZCGZ") : QStringLiteral("ZCBM");
    s.progId = purchase ? QStringLiteral("PlumeWorkDjZcGz.clsWorkDjZcGz") : QStringLiteral("PlumeWorkDjZcBm.clsWorkDjZcBm");
    s.size = purchase ? QSize(8535, 7035) : QSize(8565, 7065);
    // Rows are stored at the day's start, such as 2023-06-01 00:00:00, without the time of
    // posting.
    s.dateKind = DateKind::Date;
    s.lockedBoxes = {1, 6};
    // Box 6 takes no typing, yet Delete still empties it.
    s.emptiedByDelete = {6};
    s.confirmTitle = attention;
    s.confirmNoFocus = 8;
    s.renumberOnEmpty = false;
    s.calendarAt = purchase ? QPoint(135, 1215) : QPoint(135, 1260);
    s.numberMaxLength = 20;
    s.boxCount = 12;

    HeaderField payment = Fields::paymentMethod(4, purchase ? "付款方式(&F)" : "收款方式(&F)", "cmdFkfs");
    payment.requiredMessage = purchase ? QStringLiteral("请选择付款方式！") : QStringLiteral("请选择收款方式！");
    // The account is asked for only when box 5 holds an amount: 10 without an account is refused,
    // 0 passes on to the next check.
    payment.requiredWhenNonZero = 5;
    payment.inBlankTest = true;
    HeaderField total = Fields::typed(6, "", "总 额", Filter::None);
    total.inBlankTest = false;
    s.header = {Fields::partner(2), Fields::handler(3), payment, Fields::amount(5, "fkje", purchase ? "付款金额" : "收款金额"),
                total, Fields::typed(7, "bz", purchase ? "备 注" : "备  注", Filter::Light)};
    // The order decides which message comes first: a closed day is reported before a missing
    // partner, and the lack of lines last. Header goes through s.header in its own order, so
    // partner, handler and account follow one another.
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header,
                    PostCheck::NoLine};
    s.noLineFocus = 8;

    LineEditorSpec &l = s.line;
    l.keyColumn = QStringLiteral("zcmc");
    // These are database column names. The columns used by the grid, the fields, writeLine and the
    // total must be among them.
    l.columns = QStringLiteral("zcmc hpsl hpdj fyje bz zcbm djbm djrq fkfs fkje zymc djid myid djlx zybm netmc netid dwmc "
                               "dwbm hpxx zckmzc zckmmc kmzc kmmc unitid unit")
                    .split(QLatin1Char(' '));
    l.grid = {{QStringLiteral("zcmc"), QStringLiteral("资产名称"), 2000},
              {QStringLiteral("hpsl"), QStringLiteral("数量"), 1000},
              {QStringLiteral("hpdj"), purchase ? QStringLiteral("金额") : QStringLiteral("变卖金额"), 1000},
              {QStringLiteral("fyje"), purchase ? QStringLiteral("购置总金额") : QStringLiteral("变卖总额"), 1200},
              {QStringLiteral("hpxx"), QStringLiteral("摘要"), 2650}};
    // A changed line keeps its myid, so it is posted under the identity it got at Add.
    l.idRule = LineIdRule::KeepOnChange;
    l.fields = {Fields::fixedAsset(8, "cmdGdZc"), Fields::amount(9, "hpsl", purchase ? "数 量" : "数量"),
                Fields::amount(10, "hpdj", purchase ? "购置金额:" : "变卖金额:", "###,##0.00"),
                Fields::typed(11, "hpxx", purchase ? "摘 要" : "摘 要:", Filter::Light)};
    // The line's value: its price times its quantity, as stored.
    l.writeLine = [](Recordset &line, const QHash<int, QString> &) {
        // Quantity 2 at 1500 gives 3000, and 4500 once the quantity is changed to 3. The box texts
        // passed in are ignored, so a grouped text such as 1,500.00 does not enter the product.
        line.setValue(QStringLiteral("fyje"),
                      line.value(QStringLiteral("hpdj")).toNumber() * line.value(QStringLiteral("hpsl")).toNumber());
    };
    const LineMessage quantity{QStringLiteral("请输入该资产的数量！"), MsgStyle::Information, attention};
    const LineMessage amount{QStringLiteral("输入的金额有误！"), MsgStyle::Information, attention};
    // Same text as the refusal, but put as a question: on No the line stays as it was.
    const LineMessage amountAsked{amount.text, MsgStyle::YesNo | MsgStyle::Question, attention};
    // The twins test the quantity and the price of a new line the other way round.
    if (purchase)
        l.fieldChecks = {{FieldCheck::Filled, 8}, {FieldCheck::Number, 9, quantity}, {FieldCheck::NonZero, 10, amount}};
    else
        l.fieldChecks = {{FieldCheck::Filled, 8}, {FieldCheck::NonZero, 9, quantity}, {FieldCheck::Number, 10, amount}};
    // Both twins share this list at Change. A purchase line of quantity 0 passes at Add, where box
    // 9 only has to hold a number, but is refused here by NonZero.
    l.fieldChangeChecks = {{FieldCheck::Filled, 8}, {FieldCheck::NonZero, 9, quantity}, {FieldCheck::Number, 10, amountAsked}};
    l.enterWrapTo = 8;
    l.totalColumn = QStringLiteral("fyje");
    l.totalBox = 6;
    // No digit is forced before the point, so a new voucher shows .00 and not 0.00.
    l.totalFormat = QStringLiteral("###,###.00");

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title2 = purchase ? QStringLiteral("资产购置报表") : QStringLiteral("资产变卖报表");
    p.header = Fields::boxPairs({{"单号：", 0}, {"日期：", 1}, {"往来单位：", 2}, {"经手人：", 3},
                                 {purchase ? "付款方式：" : "收款方式：", 4}, {purchase ? "付款金额：" : "收款金额：", 5},
                                 {"总额：", 6}, {"摘要：", 7}});
    p.header << printed(QString()) << printed(QString());
    p.columnTitles = {QStringLiteral("资产名称"), QStringLiteral("数量"),
                      purchase ? QStringLiteral("购置金额") : QStringLiteral("变卖金额"),
                      purchase ? QStringLiteral("购置总金额") : QStringLiteral("变卖总额"), QStringLiteral("摘要")};
    // The five columns stand in the order of columnTitles; move or add them in both lists
    // together.
    p.fields = QStringLiteral("~zcmc~hpsl~hpdj~fyje~hpxx~");
    return s;
}

} // namespace AssetTrade
