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

// Printed header pairs: each label followed by the text of its box.
QList<PrintItem> boxPairs(std::initializer_list<std::pair<const char *, int>> pairs);

} // namespace VoucherFrame::Fields
