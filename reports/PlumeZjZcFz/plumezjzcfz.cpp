/*
 * Registers the shared StatementWindow under this component's id, set up as the balance sheet.
 */
#include "reports/StatementWindow/statementwindow.h"

void registerPlumeZjZcFz()
{
    registerForm<StatementWindows::StatementWindow>(QStringLiteral("PlumeZjZcFz.ClsZjZcFz"),
                                                    StatementWindows::balanceSheet());
}
