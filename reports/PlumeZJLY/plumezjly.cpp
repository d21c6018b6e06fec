/*
 * Registers the shared analysis window; std::cref passes the profit analysis by reference.
 */
#include "reports/AnalysisFrame/analysisform.h"

#include <functional>

void registerPlumeZJLY()
{
    registerForm<AnalysisForm>(QStringLiteral("PlumeZJLY.clsZJLY"), std::cref(profitAnalysis()));
}
