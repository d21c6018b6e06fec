/*
 * Describes the opening balance voucher to the voucher frame as data plus a few hooks. A line's
 * receivable and payable boxes are folded into one signed amount in fkje when the line is written,
 * and unfolded again when it is shown. Whether a partner already has a posted opening line is
 * asked of the database through one lookup, used by the line editor's checks, by the checks before
 * posting and once more inside the posting's transaction. Nothing is cached between these calls,
 * so each sees the rows as they are then.
 */
#include "openingbalancespec.h"

#include "vouchers/frame/specfields.h"
#include "vouchers/frame/voucherlines.h"
#include "vouchers/frame/voucherposting.h"

#include "common/closingperiod.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

using namespace VoucherFrame;

namespace OpeningBalance {

namespace {

const QString Attention = QStringLiteral("请注意");
// Shared by the line editor and the posting, so the user reads the same words wherever the partner
// is refused.
const QString AlreadyThere = QStringLiteral("已有该单位的应收应付期初数记录！");

// Posting: the first line whose partner has a posted opening line already.
std::optional<Refusal> partnersPostedElsewhere(const PostingContext &ctx)
{
    // Stops at the first partner found. A line whose code is blank passes here, because the lookup
    // answers 0 for an empty code.
    Recordset &lines = *ctx.lines;
    const int code = lines.FieldIndex(QStringLiteral("dwbm"));
    for (int r = 0; r < lines.RecordCount(); ++r) {
        if (Checkdw(vb::Trim(lines.valueAt(r, code).toText()), ctx.networkId) == 1)
            return Refusal::of(AlreadyThere, MsgStyle::Information, Attention, 4);
    }
    return std::nullopt;
}

} // namespace

std::optional<double> balance(const QString &receivable, const QString &payable)
{
    const QString r = vb::Trim(receivable), p = vb::Trim(payable);
    // No balance is kept apart from a balance of 0: two blank boxes give none, while "0" in either
    // box gives a real zero.
    if (r.isEmpty() && p.isEmpty())
        return std::nullopt;
    // Grouped text is read as its value, so "1,234.50" gives 1234.5. With 100 and 30 the result is
    // 70, and a text that is no number, such as "x", counts as 0.
    return VoucherLines::numberOrZero(r) - VoucherLines::numberOrZero(p);
}

QPair<QString, QString> shownBalance(const Variant &stored)
{
    if (stored.isEmptyOrNull())
        return {};
    const double v = stored.toNumber();
    if (v == 0)
        return {QStringLiteral("0"), QStringLiteral("0")};
    // The sign picks the box: -50 shows as 50 under payable. Only the difference is stored, so a
    // line entered as 100 and 30 comes back as 70 and an empty box.
    if (v < 0)
        return {QString(), vb::generalNumberText(-v)};
    return {vb::generalNumberText(v), QString()};
}

int Checkdw(const QString &partnerCode, const QString &networkId)
{
    // An empty code matches nothing, even if posted rows without a partner exist.
    if (partnerCode.isEmpty())
        return 0;
    // The unit's rows as every check reads them: a stand-alone unit's are
    // those whose netid is Null too.
    const Condition c = Condition::equals(QStringLiteral("djlx"), QString::fromUtf8(VoucherType::OpeningBalance))
                        && mOften::UnitScope::unit(networkId).condition() && Condition::equals(QStringLiteral("dwbm"), partnerCode);
    // Only the existence of a row matters, so the callback ignores its values and one row is
    // enough.
    bool found = false;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT 1 FROM warehouse") + c.where() + QStringLiteral(" LIMIT 1"),
                                         c.params(), [&](const VariantList &) {
                                             found = true;
                                             return false;
                                         });
    return found ? 1 : 0;
}

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::OpeningBalance);
    s.caption = s.typeWord;
    s.formName = QStringLiteral("frmWorkDjsfqc");
    s.title = s.typeWord;
    s.prefix = QStringLiteral("QCYSYDK");
    s.progId = QStringLiteral("PlumeWorkDjSFQC.clsWorkDjSFQC");
    s.size = {8520, 6420};
    s.confirmNoFocus = 4;
    s.renumberOnEmpty = false;
    s.calendarAt = {135, 1215};
    s.numberMaxLength = 20;
    // Boxes 0 to 7 are number, date, handler, remark, partner, receivable, payable and summary.
    // The checks, hooks and print header below refer to them by these numbers, so renumbering a
    // box means changing them all.
    s.boxCount = 8;

    HeaderField remark = Fields::typed(3, "bz", "备 注:", Filter::Light);
    s.header = {Fields::handler(2), remark};
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header,
                    PostCheck::NoLine};
    s.noLineFocus = 4;
    // A draft can be reopened after its partner was posted elsewhere, so passing the check at Add
    // is not enough.
    s.hooks.extraChecks = partnersPostedElsewhere;
    // A partner posted from another window after the checks: refused inside the transaction.
    s.hooks.checkAgain = partnersPostedElsewhere;

    LineEditorSpec &l = s.line;
    l.keyColumn = QStringLiteral("dwmc");
    // Drafts can be read back with this same list, so a column that the hooks write, such as kmzc,
    // has to be in it.
    l.columns = QStringLiteral("dwmc fkje djbm djrq zymc bz djid myid zybm djlx dwbm netmc netid hpxx unitid kmzc kmmc unit")
                    .split(QLatin1Char(' '));
    l.grid = {{QStringLiteral("dwmc"), QStringLiteral("往来单位"), 1800},
              {QStringLiteral("fkje"), QStringLiteral("期初应收应付数"), 1800},
              {QStringLiteral("hpxx"), QStringLiteral("摘要"), 4000}};
    l.idRule = LineIdRule::KeepOnChange;
    HeaderField partner = Fields::partner(4, nullptr);
    partner.inBlankTest = false;
    l.fields = {partner, Fields::amount(5, "", "期初应收款:"), Fields::amount(6, "", "期初应付款:"),
                Fields::typed(7, "hpxx", "摘 要:", Filter::Light)};
    // With both amount boxes blank fkje is left untouched; the amounts check below refuses such a
    // line. The two account names are the same on every line.
    l.writeLine = [](Recordset &line, const QHash<int, QString> &boxes) {
        if (const auto b = balance(boxes.value(5), boxes.value(6)))
            line.setValue(QStringLiteral("fkje"), *b);
        line.setValue(QStringLiteral("kmzc"), QStringLiteral("资产合计"));
        line.setValue(QStringLiteral("kmmc"), QStringLiteral("现金"));
    };
    l.showLine = [](Recordset &line, QHash<int, QString> &boxes) {
        const auto shown = shownBalance(line.value(QStringLiteral("fkje")));
        boxes[5] = shown.first;
        boxes[6] = shown.second;
    };
    // The column dwbm finds a repeat within the voucher, and the taken function finds one among
    // the posted rows of the network. Both give the same message.
    FieldCheck unique{FieldCheck::Unique, 4, {AlreadyThere, MsgStyle::Information, Attention}};
    unique.column = QStringLiteral("dwbm");
    unique.taken = [](const QString &code, const PostingContext &form) { return Checkdw(code, form.networkId) == 1; };
    // One amount is enough: box 5 or box 6 may stay blank, but not both.
    FieldCheck amounts{FieldCheck::EitherFilled, 5, {QStringLiteral("请输入金额！"), MsgStyle::OkOnly, Attention}};
    amounts.otherBox = 6;
    l.fieldChecks = {{FieldCheck::Filled, 4}, amounts, unique};
    // Change is checked like Add, yet a line may keep its own partner when only its amounts
    // change.
    l.fieldChangeChecks = l.fieldChecks;
    l.enterWrapTo = 0;
    l.totalColumn.clear();

    PrintSpec &p = s.print;
    p.layoutKey = QStringLiteral("期初应收应付");
    p.title2 = QStringLiteral("往来单位应收应付期初数");
    p.header = Fields::boxPairs({{"单号：", 0}, {"日期：", 1}, {"经手人：", 2}});
    // The empty pair holds the fourth place, so the remark stays the fifth pair of the printed
    // header.
    p.header << printed(QString()) << printed(QString()) << printed(QStringLiteral("备注：")) << printedBox(3);
    p.columnTitles = {QStringLiteral("单位名称"), QStringLiteral("期初应收应付款"), QStringLiteral("摘要")};
    p.fields = QStringLiteral("~dwmc~fkje~hpxx~");
    return s;
}

} // namespace OpeningBalance
