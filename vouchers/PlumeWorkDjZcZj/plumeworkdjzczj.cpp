// The asset depreciation voucher component.
#include "vouchers/PlumeWorkDjZcZj/depreciationspec.h"

#include "vouchers/frame/voucherform.h"

// The spec is built once, at registration, and not for each voucher opened.
void registerPlumeWorkDjZcZj()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjZcZj.clsWorkDjZcZj"), Depreciation::spec());
}
