// The receipt voucher component: the voucher frame with the receipt's data.
#include "vouchers/PlumeWorkDjSk/receiptspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjSk()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjSk.clsWorkDjSk"), ReceiptPayment::spec(ReceiptPayment::Kind::Receipt));
}
