// The held sales ("临时票证"): the voucher list of the sales the point of
// sale held or kept when it closed (drafts of "销售" for the customer
// "个人"); a chosen sale goes back to the point-of-sale screen.
#include "drafts/VoucherListFrame/voucherlistform.h"

#include "common/vouchertypes.h"

#include "platform/vbhelpers.h"

namespace {

VoucherList::VoucherListSpec heldSales()
{
    using namespace VoucherList;
    VoucherListSpec s = draftBrowser();
    s.formName = QStringLiteral("frmWorkPoscG");
    s.caption = QStringLiteral("临时票证");
    s.widthTwips = 7425;
    s.placement = Placement::Top450;
    s.collapse = {4665, 3300, true, true, 450, true};
    s.columns[2].widthTwips = 2000; // djbm
    s.columns[3].widthTwips = 2000; // djrq
    s.fixed = Condition::equals(QStringLiteral("djlx"), QString::fromUtf8(VoucherType::Sale))
              && Condition::equals(QStringLiteral("dwmc"), QStringLiteral("个人"));
    s.typeList.clear();
    s.paymentOptions = false;
    // A sale goes to the running point-of-sale screen, asked for by its
    // ProgID alone with the sale's identity, and the list closes.
    s.component = [](const QString &type) {
        return vb::Trim(type) == QString::fromUtf8(VoucherType::Sale) ? QStringLiteral("Plumeworkpossale.clsWORKPOSSALE")
                                                                       : QString();
    };
    s.openTag.clear();
    s.closeAfterOpen = true;
    s.fromButton = QStringLiteral("cmdFrom");
    s.fromCaption = QStringLiteral("日期从:");
    s.toButton = QStringLiteral("cmdTo");
    s.toCaption = QStringLiteral("到:");
    s.firstCalendar = {1350, 1620};
    s.secondCalendar = {3150, 855};
    s.pickerFocusesBox = true;
    s.underline = true;
    PrintSpec &p = s.print;
    p.layoutKey = QStringLiteral("销售草稿");
    p.header = {{QStringLiteral("索引单号："), Printed::Box, 0},
                {QStringLiteral("开始日期："), Printed::Box, 1},
                {QStringLiteral("结束日期："), Printed::Box, 2},
                {QStringLiteral("仓库："), Printed::Box, 3},
                {QStringLiteral("经手人："), Printed::Box, 4}};
    p.titleSuffix = QStringLiteral("销售临时票证记录");
    p.rerunOnPrintOff = false;
    return s;
}

} // namespace

void registerPlumeWorkPoscG()
{
    registerForm<VoucherListForm>(QStringLiteral("Plumeworkposcg.clsWORKPOSCG"), heldSales());
}
