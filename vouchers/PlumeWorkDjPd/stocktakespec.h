#pragma once
// The stocktake voucher (盘点) as data of the voucher frame, with the hooks
// that write its automatic loss and surplus vouchers.
#include "vouchers/frame/voucherspec.h"

namespace StocktakeVoucher {
VoucherFrame::VoucherTypeSpec spec();
}
