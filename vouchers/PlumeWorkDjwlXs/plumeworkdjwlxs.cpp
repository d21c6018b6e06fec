// The sales voucher component: the voucher frame with the sales data.
#include "salesspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjwlXs()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjwlXs.clsWorkDjwlXs"), SalesVoucher::spec());
}
