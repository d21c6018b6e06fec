// The stock alarm's tables: the alarm records (Zj_BjRecord), shared by the
// alarm program and its viewer; the old work table of the alarm's rows
// (Zj_reportBj), which nothing fills any more but system initialisation
// still empties; and the ledger's change counter (warehouse_changes), one
// row that triggers on warehouse raise whenever a row is changed or deleted,
// so that the alarm's totals kept in memory know when to be rebuilt.

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerAlarmTables()
{
    registerTable(Table{"Zj_BjRecord",
                        {{"bjrq", T::DateTime, {}},
                         {"ckmc", T::Text, {}},
                         {"hpbm", T::Text, {}},
                         {"hpmc", T::Text, {}},
                         {"hpdw", T::Text, {}},
                         {"hpsl", T::Double, {}},
                         {"bjss", T::Double, {}},
                         {"bjxs", T::Double, {}},
                         {"tag", T::Text, {}}}});
    registerTable(Table{"Zj_reportBj",
                        {{"myid", T::Text, {}},
                         {"ckmc", T::Text, {}},
                         {"netid", T::Text, {}},
                         {"hpbm", T::Text, {}},
                         {"hpmc", T::Text, {}},
                         {"hpsl", T::Double, {}},
                         {"shpsl", T::Double, {}},
                         {"djlx", T::Text, {}},
                         {"hpdw", T::Text, {}},
                         {"hpsubdw", T::Text, {}},
                         {"hpmaindw", T::Text, {}},
                         {"cklx", T::Text, {}}}});
    registerTable(Table{"warehouse_changes",
                        {{"changes", T::Integer, "0"}},
                        {},
                        [](Connection &cn) { cn.Execute(QStringLiteral("INSERT INTO warehouse_changes (changes) VALUES (0)")); }});
}
