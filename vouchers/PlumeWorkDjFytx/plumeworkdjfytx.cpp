// The deferred expense amortised voucher: the incurred voucher's data with
// the amortisation's values.
#include "vouchers/GridVoucherFrame/deferredexpense.h"
#include "vouchers/GridVoucherFrame/gridvoucherform.h"

void registerPlumeWorkDjFytx()
{
    using namespace GridVoucherFrame::DeferredExpense;
    registerForm<GridVoucherFrame::GridVoucherForm>(QStringLiteral("PlumeWorkDjFytx.ClsWorkDjFytx"),
                                                    amortised(incurred()));
}
