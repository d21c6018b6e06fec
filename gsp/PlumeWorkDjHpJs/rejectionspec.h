#pragma once
#include "gsp/GspRecordFrame/gspspec.h"

namespace RejectionReport {
// The goods rejection report ("拒收报告", JSBG): the card of a line, the
// report date in year, month and day boxes.
Gsp::RecordSpec spec();
} // namespace RejectionReport
