// The purchase type list: table BaseJhLx with a MyID, replicated ("Net"
// with "BaseJhLx"), the stale-row rule on Change and Delete.

#include "basedata/BaseEditorFrame/flateditor.h"
#include "basedata/BaseEditorFrame/flatspecs.h"

namespace {

// Registers a code-and-name editor whose rows also carry an id. purchaseTypeSpec starts from the
// flat spec, then sets the list columns, the id, the net word and the stale rule; FrmBaseJhLx only
// hands the result to FlatEditor.
EditorSpec purchaseTypeSpec()
{
    FlatWords w;
    w.progId = QStringLiteral("PlumeBaseJhlx.clsBaseJhLx");
    w.formName = QStringLiteral("FrmBaseJhLx");
    w.caption = QStringLiteral("进货类型");
    w.table = QStringLiteral("BaseJhLx");
    w.code = QStringLiteral("JhLxBm");
    w.name = QStringLiteral("JhLx");
    w.codeLabel = QStringLiteral("进货类型编码:");
    w.nameLabel = QStringLiteral("进货类型:");
    w.tip = QStringLiteral("录入编码可实现记录快速定位");
    w.duplicateCode = QStringLiteral("编码不能重复！");
    w.duplicateName = QStringLiteral("进货类型不能重复！");
    w.headers = QStringList{"进货类型编码", "", "进货类型"};
    // One width per header, in the order of listColumns below: the middle 0 belongs to MyID, whose
    // header is empty too, so the id is listed without taking up room. The print captions leave it
    // out.
    w.widths = {2400, 0, 2400};
    w.printTitle = QStringLiteral("进货类型");
    w.printAll = QStringLiteral("所有进货类型");
    w.printCaptions = QStringList{"进货类型编码", "进货类型"};
    w.folded = 3150;
    w.expanded = 4725;
    EditorSpec s = flatSpec(w);
    s.listColumns = QStringLiteral("JhLxBm, MyID, JhLx");
    s.idColumn = QStringLiteral("MyID");
    s.hasRowId = true;
    s.netWord = QStringLiteral("BaseJhLx");
    s.stale = StaleRule::NamedRows;
    return s;
}

class FrmBaseJhLx : public FlatEditor
{
public:
    FrmBaseJhLx() : FlatEditor(purchaseTypeSpec()) {}
};

} // namespace

void registerPlumeBaseJhlx()
{
    registerForm<FrmBaseJhLx>(QStringLiteral("PlumeBaseJhlx.clsBaseJhLx"));
}
