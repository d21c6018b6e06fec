#pragma once
// Data the four stock vouchers (purchase, sales, purchase return, sales
// return) share: the header of partner, warehouse, handler, payment, amount
// paid, person in charge and remark; the purchase grid; the outbound line
// editor of the sales and the purchase return (batch from the stock list,
// price in a box, no expiry); the line messages.
#include "voucherspec.h"

namespace VoucherFrame::StockVoucher {

// Boxes 2 to 8. `remarkMaxLength` 0: no limit.
QList<HeaderField> header(int remarkMaxLength);

// The grid of the inbound vouchers (purchase, sales return).
QList<GridColumn> inboundGrid();

// The line editor of the outbound vouchers: bar code 9, goods 10, quantity
// 11, price box 12, the batch from ComboPh, then (sales) the discount box 13
// and the goods information box; 42 columns with hpzk, the grid with
// `producerWidth` for hpcd and hpzk shown as "药品折扣" when `withDiscount`.
LineEditorSpec outboundLineEditor(bool withDiscount, int producerWidth);

// The messages of the line checks the four share.
LineMessage quantityMessage();
LineMessage batchMessage();
LineMessage priceMessage(); // "单价不能为空！" (the sales voucher asks "请输入单价！")

// The print texts: the header (number, date, partner, licence, payment,
// telephone, the total in capitals and figures), the columns and fields,
// the titles, the handler as the printed name, landscape with foot rows.
// What differs is the layout key, the second title, the partner's caption,
// whose licence and which telephone print, and the second foot row.
PrintSpec print(const QString &layoutKey, const QString &title2, const QString &partnerCaption, PrintValue licence,
                const QString &telephoneCaption, PrintValue telephone, const QList<PrintItem> &foot2);
// The second foot row of the sales and the returns: "开单人:" with the
// person in charge, "业务员:" with the handler, "送货人:", "收货人:".
QList<PrintItem> issuerFirstFoot();

// The GSP follow-up draft of the posted lines whose category is not
// "非药品类", with the columns copied from the posted line.
FollowUpSpec gspFollowUp(const QString &type, const QString &prefix, const QString &component,
                         const QStringList &copied);
// The day of the posted line's djrq ("yyyy-mm-dd"), Null without a date.
Variant postedDay(const std::function<Variant(const QString &)> &posted);

// The follow-ups of a sale and of a sales return, starting `component`: the
// outbound review ("出库复核", "CKFH"), whose reviewer starts as the sale's
// handler, and the returned goods ("销货退回", "XHTK"), accepted on the
// posted day.
FollowUpSpec outboundReview(const QString &component);
FollowUpSpec returnedGoods(const QString &component);
// The same at the point of sale: every posted line ("非药品类" too), with the
// unit's identity and the category, and no component started.
FollowUpSpec pointOfSaleFollowUp(FollowUpSpec f);

} // namespace VoucherFrame::StockVoucher
