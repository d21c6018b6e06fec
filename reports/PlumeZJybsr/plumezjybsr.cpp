/*
 * Registers the shared summary window, set up for income, as PlumeZjYbSr.clsZJYBSR.
 */
#include "reports/SummaryReportWindow/summaryreportwindow.h"

void registerPlumeZJybsr()
{
    registerForm<SummaryReports::SummaryReportForm>(QStringLiteral("PlumeZjYbSr.clsZJYBSR"), SummaryReports::incomeSummary());
}
