// The expense voucher component: the voucher frame with the expense data.
#include "vouchers/PlumeWorkDjFykz/expensespec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjFykz()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("PlumeWorkDjFykz.clsWorkDjFykz"), ExpenseIncome::spec(ExpenseIncome::Kind::Expense));
}
