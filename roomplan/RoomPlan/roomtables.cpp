// The room arrangement's tables: the rooms of the site (one root row "999"
// and one row per room) and the booking lines. No rows ship with them.

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerRoomPlanTables()
{
    {
        QList<Column> cols = textColumns({"MyID", "Lvzl", "Hm"});
        cols.append(Column{"Lc", T::Integer, {}});
        cols += textColumns({"Lx", "Fjzt"});
        // The window reads the rooms by kind and floor.
        registerTable(Table{"baseroom", cols, {indexOn("baseroom", {"Lvzl", "Lc"})}, {}});
    }
    {
        QList<Column> cols = textColumns({"djid", "fjlx"});
        cols.append(Column{"fjnum", T::Double, {}});
        cols.append(Column{"startrq", T::DateTime, {}});
        cols.append(Column{"EndRq", T::DateTime, {}});
        // The assignment reads one booking's lines.
        registerTable(Table{"hoteldj", cols, {indexOn("hoteldj", {"djid"})}, {}});
    }
}
