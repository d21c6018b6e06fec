// The voucher look-up: the draft browser's list over the posted vouchers of
// every unit, opening the chosen one read-only.

#include "drafts/VoucherListFrame/voucherlistform.h"

namespace {

// Copies the draft browser's spec and overwrites what differs here, so a setting not assigned
// below keeps the draft browser's value, and a change to draftBrowser() reaches this list too.
VoucherList::VoucherListSpec lookUp()
{
    using namespace VoucherList;
    VoucherListSpec s = draftBrowser();
    s.formName = QStringLiteral("frmWork_CY");
    s.caption = QStringLiteral("单据");
    s.table = QStringLiteral("warehouse");
    // djid, ckbm and zybm get an empty heading and width 0: they are read with the row but take no
    // room in the grid.
    s.columns = {{QStringLiteral("netmc"), QStringLiteral(" 所属公司"), 1500},
                 {QStringLiteral("unit"), QStringLiteral(" 所属部门"), 1500},
                 {QStringLiteral("djlx"), QStringLiteral("单据类型"), 1500},
                 {QStringLiteral("djbm"), QStringLiteral("单据编号"), 2000},
                 {QStringLiteral("djrq"), QStringLiteral("日期"), 2000},
                 {QStringLiteral("ckmc"), QStringLiteral("仓库名称"), 1500},
                 {QStringLiteral("djid"), QString(), 0},
                 {QStringLiteral("ckbm"), QString(), 0},
                 {QStringLiteral("zybm"), QString(), 0},
                 {QStringLiteral("zymc"), QStringLiteral("经手人"), 1300}};
    s.typeTable = VoucherTypeTable::List::LookUp;
    // Goes in front of the id when a voucher is opened, so voucher P2 is asked for as 不可修改~P2.
    s.openTag = QStringLiteral("不可修改~");
    s.rerunOnBye = false;
    s.firstCalendar = {135, 2160};
    s.secondCalendar = {1980, 2160};
    PrintSpec &p = s.print;
    p.layoutKey = QStringLiteral("查阅");
    // Relabels the inherited first entry in place, so draftBrowser() must supply at least one
    // header entry.
    p.header.first().label = QStringLiteral("单据类型：");
    p.columnTitles = {QStringLiteral("所属公司"), QStringLiteral("所属部门"), QStringLiteral("单据类型"),
                      QStringLiteral("单据编号"), QStringLiteral("单据日期"), QStringLiteral("仓库名称"),
                      QStringLiteral("经手人")};
    // Seven fields in the order of the seven titles above; a column added to one needs its partner
    // in the other.
    p.fields = QStringLiteral("~netmc~unit~djlx~djbm~djrq~ckmc~zymc~");
    p.titleSuffix = QStringLiteral("单据记录");
    return s;
}

} // namespace

void registerPlumeWORKCY()
{
    registerForm<VoucherListForm>(QStringLiteral("PlumeWorkCy.clsWorkCY"), lookUp());
}
