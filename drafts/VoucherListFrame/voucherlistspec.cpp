/*
 * Fills in the settings of the draft list and returns them by value, so a caller can alter its own
 * copy. What is not assigned here keeps the default of VoucherListSpec, among them djlx and djid
 * as the fields used to open a row. The parts are tied together only by field name and position,
 * so matching lists have to change together.
 */
#include "voucherlistspec.h"

namespace VoucherList {

VoucherListSpec draftBrowser()
{
    VoucherListSpec s;
    s.formName = QStringLiteral("frmWork_CG");
    s.caption = QStringLiteral("草搞单据");
    s.table = QStringLiteral("warehouse_cg");
    // The columns of width 0 are hidden, not left out: djid must be in the row, since openTag and
    // its value, such as "~D1", name the voucher to open.
    s.columns = {{QStringLiteral("unit"), QStringLiteral("单位名称"), 1000},
                 {QStringLiteral("djlx"), QStringLiteral("单据类型"), 1500},
                 {QStringLiteral("djbm"), QStringLiteral("单据编号"), 2500},
                 {QStringLiteral("djrq"), QStringLiteral("日期"), 2200},
                 {QStringLiteral("ckmc"), QStringLiteral("仓库名称"), 1500},
                 {QStringLiteral("djid"), QString(), 0},
                 {QStringLiteral("ckbm"), QString(), 0},
                 {QStringLiteral("zybm"), QString(), 0},
                 {QStringLiteral("zymc"), QStringLiteral("经手人"), 1500}};
    s.typeList = VoucherTypeTable::typeListEntries(VoucherTypeTable::List::Drafts);
    s.typeTable = VoucherTypeTable::List::Drafts;
    s.openTag = QStringLiteral("~");
    PrintSpec &p = s.print;
    p.layoutKey = QStringLiteral("临时票证");
    p.header = {{QStringLiteral("临时票证类型："), Printed::TypeText},
                {QString(), Printed::Nothing},
                {QStringLiteral("索引单号："), Printed::Box, 0},
                {QStringLiteral("付款类型："), Printed::Payment},
                {QStringLiteral("开始日期："), Printed::Box, 1},
                {QStringLiteral("结束日期："), Printed::Box, 2},
                {QStringLiteral("仓库："), Printed::Box, 3},
                {QStringLiteral("经手人："), Printed::Box, 4}};
    p.columnTitles = {QStringLiteral("单据类型"), QStringLiteral("单据编号"), QStringLiteral("单据日期"),
                      QStringLiteral("仓库名称"), QStringLiteral("经手人")};
    // Names its five fields in the order of columnTitles.
    p.fields = QStringLiteral("~djlx~djbm~djrq~ckmc~zymc~");
    p.titleSuffix = QStringLiteral("临时票证记录");
    return s;
}

} // namespace VoucherList
