#pragma once
// The receipt and payment vouchers: one voucher type, two twins.
#include "vouchers/frame/voucherspec.h"

namespace ReceiptPayment {

enum class Kind { Receipt, Payment };

VoucherFrame::VoucherTypeSpec spec(Kind kind);

} // namespace ReceiptPayment
