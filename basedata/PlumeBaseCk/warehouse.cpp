// The warehouse editor and picker: table BaseCk. Rows carry the network
// identity of the unit that made them; only the own unit's rows change. The
// tag "ck~checkbox" (two parts) picks several warehouses by their MyID.

#include "basedata/BaseEditorFrame/treeeditor.h"
#include "controls/KVTTree/kvttree.h"
#include "platform/rowidentity.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include <QLineEdit>

namespace {

EditorSpec warehouseSpec()
{
    const QString illegal = QStringLiteral("非法操作");
    EditorSpec s;
    s.progId = QStringLiteral("PlumeBaseCk.clsBaseCk");
    s.formName = QStringLiteral("FrmBaseCk");
    s.caption = QStringLiteral("仓库");
    s.widthTwips = 6135;
    s.collapsedHeightTwips = 2895;
    s.expandedHeightTwips = 4710;
    s.topTwips = 600;
    s.table = QStringLiteral("BaseCk");
    s.listColumns = QStringLiteral("netmc, ckbm, netid, myid, ckmc, ckzl, unitid, unit");
    // Sorting by category first keeps the leaves of one category together, by name within it.
    s.orderBy = QStringLiteral("ckzl, ckmc");
    s.idColumn = QStringLiteral("myid");
    s.pathColumn = QStringLiteral("ckzl");
    s.leafColumn = QStringLiteral("ckmc");
    s.locateColumn = QStringLiteral("ckbm");
    s.netWord = QStringLiteral("BaseCk");
    s.answerColumns = {QStringLiteral("ckbm"), QStringLiteral("ckmc"), QStringLiteral("netid")};
    s.companyCategory = true;
    s.treeButtons[0] = false;
    s.treeButtons[3] = true;
    s.treeName = QStringLiteral("KVTtree1");
    s.boxes = {
        {QStringLiteral("CkBm"), QStringLiteral("仓库编码:"), 15, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("CkMc"), QStringLiteral("仓库名称:"), 15, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("unit"), QStringLiteral("备 注："), 0, BoxChars::Full, BoxChars::Full, BoxKind::Text},
    };
    // Add asks for code and name before the category, the reverse of the vehicle editor. Change
    // begins with Member, so a row of another unit is refused before its contents are looked at.
    s.addSteps = {EditorStep::Required, EditorStep::Path, EditorStep::Duplicates};
    s.changeSteps = {EditorStep::Member, EditorStep::Required, EditorStep::Duplicates};
    s.required = {{{1, 2}, {}}};
    s.pathMissing = {QStringLiteral("请先加入仓库种类"), QStringLiteral("请注意"), 0, EditorMessage::Tree};
    // Code and name each have to be unique by themselves; the last number in each message is the
    // box it concerns.
    s.unique = {{1, {QStringLiteral("仓库编码不能重复！"), illegal, 0, 1}, false},
                {2, {QStringLiteral("仓库名称不能重复！"), illegal, 0, 2}, false}};
    s.stale = StaleRule::Always;
    s.deleteCheck = DeleteCheck::RereadNetwork;
    // The warehouse of a line, and the other warehouse of a transfer; lines
    // of other units name their own warehouses.
    s.namedByLines = {{QStringLiteral("ckbm"), QStringLiteral("ckbm"), QStringLiteral("netid"), QStringLiteral("netid")},
                      {QStringLiteral("fhckbm"), QStringLiteral("ckbm"), QStringLiteral("netid"), QStringLiteral("netid")}};
    s.inUseWord = QStringLiteral("仓库");
    s.printKey = QStringLiteral("仓库");
    s.printTitle = QStringLiteral("仓库报表");
    s.printIndexCaption = QStringLiteral("索引仓库编号：");
    s.printAllWord = QStringLiteral("全部仓库");
    s.printColumns = QStringList{"ckbm", "ckmc", "unit"};
    s.printCaptions = QStringList{"仓库编码", "仓库名称", "备 注"};
    return s;
}

class FrmBaseCk : public TreeEditor
{
public:
    FrmBaseCk() : TreeEditor(warehouseSpec()) {}

protected:
    // Exactly two parts ("ck~checkbox"): the first part answers and several
    // warehouses are ticked; any other tag stays whole.
    void takeTag(const QString &tag) override
    {
        // Only the number of parts counts, not the second word: "ck~checkbox" gives "ck" and
        // ticking, "ck~" does too because split keeps the empty part, while "ck" and "a~b~c" stay
        // whole and pick one warehouse.
        const QStringList parts = tag.split(QLatin1Char('~'));
        m_checkboxes = parts.size() == 2;
        m_callTag = m_checkboxes ? parts.first().trimmed() : tag;
    }
    void applyMode() override
    {
        // The base sets its own mode first and the check boxes are applied on top. m_checkboxes
        // has to be set by takeTag before this runs; until then it is false.
        TreeEditor::applyMode();
        tree()->setCheckboxes(m_checkboxes);
    }
    std::optional<QString> answerText() override
    {
        // Without ticking, the answer is the base class's, made from the selected record.
        if (!m_checkboxes)
            return TreeEditor::answerText();
        const QString ticked = tree()->checkItem();
        // No value means there is nothing to answer: either the list has no rows or no warehouse
        // is ticked.
        if (listEmpty() || ticked.isEmpty())
            return std::nullopt;
        return ticked;
    }
    void onEmptyTable() override
    {
        TreeEditor::onEmptyTable();
        // Boxes count from 1, so this empties code, name and remark. A fourth box in the spec
        // would need the limit raised.
        for (int i = 1; i <= 3; ++i)
            box(i)->clear();
    }
    QString newId() const override
    {
        // The network id in front keeps ids made by different units apart: network N1 and a next
        // value of 5 give "N1-5".
        return sysText(HubSys::NetworkId) + QLatin1Char('-') + RowIdentity::next();
    }
    void writeExtra(Recordset &rs, bool adding) override
    {
        // A change must not touch the owner columns. Rewriting them would hand the row to whoever
        // edited it, and ownRow decides by NetId.
        if (!adding)
            return;
        rs.Fields(QStringLiteral("NetMc")) = Variant(sysText(HubSys::NetworkName));
        rs.Fields(QStringLiteral("NetId")) = Variant(sysText(HubSys::NetworkId));
        rs.Fields(QStringLiteral("unitid")) = Variant(sysText(HubSys::CompanyId));
    }
    // A new row has no stored owner yet, so adding passes without calling ownRow, which would
    // otherwise compare with a record that is not the new one and could show its message.
    bool memberCheck(bool adding) override { return adding || ownRow(); }
    bool deleteAllowed() override
    {
        // Ownership comes first; ownRow has already told the user why, so a plain false is enough.
        if (!ownRow())
            return false;
        // The last codeless row stays.
        return !(stored(QStringLiteral("ckbm")).toText().trimmed().isEmpty() && list()->RecordCount() == 1);
    }

private:
    // A test with a side effect: it shows the remote-row message on a mismatch, so call it once
    // per command and only where a refusal should be visible.
    bool ownRow()
    {
        // The stored id is trimmed before comparing, so padding in the column does not make an own
        // row look foreign.
        if (TextRule::same(sysText(HubSys::NetworkId), stored(QStringLiteral("netid")).toText().trimmed()))
            return true;
        message(EditorMessages::remoteRow());
        return false;
    }

    bool m_checkboxes = false;
};

} // namespace

void registerPlumeBaseCk()
{
    registerForm<FrmBaseCk>(QStringLiteral("PlumeBaseCk.clsBaseCk"));
}
