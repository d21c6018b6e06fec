/*
 * Fills in one VoucherTypeSpec and returns it by value. Header, grid, messages, print layout and
 * follow-up come ready-made from StockVoucher, and the assignments around them set what is
 * particular to this voucher. The form, the posting and the printing read the same spec, so one
 * changed text can reach several of them.
 */
#include "salesreturnspec.h"

#include "vouchers/frame/stockvoucher.h"
#include "vouchers/frame/voucherlines.h"

#include "common/vouchertypes.h"

using namespace VoucherFrame;

namespace SalesReturnVoucher {

VoucherTypeSpec spec()
{
    VoucherTypeSpec s;
    s.typeWord = QString::fromUtf8(VoucherType::SaleReturn);
    s.caption = s.typeWord;
    s.formName = QStringLiteral("frmWorkDjXsTh");
    s.title = QStringLiteral("销售退货单");
    s.prefix = QStringLiteral("XSTH");
    s.progId = QStringLiteral("Plumeworkdjxsth.clsWORKDJXSTH");
    s.size = {8520, 6795};
    // Boxes count from 0, so 16 gives txtdat_0 to txtdat_15, and infoBox below is the last.
    s.boxCount = 16;
    s.header = StockVoucher::header(0);
    // The picker's answer focuses the box; the button does not first.
    s.pickerFocusFirst = false;
    s.calendarToggleKeepsFocus = true;
    // -1 moves the focus nowhere: after the message it stays on the button clicked.
    s.noLineFocus = -1;
    s.linesIncompleteMessage = QStringLiteral("记录中生产批号/中药自定义号不完整或数量、单价为零,请重新检查");
    s.linesIncompleteFocus = -1;

    // Inbound, as the purchase, with the price typed into box 12: goods never
    // set it, so picked lines take what it holds.
    LineEditorSpec &l = s.line;
    l.columns = VoucherLines::stockLineColumns();
    l.grid = StockVoucher::inboundGrid();
    l.price = PriceKind::TextBox;
    l.priceBox = 12;
    l.batchBox = 13;
    l.expiryBox = 14;
    l.infoBox = 15;
    l.batchCaption = QStringLiteral("生产批号/中药自定义号:");
    l.storeRecentPrices = false;
    // With 3 板 to the 盒, quantity 1 at 10 becomes 3.00 at 3.33.
    l.unitSwitchFormat = QStringLiteral("0.00");
    // With 4 in box 12 a picked line adds 4.00 to the total; with the box empty it comes in at 0.
    l.pickKeepsPrice = true;
    l.readOnlyGoodsEnterMoves = false;
    l.quantityMessage = StockVoucher::quantityMessage();
    l.priceMessage = StockVoucher::priceMessage();
    l.batchMessage = StockVoucher::batchMessage();

    s.print = StockVoucher::print(s.typeWord, QStringLiteral("  销售退货单"), QStringLiteral("客户名称:"),
                                  PrintValue::OwnLicence, QStringLiteral("退货电话:"), PrintValue::PartnerTelephone,
                                  StockVoucher::issuerFirstFoot());

    s.followUp = StockVoucher::returnedGoods(QStringLiteral("plumeworkdjsaleback.clsWORKDJSALEBACK"));
    return s;
}

} // namespace SalesReturnVoucher
