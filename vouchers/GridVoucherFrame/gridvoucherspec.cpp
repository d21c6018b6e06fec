#include "gridvoucherspec.h"

#include "common/pickerrequest.h"

namespace GridVoucherFrame {

using namespace VoucherFrame;

GridVoucherSpec baseSpec()
{
    GridVoucherSpec s;
    VoucherTypeSpec &v = s.voucher;
    v.size = QSize(8685, 6825);
    v.dateKind = DateKind::DateTime;
    v.lockedBoxes = {1, 2}; // the date from the calendar, the handler from the picker
    v.boxCount = 4;
    HeaderField handler;
    handler.box = 2;
    handler.column = QStringLiteral("zymc");
    handler.caption = QStringLiteral("经手人(&J)");
    handler.button = true;
    handler.buttonName = QStringLiteral("CmdZy");
    handler.filter = Filter::None;
    handler.pickerProgId = QString::fromLatin1(Pickers::Staff);
    handler.pickerTag = QStringLiteral("basezy");
    handler.keptCode = QStringLiteral("zybm");
    handler.requiredMessage = QStringLiteral("请选择经手人！");
    HeaderField remark;
    remark.box = 3;
    remark.column = QStringLiteral("bz");
    remark.caption = QStringLiteral("备注:");
    remark.filter = Filter::None;
    remark.maxLength = 100;
    v.header = {handler, remark};
    v.noLineOnlyEmptyText = true;
    v.noLineFocus = -1;
    v.linesIncompleteMessage = QStringLiteral("数据不完整,不能过帐,请重新检查");
    v.linesIncompleteFocus = -1;
    v.print.header = {printed(QStringLiteral("单号:")), printedBox(0), printed(QStringLiteral("日期:")), printedBox(1),
                      printed(QStringLiteral("经手人:")), printedBox(2)};
    v.print.companyInTitle2 = false;
    v.print.tag = 1;
    return s;
}

} // namespace GridVoucherFrame
