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
// reports read.
QStringList periodIndexColumns()
{
    return {"djlx", "netid", "djrq", "hpbm", "hpmc", "hpgg", "hpmaindw", "ckmc", "ph", "cklx", "hpsl", "shpsl", "hpje"};
}

} // namespace

void registerVoucherTables()
{
    // Posted lines: numbering (type, unit, day), the number check, closing
    // dates, the ledger's period rules (type, unit, day: each unit's newest
    // closing and the rows after it; the goods columns the reports sum
    // ride along, so a report over a range reads the index alone), the
    // voucher and line identities, and a goods item's stock: the batch list
    // reads a goods item's lines of the unit since the closing from its
    // index alone, so its cost does not depend on how the lines lie
    // scattered through the table; a salesman's sales of a month (type,
    // salesman, day).
    // Version 2: the period index carries the goods columns.
    registerTable(Table{"warehouse", voucherLineColumns(),
                        {indexOn("warehouse", {"djlx", "unitid", "djrq"}), indexOn("warehouse", {"djbm", "unitid"}),
                         indexOn("warehouse", {"djlx", "djrq"}), indexOn("warehouse", periodIndexColumns()),
                         indexOn("warehouse", {"djid"}), indexOn("warehouse", {"myid"}),
                         indexOn("warehouse", {"djlx", "zymc", "djrq"}),
                         indexOn("warehouse", {"hpbm", "hpmc", "unitid", "djrq", "djlx", "cklx", "ph", "hpsl", "shpsl", "hpje"})},
                        {},
                        2,
                        {[](Connection &cn, int from) {
                            if (from < 2)
                                cn.Execute(QStringLiteral("DROP INDEX IF EXISTS ix_warehouse_djlx_netid_djrq"));
                        }}});
    // Drafts: the draft lists and opening a draft by its identity.
    registerTable(Table{"warehouse_cg", voucherLineColumns(),
                        {indexOn("warehouse_cg", {"djid"}), indexOn("warehouse_cg", {"myid"}),
                         indexOn("warehouse_cg", {"djlx", "djrq"})},
                        {}});
}
