#pragma once
#include "gsp/GspRecordFrame/gspspec.h"

namespace OutboundReview {
// The outbound review record ("出库复核", CKFH).
Gsp::RecordSpec spec();
} // namespace OutboundReview
