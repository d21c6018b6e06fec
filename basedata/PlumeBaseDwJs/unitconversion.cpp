// The unit conversion editor: the auxiliary units of one goods item. The
// conversion text handed over with the tag "dwjs~<text>" is the authority;
// the grid lists its auxiliary parts from an in-memory table. Every unload
// answers the goods editor with the text (Two always "dwjs").

#include "basedata/BaseEditorFrame/editorframe.h"
#include "common/goodsrecord.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/recordsetmodel.h"
#include "core/PlumeSuperData/textrule.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

using namespace GoodsRecord;

namespace {

// Edits the auxiliary units of a conversion text held in m_text. takeTag stores the text, and
// reload rebuilds the in-memory records, the grid and the read-only relation box from it. Add,
// change and delete never write to the records: they alter m_text through the GoodsRecord helpers
// and then reload. Part 0 of the text is the main unit and is not listed, so grid row n, counted
// from 1, is part n, and m_selected serves as both. onClosing sends the resulting text to the
// caller through the hub.
enum Box { Relation = 0, Unit = 1, Factor = 2 };

// Names no table, columns or check steps, since the form keeps its records in memory and does its
// own checks in add, change and remove. The two boxes listed become boxes 1 and 2, matching Unit
// and Factor; box 0 is turned into the relation box by the constructor.
EditorSpec conversionSpec()
{
    EditorSpec s;
    s.progId = QStringLiteral("PlumeBaseDwJs.clsBaseDwJs");
    s.formName = QStringLiteral("FrmBaseDwJs");
    s.caption = QStringLiteral("单位换算");
    s.widthTwips = 6000;
    s.collapsedHeightTwips = 2925;
    s.expandedHeightTwips = 4875;
    s.boxes = {{QStringLiteral("DwMc"), QStringLiteral("单位名称:"), 10, BoxChars::Full, BoxChars::Full, BoxKind::UnitName},
               {QStringLiteral("DwJs"), QStringLiteral("与主单位换算关系:"), 10, BoxChars::Basic, BoxChars::Basic,
                BoxKind::Decimal}};
    return s;
}

EditorMessage refusal(const char *text, int style, int focus)
{
    return {QString::fromUtf8(text), QStringLiteral("非法操作"), style, focus};
}

class FrmBaseDwJs : public EditorFrame
{
public:
    FrmBaseDwJs() : EditorFrame(conversionSpec())
    {
        label(Relation)->setText(QStringLiteral("关 系 式:"));
        box(Relation)->setReadOnly(true);
        CmdSele->hide();
        CmdPrint->hide();
        m_grid = new QTableView(this);
        m_grid->setObjectName(QStringLiteral("HFlexDat"));
        m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_model = new RecordsetModel(this);
        m_grid->setModel(m_model);
        // Connected after setModel, because the view has no selection model before that. Model
        // rows count from 0 and select counts from 1; an invalid index has row -1 and arrives as
        // 0, which select ignores.
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &i) { select(i.row() + 1); });
        setListControl(m_grid);
        onCommand(CmdAdd, [this] { add(); });
        onCommand(CmdChange, [this] { change(); });
        onCommand(CmdDel, [this] { remove(); });
    }

protected:
    // Cuts at the first tilde only: "dwjs~T" gives the tag "dwjs" and the text "T", and further
    // tildes stay in the text. A tag without a tilde leaves the text empty. Nothing is shown until
    // the next reload.
    void takeTag(const QString &tag) override
    {
        const int tilde = int(tag.indexOf(QLatin1Char('~')));
        m_callTag = tilde < 0 ? tag : tag.left(tilde);
        m_text = tilde < 0 ? QString() : tag.mid(tilde + 1);
        m_selected = 1;
    }
    // Edits only: the editor answers when it unloads.
    void applyMode() override
    {
        // The frame's version runs first so that the settings below have the last word on these
        // three buttons.
        EditorFrame::applyMode();
        CmdSele->hide();
        CmdDel->setEnabled(true);
        CmdChange->setEnabled(true);
    }
    void firstLoad() override
    {
        setExpanded(true);
        reload(0, QString());
    }
    // Shows a text that takeTag has stored meanwhile. What was typed into the unit and factor
    // boxes but not added is replaced by the selected row's values.
    void onActivated() override { reload(0, QString()); }
    void onClosing() override
    {
        // Without a hub no answer is sent. The text goes out even when nothing was changed.
        if (clsMemory *m = memo())
            m->Say(QString::fromLatin1(HubLabel::Select), Variant(int(m_callHwnd)), Variant(QStringLiteral("dwjs")),
                   Variant(m_text.trimmed()));
    }
    std::optional<QString> answerText() override { return std::nullopt; }
    int nextBox(int index) const override
    {
        // Moves back and forth between unit and factor and never to the read-only relation box.
        if (!expanded())
            return Unit;
        return index == Unit ? Factor : Unit;
    }

    // The rows are the auxiliary parts of the text, rebuilt from it.
    void reload(int, const QString &) override
    {
        box(Relation)->setText(m_text);
        m_rs = std::make_shared<Recordset>();
        m_rs->appendField(QStringLiteral("DwMc"), FieldType::Text);
        m_rs->appendField(QStringLiteral("DwJs"), FieldType::Double);
        m_rs->openInMemory();
        const QList<UnitPart> parts = conversionParts(m_text);
        // Starts at 1 to leave out the main unit in part 0.
        for (int i = 1; i < parts.size(); ++i) {
            m_rs->AddNew();
            m_rs->Fields(QStringLiteral("DwMc")) = Variant(parts.at(i).unit);
            m_rs->Fields(QStringLiteral("DwJs")) = Variant(vb::Val(parts.at(i).factor));
            m_rs->Update();
        }
        if (m_rs->RecordCount() == 0)
            m_rs->AddNew(); // one empty line
        m_model->setRecordset(m_rs);
        m_model->setHeaderData(0, Qt::Horizontal, QStringLiteral("单位名称"));
        m_model->setHeaderData(1, Qt::Horizontal, QStringLiteral("换算关系"));
        m_grid->setColumnWidth(0, Units::twipsToPixels(2600));
        m_grid->setColumnWidth(1, Units::twipsToPixels(2700));
        m_selected = qBound(1, m_selected, m_rs->RecordCount());
        m_grid->selectRow(m_selected - 1);
        // Called directly as well, because selectRow raises no row change when the row is already
        // current, and the boxes would then keep their old contents.
        select(m_selected);
    }

private:
    void select(int n)
    {
        if (n < 1 || n > m_rs->RecordCount())
            return;
        m_selected = n;
        m_rs->setAbsolutePosition(n);
        box(Unit)->setText(m_rs->value(0).toText().trimmed());
        // The empty line has no factor, so the box stays blank.
        box(Factor)->setText(m_rs->value(1).isEmptyOrNull() ? QString() : m_rs->value(1).toText());
    }
    bool hasPart() const { return conversionParts(m_text).size() > 1; }
    // A unit listed in another part than `except` (by the text rule).
    bool listed(const QString &unit, int except) const
    {
        // Part 0 is not compared, so passing 0 as `except` exempts no listed part.
        const QList<UnitPart> parts = conversionParts(m_text);
        for (int i = 1; i < parts.size(); ++i)
            if (i != except && TextRule::same(parts.at(i).unit.trimmed(), unit))
                return true;
        return false;
    }
    void add()
    {
        if (boxText(Unit).isEmpty() || boxText(Factor).isEmpty())
            return;
        if (listed(boxText(Unit), 0)) {
            message(refusal("货品单位不能重复", 0, Unit));
            return;
        }
        if (vb::Val(boxText(Factor)) == 0) {
            message(refusal("换算关系不能为零", 0, Factor));
            return;
        }
        m_text = appendUnit(m_text, boxText(Factor), boxText(Unit));
        // The appended part is the last one: a main unit with two auxiliary parts grows to four
        // parts, so row 3 is selected.
        m_selected = int(conversionParts(m_text).size()) - 1;
        reload(0, QString());
    }
    void change()
    {
        // The empty line shown for a text without auxiliary parts is not a part, so there is
        // nothing to replace.
        if (!hasPart() || boxText(Unit).isEmpty() || boxText(Factor).isEmpty())
            return;
        // The selected part itself is exempt, so its factor can change while its unit stays the
        // same.
        if (listed(boxText(Unit), m_selected)) {
            message(refusal("货品单位不能重复", 64, Unit));
            return;
        }
        if (vb::Val(boxText(Factor)) == 0) {
            message(refusal("换算关系不能为零", 0, Factor));
            return;
        }
        m_text = replaceUnit(m_text, m_selected, boxText(Factor), boxText(Unit));
        reload(0, QString());
    }
    void remove()
    {
        if (!hasPart() || boxText(Unit).isEmpty() || boxText(Factor).isEmpty())
            return;
        // An answer of 7 leaves the text as it was.
        if (message(EditorMessages::confirmDelete()) == 7)
            return;
        m_text = removeUnit(m_text, m_selected);
        // Moves to the row before, but not above the first: deleting row 3 selects row 2, deleting
        // row 1 stays on row 1, where the next part has moved up.
        m_selected = qMax(1, m_selected - 1);
        box(Unit)->clear();
        box(Factor)->clear();
        reload(0, QString());
    }

    QTableView *m_grid = nullptr;
    RecordsetModel *m_model = nullptr;
    // The one copy of the data that counts; an edit made only in the records would be lost at the
    // next reload.
    QString m_text;
    // Counted from 1, both as the grid row and as the part index in m_text.
    int m_selected = 1;
};

} // namespace

void registerPlumeBaseDwJs()
{
    registerForm<FrmBaseDwJs>(QStringLiteral("PlumeBaseDwJs.clsBaseDwJs"));
}
