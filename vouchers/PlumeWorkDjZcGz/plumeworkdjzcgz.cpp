// The asset purchase voucher component.
#include "vouchers/PlumeWorkDjZcGz/assetspec.h"

#include "vouchers/frame/voucherform.h"

// The sale twin registers the same form class under its own id, with Kind::Sale.
void registerPlumeWorkDjZcGz()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjZcGz.clsWorkDjZcGz"), AssetTrade::spec(AssetTrade::Kind::Purchase));
}
