#pragma once
// The purchase return voucher (进货退货单) as data of the voucher frame.
#include "vouchers/frame/voucherspec.h"

namespace PurchaseReturnVoucher {
VoucherFrame::VoucherTypeSpec spec();
}
