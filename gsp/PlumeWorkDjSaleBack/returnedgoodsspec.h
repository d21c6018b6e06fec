#pragma once
#include "gsp/GspRecordFrame/gspspec.h"

namespace ReturnedGoods {
// The ledger of returned goods ("销货退回", XHTK).
Gsp::RecordSpec spec();
} // namespace ReturnedGoods
