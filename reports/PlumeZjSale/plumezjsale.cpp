/*
 * Registers AnalysisForm under PlumeZJXS.clsZJXS, handing it the sales analysis by reference.
 */
#include "reports/AnalysisFrame/analysisform.h"

#include <functional>

void registerPlumeZjSale()
{
    registerForm<AnalysisForm>(QStringLiteral("PlumeZJXS.clsZJXS"), std::cref(salesAnalysis()));
}
