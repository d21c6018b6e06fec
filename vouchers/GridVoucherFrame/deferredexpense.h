#pragma once
// The two deferred expense vouchers: the expense incurred (paid from a cash
// or bank account, amount in fkje) and the expense amortised (transferred
// to an expense account, amount in fyje). The amortised voucher is the
// incurred one with its words, picker and amount column substituted by
// amortised(); nothing else differs.
#include "gridvoucherspec.h"

namespace GridVoucherFrame::DeferredExpense {

// "待摊费用发生" (PlumeWorkDjFyfs).
GridVoucherSpec incurred();
// "待摊费用摊销" (PlumeWorkDjFytx): `from` with the amortisation's values.
GridVoucherSpec amortised(const GridVoucherSpec &from);

} // namespace GridVoucherFrame::DeferredExpense
