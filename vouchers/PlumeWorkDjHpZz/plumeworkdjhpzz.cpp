// The goods assembly voucher component: the voucher frame with the
// assembly's data.
#include "assemblyspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjHpZz()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkdjHpZz.clsWorkDjHpZz"),
                                            GoodsAssembly::spec(GoodsAssembly::Mode::Assembly));
}
