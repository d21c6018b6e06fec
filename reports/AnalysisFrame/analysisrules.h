#pragma once
// Which ledger rows each analysis counts, on which side, with which quantity
// and amount, as SQL over a `warehouse` row (docs/analyses.md). Closing rows
// are not among them: each analysis reads what a closing carried on its own.

#include "analysisengine.h"

#include "core/PlumeSuperData/condition.h"

namespace Analysis::Rules {

// djlx IN (the kind's voucher types).
Condition types(Kind kind);
// 1 inbound, −1 outbound, 0 not counted; parameters appended in the order
// of the text.
QString sideSql(Kind kind, VariantList &params);
// The quantity in the main unit (opening stock made positive).
QString quantitySql(VariantList &params);
// The amount with the quantity's sign, its size for no quantity.
QString amountSql();

// A stored moment as its text (a date-time column may come back as a date).
QString momentText(const Variant &v);

// A stock key's columns, as one text: unit, goods code, name, pack size,
// warehouse, batch and main unit joined by char(31) (Null as "").
QString stockKeySql();

} // namespace Analysis::Rules
