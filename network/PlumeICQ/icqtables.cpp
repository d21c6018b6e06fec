// The instant messages' table: one row per message received from another
// unit, written by the network client; every column is text.

#include "core/PlumeSuperData/schema.h"

void registerIcqTables()
{
    using namespace Schema;
    registerTable(Table{"Net_icq", textColumns({"MyId", "unit", "netmc", "username", "Text", "Date", "read"}),
                        {indexOn("Net_icq", {"MyId"})}});
}
