// The summaries' own table: the ledger's day sums of the company overview
// (Summaries::LedgerDays, docs/summaries.md), derived from the ledger and
// rebuilt from it.

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerSummariesTables()
{
    // One row per unit, voucher type and day.
    registerTable(Table{"Zj_LedgerDays",
                        {{"netid", T::Text, {}},
                         {"djlx", T::Text, {}},
                         {"day", T::Text, {}},
                         {"hpje", T::Double, "0"},
                         {"fkje", T::Double, "0"},
                         {"fyje", T::Double, "0"},
                         {"once", T::Double, "0"},
                         {"lines", T::Integer, "0"}},
                        {indexOn("Zj_LedgerDays", {"netid", "djlx", "day"}, true)}});
}
