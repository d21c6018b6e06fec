// The income types below "收入类" "营业外收入" (tag "srlx").

#include "basedata/BaseEditorFrame/accounteditor.h"
#include "basedata/BaseEditorFrame/accountspecs.h"

namespace {

// Registers the shared AccountEditor for one category under one top account, with no form class of
// its own. spec() supplies only the words; accountSpec makes the EditorSpec from them.
EditorSpec spec()
{
    AccountWords w;
    w.progId = QStringLiteral("PlumeBaseSrlx.clsBaseSrlx");
    w.formName = QStringLiteral("FrmBaseSrlx");
    w.caption = QStringLiteral("收入类型");
    w.top = QStringLiteral("收入类");
    w.categories = QStringList{"营业外收入"};
    w.codeLabel = QStringLiteral("类型编码:");
    w.nameLabel = QStringLiteral("收入类型:");
    w.duplicateName = QStringLiteral("收入类型不能重复！");
    w.duplicateNameChange = QStringLiteral("收入类型不能重复！");
    w.printKey = QStringLiteral("收入类型");
    w.printTitle = QStringLiteral("收入类型");
    w.printAll = QStringLiteral("所有收入类型");
    w.printCaptions = QStringList{"类型编码", "收入类型"};
    return accountSpec(w);
}

} // namespace

void registerPlumeBaseSrlx()
{
    // spec() is evaluated once per registration, and registerForm receives the finished spec
    // beside the ProgID.
    registerForm<AccountEditor>(QStringLiteral("PlumeBaseSrlx.clsBaseSrlx"), spec());
}
