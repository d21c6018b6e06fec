// The mail items a unit may subscribe to: they come with the installation's
// database; the subscriptions window only sets their mark.

#include "core/PlumeSuperData/schema.h"

void registerEmailListTables()
{
    using namespace Schema;
    registerTable(Table{"Net_BookEmail", textColumns({"Lx", "Item", "bj", "tag"}), {indexOn("Net_BookEmail", {"Lx"})}});
}
