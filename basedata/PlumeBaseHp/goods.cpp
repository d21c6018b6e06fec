// The goods editor and the goods picker (one form): table BaseHp. A member
// of the category-tree family with its own departures: the tree is built by
// a one-shot timer after the window shows, closing only minimises (the next
// caller gets the same tree back), Move is a command of its own, and the
// record's rules are those of GoodsRecord (common/goodsrecord.h).

#include "basedata/BaseEditorFrame/treeeditor.h"
#include "common/goodsrecord.h"
#include "common/pickerrequest.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/KVTbutton/kvtbutton.h"
#include "platform/vbhelpers.h"
#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace GoodsRecord;

namespace {

// The boxes by number.
enum Box {
    // The numbers start at 1 because box 0 is the locate box. A box's spec therefore sits at
    // boxes.at(i - 1): Price is 9 and its column is at index 8. This order and that of s.boxes
    // must change together.
    BarCode = 1, Code, Name, Spec, Model, Approval, Urging, Maker, Price, Discount,
    MainUnit, Conversion, Lower, Upper, Info
};

// Serves both as the list's column list and, through nineteen(), as the set of columns compared
// when a record is reread. nineteen() splits on a comma plus one space, so that separator must
// stay exact.
const QString Columns = QStringLiteral("hpbm, hpmc, hpzl, hpxh, hpgg, bjxs, hpdj, bjss, hpxx, myid, bjlx, hpdw, xsdw, "
                                       "hpzk, hpsubdw, hpyszl, hpcd, hpcodebar, hppzwh, hpcxq");

EditorSpec goodsSpec()
{
    using K = BoxKind;
    const BoxChars F = BoxChars::Full, B = BoxChars::Basic, N = BoxChars::None;
    EditorSpec s;
    s.progId = QStringLiteral("PlumeBaseHp.clsBaseHp");
    s.formName = QStringLiteral("frmBaseHp");
    s.caption = QStringLiteral("药品");
    s.widthTwips = 8400;
    s.collapsedHeightTwips = 5600;
    s.expandedHeightTwips = 7320 + 4500;
    s.topTwips = 450;
    s.table = QStringLiteral("BaseHp");
    s.listColumns = Columns;
    // Rows whose category is null, empty or only spaces stay out of the list.
    s.listWhere = QStringLiteral("trim(coalesce(HpZl, '')) <> ''");
    s.orderBy = QStringLiteral("HpZl, HpMc");
    s.idColumn = QStringLiteral("myid");
    s.pathColumn = QStringLiteral("hpzl");
    s.leafColumn = QStringLiteral("hpmc");
    s.locateColumn = QStringLiteral("hpbm");
    s.netWord = QStringLiteral("BaseHp");
    // The order must follow the Box enum, because writeTyped() and goodsUnchanged() find each
    // column by box number. Spec, Model and the conversion box have no label text since buttons
    // take the place of their labels.
    s.boxes = {
        {QStringLiteral("hpcodebar"), QStringLiteral("药品条形码"), 25, B, N, K::Text},
        {QStringLiteral("hpBm"), QStringLiteral("药品编码:"), 25, F, F, K::Text},
        {QStringLiteral("HpMc"), QStringLiteral("药品名称:"), 25, F, F, K::Text},
        {QStringLiteral("HpGG"), QString(), 25, F, F, K::Text},
        {QStringLiteral("HpXh"), QString(), 25, F, F, K::Text},
        {QStringLiteral("Hppzwh"), QStringLiteral("批准文号："), 25, B, N, K::Text},
        {QStringLiteral("Hpcxq"), QStringLiteral("催销期(天):"), 0, B, N, K::Decimal},
        {QStringLiteral("Hpcd"), QStringLiteral("生产单位："), 50, B, N, K::Text},
        {QStringLiteral("HpDj"), QStringLiteral("销售单价:"), 0, B, N, K::Decimal},
        {QStringLiteral("HpZk"), QStringLiteral("折 扣(%):"), 0, B, N, K::Decimal},
        {QStringLiteral("HpDw"), QStringLiteral("主 单 位:"), 200, F, F, K::UnitName},
        {QStringLiteral("HpSubDw"), QString(), 0, N, F, K::Text},
        {QStringLiteral("bjxs"), QStringLiteral("报警下线:"), 0, B, N, K::SignedDecimal},
        {QStringLiteral("bjss"), QStringLiteral("报警上线:"), 0, B, N, K::SignedDecimal},
        {QStringLiteral("HpXx"), QStringLiteral("相关信息:"), 50, B, N, K::Text},
    };
    s.namedByLines = {{QStringLiteral("hpbm"), QStringLiteral("hpbm")}};
    s.inUseWord = QStringLiteral("药品");
    s.printKey = QStringLiteral("药品");
    s.printTitle = QStringLiteral("药品信息");
    s.printIndexCaption = QStringLiteral("索引编号：");
    s.printAllWord = QStringLiteral("所有药品");
    // Columns and captions are paired by position, thirteen of each, so a column added here needs
    // its caption at the same place below.
    s.printColumns = QStringList{"hpbm", "hpmc", "hpgg", "hpxh", "hppzwh", "hpcxq", "hpcd",
                                 "hpdj", "hpzk", "hpdw", "bjxs", "bjss", "bjlx"};
    s.printCaptions = QStringList{"药品编码", "药品名称", "药品规格", "药品剂型", "批准文号", "催销期", "生产单位",
                                  "核算单价", "折扣", "主单位", "报警下线", "报警上线", "报警类型"};
    return s;
}

// The texts are UTF-8 literals. The focus argument is a box number or one of the EditorMessage
// constants, such as Tree or Unchanged.
EditorMessage msg(const char *text, const char *title, int style, int focus)
{
    return {QString::fromUtf8(text), QString::fromUtf8(title), style, focus};
}

// A call's tag is parsed by takeTag(), applied by applyMode() and dropped by onClosing(). The list
// arrives later than the window, so work that needs it goes through afterList(). The commands
// share one pattern: check the boxes, reread the row when networked, write, save, then reload the
// list around the record's id.
class FrmBaseHp : public TreeEditor
{
public:
    FrmBaseHp() : TreeEditor(goodsSpec()), m_pick(new PickerRequest(link()))
    {
        CmdClose->setCaption(QStringLiteral("隐藏(&C)"));
        auto *grid = static_cast<QGridLayout *>(editFrame()->layout());
        // The button takes over the row and column of the label it replaces, in a single cell, and
        // the label is only hidden. The label must already be in the grid, or the position stays
        // at row 0, column 0.
        auto buttonFor = [this, grid](int boxIndex, const char *name, const QString &caption) {
            auto *b = new KVTbutton::Button(editFrame());
            b->setObjectName(QLatin1String(name));
            b->setCaption(caption);
            b->setBorderStyle(0);
            // In place of the box's label.
            const int i = grid->indexOf(label(boxIndex));
            int row = 0, col = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            label(boxIndex)->hide();
            grid->addWidget(b, row, col);
            return static_cast<ButtonCore *>(b);
        };
        m_cmdSpec = buttonFor(Spec, "CmdGg", QStringLiteral("规格(&G)"));
        m_cmdModel = buttonFor(Model, "CmdXh", QStringLiteral("剂型(&J)"));
        m_cmdUnits = buttonFor(Conversion, "CmdDw", QStringLiteral("辅助单位(&H)"));
        // The user cannot type here. The text comes from the shown record, from the conversion
        // editor's answer, or from rewriting when the main unit changes or the record is saved.
        box(Conversion)->setReadOnly(true);

        // Each combo gets a new row below the existing ones, since rowCount() is read before
        // anything is added. The event filter is what lets Enter move on from a combo, as
        // nextBox() deals only in boxes.
        auto combo = [this, grid](const char *name, const QString &caption, const QStringList &items) {
            auto *l = new QLabel(caption, editFrame());
            auto *c = new QComboBox(editFrame());
            c->setObjectName(QLatin1String(name));
            c->addItems(items);
            c->installEventFilter(this);
            const int row = grid->rowCount();
            grid->addWidget(l, row, 0);
            grid->addWidget(c, row, 1, 1, 3);
            return c;
        };
        // Starts empty because its items depend on the units of the record; fillSalesUnits()
        // supplies them.
        m_salesUnit = combo("ComDw", QStringLiteral("销售单位:"), {});
        m_acceptance = combo("Combo1", QStringLiteral("质量验收种类"), acceptanceKinds());
        m_alarmKind = combo("Combj", QStringLiteral("报警类型:"), alarmKindTexts());

        m_cmdMove = new KVTbutton::Button(editFrame());
        m_cmdMove->setObjectName(QStringLiteral("CmdMove"));
        m_cmdMove->setCaption(QStringLiteral("移动(&M)"));
        m_cmdMove->setBorderStyle(0);
        addCommand(m_cmdMove);
        onCommand(m_cmdMove, [this] { move(); });
        // The second argument names the answer handler registered below, so the two strings must
        // match.
        connect(m_cmdSpec, &ButtonCore::Click, this, [this] {
            focusBox(Spec);
            m_pick->ask(QString::fromLatin1(Pickers::GoodsSpecs), QStringLiteral("hpgg"));
        });
        connect(m_cmdModel, &ButtonCore::Click, this, [this] {
            focusBox(Model);
            m_pick->ask(QString::fromLatin1(Pickers::GoodsModels), QStringLiteral("hpxh"));
        });
        // Auxiliary units are expressed against the main unit, so that must be filled in first.
        // The shown id travels along as context and is compared when the answer comes back.
        connect(m_cmdUnits, &ButtonCore::Click, this, [this] {
            if (boxText(MainUnit).isEmpty()) {
                message(msg("请先输入该药品的主单位", "提示信息", 64, MainUnit));
                return;
            }
            focusBox(Conversion);
            m_pick->ask(QString::fromLatin1(Pickers::UnitConversion),
                       QStringLiteral("dwjs~") + boxText(Conversion), QVariant(shownId()));
        });
        // The second field of the model and pack size answers.
        m_pick->on(QStringLiteral("hpgg"), [this](const PickerAnswer &a) {
            box(Spec)->setText(a.field(1));
            focusBox(Spec);
        });
        m_pick->on(QStringLiteral("hpxh"), [this](const PickerAnswer &a) {
            box(Model)->setText(a.field(1));
            focusBox(Model);
        });
        // The conversion editor answers whenever it closes: its text lands
        // only while the item that asked is still the one shown.
        m_pick->on(QStringLiteral("dwjs"), [this](const PickerAnswer &a) {
            if (a.context.toString() != shownId())
                return;
            box(Conversion)->setText(a.text.trimmed());
            focusBox(Conversion);
        });
    }

    void add() override;
    void change() override;
    void remove() override;
    void move();

protected:
    // Only stores the parts of the tag; the tree and the locate box are not touched until
    // applyMode().
    void takeTag(const QString &tag) override
    {
        const PickerTag t = parsePickerTag(tag);
        m_callTag = t.callTag;
        m_checkboxes = t.checkboxes;
        m_condition = t.condition;
    }
    void applyMode() override
    {
        TreeEditor::applyMode();
        m_cmdMove->setEnabled(editMode());
        // Old ticks are cleared before the checkboxes appear, so a new caller does not start with
        // the previous caller's choice.
        if (m_checkboxes)
            tree()->ClearCheckItem();
        tree()->setCheckboxes(m_checkboxes);
        // locateCondition() later compares this box with m_condition to see whether the user has
        // typed something else in the meantime.
        box(0)->setText(m_condition);
    }
    void onActivated() override
    {
        // Carries out the reload that a hub notice asked for. The flag is dropped first, so a
        // notice arriving during the reload is kept for the next activation.
        if (m_reloadFlag) {
            m_reloadFlag = false;
            reload(4, QString());
        }
        afterList([this] {
            if (list() && list()->isOpen())
                locateCondition();
        });
    }
    // The tree is built by the timer's first tick, after the window shows.
    void firstLoad() override
    {
        // The member keeps the timer alive after this method returns. Its tick switches it off
        // before loading, so the load runs once, and the caller's text is located only when the
        // list is there.
        m_timer = KVTtimer::create();
        connect(m_timer.get(), &KVTtimer::Tick, this, [this] {
            m_timer->setEnabled(false);
            reload(0, QString());
            afterList([this] { locateCondition(); });
        });
        m_timer->setInterval(3);
        m_timer->setEnabled(true);
        awaitList();
    }
    void closeClicked() override { minimise(); }
    void afterPick() override { minimise(); }
    void onClosing() override
    {
        // Stops a load that has not started yet. The pointer is null if firstLoad() never ran.
        if (m_timer)
            m_timer->setEnabled(false);
        if (tree()->Checkboxes()) {
            tree()->ClearCheckItem();
            tree()->setCheckboxes(false);
        }
        // The call's settings are forgotten so that they do not carry over to the next caller.
        m_checkboxes = false;
        m_callTag.clear();
        m_condition.clear();
    }
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        // A goods notice only sets the flag, and the list is reloaded when the window is next
        // activated. The base class does not see this notice; other messages are passed on to it.
        if (HubLabel::is(label, HubLabel::Net) && one.toText().compare(QLatin1String(HubNet::newhp),
                                                                       Qt::CaseInsensitive) == 0)
            m_reloadFlag = true;
        else
            TreeEditor::onHubMessage(label, one, two, three);
    }
    std::optional<QString> answerText() override
    {
        // No answer is given for an empty list, for checkbox mode without a tick, or when the list
        // does not stand on the shown record. The last check matters because GoodsAnswer reads its
        // columns from the list's current row.
        if (listEmpty())
            return std::nullopt;
        if (m_checkboxes) {
            const QString ticked = tree()->checkItem();
            if (ticked.isEmpty())
                return std::nullopt;
            return ticked;
        }
        if (!onShownRecord())
            return std::nullopt;
        return GoodsAnswer([this](const QString &c) { return list()->value(c); });
    }
    void locateTyped(const QString &text) override
    {
        if (!text.isEmpty())
            tree()->setPath(text, QStringLiteral("hpbm"), QStringLiteral("hpmc"));
    }
    void onEmptyTable() override
    {
        // Starting at 0 empties the locate box together with the record's boxes.
        for (int i = 0; i < boxCount(); ++i)
            box(i)->clear();
    }
    void showRecord() override
    {
        Recordset *rs = list();
        auto text = [rs](const char *c) { return rs->value(QLatin1String(c)).toText(); };
        auto number = [rs](const char *c) { return rs->value(QLatin1String(c)).toNumber(); };
        // Price is shown with three decimals and discount with one, so 12.5 appears as 12.500 and
        // 12.5. goodsUnchanged() compares these boxes by value for that reason.
        const QList<QPair<int, QString>> values{
            {BarCode, text("hpcodebar")}, {Code, text("hpbm")}, {Name, text("hpmc")}, {Spec, text("hpgg")},
            {Model, text("hpxh")}, {Approval, text("hppzwh")}, {Urging, text("hpcxq")}, {Maker, text("hpcd")},
            {Price, vb::formatNumber(number("hpdj"), QStringLiteral("0.000"))},
            {Discount, vb::formatNumber(number("hpzk"), QStringLiteral("0.0"))}, {MainUnit, text("hpdw")},
            {Conversion, text("hpsubdw")}, {Lower, text("bjxs")}, {Upper, text("bjss")}, {Info, text("hpxx")}};
        for (const auto &[i, v] : values)
            box(i)->setText(v);
        // Must come after the unit boxes are filled, because it reads them, and before the stored
        // sales unit is selected, because it resets the combo to its first item.
        fillSalesUnits();
        mOftenShow(m_salesUnit, text("xsdw").trimmed());
        mOftenShow(m_acceptance, text("hpyszl"));
        if (const int k = alarmKindIndex(text("bjlx")); k >= 0)
            m_alarmKind->setCurrentIndex(k);
    }
    void onBoxChanged(int index) override
    {
        // The sales units are derived from the main unit and the conversion, so a new conversion
        // text makes the old list stale.
        if (index == Conversion)
            fillSalesUnits();
    }
    void onBoxLeft(int index) override
    {
        const QString t = boxText(index);
        // Empty or non-numeric text is left as typed; number() reads it as 0 later. A price of 1.5
        // becomes 1.500, while the other numeric boxes get the plain form.
        if (!t.isEmpty() && vb::IsNumeric(t)) {
            if (index == Urging || index == Discount || index == Lower || index == Upper)
                box(index)->setText(plainNumber(vb::Val(t)));
            else if (index == Price)
                box(index)->setText(vb::formatNumber(vb::Val(t), QStringLiteral("0.000")));
        }
        // The conversion text involves the main unit, so it is rewritten when that box is left.
        if (index == MainUnit)
            box(Conversion)->setText(rewriteConversion(box(MainUnit)->text(), box(Conversion)->text()));
        // Runs whichever box is left: without a main unit there can be no conversion, the same
        // rule the units button applies.
        if (boxText(MainUnit).isEmpty())
            box(Conversion)->clear();
    }
    int nextBox(int index) const override
    {
        // While collapsed, Enter leads back to the locate box. When expanded, the combos are part
        // of the round: conversion, sales unit, acceptance, lower limit, and later upper limit,
        // alarm kind, info, locate box. The steps out of a combo are in eventFilter(). -1 is
        // returned where the focus has already been set here.
        if (!expanded())
            return 0;
        switch (index) {
        case Conversion:
            m_salesUnit->setFocus();
            return -1;
        case Upper:
            m_alarmKind->setFocus();
            return -1;
        case Info:
            return 0;
        default:
            return TreeEditor::nextBox(index);
        }
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Handles Enter from the main keys and the keypad on the three combos, and returns true so
        // that the key goes no further. Other events go to the base class.
        if (event->type() == QEvent::KeyRelease && expanded()) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (watched == m_salesUnit) {
                    m_acceptance->setFocus();
                    return true;
                }
                if (watched == m_acceptance) {
                    focusBox(Lower);
                    return true;
                }
                if (watched == m_alarmKind) {
                    focusBox(Info);
                    return true;
                }
            }
        }
        return TreeEditor::eventFilter(watched, event);
    }

private:
    static void mOftenShow(QComboBox *c, const QString &text)
    {
        // findText() gives -1 for a text not in the list, and selecting -1 would blank the combo.
        // The current choice stays instead, which for the sales unit is the first item set by
        // fillSalesUnits().
        const int i = c->findText(text);
        if (i >= 0)
            c->setCurrentIndex(i);
    }
    // The caller's text located once the list is there, unless the user
    // typed another into the locate box meanwhile (the frame locates that).
    void locateCondition()
    {
        const QString text = m_condition.trimmed();
        // With no condition and an empty locate box the two texts match, and locateTyped() then
        // does nothing.
        if (box(0)->text().trimmed() != text)
            return;
        box(0)->setText(text);
        locateTyped(text);
    }
    void fillSalesUnits()
    {
        // The user's choice is lost here and the first unit is selected, so a caller that wants a
        // particular unit must select it afterwards.
        m_salesUnit->clear();
        m_salesUnit->addItems(salesUnits(box(MainUnit)->text(), box(Conversion)->text()));
        if (m_salesUnit->count() > 0)
            m_salesUnit->setCurrentIndex(0);
    }
    double number(int index) const
    {
        const QString t = boxText(index);
        // Empty or non-numeric text counts as 0, both in the checks and in what is saved.
        return vb::IsNumeric(t) ? vb::Val(t) : 0.0;
    }
    // The checks of Add and Change shared in their orders.
    bool alarmOk() { return alarmLinesValid(number(Lower), number(Upper)) || refuse(msg("报警上线>报警下线,请检查", "请注意", 0, Lower)); }
    bool codeOk() { return !boxText(Code).isEmpty() || refuse(msg("请输入药品编码！", "提示信息！", 64, Code)); }
    bool discountOk() { return discountValid(number(Discount)) || refuse(msg("折扣必须在0到100之间,请重新输入", "请注意", 0, Discount)); }
    bool mainUnitOk() { return !boxText(MainUnit).isEmpty() || refuse(msg("请输入主单位：", "请注意", 0, MainUnit)); }
    bool unitsOk()
    {
        return !MainUnitRepeated(boxText(MainUnit), boxText(Conversion))
               || refuse(msg("药品主单位与辅助单位相同,请重新输入", "请注意", 0, MainUnit));
    }
    // Shows the message and returns false, so a check can be written as "condition or refuse" and
    // fail with its own message.
    bool refuse(const EditorMessage &m)
    {
        message(m);
        return false;
    }
    // A unique column: typed value held elsewhere (add: anywhere).
    bool uniqueOk(int index, const QString &column, bool adding, const EditorMessage &m)
    {
        const QString typed = boxText(index);
        // A new record is not in the table yet, so a single hit already belongs to another record.
        if (adding)
            return DuplicateCount(column, typed) == 0 || refuse(m);
        // In a change the record itself is among the hits. With A1 stored and A1 typed, one hit is
        // its own row and passes, while two mean another row holds it too. With B2 typed instead,
        // one hit is already someone else's.
        const QString was = stored(column).toText().trimmed();
        if (!was.isEmpty() && DuplicateCount(column, typed) >= 2)
            return refuse(m);
        if (!TextRule::same(typed, was) && DuplicateCount(column, typed) > 0)
            return refuse(m);
        return true;
    }
    bool barCodeOk(bool adding)
    {
        // The bar code is optional, so several goods may go without one.
        if (boxText(BarCode).isEmpty())
            return true;
        return uniqueOk(BarCode, QStringLiteral("hpcodebar"), adding, msg("药品条形码不能重复！", "请注意！", 48, BarCode));
    }
    bool codeUnique(bool adding)
    {
        return uniqueOk(Code, QStringLiteral("hpbm"), adding,
                        msg("药品编码不能重复！", "非法操作", adding ? 0 : 64, Code));
    }

    // The typed values (the Add list); bjlx only when writeKind.
    void writeTyped(Recordset &rs, bool writeKind)
    {
        // Each column is taken from the spec by box number. The conversion box is left out because
        // its text is first put through conversionToSave().
        for (int i : {BarCode, Code, Name, Spec, Model, Approval, Urging, Maker, MainUnit, Info})
            rs.Fields(m_spec.boxes.at(i - 1).column) = Variant(boxText(i));
        // Saved as numbers, so an empty box is stored as 0.
        for (int i : {Price, Lower, Upper, Discount})
            rs.Fields(m_spec.boxes.at(i - 1).column) = Variant(number(i));
        const QString conversion = conversionToSave(boxText(MainUnit), boxText(Conversion));
        // The box is given the text that is saved, so screen and record agree.
        box(Conversion)->setText(conversion);
        rs.Fields(QStringLiteral("HpSubDw")) = Variant(conversion);
        rs.Fields(QStringLiteral("HpYsZl")) = Variant(m_acceptance->currentText());
        rs.Fields(QStringLiteral("xsdw")) = Variant(m_salesUnit->currentText().trimmed());
        // An alarm text without a code leaves the column as it is. Each caller here passes true
        // for writeKind.
        if (const QString kind = alarmKindCode(m_alarmKind->currentText()); writeKind && !kind.isEmpty())
            rs.Fields(QStringLiteral("bjlx")) = Variant(kind);
        // The record is filed under the category selected in the tree, so Change also moves it if
        // another one is selected.
        rs.Fields(QStringLiteral("HpZl")) = Variant(tree()->Path());
    }
    // The category is not compared, so selecting another one does not count as a change; move() is
    // the command for that. Most texts are compared trimmed, but Spec and Info exactly, so an
    // added trailing space there counts. Numbers are compared by value, making 12.500 equal to
    // 12.5.
    bool goodsUnchanged() const
    {
        auto same = [this](int i) { return boxText(i) == stored(m_spec.boxes.at(i - 1).column).toText().trimmed(); };
        for (int i : {BarCode, Code, Name, Model, MainUnit, Approval, Urging, Maker, Conversion})
            if (!same(i))
                return false;
        for (int i : {Spec, Info})
            if (box(i)->text() != stored(m_spec.boxes.at(i - 1).column).toText())
                return false;
        for (int i : {Price, Discount, Lower, Upper})
            if (number(i) != stored(m_spec.boxes.at(i - 1).column).toNumber())
                return false;
        // The alarm kind is stored as its position counted from 1, so the first item, index 0,
        // matches a stored 1.
        return m_acceptance->currentText().trimmed() == stored(QStringLiteral("hpyszl")).toText().trimmed()
               && m_salesUnit->currentText().trimmed() == stored(QStringLiteral("xsdw")).toText().trimmed()
               && QString::number(m_alarmKind->currentIndex() + 1) == stored(QStringLiteral("bjlx")).toText().trimmed();
    }
    // The columns handed to reread() to detect another user's change: the twenty in Columns less
    // myid, which is passed separately as the key.
    QStringList nineteen() const
    {
        QStringList out;
        for (const QString &c : Columns.split(QStringLiteral(", ")))
            if (c != QLatin1String("myid"))
                out << c;
        return out;
    }
    // When this is false, change() and move() skip the reread and work directly on the list's row.
    // remove() asks networked() alone.
    bool networkNamed() { return networked() && !stored(QStringLiteral("hpmc")).toText().trimmed().isEmpty(); }
    // The command is 1 for an added record, 2 for a changed one and 3 for a deleted one. The focus
    // is set last, after the reload has been started.
    void done(const QString &command, const QString &id, int treeCommand, int focus)
    {
        setPending(command, id);
        reload(treeCommand, id);
        focusBox(focus);
    }

    PickerRequest *m_pick; // a child of the hub link
    std::shared_ptr<KVTtimer> m_timer;
    // The buttons and combos are created with the edit frame as parent, which deletes them.
    ButtonCore *m_cmdSpec, *m_cmdModel, *m_cmdUnits, *m_cmdMove;
    QComboBox *m_salesUnit, *m_acceptance, *m_alarmKind;
    bool m_checkboxes = false;
    // Set by onHubMessage(), consumed by onActivated().
    bool m_reloadFlag = false;
    QString m_condition;
};

void FrmBaseHp::add()
{
    // writeTyped() stores the selected path as the category, so a record cannot be added without
    // one.
    if (tree()->Path().isEmpty()) {
        message(msg("请先加入药品种类", "请注意", 0, EditorMessage::Tree));
        return;
    }
    // The checks stop at the first failure, so the user sees one message at a time, in this order.
    if (!alarmOk() || !codeOk() || !discountOk() || !mainUnitOk() || !barCodeOk(true) || !codeUnique(true)
        || !unitsOk())
        return;
    const QString id = newId();
    Recordset &rs = *list();
    rs.AddNew();
    rs.Fields(QStringLiteral("MyID")) = Variant(id);
    writeTyped(rs, true);
    // AddNew has already altered the list in memory, so a failed save is followed by a reload.
    if (!save(rs, true)) {
        reload(0, QString());
        return;
    }
    done(QStringLiteral("1"), id, 1, BarCode);
}

void FrmBaseHp::change()
{
    // Nothing is written when the list is not on the shown record or nothing differs, and the user
    // gets no message.
    if (!onShownRecord() || goodsUnchanged()) {
        focusBox(BarCode);
        return;
    }
    if (!codeOk() || !mainUnitOk() || !alarmOk() || !discountOk() || !barCodeOk(false) || !codeUnique(false))
        return;
    // The main unit among the auxiliary units is refused in both branches.
    if (!unitsOk())
        return;
    QString id = currentId();
    if (networkNamed()) {
        std::shared_ptr<Recordset> fresh;
        // A row that is gone is not created again; the list is just reloaded. A row changed
        // elsewhere is written through the fresh copy, not the list's outdated one. An unchanged
        // row falls through to the ordinary save below.
        switch (reread(id, nineteen(), &fresh)) {
        case Fresh::Gone:
            reload(2, id);
            focusBox(Code);
            return;
        case Fresh::Changed:
            // Changed on another unit: the typed values win.
            writeTyped(*fresh, true);
            // The flag is false because this recordset is not the list itself; move() works out
            // the same flag by comparing pointers.
            if (!save(*fresh, false)) {
                reload(3, id);
                return;
            }
            done(QStringLiteral("2"), id, 3, Code);
            return;
        case Fresh::Same:
            break;
        }
    }
    Recordset &rs = *list();
    // A row stored without an id gets one now, since the pending command and the reload both refer
    // to the record by id.
    if (id.isEmpty()) {
        id = newId();
        rs.Fields(QStringLiteral("MyID")) = Variant(id);
    }
    writeTyped(rs, true);
    if (!save(rs, true)) {
        reload(3, id);
        return;
    }
    done(QStringLiteral("2"), id, 3, BarCode);
}

void FrmBaseHp::remove()
{
    if (!onShownRecord()) {
        focusBox(BarCode);
        return;
    }
    const QString id = currentId();
    if (networked()) {
        // Stricter than change(): if another user has altered the record, nothing is deleted and
        // the list is reloaded, so the user can decide again on the current values.
        switch (reread(id, nineteen())) {
        case Fresh::Gone:
            reload(2, id);
            focusBox(BarCode);
            return;
        case Fresh::Changed:
            reload(3, id);
            focusBox(BarCode);
            return;
        case Fresh::Same:
            break;
        }
    }
    // The order matters: the question is asked only if namedByLines() does not stop the deletion,
    // and 7 is the No button. gotoId() comes last because Delete() acts on the list's current row.
    if (namedByLines() || message(EditorMessages::confirmDelete()) == 7 || !gotoId(id))
        return;
    try {
        list()->Delete();
    } catch (const DataError &e) {
        // A deletion refused by the database is reported and the list reloaded with the record's
        // id; other exceptions are not caught here.
        saveFailed(e.message());
        reload(3, id);
        return;
    }
    done(QStringLiteral("3"), id, 2, BarCode);
}

void FrmBaseHp::move()
{
    if (!onShownRecord())
        return;
    const QString path = tree()->Path();
    // Choosing the category the record already has ends quietly, without a write or a message.
    if (path == stored(QStringLiteral("hpzl")).toText())
        return;
    if (path.isEmpty()) {
        message(msg("请选择药品种类", "提示", 64, EditorMessage::Unchanged));
        return;
    }
    const QString id = currentId();
    Recordset *target = list();
    // Declared outside the switch because target may point into it until the save is done.
    std::shared_ptr<Recordset> fresh;
    if (networkNamed()) {
        switch (reread(id, nineteen(), &fresh)) {
        case Fresh::Gone:
            reload(2, id);
            focusBox(Code);
            return;
        case Fresh::Changed:
            // The category goes into the fresh row, so the other user's changes are kept. Unlike
            // change(), this writes nothing from the boxes, and edits not yet saved are not
            // stored.
            target = fresh.get();
            break;
        case Fresh::Same:
            break;
        }
    }
    target->Fields(QStringLiteral("HpZl")) = Variant(path);
    if (!save(*target, target == list())) {
        reload(3, id);
        return;
    }
    // A move is announced as a change, command 2. done() is not used because it would also set the
    // focus.
    setPending(QStringLiteral("2"), id);
    reload(3, id);
}

} // namespace

void registerPlumeBaseHp()
{
    // The same id as progId in goodsSpec(); the two must stay equal.
    registerForm<FrmBaseHp>(QStringLiteral("PlumeBaseHp.clsBaseHp"));
}
