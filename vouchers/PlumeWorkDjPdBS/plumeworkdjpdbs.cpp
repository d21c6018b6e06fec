// The stocktake loss voucher component: the surplus voucher's data with the
// loss twin's differences.
#include "vouchers/PlumeWorkDjPdBY/adjustmentspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjPdBS()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjPdBS.clsWorkDjPdBS"),
                                            StocktakeAdjustment::spec(StocktakeAdjustment::Kind::Loss));
}
