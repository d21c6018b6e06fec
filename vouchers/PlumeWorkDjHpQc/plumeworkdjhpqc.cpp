// The opening stock voucher component: the voucher frame with its data.
#include "openingspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjHpQc()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjHpQc.clsWorkDjHpQc"), OpeningStockVoucher::spec());
}
