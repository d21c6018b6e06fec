// The general income voucher component: the expense voucher's data, income twin.
#include "vouchers/PlumeWorkDjFykz/expensespec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjYbsr()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjYbsr.clsWorkDjYbsr"), ExpenseIncome::spec(ExpenseIncome::Kind::Income));
}
