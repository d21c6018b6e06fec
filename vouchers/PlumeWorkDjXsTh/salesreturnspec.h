#pragma once
// The sales return voucher (销售退货单) as data of the voucher frame.
#include "vouchers/frame/voucherspec.h"

namespace SalesReturnVoucher {
VoucherFrame::VoucherTypeSpec spec();
}
