#pragma once
// Building blocks of the voucher types' data: the header fields that most
// vouchers share (warehouse, handler, person in charge, summary) and the
// plain constructors the others are made with.
#include "voucherspec.h"

namespace VoucherFrame::Fields {

// A box filled by a picker button (and by typed text, resolved as `resolve` says).
HeaderField picked(int box, const char *column, const char *caption, const char *button, Resolve resolve,
                   const char *progId, const char *tag);
// A typed box.
HeaderField typed(int box, const char *column, const char *caption, Filter filter);
// The base table a Base, Warehouse or NameOnly box resolves its text in.
void baseTable(HeaderField &f, const char *table, const char *code, const char *name);

// The own unit's warehouse ("ck"), keeping ckbm; refused when blank with `required`.
HeaderField warehouse(int box, const char *required = "请选择仓库！");
// The handler ("zy"), keeping zybm.
HeaderField handler(int box, const char *required = "请选择经手人！");
// The person in charge ("fjr"), its name only.
HeaderField inCharge(int box, int maxLength, Filter filter = Filter::Strict);
// The summary.
HeaderField remark(int box, int maxLength);

// The money and asset vouchers' fields.
// The trading partner ("dw"), keeping dwbm; refused when blank with
// `required` (none: never).
HeaderField partner(int box, const char *required = "请选择往来单位！");
// An account of a category ("付款方式", "费用类型", "收入类型", "固定资产"),
// picked (`tag`; the answer's root is `root`) or typed (ResolveAccount),
// keeping its root and second-level names in zckmzc and zckmmc.
HeaderField account(int box, const char *column, const char *caption, const char *button, const char *category,
                    const char *progId, const char *tag, const char *root);
// The payment method (fkfs, "fkfs"), its names in kmzc and kmmc.
HeaderField paymentMethod(int box, const char *caption, const char *button);
// A fixed asset (zcmc, "gdzc"), its code in zcbm.
HeaderField fixedAsset(int box, const char *button);
// An amount: digits and one point, "0.000" when left, written as a
// number; a selected line shows it in `shownFormat` (empty: as stored).
HeaderField amount(int box, const char *column, const char *caption, const char *shownFormat = "");

// Printed header pairs: each label followed by the text of its box.
QList<PrintItem> boxPairs(std::initializer_list<std::pair<const char *, int>> pairs);

} // namespace VoucherFrame::Fields
