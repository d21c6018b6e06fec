// The deferred expense incurred voucher: the grid voucher frame with its data.
#include "vouchers/GridVoucherFrame/deferredexpense.h"
#include "vouchers/GridVoucherFrame/gridvoucherform.h"

void registerPlumeWorkDjFyfs()
{
    registerForm<GridVoucherFrame::GridVoucherForm>(QStringLiteral("PlumeWorkDjFyfs.ClsWorkDjFyfs"),
                                                    GridVoucherFrame::DeferredExpense::incurred());
}
