// The chart of accounts editor and account picker: the whole of BaseHjkm in
// the account family of the editor frame. Opened with "窗体调用" it edits;
// with any other tag it also picks, answering the account's path of names.
// Its changes stay in the unit (no Net).

#include "basedata/BaseEditorFrame/accounteditor.h"

namespace {

EditorMessage note(const char *text, int focus = EditorMessage::Unchanged)
{
    return {QString::fromUtf8(text), QStringLiteral("提示信息"), 64, focus};
}

EditorSpec spec()
{
    EditorSpec s;
    s.progId = QStringLiteral("PlumeBaseHjkm.clsBaseHjkm");
    s.formName = QStringLiteral("frmBaseHjkm");
    s.caption = QStringLiteral("会计科目");
    s.widthTwips = 6540;
    s.collapsedHeightTwips = 4770;
    s.expandedHeightTwips = 5145;
    s.topTwips = 450;
    s.table = QStringLiteral("BaseHjkm");
    s.listColumns = QStringLiteral("MyID, KmBm, Kmmc, Kmzl, Ykzj, HjPower, kmjm");
    s.idColumn = QStringLiteral("MyID");
    s.locateColumn = QStringLiteral("Kmbm");
    s.locateTip = QStringLiteral("录入编码可实现记录快速定位");
    // A box holding one of the chart's refused characters is emptied.
    s.locateTyped = BoxChars::None;
    s.locateEmptied = BoxChars::Accounts;
    s.boxes = {{QStringLiteral("Kmmc"), QStringLiteral("科目全名"), 25, BoxChars::None, BoxChars::Accounts, BoxKind::Text},
               {QStringLiteral("KmBm"), QStringLiteral("科目编号"), 25, BoxChars::None, BoxChars::Accounts, BoxKind::Text},
               {QStringLiteral("kmjm"), QStringLiteral("科目简名"), 25, BoxChars::None, BoxChars::Accounts, BoxKind::Text},
               {QStringLiteral("Ykzj"), QStringLiteral("用户注解"), 25, BoxChars::None, BoxChars::Accounts, BoxKind::Text}};
    // No new top-level account: the tree shows no button for one.
    s.treeButtons[0] = false;

    // Add: a selected account that takes children, both names, then neither
    // held by another account. Change: both names, the right to rename,
    // then code and name held twice or by another account.
    s.addSteps = {EditorStep::Path, EditorStep::Member, EditorStep::Required, EditorStep::Duplicates};
    s.changeSteps = {EditorStep::Required, EditorStep::Member, EditorStep::HeldTwice, EditorStep::Duplicates};
    s.pathMissing = note("请先建立主项目");
    s.required = {{{1}, note("请输入科目全名", 1)}, {{2}, note("请输入科目编号", 2)}};
    s.unique = {{1, note("科目名称不能重复", 1), false}, {2, note("科目编号不能重复", 2), false}};
    s.heldTwice = {1, 0};
    s.heldTwiceWhen = QStringLiteral("Kmmc");
    s.changeUnique = {1, 0};

    s.account.answerNames = true;
    s.account.moves = true;
    s.account.changeNeedsRight = false;
    s.account.incompleteAdd = {};
    s.account.incompleteChange = {};
    s.account.addRefused = note("此项目下不能增加");
    s.account.hasChildren = note("此项录包含子项,不能删除");
    s.account.confirmDelete = {QStringLiteral("确定要删除此项目吗?"), QStringLiteral("请确认"), 36, EditorMessage::Unchanged};

    s.printKey = QStringLiteral("会计科目");
    s.printTitle = QStringLiteral("会计科目");
    s.printIndexCaption = QStringLiteral("索引编号：");
    s.printAllWord = QStringLiteral("所有会计科目");
    s.printColumns = {QStringLiteral("kmbm"), QStringLiteral("kmmc"), QStringLiteral("kmjm")};
    s.printCaptions = {QStringLiteral("科目编码"), QStringLiteral("科目名称"), QStringLiteral("科目简名")};
    return s;
}

} // namespace

void registerPlumeBaseHjkm()
{
    registerForm<AccountEditor>(QStringLiteral("PlumeBaseHjkm.clsBaseHjkm"), spec());
}
