/*
 * Describes the sales voucher, the one of the stock vouchers here that takes a discount and adds a
 * line straight from a scan. The line editor starts from the shared outbound one and is then
 * adjusted. Print layout and follow-up come from StockVoucher.
 */
#include "salesspec.h"

#include "vouchers/frame/stockvoucher.h"

#include "common/vouchertypes.h"

using namespace VoucherFrame;

namespace SalesVoucher {

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::Sale);
    s.caption = s.typeWord;
    s.formName = QStringLiteral("frmWorkDjwlXs");
    s.title = QStringLiteral("销 售 单");
    s.prefix = QStringLiteral("WLXS");
    s.progId = QStringLiteral("PlumeWorkDjwlXs.clsWorkDjwlXs");
    s.size = {8520, 6825};
    s.boxCount = 15;
    s.numberCaption = QStringLiteral("单 号:");
    s.calendarAt = {135, 1215};
    s.header = StockVoucher::header(0);
    s.linesIncompleteMessage = QStringLiteral("记录中有药品数量或单价为零或生产批号为空,请重新检查");
    // The one-second pause after the commit, before Net.
    s.announcePauseSeconds = 1;

    LineEditorSpec &l = s.line;
    // This replaces the whole line editor, so it must stay ahead of the settings below, which it
    // would otherwise wipe out.
    l = StockVoucher::outboundLineEditor(true, 1500);
    l.checks = {LineCheck::Goods, LineCheck::Quantity, LineCheck::Price, LineCheck::Discount, LineCheck::Batch};
    l.priceMessage = {QStringLiteral("请输入单价！"), 64, QStringLiteral("请注意！")};
    // Both ends are allowed: 3 at 10 less 15 percent gives 25.50, 100 gives 0.00, and 150 is
    // refused.
    l.discountMessage = {QStringLiteral("折扣必须在0到100之间,请重新输入"), 0, QStringLiteral("请注意")};
    l.priceFromGoods = true;
    l.showSalesUnit = true;
    // A scanned line passes the same checks as a typed one: 8.5 less 10 percent adds 7.65, while
    // goods without a price stop at the price box.
    l.addOnScan = true;
    // An emptied price box shows 0 once left, which the price check then refuses.
    l.zeroWhenPriceLeftEmpty = true;
    l.clearBarcodeOnLeave = true;

    // The delivery note names the own company as the supplier.
    s.print = StockVoucher::print(s.typeWord, QStringLiteral("  销售送货单"), QStringLiteral("客户名称:"),
                                  PrintValue::OwnLicence, QStringLiteral("供货电话:"), PrintValue::OwnTelephone,
                                  StockVoucher::issuerFirstFoot());

    // The outbound review: its reviewer starts as the sales handler.
    s.followUp = StockVoucher::outboundReview(QStringLiteral("plumeworkdjhpfh.clsWORKDJHPFH"));
    return s;
}

} // namespace SalesVoucher
