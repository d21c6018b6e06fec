// The fixed assets below "资产合计" "固定资产" (picker tag "gdzc").

#include "basedata/BaseEditorFrame/accounteditor.h"
#include "basedata/BaseEditorFrame/accountspecs.h"

namespace {

// Supplies the wording and the single category of this window as an AccountWords, which
// accountSpec expands into an EditorSpec for the shared AccountEditor; no form class is needed.
EditorSpec spec()
{
    AccountWords w;
    w.progId = QStringLiteral("PlumeBaseGdzc.clsBaseGdzc");
    w.formName = QStringLiteral("FrmBaseGdzc");
    w.caption = QStringLiteral("固定资产");
    w.top = QStringLiteral("资产合计");
    w.categories = QStringList{"固定资产"};
    w.codeLabel = QStringLiteral("资产编码:");
    w.nameLabel = QStringLiteral("资产名称:");
    w.duplicateName = QStringLiteral("资产名称不能重复！");
    w.duplicateNameChange = QStringLiteral("资产名称不能重复！");
    w.printKey = QStringLiteral("固定资产");
    w.printTitle = QStringLiteral("资产名称");
    w.printAll = QStringLiteral("所有固定资产");
    w.printCaptions = QStringList{"资产编码", "资产名称"};
    return accountSpec(w);
}

} // namespace

void registerPlumeBaseGdzc()
{
    // The program id appears here and in spec(), so a change to it has to be made in both places.
    registerForm<AccountEditor>(QStringLiteral("PlumeBaseGdzc.clsBaseGdzc"), spec());
}
