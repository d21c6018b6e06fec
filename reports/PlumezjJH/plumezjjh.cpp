/*
 * Registers AnalysisForm under PlumeZJJH.clsZJJH, handing it the purchase analysis by reference.
 */
#include "reports/AnalysisFrame/analysisform.h"

#include <functional>

void registerPlumezjJH()
{
    registerForm<AnalysisForm>(QStringLiteral("PlumeZJJH.clsZJJH"), std::cref(purchaseAnalysis()));
}
