/*
 * Registers the shared StatementWindow under this component's id, set up as the income statement.
 */
#include "reports/StatementWindow/statementwindow.h"

void registerPlumeZjJyCount()
{
    registerForm<StatementWindows::StatementWindow>(QStringLiteral("PlumeZjJyCount.ClsZjJycount"),
                                                    StatementWindows::incomeStatement());
}
