// The goods splitting voucher component: the assembly's data in its
// splitting mode.
#include "vouchers/PlumeWorkDjHpZz/assemblyspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjHpCf()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkdjHPcf.clsWorkDjHpCf"),
                                            GoodsAssembly::spec(GoodsAssembly::Mode::Splitting));
}
