#pragma once
// The stocktake surplus (盘点报溢) and loss (盘点报损) vouchers entered by
// hand: twins on one set of data, the loss voucher's differences as data.
#include "vouchers/frame/voucherspec.h"

namespace StocktakeAdjustment {
enum class Kind { Surplus, Loss };
VoucherFrame::VoucherTypeSpec spec(Kind kind);
} // namespace StocktakeAdjustment
