// The transfer voucher component: the voucher frame with the transfer's data.
#include "transferspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjDb()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjDb.clsWorkDjDb"), TransferVoucher::spec());
}
