// The trading partner editor and picker: table BaseDw, answer code, name and
// licence number. A partner's code and name are fixed once it has a code.

#include "basedata/BaseEditorFrame/treeeditor.h"

namespace {

// Describes the trading partner window as data and adds one rule of its own. partnerSpec fills an
// EditorSpec with the table, boxes, check steps, messages and print layout; FrmBaseDw hands it to
// TreeEditor, which does the editing and picking. The step lists call for the Member step on a
// change but not on an add, and memberCheck is written to match. registerPlumeBaseDw makes the
// form known by its program id, which has to happen before a window is created.
EditorSpec partnerSpec()
{
    const QString illegal = QStringLiteral("非法操作");
    EditorSpec s;
    s.progId = QStringLiteral("PlumeBaseDw.clsBaseDw");
    s.formName = QStringLiteral("FrmBaseDw");
    s.caption = QStringLiteral("往来单位");
    s.widthTwips = 7815;
    s.collapsedHeightTwips = 6475;
    s.expandedHeightTwips = 6475 + 3480;
    s.topTwips = 450;
    s.table = QStringLiteral("BaseDw");
    s.listColumns = QStringLiteral("dwbm, dwmc, sygd, dwsh, dwyh, dwlxr, dwtel, xkzh, dwdz, myid, bz, dwzl");
    s.orderBy = QStringLiteral("dwmc");
    s.idColumn = QStringLiteral("myid");
    s.pathColumn = QStringLiteral("dwzl");
    s.leafColumn = QStringLiteral("dwmc");
    s.locateColumn = QStringLiteral("dwbm");
    s.batch = true;
    s.netWord = QStringLiteral("BaseDw");
    // A pick answers these columns in this order, joined by "~": code 001, name 批发商 and licence
    // X-1 give "001~批发商~X-1".
    s.answerColumns = {QStringLiteral("dwbm"), QStringLiteral("dwmc"), QStringLiteral("xkzh")};
    s.defaultCategories = QStringLiteral("客户,供应商");
    // The order gives the numbers: box 0 is the locate box, so Dwbm is box 1, DwMc box 2 and bz
    // box 10. The required and unique lists below and memberCheck refer to boxes 1 and 2 by
    // number, so an entry put in front of them shifts all of these.
    s.boxes = {
        {QStringLiteral("Dwbm"), QStringLiteral("单位编码:"), 10, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("DwMc"), QStringLiteral("单位名称:"), 25, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("dwsh"), QStringLiteral("税 号:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("dwyh"), QStringLiteral("开户银行及帐号:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("dwlxr"), QStringLiteral("联系人:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("dwtel"), QStringLiteral("电 话:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("Sygd"), QStringLiteral("信誉额度:"), 8, BoxChars::Basic, BoxChars::Basic, BoxKind::Decimal},
        {QStringLiteral("XkZh"), QStringLiteral("药品经营许可证:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("dwdz"), QStringLiteral("地 址:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("bz"), QStringLiteral("备 注:"), 0, BoxChars::None, BoxChars::Basic, BoxKind::Text},
    };
    s.addSteps = {EditorStep::Required, EditorStep::Path, EditorStep::Duplicates};
    s.changeSteps = {EditorStep::Member, EditorStep::HeldTwice, EditorStep::Duplicates};
    s.required = {{{1, 2}, {}}};
    s.pathMissing = {QStringLiteral("请先加入往来单位的种类"), QStringLiteral("请注意"), 0, EditorMessage::Tree};
    s.unique = {{1, {QStringLiteral("单位编码不能重复！"), illegal, 0, 1}, false},
                {2, {QStringLiteral("单位名称不能重复！"), illegal, 0, 2}, false}};
    s.heldTwice = {0, 1};
    s.heldTwiceWhen = QStringLiteral("dwbm");
    s.stale = StaleRule::NamedRows;
    s.deleteCheck = DeleteCheck::SameRowAlways;
    s.namedByLines = {{QStringLiteral("dwbm"), QStringLiteral("dwbm")}};
    s.inUseWord = QStringLiteral("往来单位");
    s.printKey = QStringLiteral("往来单位");
    s.printTitle = QStringLiteral("往来单位报表");
    s.printIndexCaption = QStringLiteral("索引单位编号：");
    s.printAllWord = QStringLiteral("全部单位");
    // Columns and captions are paired by position, ten of each, so one cannot be added or moved
    // without the other.
    s.printColumns = QStringList{"dwbm", "dwmc", "sygd", "dwsh", "dwyh", "dwlxr", "dwtel", "xkzh", "dwdz", "bz"};
    s.printCaptions = QStringList{"单位编码", "单位名称", "信誉度", "税号", "银行帐号",
                                  "联系人", "电话", "许可证号", "地址", "备注"};
    return s;
}

class FrmBaseDw : public TreeEditor
{
public:
    FrmBaseDw() : TreeEditor(partnerSpec()) {}

protected:
    // Code and name of a coded partner never change: a new partner is added
    // and the old one deleted instead.
    bool memberCheck(bool adding) override
    {
        if (adding || stored(QStringLiteral("dwbm")).toText().trimmed().isEmpty())
            return true;
        // The stored values are trimmed so that blanks in the row do not make an untouched partner
        // look renamed. The comparison is exact, so changing only the case, "ab1" to "AB1", is
        // refused too.
        if (boxText(1) != stored(QStringLiteral("dwbm")).toText().trimmed()
            || boxText(2) != stored(QStringLiteral("dwmc")).toText().trimmed()) {
            message({QStringLiteral("单位名称不能修改，只能增加或删除"), QStringLiteral("非法操作"), 0, 1});
            return false;
        }
        return true;
    }
};

} // namespace

void registerPlumeBaseDw()
{
    registerForm<FrmBaseDw>(QStringLiteral("PlumeBaseDw.clsBaseDw"));
}
