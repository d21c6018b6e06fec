#pragma once
// The transfer voucher (调拨) as data of the voucher frame: drafts of the
// type "调拨", posted as a transfer-out voucher under the draft's identity
// and a transfer-in voucher under a new one, each where its warehouse is
// the own network's.
#include "vouchers/frame/voucherspec.h"

namespace TransferVoucher {
VoucherFrame::VoucherTypeSpec spec();
}
