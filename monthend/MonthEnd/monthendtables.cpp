// The month-end library's own table: the profit figures to each closing
// (DealData::ProfitFigures, docs/ledger.md "Checkpoints"), derived from the
// ledger and rebuilt from it.

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerMonthEndTables()
{
    // One row per figure of a unit's closing: the folded voucher type and
    // account of a profit sum with its three amounts, or the revenue and the
    // cost of sales; `version` the figures' rule.
    registerTable(Table{"Zj_ClosingFigures",
                        {{"unit", T::Text, {}},
                         {"djrq", T::DateTime, {}},
                         {"version", T::Integer, {}},
                         {"kind", T::Text, {}},
                         {"account", T::Text, {}},
                         {"hpje", T::Double, "0"},
                         {"fyje", T::Double, "0"},
                         {"fkje", T::Double, "0"}},
                        {indexOn("Zj_ClosingFigures", {"unit", "djrq"})}});
}
