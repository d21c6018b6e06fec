// The print layouts of the voucher types.

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

// Registers the one table that holds print layouts, printformat, with its columns and an index on
// DjLx for finding rows by that column. Call it before any code that relies on the table being
// registered.
void registerPrintTables()
{
    // Line styles, widths, margins and grid sizes are SmallInt, so they hold whole numbers only.
    // ListField is LongText, unlike the other text columns.
    registerTable(Table{"printformat",
                        {{"DjLx", T::Text, {}},
                         {"PageLx", T::Text, {}},
                         {"SelectH", T::Text, {}},
                         {"FontSize", T::SmallInt, {}},
                         {"Large", T::SmallInt, {}},
                         {"hLineLx", T::SmallInt, {}},
                         {"hLineWidth", T::SmallInt, {}},
                         {"sLineLx", T::SmallInt, {}},
                         {"sLineWidth", T::SmallInt, {}},
                         {"Left", T::SmallInt, {}},
                         {"Right", T::SmallInt, {}},
                         {"Top", T::SmallInt, {}},
                         {"Bottom", T::SmallInt, {}},
                         {"FAlign", T::Text, {}},
                         {"LAlign", T::Text, {}},
                         {"GridWidth", T::SmallInt, {}},
                         {"GridHeight", T::SmallInt, {}},
                         {"ListField", T::LongText, {}}},
                        {indexOn("printformat", {"DjLx"})},
                        {}});
}
