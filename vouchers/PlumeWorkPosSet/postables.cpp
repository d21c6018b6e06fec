// The point-of-sale settings: one row, every value text, local to the unit
// (never replicated).

#include "core/PlumeSuperData/schema.h"

void registerPosTables()
{
    Schema::registerTable(
        Schema::Table{"posset", Schema::textColumns({"DjBm", "Dt", "CkBm", "CkMC", "DwMc", "ZyMc", "fkfs", "bz"})});
}
