/*
 * Describes the purchase voucher as data for the shared voucher frame, mostly assembled from the
 * StockVoucher building blocks. It also defines a follow-up: posting a purchase writes an
 * acceptance draft for its quality-relevant lines, with extra columns chosen by each line's
 * category. The draft's number keeps the digits of the purchase number under its own prefix, so
 * WLJH2023060112 leads to ZLYS2023060112.
 */
#include "purchasespec.h"

#include "vouchers/frame/stockvoucher.h"
#include "vouchers/frame/voucherlines.h"

#include "common/vouchertypes.h"

#include "platform/vbhelpers.h"

using namespace VoucherFrame;

namespace PurchaseVoucher {

namespace {

// The acceptance draft (质量验收) of the posted lines of a quality-relevant
// category.
FollowUpSpec acceptance()
{
    FollowUpSpec f = StockVoucher::gspFollowUp(
        QStringLiteral("质量验收"), QStringLiteral("ZLYS"), QStringLiteral("plumeworkdjzlys.clsWORKDJZLYS"),
        QStringLiteral("djrq hpmc hpgg zymc hppzwh hpdw hpsubdw dwmc hpcd hpsl hpyszl").split(QLatin1Char(' ')));
    // Reads one posted line by column name and returns further draft columns; a column left out of
    // the list stays null in the draft.
    f.fill = [](const auto &posted) {
        const QString category = posted(QStringLiteral("hpyszl")).toText();
        const bool drug = category == QStringLiteral("药品类");
        const QString passed = QStringLiteral("合格");
        // The results start as passed for each category, but the batch is blanked for 贵细中药材类, so
        // batch C on such a line does not reach the draft.
        QList<QPair<QString, Variant>> c{
            {QStringLiteral("ysrq"), StockVoucher::postedDay(posted)},
            {QStringLiteral("hpxx"), passed},
            {QStringLiteral("bzinfo"), passed},
            {QStringLiteral("info"), passed},
            {QStringLiteral("ph"), category == QStringLiteral("贵细中药材类") ? Variant(QString()) : posted(QStringLiteral("ph"))},
        };
        // Only drugs carry their expiry over, for example 2025-01-31; a herb line with an expiry
        // gets none.
        if (drug) {
            c.append({QStringLiteral("hpyxq"), posted(QStringLiteral("hpyxq"))});
            c.append({QStringLiteral("zcsb"), QStringLiteral("有")});
        }
        // Wider than the drug test above: 中药材、饮片类 lines get hgz too, though neither hpyxq nor
        // zcsb.
        if (drug || category == QStringLiteral("中药材、饮片类"))
            c.append({QStringLiteral("hgz"), QStringLiteral("有")});
        return c;
    };
    return f;
}

} // namespace

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::Purchase);
    s.caption = s.typeWord;
    s.formName = QStringLiteral("frmWorkDjWlJH");
    s.title = QStringLiteral("进 货 单");
    s.prefix = QStringLiteral("WLJH");
    s.progId = QStringLiteral("PlumeWorkDjWlJH.clsWorkDjWlJH");
    s.size = {8565, 6765};

    s.header = StockVoucher::header(100);
    s.linesIncompleteMessage = QStringLiteral("记录中生产批号/中药自定义号不完整数量或单价不能为零,请重新检查");

    LineEditorSpec &l = s.line;
    l.columns = VoucherLines::stockLineColumns();
    l.grid = StockVoucher::inboundGrid();
    l.quantityMessage = StockVoucher::quantityMessage();
    l.priceMessage = StockVoucher::priceMessage();
    l.batchMessage = StockVoucher::batchMessage();

    // Footer entries without a box print their label alone; the others append the text of box 4 or
    // 7, as in 业务员:张三.
    s.print = StockVoucher::print(s.typeWord, QStringLiteral("  进货单"), QStringLiteral("供应商名称:"),
                                  PrintValue::PartnerLicence, QStringLiteral("供应商电话:"),
                                  PrintValue::PartnerTelephone,
                                  {printed(QStringLiteral("收货人:")), printed(QStringLiteral("业务员:"), PrintValue::Box, 4),
                                   printed(QStringLiteral("开单人:"), PrintValue::Box, 7), printed(QStringLiteral("送货人:"))});

    s.followUp = acceptance();
    return s;
}

} // namespace PurchaseVoucher
