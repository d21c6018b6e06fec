#pragma once
// The sales voucher (销售单) as data of the voucher frame.
#include "vouchers/frame/voucherspec.h"

namespace SalesVoucher {
VoucherFrame::VoucherTypeSpec spec();
}
