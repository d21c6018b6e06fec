#pragma once
// The purchase voucher (进货单) as data of the voucher frame.
#include "vouchers/frame/voucherspec.h"

namespace PurchaseVoucher {
VoucherFrame::VoucherTypeSpec spec();
}
