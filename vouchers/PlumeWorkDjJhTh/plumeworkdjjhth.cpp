// The purchase return voucher component: the voucher frame with the purchase return data.
#include "purchasereturnspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjJhTh()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("Plumeworkdjjhth.clsWORKDJJHTH"), PurchaseReturnVoucher::spec());
}
