// The opening receivables and payables voucher component.
#include "vouchers/PlumeWorkDjSFQC/openingbalancespec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjSFQC()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjSFQC.clsWorkDjSFQC"), OpeningBalance::spec());
}
