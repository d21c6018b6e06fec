#pragma once
// The asset purchase and sale vouchers: one voucher type, two twins.
#include "vouchers/frame/voucherspec.h"

namespace AssetTrade {

enum class Kind { Purchase, Sale };

VoucherFrame::VoucherTypeSpec spec(Kind kind);

} // namespace AssetTrade
