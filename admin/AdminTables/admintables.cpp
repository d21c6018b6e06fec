// The operations log (Use), the change list of restores and archives
// (TS_ChangeData) and the calendar's entries (Per_Date).

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerAdminTables()
{
    // nowdate: the writer sets it from the suite's clock; rows written
    // without it take the time of insertion.
    registerTable(Table{"Use",
                        {{"nowdate", T::DateTime, "(datetime('now', 'localtime'))"},
                         {"UserNetmc", T::Text, {}},
                         {"UserName", T::Text, {}},
                         {"Uselx", T::Text, {}},
                         {"UseTitl", T::Text, {}}},
                        {indexOn("Use", {"nowdate"}), indexOn("Use", {"UserName"})}});
    registerTable(Table{"TS_ChangeData", textColumns({"dataID", "DataName", "Tag"}),
                        {indexOn("TS_ChangeData", {"DataName"})}});
    registerTable(Table{"Per_Date",
                        textColumns({"myid", "date", "title", "heart", "timer", "WarnTimer", "checktag", "addpath"}),
                        {indexOn("Per_Date", {"date"}), indexOn("Per_Date", {"myid"})}});
}
