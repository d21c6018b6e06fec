// The accounting voucher component: the grid voucher frame with its data.
#include "accountingspec.h"

#include "vouchers/GridVoucherFrame/gridvoucherform.h"

void registerPlumeWorkDjJzpz()
{
    registerForm<GridVoucherFrame::GridVoucherForm>(QStringLiteral("PlumeWorkDjJzpz.ClsWorkDjJzpz"),
                                                    AccountingVoucher::spec());
}
