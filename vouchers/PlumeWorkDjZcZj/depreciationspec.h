#pragma once
// The asset depreciation voucher.
#include "vouchers/frame/voucherspec.h"

namespace Depreciation {

VoucherFrame::VoucherTypeSpec spec();

} // namespace Depreciation
