// The purchase voucher component: the voucher frame with the purchase data.
#include "purchasespec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjWlJH()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjWlJH.clsWorkDjWlJH"), PurchaseVoucher::spec());
}
