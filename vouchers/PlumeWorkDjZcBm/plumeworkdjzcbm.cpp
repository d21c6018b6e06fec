// The asset sale voucher component: the asset purchase voucher's data, sale twin.
#include "vouchers/PlumeWorkDjZcGz/assetspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjZcBm()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjZcBm.clsWorkDjZcBm"), AssetTrade::spec(AssetTrade::Kind::Sale));
}
