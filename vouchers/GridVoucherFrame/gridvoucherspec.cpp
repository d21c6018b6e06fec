#include "gridvoucherspec.h"

#include "vouchers/frame/specfields.h"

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
    // The handler comes only from the staff picker, the remark is typed.
    HeaderField handler = Fields::handler(2);
    handler.buttonName = QStringLiteral("CmdZy");
    handler.pickerTag = QStringLiteral("basezy");
    HeaderField remark = Fields::typed(3, "bz", "备注:", Filter::None);
    remark.maxLength = 100;
    v.header = {handler, remark};
    v.noLineOnlyEmptyText = true;
    v.noLineFocus = -1;
    v.linesIncompleteMessage = QStringLiteral("数据不完整,不能过帐,请重新检查");
    v.linesIncompleteFocus = -1;
    v.print.header = Fields::boxPairs({{"单号:", 0}, {"日期:", 1}, {"经手人:", 2}});
    v.print.companyInTitle2 = false;
    v.print.tag = 1;
    return s;
}

} // namespace GridVoucherFrame
