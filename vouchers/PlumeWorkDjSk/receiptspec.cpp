/*
 * Describes the receipt and payment vouchers as data for the shared voucher frame. One function
 * fills a VoucherTypeSpec for either kind: wording, prefix, size and print titles differ, while
 * header, line columns and checks are common. Header fields, line fields, checks and print pairs
 * refer to text boxes by number, so renumbering a box means changing them together. An extra
 * posting check is attached as a hook and reads those same box numbers.
 */
#include "receiptspec.h"

#include "vouchers/frame/specfields.h"
#include "vouchers/frame/voucherposting.h"

#include "common/pickerrequest.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

using namespace VoucherFrame;

namespace ReceiptPayment {

namespace {

const QString Attention = QStringLiteral("请注意");

// Posting looks at the amount box and at the current line only: a typed
// amount that is no number, then a current line without its account.
std::optional<Refusal> amountAndCurrentLine(const PostingContext &ctx)
{
    // An empty amount passes here; only typed text such as "12a" is refused, and the refusal
    // carries box number 6.
    const QString amount = vb::Trim(ctx.boxes.value(6));
    if (!amount.isEmpty() && !vb::IsNumeric(amount))
        return Refusal::of(QStringLiteral("付款金额请填入数字！"), MsgStyle::OkOnly, Attention, 6);
    // The lines may be null or stand off a record, so both are ruled out before a value is read.
    if (ctx.lines && !ctx.lines->Eof() && !ctx.lines->Bof()
        && vb::Trim(ctx.lines->value(QStringLiteral("fkfs")).toText()).isEmpty())
        return Refusal::of(QStringLiteral("记录不完整，请检查！"), MsgStyle::Information, Attention, 5);
    return std::nullopt;
}

} // namespace

VoucherTypeSpec spec(Kind kind)
{
    const bool receipt = kind == Kind::Receipt;
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(receipt ? VoucherType::Receipt : VoucherType::Payment);
    s.caption = s.typeWord;
    s.formName = receipt ? QStringLiteral("frmWorkDjSk") : QStringLiteral("frmWorkDjfk");
    s.title = receipt ? QStringLiteral("收 款 单") : QStringLiteral("付 款 单");
    s.prefix = receipt ? QStringLiteral("SK") : QStringLiteral("FK");
    s.progId = receipt ? QStringLiteral("PlumeWorkDjSk.clsWorkDjSk") : QStringLiteral("PlumeWorkdjfk.clsWorkDjfk");
    s.size = receipt ? QSize(8235, 6165) : QSize(8235, 6300);
    s.confirmTitle = Attention;
    s.confirmNoFocus = 5;
    s.renumberOnEmpty = false;
    // The payment form is 135 units taller (6300 against 6165), and its calendar sits 135 lower
    // (810 against 675).
    s.calendarAt = receipt ? QPoint(3915, 675) : QPoint(3915, 810);
    s.numberMaxLength = 20;
    s.enterResolvesPicked = !receipt;
    // Boxes 0 to 7: number and date, then three header fields from 2, then three line fields from
    // 5.
    s.boxCount = 8;

    s.header = {Fields::partner(2), Fields::handler(3), Fields::typed(4, "bz", "备 注:", Filter::Light)};
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header};
    s.hooks.extraChecks = amountAndCurrentLine;

    LineEditorSpec &l = s.line;
    l.keyColumn = QStringLiteral("fkfs");
    // The space ending the first literal keeps kmmc and unitid apart when the joined text is
    // split.
    l.columns = QStringLiteral("fkfs fkje djbm djrq dwmc bz zymc djid myid djlx dwbm zybm netmc netid hpxx kmzc kmmc "
                               "unitid unit")
                    .split(QLatin1Char(' '));
    l.grid = {{QStringLiteral("fkfs"), receipt ? QStringLiteral("收款方式") : QStringLiteral("付款方式"), 2000},
              {QStringLiteral("fkje"), QStringLiteral("金额"), 1500},
              {QStringLiteral("hpxx"), QStringLiteral("摘要"), 3800}};
    l.idRule = LineIdRule::KeepOnChange;
    l.fields = {Fields::paymentMethod(5, "付款方式(&F)", "cmdFkfs"),
                Fields::amount(6, "fkje", "付款金额:", "###,##0.00"),
                Fields::typed(7, "hpxx", "摘 要:", Filter::Light)};
    const LineMessage wrongAmount{QStringLiteral("输入的金额有误！"), MsgStyle::Information, Attention};
    l.fieldChecks = {{FieldCheck::NonZero, 6, wrongAmount}, {FieldCheck::Filled, 5}};
    // The same two checks as above in the opposite order: here the payment method comes before the
    // amount.
    l.fieldChangeChecks = {{FieldCheck::Filled, 5}, {FieldCheck::NonZero, 6, wrongAmount}};
    l.totalColumn.clear();

    PrintSpec &p = s.print;
    p.layoutKey = s.typeWord;
    p.title2 = receipt ? QStringLiteral("收款单据") : QStringLiteral("付款单据");
    p.header = Fields::boxPairs({{"单号：", 0}, {"日期：", 1}, {"往来单位：", 2}, {"经手人：", 3}, {"备注：", 4}});
    p.columnTitles = receipt ? QStringList{QStringLiteral("收款方式"), QStringLiteral("收款金额"), QStringLiteral("摘要")}
                             : QStringList{QStringLiteral("付款方式"), QStringLiteral("付款金额"), QStringLiteral("摘要")};
    // Names the printed columns between tildes, in the order of the three column titles.
    p.fields = QStringLiteral("~fkfs~fkje~hpxx~");
    return s;
}

} // namespace ReceiptPayment
