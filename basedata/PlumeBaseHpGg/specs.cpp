// The goods pack size list: table BaseHpGg; answer code~name. The
// locate text prefixes codes or names; Active shows every row again.

#include "basedata/BaseEditorFrame/flateditor.h"
#include "basedata/BaseEditorFrame/flatspecs.h"

namespace {

// Describes a flat code-and-name editor as data and registers it under a ProgID. Each FrmBaseHpGg
// built calls packSizeSpec, which fills in the words and sizes, has flatSpec turn them into an
// EditorSpec and sets three switches on the result before FlatEditor receives it.
EditorSpec packSizeSpec()
{
    FlatWords w;
    w.progId = QStringLiteral("PlumeBaseHpGg.clsBaseHpGg");
    w.formName = QStringLiteral("FrmBaseHpGg");
    w.caption = QStringLiteral("药品规格");
    w.table = QStringLiteral("BaseHpGg");
    w.code = QStringLiteral("GgBm");
    w.name = QStringLiteral("HpGG");
    w.codeLabel = QStringLiteral("规格编码:");
    w.nameLabel = QStringLiteral("药品规格:");
    w.tip = QStringLiteral("录入编码可实现记录快速定位");
    w.duplicateCode = QStringLiteral("规格编码不能重复！");
    w.duplicateName = QStringLiteral("药品规格不能重复！");
    w.headers = QStringList{"规格编码", "药品规格"};
    w.widths = {2600, 2700};
    w.printTitle = QStringLiteral("药品规格信息");
    w.printAll = QStringLiteral("所有药品规格");
    w.printCaptions = QStringList{"药品规格编码", "药品规格名称"};
    w.folded = 2885;
    w.expanded = 4485;
    EditorSpec s = flatSpec(w);
    s.placeholderChanges = true;
    s.locateByName = true;
    s.clearLocateOnActive = true;
    return s;
}

class FrmBaseHpGg : public FlatEditor
{
public:
    FrmBaseHpGg() : FlatEditor(packSizeSpec()) {}
};

} // namespace

void registerPlumeBaseHpGg()
{
    // Repeats the literal given to progId in packSizeSpec; the two are written out separately, so
    // a rename has to change both.
    registerForm<FrmBaseHpGg>(QStringLiteral("PlumeBaseHpGg.clsBaseHpGg"));
}
