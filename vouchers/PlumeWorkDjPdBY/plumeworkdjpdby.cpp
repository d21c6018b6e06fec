// The stocktake surplus voucher component: the voucher frame with its data.
#include "adjustmentspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjPdBY()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjPdBY.clsWorkDjPdBY"),
                                            StocktakeAdjustment::spec(StocktakeAdjustment::Kind::Surplus));
}
