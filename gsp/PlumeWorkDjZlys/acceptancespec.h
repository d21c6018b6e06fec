#pragma once
#include "gsp/GspRecordFrame/gspspec.h"

namespace QualityAcceptance {
// The quality acceptance record ("质量验收", ZLYS): three categories, each
// with its own boxes, grid widths and workbook.
Gsp::RecordSpec spec();
} // namespace QualityAcceptance
