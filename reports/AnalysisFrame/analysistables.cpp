// The profit analysis's tables: what each month-end closing carries for it
// per stock key (Zj_ProfitCarry) and, per closing, the record that they are
// there and in step with the ledger (Zj_ProfitCarryRun; triggers on
// warehouse remove it when a row at or before the closing is written). Both
// are derived from the ledger: the closing run writes them, and a closing
// without them is derived again (reports/AnalysisFrame/profitcarry.h).

#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

void registerAnalysisTables()
{
    registerTable(Table{"Zj_ProfitCarry",
                        {{"netid", T::Text, {}},
                         {"djrq", T::DateTime, {}},   // the closing
                         {"hpbm", T::Text, {}},
                         {"hpmc", T::Text, {}},
                         {"hpgg", T::Text, {}},
                         {"ckmc", T::Text, {}},
                         {"ph", T::Text, {}},
                         {"hpmaindw", T::Text, {}},
                         {"sshpsl", T::Double, {}},   // outbound quantity booked up to the closing
                         {"lrje", T::Double, {}},     // their profit
                         {"kcsl", T::Double, {}},     // the stock left: one layer …
                         {"kcje", T::Double, {}},     // … at the closing's average cost
                         {"qksl", T::Double, {}},     // outbound quantity no layer covered yet
                         {"ckrq", T::DateTime, {}}},  // the first outbound moment
                        {indexOn("Zj_ProfitCarry", {"netid", "djrq"})}});
    registerTable(Table{"Zj_ProfitCarryRun",
                        {{"netid", T::Text, {}},
                         {"djrq", T::DateTime, {}},   // the closing …
                         {"djid", T::Text, {}},       // … and its batch
                         {"ks", T::Integer, {}},      // the closing's rows in Zj_ProfitCarry
                         {"bb", T::Integer, {}}},     // the derivation's version
                        {indexOn("Zj_ProfitCarryRun", {"netid", "djrq"})}});
}
