// The vehicle editor and picker: table BaseCar. The code is the identity,
// the plate is required and unique, nothing is replicated. Answer: name,
// code, plate.

#include "basedata/BaseEditorFrame/treeeditor.h"
#include "core/PlumeSuperData/recordset.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

// These two words are the stored values of carusetag, not just captions. Changing InUse would make
// rows already saved with the old word show an empty check box.
const QString InUse = QStringLiteral("使用中");
const QString NotInUse = QStringLiteral("未使用");

EditorSpec vehicleSpec()
{
    const QString illegal = QStringLiteral("非法操作");
    EditorSpec s;
    s.progId = QStringLiteral("PlumeBaseCar.clsBaseCar");
    s.formName = QStringLiteral("FrmBaseCar");
    s.caption = QStringLiteral("车辆");
    s.widthTwips = 6300;
    s.collapsedHeightTwips = 2910;
    s.expandedHeightTwips = 5055;
    s.topTwips = 600;
    s.table = QStringLiteral("BaseCar");
    // The list also reads carusetag, which has no entry in the boxes below; FrmBaseCar shows and
    // writes it through its check box.
    s.listColumns = QStringLiteral("carbm, carmc, carnumber, carfeel, carlx, carusetag");
    s.orderBy = QStringLiteral("carbm");
    s.idColumn = QStringLiteral("carbm");
    s.pathColumn = QStringLiteral("carlx");
    s.leafColumn = QStringLiteral("carmc");
    s.locateColumn = QStringLiteral("carbm");
    s.locateTip = QStringLiteral("录入车辆编码可实现记录快速定位");
    s.hasRowId = false;
    s.answerColumns = {QStringLiteral("carmc"), QStringLiteral("carbm"), QStringLiteral("carnumber")};
    s.companyCategory = true;
    s.treeButtons[0] = false;
    s.treeButtons[3] = true;
    s.boxes = {
        {QStringLiteral("Carbm"), QStringLiteral("车辆编码"), 10, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("CarMc"), QStringLiteral("车辆名称"), 25, BoxChars::Full, BoxChars::Full, BoxKind::Text},
        {QStringLiteral("Carnumber"), QStringLiteral("车牌号码"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
        {QStringLiteral("carfeel"), QStringLiteral("车辆状况"), 25, BoxChars::Basic, BoxChars::Basic, BoxKind::Text},
    };
    // The order decides which message a user sees first: an Add with neither a category nor a code
    // is stopped by the category. Change has no Path step and looks for HeldTwice before
    // Duplicates.
    s.addSteps = {EditorStep::Path, EditorStep::Illegal, EditorStep::Required, EditorStep::Duplicates};
    s.changeSteps = {EditorStep::Illegal, EditorStep::Required, EditorStep::HeldTwice, EditorStep::Duplicates};
    // Box numbers count from 1 in the order of s.boxes, so 1 and 2 are the code and the name, and
    // 3 is the plate. Reordering the boxes means renumbering here and in s.unique.
    s.required = {{{1, 2}, {QStringLiteral("车辆编码或车辆名称不能为空！"), QStringLiteral("请注意！"), 64,
                             EditorMessage::Unchanged}},
                  {{3}, {QStringLiteral("请输入车牌号码！"), QStringLiteral("提示信息！"), 64, 3}}};
    s.pathMissing = {QStringLiteral("请选择项目类型"), QStringLiteral("提示"), 64, EditorMessage::Unchanged};
    s.illegalChars = BoxChars::Full;
    s.illegal = {QStringLiteral("录入内容含有非法字符！"), QStringLiteral("请注意"), 64, EditorMessage::Unchanged};
    s.unique = {{1, {QStringLiteral("车辆编码不能重复"), illegal, 0, 1}, false},
                {3, {QStringLiteral("车牌号码不能重复"), illegal, 0, 3}, true}};
    s.heldTwice = {1, 0};
    s.heldTwiceWhen = QStringLiteral("carmc");
    s.changeUnique = {0, 1};
    s.printKey = QStringLiteral("车辆");
    s.printTitle = QStringLiteral("单位车辆情况表");
    s.printColumns = QStringList{"carbm", "carmc", "carnumber", "carfeel", "carusetag"};
    s.printCaptions = QStringList{"车辆编码", "车辆名称", "车牌号码", "车辆状况", "车辆使用情况"};
    return s;
}

class FrmBaseCar : public TreeEditor
{
public:
    FrmBaseCar() : TreeEditor(vehicleSpec())
    {
        // The base constructor has already run, so the edit frame and its layout exist. The frame
        // is the parent and deletes the check box with itself.
        m_check = new QCheckBox(InUse, editFrame());
        m_check->setObjectName(QStringLiteral("Check1"));
        // The cast is unchecked and holds only while the base class lays the edit frame out in a
        // QGridLayout.
        auto *grid = static_cast<QGridLayout *>(editFrame()->layout());
        // Rows count from 0, so rowCount() is the first free one: with rows 0 to 3 in use the
        // check box goes into row 4.
        grid->addWidget(m_check, grid->rowCount(), 1);
    }

protected:
    void reload(int command, const QString &id) override
    {
        // Boxes and tick are emptied before the base reload, so that a record shown during the
        // reload is not wiped afterwards.
        clearRecord();
        m_check->setChecked(false);
        TreeEditor::reload(command, id);
    }
    void showRecord() override
    {
        TreeEditor::showRecord();
        // Only the exact word ticks the box; any other stored text, a blank one included, leaves
        // it empty.
        m_check->setChecked(stored(QStringLiteral("carusetag")).toText() == InUse);
    }
    // Compares the stored word with the one the tick would write. A row whose carusetag is blank
    // shows no tick, yet useWord() gives 未使用, so it counts as changed.
    bool extraUnchanged() const override { return stored(QStringLiteral("carusetag")).toText() == useWord(); }
    // The flag is ignored because the word is written on Add and on Change alike.
    void writeExtra(Recordset &rs, bool) override { rs.Fields(QStringLiteral("carusetag")) = Variant(useWord()); }

private:
    QString useWord() const { return m_check->isChecked() ? InUse : NotInUse; }
    QCheckBox *m_check = nullptr;
};

} // namespace

void registerPlumeBaseCar()
{
    registerForm<FrmBaseCar>(QStringLiteral("PlumeBaseCar.clsBaseCar"));
}
