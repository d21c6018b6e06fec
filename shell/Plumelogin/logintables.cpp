// The login's tables: the own unit's identity and the users.

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

// Has to run before the login reads or writes these tables. Neither table gets starting rows here.
void registerLoginTables()
{
    registerTable(Table{"Login_Self",
                        textColumns({"temp", "netid", "unitid", "NetMc", "Sjdw", "topid", "apply", "Unit",
                                     "ServerID", "UserName", "Dz", "tel", "fax", "Email", "web", "hy", "lxr",
                                     "postbm", "XkZh", "pathname", "ApplyNumber", "ApplyID"}),
                        {},
                        {}});
    // All columns are text, so the last-user mark in Tag is the string '1', not a number. UserName
    // is indexed but may repeat, as two units can each have a user of the same name.
    registerTable(Table{"Login_User",
                        textColumns({"UserID", "UserName", "PassWord", "power", "Tag", "NetId", "NetMc", "UnitID",
                                     "unit", "dwzl"}),
                        {indexOn("Login_User", {"UserID"}), indexOn("Login_User", {"UserName"}),
                         indexOn("Login_User", {"UnitID"})},
                        {}});
}
