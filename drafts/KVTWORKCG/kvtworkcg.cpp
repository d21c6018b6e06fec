#include "kvtworkcg.h"

#include "drafts/VoucherListFrame/voucherlistform.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "shell/OlderHub/memoclass.h"

namespace {

// The texts and colours the older build keeps in its string table are the
// draft browser's; what differs is the data below.
VoucherList::VoucherListSpec olderBrowser(bool drafts)
{
    using namespace VoucherList;
    VoucherListSpec s = draftBrowser();
    s.table = drafts ? QStringLiteral("warehouse_cg") : QStringLiteral("warehouse");
    s.columns.removeFirst(); // no unit column
    s.typeList = VoucherTypeTable::typeListEntries(VoucherTypeTable::List::Older);
    s.typeTable = VoucherTypeTable::List::Older;
    // Posted vouchers open read-only; a draft (the "草稿" mode) opens to be edited.
    s.openTag = drafts ? QStringLiteral("~") : QStringLiteral("不可修改~");
    s.rerunOnActivate = false;
    s.rerunOnBye = false;
    s.collapse.hidesCalendars = false;
    s.warehousePicker = QStringLiteral("KVTBASECK");
    s.staffPicker = QStringLiteral("KVTBASEZY");
    PrintSpec &p = s.print;
    p.titleValue = 3; // the older hub's shared value 3
    p.minimise = false;
    p.saveLayout = false;
    p.rerunOnPrintOff = false;
    p.rerunAfterPrint = true;
    return s;
}

} // namespace

void KVTWORKCG::Working(MemoClass *memo, int lIndex)
{
    if (!memo)
        return;
    memo->handOver(lIndex);
    int first = 0, index = 0;
    qint32 caller = 0;
    QString tag;
    memo->ReadHandOver(first, index, caller, tag);
    m_form = new VoucherListForm(olderBrowser(vb::Trim(tag) == QStringLiteral("草稿")), memo, lIndex);
    m_form->start();
}

void registerKVTWORKCG()
{
    ProgIdRegistry::registerClass(QStringLiteral("临时票证.KVTWORKCG"), [] { return new KVTWORKCG; });
}
