#pragma once
// The accounting voucher's data on the grid voucher frame.
#include "vouchers/GridVoucherFrame/gridvoucherspec.h"

namespace AccountingVoucher {
GridVoucherFrame::GridVoucherSpec spec();
}
