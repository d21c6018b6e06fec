/*
 * Registers the shared summary window, set up for assets, as PlumeZJGDZC.clsZJGDZC.
 */
#include "reports/SummaryReportWindow/summaryreportwindow.h"

void registerPlumeZJGDZC()
{
    registerForm<SummaryReports::SummaryReportForm>(QStringLiteral("PlumeZJGDZC.clsZJGDZC"), SummaryReports::assetSummary());
}
