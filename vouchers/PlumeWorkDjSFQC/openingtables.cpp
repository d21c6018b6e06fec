// The posted opening lines of a partner, read at every line Add, Change and
// posting of the opening receivables and payables voucher.

#include "core/PlumeSuperData/schema.h"

void registerOpeningBalanceTables()
{
    Schema::registerTable(Schema::Table{"warehouse", {}, {Schema::indexOn("warehouse", {"djlx", "netid", "dwbm"})}});
}
