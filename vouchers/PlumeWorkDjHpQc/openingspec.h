#pragma once
// The opening stock voucher (药品期初数) as data of the voucher frame.
#include "vouchers/frame/voucherspec.h"

namespace OpeningStockVoucher {
VoucherFrame::VoucherTypeSpec spec();
// 1 when a posted opening line of the network (netid) carries exactly this
// goods name and batch, else 0: a goods item and batch open once.
int Checkhp(const QString &name, const QString &batch, const QString &networkId);
} // namespace OpeningStockVoucher
