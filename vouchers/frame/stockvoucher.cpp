/*
 * Fills in the specs that the purchase, sales and return vouchers share, as plain data with no
 * widget, database call or stored state. The builders return by value, so a caller can alter its
 * copy without touching another voucher's. Box numbers tie the specs together: the payment rule,
 * the line editor and the print items refer to boxes by the numbers the header and editor give
 * them. The follow-up builders layer up: gspFollowUp makes the base spec, outboundReview and
 * returnedGoods add a fill function, and pointOfSaleFollowUp loosens a finished one.
 */
#include "stockvoucher.h"

#include "specfields.h"
#include "voucherlines.h"

#include "common/pickerrequest.h"

#include "platform/vbhelpers.h"

namespace VoucherFrame::StockVoucher {

namespace {

// Titles are Chinese and go through UTF-8; field names are plain ASCII, so Latin-1 is enough for
// them.
GridColumn column(const char *field, const char *title, int width)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), width};
}

} // namespace

QList<HeaderField> header(int remarkMaxLength)
{
    HeaderField partner = Fields::partner(2);
    partner.keptExtra = QStringLiteral("xkzh");
    HeaderField payment = Fields::paymentMethod(5, "付款方式(&F)", "cmdFkfs");
    payment.requiredMessage = QStringLiteral("请输入付款方式！");
    // The 6 is the number of the amount box created just below, not a sum of money; if that box is
    // renumbered, this has to follow.
    payment.requiredWhenNonZero = 6;
    return {partner, Fields::warehouse(3), Fields::handler(4), payment, Fields::amount(6, "fkje", "付款金额"),
            Fields::inCharge(7, 100), Fields::remark(8, remarkMaxLength)};
}

QList<GridColumn> inboundGrid()
{
    return {column("hpmc", "药品名称", 1500), column("hpcd", "产地", 1500),   column("hpgg", "规格", 1500),
            column("hpsl", "数量", 1000),     column("hpdw", "单位", 1000),   column("hpdj", "单价", 1000),
            column("hpje", "金额", 1000),     column("hpyxq", "有效期", 1000), column("hpcxq", "催销期", 1000),
            column("ph", "生产批号/中药自定义号", 2000), column("hppzwh", "批准文号", 1500),
            column("hpxx", "药品信息", 2000)};
}

LineEditorSpec outboundLineEditor(bool withDiscount, int producerWidth)
{
    LineEditorSpec l;
    // The line's columns are the same with and without a discount; withDiscount changes only the
    // grid and the box numbers.
    l.columns = VoucherLines::stockLineColumns(true);
    l.grid = {column("hpmc", "药品名称", 1500), column("hpcd", "产地", producerWidth), column("hpgg", "规格", 1000),
              column("hpsl", "数量", 1000),     column("hpdw", "单位", 1000),          column("hpdj", "单价", 1000),
              column("hpje", "金额", 1000)};
    // Appended here, between hpje and ph, because the order of appending is the order in the grid.
    if (withDiscount)
        l.grid << column("hpzk", "药品折扣", 1000);
    // unit is given width 0, so it belongs to the grid but takes no space in it.
    l.grid << column("ph", "生产批号/中药自定义号", 2000) << column("hppzwh", "批准文号", 1500)
           << column("hpxx", "药品信息", 2000) << column("unit", "单位名称", 0);
    l.price = PriceKind::TextBox;
    l.priceBox = 12;
    l.batch = BatchKind::StockList;
    // -1 means the voucher has no such box: real box indexes start at 0, so comparisons with it in
    // the form fail and the batch comes from the list instead.
    l.batchBox = -1;
    l.expiry = false;
    l.expiryBox = -1;
    l.discountBox = withDiscount ? 13 : -1;
    // Box numbers stay without a gap after the price box 12: with a discount 13 is the discount
    // and 14 the information; without one the information moves up to 13.
    l.infoBox = withDiscount ? 14 : 13;
    l.infoMaxLength = 100;
    l.barcodeFilter = Filter::Light;
    l.storeRecentPrices = false;
    l.unitSwitchFormat = QStringLiteral("0.00");
    l.focusQuantityAfterPick = true;
    l.quantityMessage = quantityMessage();
    l.batchMessage = batchMessage();
    return l;
}

LineMessage quantityMessage() { return {QStringLiteral("数量不正确，请检查！"), 0, QStringLiteral("请注意")}; }
LineMessage batchMessage() { return {QStringLiteral("生产批号/中药自定义号的内容不能为空"), 0, QStringLiteral("请注意")}; }
LineMessage priceMessage() { return {QStringLiteral("单价不能为空！"), 64, QStringLiteral("请注意！")}; }

PrintSpec print(const QString &layoutKey, const QString &title2, const QString &partnerCaption, PrintValue licence,
                const QString &telephoneCaption, PrintValue telephone, const QList<PrintItem> &foot2)
{
    PrintSpec p;
    p.layoutKey = layoutKey;
    p.title1 = QStringLiteral("营业报表");
    p.title2 = title2;
    p.header = {printed(QStringLiteral("单号:")), printedBox(0),
                printed(QStringLiteral("开单日期:")), printed(QString(), PrintValue::DateBox, 1),
                printed(partnerCaption), printedBox(2),
                printed(QStringLiteral("药品经营许可证:")), printed(QString(), licence),
                printed(QStringLiteral("付款方式:")), printedBox(5),
                printed(telephoneCaption), printed(QString(), telephone),
                printed(QStringLiteral("<大写：> "), PrintValue::TotalInCapitals),
                printed(QStringLiteral("<小写：> "), PrintValue::TotalInFigures)};
    // Split at spaces, so a title may not contain one. The ten titles pair by position with the
    // ten names in the fields string below; reorder both together. This order differs from the
    // grid's, where hpcd comes before hpgg.
    p.columnTitles = QStringLiteral("药品名称 规格 产地 单位 数量 单价 金额 批号 有效期 批准文号").split(QLatin1Char(' '));
    p.fields = QStringLiteral("~hpmc~hpgg~hpcd~hpdw~hpsl~hpdj~hpje~ph~hpyxq~hppzwh~");
    p.name = printedBox(4);
    p.foot1 = {printed(QString())};
    p.foot2 = foot2;
    p.tag = 3;
    return p;
}

QList<PrintItem> issuerFirstFoot()
{
    return {printed(QStringLiteral("开单人:"), PrintValue::Box, 7), printed(QStringLiteral("业务员:"), PrintValue::Box, 4),
            printed(QStringLiteral("送货人:")), printed(QStringLiteral("收货人:"))};
}

FollowUpSpec gspFollowUp(const QString &type, const QString &prefix, const QString &component,
                         const QStringList &copied)
{
    FollowUpSpec f;
    f.type = type;
    f.prefix = prefix;
    f.component = component;
    f.copied = copied;
    // Only an exact match is turned away: a line whose category is empty or spelt differently
    // still gets a follow-up.
    f.takes = [](const auto &posted) { return posted(QStringLiteral("hpyszl")).toText() != QStringLiteral("非药品类"); };
    return f;
}

Variant postedDay(const std::function<Variant(const QString &)> &posted)
{
    // The time of day is dropped. An invalid date becomes Null rather than an empty text.
    const QDateTime djrq = posted(QStringLiteral("djrq")).toDate();
    return djrq.isValid() ? Variant(vb::dayText(djrq.date())) : Variant::null();
}

FollowUpSpec outboundReview(const QString &component)
{
    FollowUpSpec f = gspFollowUp(QStringLiteral("出库复核"), QStringLiteral("CKFH"), component,
                                 QStringLiteral("djrq hpmc hpgg zymc dwmc hpcd hpsl ph").split(QLatin1Char(' ')));
    // Runs for a posted line, reading through the accessor it is given. zymc is also among the
    // copied columns, so the name lands both there and in fjr.
    f.fill = [](const auto &posted) {
        return QList<QPair<QString, Variant>>{{QStringLiteral("fjr"), posted(QStringLiteral("zymc"))}};
    };
    return f;
}

FollowUpSpec returnedGoods(const QString &component)
{
    FollowUpSpec f = gspFollowUp(QStringLiteral("销货退回"), QStringLiteral("XHTK"), component,
                                 QStringLiteral("djrq hpmc hpdw hpsubdw hpgg zymc dwmc ph hpcd hpsl").split(QLatin1Char(' ')));
    f.fill = [](const auto &posted) { return QList<QPair<QString, Variant>>{{QStringLiteral("ysrq"), postedDay(posted)}}; };
    return f;
}

FollowUpSpec pointOfSaleFollowUp(FollowUpSpec f)
{
    // An empty function stands for no category test. The fill function set earlier stays, so a
    // return still gets its ysrq and a review its fjr.
    f.takes = {};
    f.component.clear();
    // hpyszl travels along because lines of every category now pass, and the draft can tell them
    // apart only by that column.
    f.copied << QStringLiteral("netid") << QStringLiteral("netmc") << QStringLiteral("unit") << QStringLiteral("unitid")
             << QStringLiteral("hpyszl");
    return f;
}

} // namespace VoucherFrame::StockVoucher
