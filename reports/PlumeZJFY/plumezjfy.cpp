/*
 * Registers the shared summary window, set up for expenses, as PlumeZJFY.clsZJFY.
 */
#include "reports/SummaryReportWindow/summaryreportwindow.h"

void registerPlumeZJFY()
{
    registerForm<SummaryReports::SummaryReportForm>(QStringLiteral("PlumeZJFY.clsZJFY"), SummaryReports::expenseSummary());
}
