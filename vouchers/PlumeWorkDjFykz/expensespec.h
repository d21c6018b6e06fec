#pragma once
// The expense and general income vouchers: one voucher type, two twins.
#include "vouchers/frame/voucherspec.h"

namespace ExpenseIncome {

enum class Kind { Expense, Income };

VoucherFrame::VoucherTypeSpec spec(Kind kind);

} // namespace ExpenseIncome
