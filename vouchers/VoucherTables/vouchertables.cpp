// The voucher lines: posted rows in warehouse, drafts in warehouse_cg.

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"

using namespace Schema;
using T = Schema::ColumnType;

namespace {

// The 65 columns of a voucher line. The two money amounts default to 0: a
// voucher that writes one of them leaves the other at 0, so sums of
// fkje - fyje over its rows need no Null test.
QList<Column> voucherLineColumns()
{
    const QList<Column> cols = {
        {"djid", T::Text, {}},     {"myid", T::Text, {}},     {"djlx", T::Text, {}},
        {"djbm", T::Text, {}},     {"djrq", T::DateTime, {}}, {"netid", T::Text, {}},
        {"netmc", T::Text, {}},    {"unitid", T::Text, {}},   {"unit", T::Text, {}},
        {"dwbm", T::Text, {}},     {"dwmc", T::Text, {}},     {"xkzh", T::Text, {}},
        {"ckbm", T::Text, {}},     {"ckmc", T::Text, {}},     {"cklx", T::Text, {}},
        {"fhckbm", T::Text, {}},   {"fhckmc", T::Text, {}},   {"fhcklx", T::Text, {}},
        {"zybm", T::Text, {}},     {"zymc", T::Text, {}},     {"fjr", T::Text, {}},
        {"fkfs", T::Text, {}},     {"fkje", T::Double, "0"},   {"kmzc", T::Text, {}},
        {"kmmc", T::Text, {}},     {"bz", T::Text, {}},
        {"hpbm", T::Text, {}},     {"hpmc", T::Text, {}},     {"hpgg", T::Text, {}},
        {"hpcd", T::Text, {}},     {"hpdw", T::Text, {}},     {"hpmaindw", T::Text, {}},
        {"hpsubdw", T::Text, {}},  {"hpsl", T::Double, {}},   {"hpdj", T::Double, {}},
        {"hpje", T::Double, {}},   {"hpzk", T::Double, {}},   {"hpjs", T::Double, {}},
        {"shpsl", T::Double, {}},  {"shpdj", T::Double, {}},  {"ph", T::Text, {}},
        {"hpyxq", T::Date, {}},    {"hpcxq", T::Double, {}},  {"hppzwh", T::Text, {}},
        {"hpyszl", T::Text, {}},   {"hpcodebar", T::Text, {}}, {"hpxx", T::Text, {}},
        {"fylx", T::Text, {}},     {"fyje", T::Double, "0"},   {"zcbm", T::Text, {}},
        {"zcmc", T::Text, {}},     {"zckmzc", T::Text, {}},   {"zckmmc", T::Text, {}},
        {"fkbm", T::Text, {}},     {"fybm", T::Text, {}},     {"ysrq", T::Date, {}},
        {"lv", T::Text, {}},       {"hgz", T::Text, {}},      {"zcsb", T::Text, {}},
        {"bgsh", T::Text, {}},     {"info", T::Text, {}},     {"bzinfo", T::Text, {}},
        {"scrq", T::Date, {}},     {"ckdd", T::Text, {}},     {"index", T::Double, {}},
    };
    return cols;
}

// The period index: type, unit, moment, then the goods item, warehouse,
// batch, role and the quantities and amount that the stock and analysis
// reports read, then what the stock figures read besides: the expiry and
// company, the carried amount, and the GSP lists' lot columns.
QStringList periodIndexColumns()
{
    return {"djlx",  "netid", "djrq",  "hpbm", "hpmc", "hpgg", "hpmaindw", "ckmc", "ph", "cklx", "hpsl", "shpsl",
            "hpje",  "hpyxq", "unitid", "shpdj", "hpcd", "ckdd", "hpxx",    "info", "bz", "hpcxq"};
}

} // namespace

void registerVoucherTables()
{
    // Posted lines: numbering (type, unit, day), the number check, closing
    // dates, the voucher and line identities, a salesman's sales of a month
    // (type, salesman, day), and two covering indexes, so that the reports
    // read narrow index entries and never the wide rows:
    // - the period index: the ledger's period rules (type, unit, day: each
    //   unit's newest closing and the rows after it, a range of days) with
    //   every column the stock and analysis sums read (keys, sides,
    //   quantities, amounts, the carried totals, the GSP lists' lot
    //   columns): each unit's branch of a report is a range of it;
    // - the goods index: a goods item's rows (goods, unit, day) with the
    //   columns of the batch list, so that its cost does not depend on how
    //   the lines lie scattered through the table. It stays narrow: every
    //   posting writes into it and the batch list reads it per goods item;
    //   the few thousand rows of one item's detail lines (stock query,
    //   analyses) read their other columns by rowid.
    // Version 2: the period index carries the goods columns. Version 3: the
    // period index carries the stock and GSP columns too (the goods index
    // carried the detail columns). Version 4: the goods index narrow again.
    registerTable(Table{"warehouse", voucherLineColumns(),
                        {indexOn("warehouse", {"djlx", "unitid", "djrq"}), indexOn("warehouse", {"djbm", "unitid"}),
                         indexOn("warehouse", {"djlx", "djrq"}), indexOn("warehouse", periodIndexColumns()),
                         indexOn("warehouse", {"djid"}), indexOn("warehouse", {"myid"}),
                         indexOn("warehouse", {"djlx", "zymc", "djrq"}),
                         Index{"ix_warehouse_goods",
                               {"hpbm", "hpmc", "unitid", "djrq", "djlx", "cklx", "ph", "hpsl", "shpsl", "hpje"}}},
                        {},
                        4,
                        {[](Connection &cn, int from) {
                            if (from < 2)
                                cn.Execute(QStringLiteral("DROP INDEX IF EXISTS ix_warehouse_djlx_netid_djrq"));
                            if (from < 3)
                                cn.Execute(QStringLiteral(
                                    "DROP INDEX IF EXISTS "
                                    "ix_warehouse_djlx_netid_djrq_hpbm_hpmc_hpgg_hpmaindw_ckmc_ph_cklx_hpsl_shpsl_hpje; "
                                    "DROP INDEX IF EXISTS ix_warehouse_hpbm_hpmc_unitid_djrq_djlx_cklx_ph_hpsl_shpsl_hpje"));
                            if (from < 4)
                                cn.Execute(QStringLiteral("DROP INDEX IF EXISTS ix_warehouse_goods"));
                        }}});
    // The ledger's stock totals (common/stocktotals.h): the stock rows' sums
    // per unit, voucher type, warehouse, goods key and the class of a row's
    // values, derived from warehouse and kept by triggers on it; one row per
    // class, unique by its key as stored (the texts compared exactly, the
    // unit without regard to case); and the record of the version they were
    // derived by.
    registerTable(Table{"warehouse_totals",
                        {{"netid", T::Text, {}},
                         {"djlx", T::Text, {}},
                         {"ckmc", T::Text, {}},
                         {"hpbm", T::Text, {}},
                         {"hpmc", T::Text, {}},
                         {"hpgg", T::Text, {}},
                         {"hpmaindw", T::Text, {}},
                         {"hs", T::Integer, {}},   // sign of hpsl: 1, -1, 0; 2 for Null
                         {"ss", T::Integer, {}},   // sign of shpsl, the same
                         {"js", T::Integer, {}},   // sign of hpje: 1, -1; 0 for 0 and Null
                         {"dn", T::Integer, {}},   // 1 when shpdj is Null
                         {"role", T::Integer, {}}, // trimmed cklx: 1 成品, 2 原料, 0 any other
                         {"hpsl", T::Double, {}},  // the class's sums (Null for a Null class)
                         {"shpsl", T::Double, {}},
                         {"hpje", T::Double, {}},
                         {"shpdj", T::Double, {}},
                         {"n", T::Integer, {}}},   // its rows
                        {Index{"ix_warehouse_totals_key",
                               {"netid", "djlx", "ckmc COLLATE BINARY", "hpbm COLLATE BINARY", "hpmc COLLATE BINARY",
                                "hpgg COLLATE BINARY", "hpmaindw COLLATE BINARY", "hs", "ss", "js", "dn", "role"},
                               true,
                               true}}});
    registerTable(Table{"warehouse_totals_run", {{"bb", T::Integer, {}}}});
    // Drafts: the draft lists and opening a draft by its identity.
    registerTable(Table{"warehouse_cg", voucherLineColumns(),
                        {indexOn("warehouse_cg", {"djid"}), indexOn("warehouse_cg", {"myid"}),
                         indexOn("warehouse_cg", {"djlx", "djrq"})},
                        {}});
}
