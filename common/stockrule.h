#pragma once
// The book-stock rule: which voucher lines move stock, on which side they
// count and with what quantity. The batch list and the inbound look-up read
// the ledger through it; the other stock sums (the stocktake, the stock
// query, the closing) differ from it only in their data: the kinds below,
// the columns they group by, and rounding.
//
// The rule is turned into SQL over the columns of `warehouse` (unqualified),
// with every type word bound as a parameter.

#include "platform/variant.h"

#include <QList>
#include <QString>

namespace StockRule {

enum class Side {
    In,      // always inbound
    Out,     // always outbound
    BySign,  // inbound when hpsl > 0, outbound when hpsl < 0, neither at 0
    ByRole,  // assembly and splitting: inbound for cklx "成品", outbound for "原料"
    Neither  // moves stock within the unit: counted on no side
};

enum class Quantity {
    Base,        // shpsl, the quantity in the base unit
    AbsBase,     // |shpsl|: opening stock stores a signed quantity
    AbsLineUnit  // |hpsl|: a closing row carries the balance there (its shpsl is the period's inbound total)
};

struct Kind
{
    const char *type;
    Side side;
    Quantity quantity;
};

struct Rule
{
    QList<Kind> kinds;
};

// The batch list's rule: the unit's own stock, so transfers between its
// warehouses count on neither side.
const Rule &batchList();

// SQL giving +1 (inbound), -1 (outbound) or 0 for a row; its parameters
// are appended to params in the order of the text.
QString sideSql(const Rule &rule, VariantList &params);
// SQL giving the row's quantity in base units, never signed by the side.
QString quantitySql(const Rule &rule, VariantList &params);
// "djlx IN (?, …)" over the kinds that count on some side.
QString countedTypesSql(const Rule &rule, VariantList &params);

} // namespace StockRule
