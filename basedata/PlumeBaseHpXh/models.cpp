// The goods model (dosage form) list: table BaseHpXh; answer code~name.

#include "basedata/BaseEditorFrame/flateditor.h"
#include "basedata/BaseEditorFrame/flatspecs.h"

namespace {

// Builds a code-and-name editor whose answer is turned round on its way out. modelSpec asks for
// the name before the code, and the answerText override puts the code back in front, so the two
// must be changed together.
EditorSpec modelSpec()
{
    FlatWords w;
    w.progId = QStringLiteral("PlumeBaseHpXh.clsBaseHpXh");
    w.formName = QStringLiteral("FrmBaseHpXh");
    w.caption = QStringLiteral("药品型号");
    w.table = QStringLiteral("BaseHpXh");
    w.code = QStringLiteral("XhBm");
    w.name = QStringLiteral("HpXh");
    w.codeLabel = QStringLiteral("编 码:");
    w.nameLabel = QStringLiteral("剂 型:");
    w.tip = QStringLiteral("录入编码可实现记录快速定位");
    w.duplicateCode = QStringLiteral("型号编码不能重复！");
    w.duplicateName = QStringLiteral("药剂型号不能重复！");
    w.headers = QStringList{"型号编码", "药剂型号"};
    w.widths = {2600, 2700};
    w.printTitle = QStringLiteral("药剂型号信息");
    w.printAll = QStringLiteral("所有药品型号");
    w.printCaptions = QStringList{"药剂型号编码", "药剂型号名称"};
    EditorSpec s = flatSpec(w);
    s.placeholderChanges = true;
    // A row without a name answers nothing.
    s.answerColumns = {w.name, w.code};
    return s;
}

class FrmBaseHpXh : public FlatEditor
{
public:
    FrmBaseHpXh() : FlatEditor(modelSpec()) {}

protected:
    std::optional<QString> answerText() override
    {
        const std::optional<QString> nameFirst = FlatEditor::answerText();
        // No answer from the base stays no answer instead of becoming a bare ~.
        if (!nameFirst)
            return std::nullopt;
        const QStringList p = nameFirst->split(QLatin1Char('~'));
        // Name 片剂 and code 03 arrive as 片剂~03 and leave as 03~片剂. value() yields an empty string
        // for an absent part, where at() would need the index to exist.
        return p.value(1) + QLatin1Char('~') + p.value(0);
    }
};

} // namespace

void registerPlumeBaseHpXh()
{
    registerForm<FrmBaseHpXh>(QStringLiteral("PlumeBaseHpXh.clsBaseHpXh"));
}
