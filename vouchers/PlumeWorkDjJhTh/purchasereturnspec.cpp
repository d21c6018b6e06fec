#include "purchasereturnspec.h"

#include "vouchers/frame/stockvoucher.h"

#include "common/vouchertypes.h"

using namespace VoucherFrame;

namespace PurchaseReturnVoucher {

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::PurchaseReturn);
    s.caption = s.typeWord;
    s.formName = QStringLiteral("frmWorkDjJhTh");
    s.title = QStringLiteral("进货退货单");
    s.prefix = QStringLiteral("JHTH");
    s.progId = QStringLiteral("Plumeworkdjjhth.clsWORKDJJHTH");
    s.size = {8520, 6630};
    s.boxCount = 14;
    s.calendarAt = {135, 1215};
    // An emptied number stays empty until the user types one.
    s.renumberOnEmpty = false;
    s.header = StockVoucher::header(0);
    // A return with only its remark typed leaves nothing when it closes.
    s.header.last().inBlankTest = false;
    s.linesIncompleteMessage = QStringLiteral("记录中有生产批号(中药自定义号)不完整或数量和单价为零,请重新检查");

    // No price is proposed and hpzk is never written: picked lines come at price 0.
    s.line = StockVoucher::outboundLineEditor(false, 1000);
    s.line.priceMessage = StockVoucher::priceMessage();
    s.line.plainDeleteQuestion = true;

    s.print = StockVoucher::print(s.typeWord, QStringLiteral("  进货退货单"), QStringLiteral("供应商名称:"),
                                  PrintValue::PartnerLicence, QStringLiteral("供应商电话:"),
                                  PrintValue::PartnerTelephone, StockVoucher::issuerFirstFoot());

    s.followUp = StockVoucher::gspFollowUp(
        QStringLiteral("拒收报告"), QStringLiteral("JSBG"), QStringLiteral("plumeworkdjhpjs.clsWORKDJHPJS"),
        QStringLiteral("djrq hpmc hpgg zymc dwmc hpje ph hpcd hpsl").split(QLatin1Char(' ')));
    s.followUp->fill = [](const auto &posted) {
        return QList<QPair<QString, Variant>>{{QStringLiteral("ysrq"), StockVoucher::postedDay(posted)}};
    };
    return s;
}

} // namespace PurchaseReturnVoucher
