#pragma once
// The goods assembly (药品组装) and splitting (药品拆分) vouchers: one set of
// data with a mode. Both have top goods above the lines: the assembled
// product (in, "成品") over its raw materials (out, "原料"), or the item split
// (out, "原料") over what it is split into (in, "成品").
#include "vouchers/frame/voucherspec.h"

namespace GoodsAssembly {
enum class Mode { Assembly, Splitting };
VoucherFrame::VoucherTypeSpec spec(Mode mode);
} // namespace GoodsAssembly
