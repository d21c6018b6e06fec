// The staff editor and picker: table BaseZy, answer number and name. The
// most used picker of the suite ("zy", "fjr", "basezy", …: one answer).

#include "basedata/BaseEditorFrame/treeeditor.h"

namespace {

// Fills an EditorSpec field by field for an editor with a tree, six text boxes and a two-part
// answer, and registers it under a ProgID. Each FrmBaseZy built runs staffSpec afresh and passes
// the result to TreeEditor. The checks refer to boxes by number, so boxes, required and unique
// have to stay in step.
EditorSpec staffSpec()
{
    const QString illegal = QStringLiteral("非法操作");
    EditorSpec s;
    s.progId = QStringLiteral("PlumeBaseZy.clsBaseZy");
    s.formName = QStringLiteral("FrmBaseZy");
    s.caption = QStringLiteral("职员");
    s.widthTwips = 6300;
    s.collapsedHeightTwips = 4845;
    // Gives 7380 twips, 2535 more than the collapsed height.
    s.expandedHeightTwips = 5220 + 2160;
    s.topTwips = 600;
    s.table = QStringLiteral("BaseZy");
    s.listColumns = QStringLiteral("zybm, zymc, myid, zytel, zydz, bz, ssbm, zyzl");
    s.orderBy = QStringLiteral("zybm");
    s.idColumn = QStringLiteral("myid");
    s.pathColumn = QStringLiteral("zyzl");
    s.leafColumn = QStringLiteral("zymc");
    s.locateColumn = QStringLiteral("zybm");
    s.locateTip = QStringLiteral("录入工号可实现记录快速定位");
    s.netWord = QStringLiteral("BaseZY");
    s.answerColumns = {QStringLiteral("zybm"), QStringLiteral("zymc")};
    s.companyCategory = true;
    s.treeButtons[0] = false;
    // The rules below count these from 1: 1 is the staff number and 2 the name, which is what
    // required and unique mean by 1 and 2. A box inserted ahead of them shifts both, and those
    // rules then need renumbering.
    s.boxes = {
        {QStringLiteral("ZyBm"), QStringLiteral("工 号:"), 10, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("ZyMc"), QStringLiteral("姓 名:"), 25, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("ssbm"), QStringLiteral("Email:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("zytel"), QStringLiteral("联系电话:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("zydz"), QStringLiteral("地 址:"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("bz"), QStringLiteral("备 注:"), 0, BoxChars::None, BoxChars::None, BoxKind::Text},
    };
    // Adding has a Path step, to which pathMissing belongs, while changing has HeldTwice instead.
    // The two lists also place Required and Illegal in opposite order, so copying one over the
    // other alters more than one check.
    s.addSteps = {EditorStep::Required, EditorStep::Path, EditorStep::Illegal, EditorStep::Duplicates};
    s.changeSteps = {EditorStep::Illegal, EditorStep::Required, EditorStep::HeldTwice, EditorStep::Duplicates};
    s.required = {{{1, 2}, {}}};
    s.pathMissing = {QStringLiteral("请先加入职员的种类"), QStringLiteral("请注意"), 0, EditorMessage::Tree};
    s.illegalChars = BoxChars::Basic;
    s.illegal = {QStringLiteral("录入内容含有非法字符！"), QStringLiteral("请注意"), 64, EditorMessage::Unchanged};
    s.unique = {{1, {QStringLiteral("职员编码不能重复！"), illegal, 0, 1}, false},
                {2, {QStringLiteral("职员姓名不能重复！"), illegal, 0, 2}, false}};
    s.heldTwice = {1, 0};
    s.heldTwiceWhen = QStringLiteral("zymc");
    s.changeUnique = {1, 0};
    s.stale = StaleRule::NetworkNamedRows;
    s.deleteCheck = DeleteCheck::SameRowNetwork;
    // The handler by code, the person in charge by name.
    s.namedByLines = {{QStringLiteral("zybm"), QStringLiteral("zybm")}, {QStringLiteral("fjr"), QStringLiteral("zymc")}};
    s.inUseWord = QStringLiteral("职员");
    s.printKey = QStringLiteral("职员");
    s.printTitle = QStringLiteral("公司职员名单");
    s.printIndexCaption = QStringLiteral("索引编号：");
    s.printAllWord = QStringLiteral("所有职员");
    // Paired with printCaptions by position, six of each; ssbm is the Email column here, as in its
    // box.
    s.printColumns = QStringList{"zybm", "zymc", "ssbm", "zytel", "zydz", "bz"};
    s.printCaptions = QStringList{"职员工号", "姓名", "Email", "联系电话", "地址", "备注"};
    return s;
}

class FrmBaseZy : public TreeEditor
{
public:
    FrmBaseZy() : TreeEditor(staffSpec()) {}
};

} // namespace

void registerPlumeBaseZy()
{
    registerForm<FrmBaseZy>(QStringLiteral("PlumeBaseZy.clsBaseZy"));
}
