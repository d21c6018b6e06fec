/*
 * Registers the shared summary window, set up for partner balances, as PlumeZJSF.clsZJSF.
 */
#include "reports/SummaryReportWindow/summaryreportwindow.h"

void registerPlumeZJSF()
{
    registerForm<SummaryReports::SummaryReportForm>(QStringLiteral("PlumeZJSF.clsZJSF"), SummaryReports::partnerBalances());
}
