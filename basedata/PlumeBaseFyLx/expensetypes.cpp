// The expense types: the three expense categories below "支出类" (tags "fylx", "fy").

#include "basedata/BaseEditorFrame/accounteditor.h"
#include "basedata/BaseEditorFrame/accountspecs.h"

namespace {

// Fills an AccountWords with the wording and categories of this window, lets accountSpec turn it
// into a full EditorSpec and registers the shared AccountEditor with the result, adding no
// behaviour of its own.
EditorSpec spec()
{
    AccountWords w;
    w.progId = QStringLiteral("PlumeBaseFyLx.clsBaseFyLx");
    w.formName = QStringLiteral("FrmBaseFyLx");
    w.caption = QStringLiteral("费用类型");
    w.top = QStringLiteral("支出类");
    w.categories = QStringList{"营业费用", "管理费用", "财务费用"};
    w.codeLabel = QStringLiteral("费用编码:");
    w.nameLabel = QStringLiteral("费用名称:");
    w.duplicateName = QStringLiteral("费用名称不能重复！");
    w.duplicateNameChange = QStringLiteral("费用名称不能重复！");
    w.printKey = QStringLiteral("费用名称");
    w.printTitle = QStringLiteral("费用名称");
    w.printAll = QStringLiteral("所有费用");
    w.printCaptions = QStringList{"费用名称编码", "费用名称"};
    return accountSpec(w);
}

} // namespace

void registerPlumeBaseFyLx()
{
    // spec() runs here, at registration, not when a window is opened.
    registerForm<AccountEditor>(QStringLiteral("PlumeBaseFyLx.clsBaseFyLx"), spec());
}
