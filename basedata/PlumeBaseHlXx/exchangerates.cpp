// The exchange rate list: table BaseHL. A flat list with a rate box whose
// exchange value is derived, never typed; a stored currency keeps its code
// and name; the answer (tag "hlxx") is code~name~exchange value~rate; no
// Net notices, no MyID.

#include "basedata/BaseEditorFrame/exchangerate.h"
#include "basedata/BaseEditorFrame/flateditor.h"
#include "basedata/BaseEditorFrame/flatspecs.h"
#include "platform/vbhelpers.h"

#include <QLineEdit>

namespace {

enum Box { Code = 1, Name, Rate, Value };

EditorSpec rateSpec()
{
    FlatWords w;
    w.progId = QStringLiteral("PlumeBaseHlXx.clsBaseHlXx");
    w.formName = QStringLiteral("FrmBaseHlXx");
    w.caption = QStringLiteral("汇率信息");
    w.table = QStringLiteral("BaseHL");
    w.code = QStringLiteral("BzBm");
    w.name = QStringLiteral("BzMc");
    w.codeLabel = QStringLiteral("币种编码:");
    w.nameLabel = QStringLiteral(" 币   种:");
    w.tip = QStringLiteral("录入币种可实现记录快速定位");
    w.duplicateCode = QStringLiteral("币种编码不能重复！");
    w.duplicateName = QStringLiteral("币种名称不能重复！");
    w.headers = QStringList{"币种编码", "币种", "汇率", "对换价"};
    w.widths = {1400, 1400, 1100, 1400};
    w.printTitle = QStringLiteral("今日外汇对换牌价");
    w.printAll = QStringLiteral("所有货币");
    w.printCaptions = QStringList{"币种编码", "币种名称", "币种汇率", "对换价"};
    w.folded = 2955;
    w.expanded = 4890;
    w.nameLength = 10;
    EditorSpec s = flatSpec(w);
    s.listColumns = QStringLiteral("BzBm, BzMc, hl_HL, hl_DKJ");
    s.orderBy = QStringLiteral("rowid"); // the table's own order
    // Pasted characters in the code and name are caught before a write.
    s.boxes[0].emptied = BoxChars::None;
    s.boxes[1].emptied = BoxChars::None;
    s.boxes.append({QStringLiteral("hl_HL"), QStringLiteral(" 汇   率:"), 10, BoxChars::None, BoxChars::None,
                    BoxKind::DecimalText});
    s.boxes.append({QStringLiteral("hl_DKJ"), QStringLiteral("对换价:"), 10, BoxChars::None, BoxChars::None,
                    BoxKind::Text});
    s.answerColumns = {w.code, w.name, QStringLiteral("hl_DKJ"), QStringLiteral("hl_HL")};
    s.illegalChars = BoxChars::Full;
    s.illegal = {QStringLiteral("录入内容含有非法字符！"), QStringLiteral("请注意"), 64, EditorMessage::Unchanged};
    s.required = {{{Code, Name, Rate}, {}}};
    s.changeSteps = {EditorStep::Illegal, EditorStep::Required, EditorStep::Member, EditorStep::HeldTwice,
                     EditorStep::Duplicates};
    s.heldTwice = {0, 1};
    s.heldTwiceWhen = w.code;
    s.changeUnique = {0, 1};
    s.placeholderChanges = true;
    s.printColumns = QStringList{"bzbm", "bzmc", "hl_hl", "hl_dkj"};
    return s;
}

EditorMessage refusal(const char *text, int focus)
{
    return {QString::fromUtf8(text), QStringLiteral("非法操作"), 0, focus};
}

class FrmBaseHlXx : public FlatEditor
{
public:
    FrmBaseHlXx() : FlatEditor(rateSpec()) { box(Value)->setReadOnly(true); }

protected:
    QString answerTag() const override { return QStringLiteral("hlxx"); }

    // Leaving any box checks the rate while a rate or a value is shown.
    void onBoxLeft(int index) override
    {
        if (m_checking || (boxText(Rate).isEmpty() && boxText(Value).isEmpty()))
            return;
        if (!rateShown())
            return;
        box(index)->setText(ExchangeRate::trimDecimalZeros(boxText(index)));
        box(Rate)->setText(ExchangeRate::trimDecimalZeros(boxText(Rate)));
        box(Value)->setText(ExchangeRate::exchangeValue(vb::Val(boxText(Rate))));
    }

    // Add and Change write the rate checked and its exchange value derived
    // from it, never box 4 as it happens to stand; a stored currency keeps
    // its code and name.
    bool memberCheck(bool adding) override
    {
        if (!rateShown())
            return false;
        box(Rate)->setText(ExchangeRate::acceptedRate(boxText(Rate)));
        box(Value)->setText(ExchangeRate::exchangeValue(vb::Val(boxText(Rate))));
        if (adding || onPlaceholder())
            return true;
        const QString code = stored(codeColumn()).toText().trimmed(), name = stored(nameColumn()).toText().trimmed();
        if (boxText(Code) != code && !code.isEmpty()) {
            message(refusal("币种编码不能修改，只能增加或删除", Code));
            return false;
        }
        if (boxText(Name) != name && !name.isEmpty()) {
            message(refusal("币种不能修改，只能增加或删除", Name));
            return false;
        }
        return true;
    }

private:
    // The rate box holds a rate; else the message, and the rate of the
    // grid's row comes back.
    bool rateShown()
    {
        if (!ExchangeRate::acceptedRate(boxText(Rate)).isEmpty())
            return true;
        m_checking = true;
        message({QStringLiteral("汇率数据为 0 或包含非法数据"), QStringLiteral("非法操作"), 64, EditorMessage::Unchanged});
        box(Rate)->setText(onPlaceholder() ? QString() : stored(QStringLiteral("hl_HL")).toText().trimmed());
        m_checking = false;
        return false;
    }

    bool m_checking = false;
};

} // namespace

void registerPlumeBaseHlXx()
{
    registerForm<FrmBaseHlXx>(QStringLiteral("PlumeBaseHlXx.clsBaseHlXx"));
}
