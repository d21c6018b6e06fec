// The payment voucher component: the receipt voucher's data, payment twin.
#include "vouchers/PlumeWorkDjSk/receiptspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjfk()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkdjfk.clsWorkDjfk"), ReceiptPayment::spec(ReceiptPayment::Kind::Payment));
}
