// The stocktake voucher component: the voucher frame with the stocktake's data.
#include "stocktakespec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjPd()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjPd.clsWorkDjPd"), StocktakeVoucher::spec());
}
