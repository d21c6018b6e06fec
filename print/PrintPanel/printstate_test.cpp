// The print state without windows: page sizes, preparing a preview, the
// saved field list, the page setup's rules, the field chooser's moves and the
// export's cells.

#include "frmfield.h"
#include "pageset.h"
#include "printstate.h"
#include "workbookexport.h"

#include "core/PlumeSuperData/recordset.h"

#include <gtest/gtest.h>

namespace {

PrintState hostState(const QString &fields, const QStringList &titles)
{
    PrintState st;
    st.settings.large = 0;
    st.hostListField = fields;
    st.allTitles = titles;
    return st;
}

} // namespace

TEST(PrintState, PageSizes)
{
    using PrintStateOps::sizePage;
    const PaperSizes paper;
    const QSize previous(1, 2);
    struct Case
    {
        const char *kind;
        const char *orientation;
        int large;
        QSize size;
    };
    const Case cases[] = {
        {"A4", "竖向", 100, {11905, 16838}},
        {"A4", "竖向", 200, {23730, 34476}},
        {" A4 ", "横向", 100, {16838, 11905}},
        {"A4", "横向", 75, {12749, 9329}},
        {"A3", "横向", 50, {12006, 8669}},
        {"A3", "竖向", 75, {12679, 18258}},
        {" A3 ", "竖向", 200, {33476, 48020}},
        {"A4", "竖", 100, {16838, 23810}},   // any other combination: A3 portrait
        {"A4", "竖向", 30, {1, 2}},           // another zoom keeps the size
        {"特殊纸", "竖向", 100, {11906, 5669}}, // 21 × 10 cm before any page setup
        {" 特殊纸 ", "横向", 75, {8929, 4252}},
        {"特殊纸", "竖向", 200, {23811, 11338}}, // the height is doubled after rounding
    };
    for (const Case &c : cases)
        EXPECT_EQ(sizePage(QString::fromUtf8(c.kind), QString::fromUtf8(c.orientation), c.large, paper, previous),
                  c.size)
            << c.kind << " " << c.orientation << " " << c.large;
}

// Without a stored layout: A4, font 15, zoom 100, margins of 15 mm (850
// twips), lines 1 and solid, centred, no cell spacing, every column printed.
// A stored layout keeps its own margins and spacing.
TEST(PrintState, PreparePreview)
{
    PrintState st = hostState(QStringLiteral("~hpbm~hpmc~"), {QStringLiteral("编码"), QStringLiteral("名称")});
    st.gridWidth = 22; // what an earlier preview might have left
    PrintStateOps::preparePreview(st, QStringLiteral("竖向"), 1);
    EXPECT_EQ(st.settings.large, 100);
    EXPECT_EQ(st.settings.fontSize, 15);
    EXPECT_EQ(st.settings.pageLx, QStringLiteral("A4"));
    EXPECT_EQ(st.settings.selectH, QStringLiteral("竖向"));
    EXPECT_EQ(st.borderLeft, 850);
    EXPECT_EQ(st.borderBottom, 850);
    EXPECT_EQ(st.gridWidth, 0);
    EXPECT_EQ(st.settings.fAlign, QStringLiteral("居中对齐"));
    EXPECT_EQ(st.settings.listField, st.hostListField);
    EXPECT_EQ(st.selectedTitles, st.allTitles);
    EXPECT_EQ(st.selectedFields, (QStringList{QStringLiteral("hpbm"), QStringLiteral("hpmc")}));

    PrintState loaded = hostState(QStringLiteral("~hpbm~hpmc~"), {QStringLiteral("编码"), QStringLiteral("名称")});
    loaded.settings = PrintLayout::defaults(QStringLiteral("竖向"), QStringLiteral("~hpbm~hpmc~"));
    loaded.settings.large = 200;
    loaded.settings.left = loaded.settings.right = loaded.settings.top = loaded.settings.bottom = 20;
    loaded.settings.gridHeight = 3;
    PrintStateOps::preparePreview(loaded, QStringLiteral("竖向"), 1);
    EXPECT_EQ(loaded.settings.large, 200);
    EXPECT_EQ(loaded.borderLeft, 1134);
    EXPECT_EQ(loaded.borderTop, 1134);
    EXPECT_EQ(loaded.gridHeight, 3);
}

TEST(PrintState, SavedFieldList)
{
    struct Case
    {
        const char *saved;
        const char *listField;
        QStringList titles;
        QStringList candidates;
        const char *host;
    };
    const Case cases[] = {
        // The host's own list: everything printed in host order.
        {"~hpbm~hpmc~hpgg~", "~hpbm~hpmc~hpgg~", {"编码", "名称", "规格"}, {}, "~hpbm~hpmc~hpgg~"},
        {"~hpmc~hpbm~", "~hpmc~hpbm~", {"名称", "编码"}, {"规格~hpgg"}, "~hpmc~hpbm~hpgg~"},
        // A field the host no longer offers is dropped.
        {"~old~hpmc~", "~hpmc~", {"名称"}, {"编码~hpbm", "规格~hpgg"}, "~hpmc~hpbm~hpgg~"},
        {"~~", "~~", {}, {"编码~hpbm", "名称~hpmc", "规格~hpgg"}, "~hpbm~hpmc~hpgg~"},
    };
    for (const Case &c : cases) {
        PrintState st = hostState(QStringLiteral("~hpbm~hpmc~hpgg~"),
                                  {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("规格")});
        st.settings = PrintLayout::defaults(QStringLiteral("竖向"), QString::fromUtf8(c.saved));
        PrintStateOps::applySavedFieldList(st);
        EXPECT_EQ(st.settings.listField, QString::fromUtf8(c.listField)) << c.saved;
        EXPECT_EQ(st.selectedTitles, c.titles) << c.saved;
        EXPECT_EQ(st.candidateColumns, c.candidates) << c.saved;
        EXPECT_EQ(st.hostListField, QString::fromUtf8(c.host)) << c.saved;
        EXPECT_EQ(st.allTitles.mid(0, c.titles.size()), c.titles) << c.saved;
    }
}

// The settings that PrintSave carries: margins back in whole millimetres,
// the cell spacing as it is (the store rounds it half to even).
TEST(PrintState, SettingsToSave)
{
    PrintState st = hostState(QStringLiteral("~a~"), {QStringLiteral("A")});
    PrintStateOps::preparePreview(st, QStringLiteral("横向"), 2);
    st.borderLeft = 850;
    st.borderRight = 1134;
    st.gridWidth = 2.5;
    const VariantList list = PrintStateOps::settingsToSave(st);
    ASSERT_EQ(list.size(), 17);
    EXPECT_EQ(list[1].toText(), QStringLiteral("横向"));
    EXPECT_EQ(list[8].toInt32(), 15);
    EXPECT_EQ(list[9].toInt32(), 20);
    EXPECT_EQ(list[14].toNumber(), 2.5);
    EXPECT_EQ(PrintLayout::fromSettings(list).gridWidth, 2);
    EXPECT_EQ(list[16].toText(), QStringLiteral("~a~"));
}

TEST(PageSetup, NumberBoxRules)
{
    using PageSetupRules::changed;
    using PageSetupRules::left;
    // Typing: a margin of 15 can be typed, a trailing point survives.
    EXPECT_EQ(changed(5, QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(changed(5, QStringLiteral("15")), QStringLiteral("15"));
    EXPECT_EQ(changed(5, QStringLiteral("015")), QStringLiteral("15"));
    EXPECT_EQ(changed(5, QStringLiteral("12.")), QStringLiteral("12."));
    EXPECT_EQ(changed(3, QStringLiteral(".5")), QStringLiteral("0.5"));
    EXPECT_EQ(changed(3, QStringLiteral("55")), QStringLiteral("50"));
    EXPECT_EQ(changed(5, QString()), QString());

    struct Case
    {
        int box;
        const char *text;
        bool special;
        const char *other;
        const char *result;
    };
    const Case cases[] = {
        {1, "10", true, "10", "20"},   // special paper at least 20 wide
        {2, "60", true, "20", "50"},   // and at most 50 high
        {2, "30", true, "45", "25"},   // width and height together at most 70
        {2, "5", true, "21", "15"},
        {5, "5", false, "", "8"},      // margins 8 to 40
        {6, "45", false, "", "40"},
        {7, "15", false, "", "15"},
        {8, "12.5", false, "", "12.5"},
        {3, "", false, "", "0"},
        {4, "60", false, "", "50"},
        {1, "10", false, "", "10"},    // locked sizes of A4 and A3 stay
    };
    for (const Case &c : cases)
        EXPECT_EQ(left(c.box, QString::fromUtf8(c.text), c.special, QString::fromUtf8(c.other)),
                  QString::fromUtf8(c.result))
            << c.box << " " << c.text;
}

TEST(PageSetup, RuleWidthOnlyTwoWhenSolid)
{
    using PageSetupRules::ruleWidth;
    EXPECT_EQ(ruleWidth(1, 0), 2);  // 2, solid
    EXPECT_EQ(ruleWidth(1, 1), 1);  // 2, dashed
    EXPECT_EQ(ruleWidth(1, 5), 1);  // 2, none
    EXPECT_EQ(ruleWidth(0, 3), 1);
    EXPECT_EQ(ruleWidth(1, -1), 2); // no style chosen counts as solid
}

// Moving a column keeps the widths and texts in display order.
TEST(FieldChooser, MovesKeepWidthsInDisplayOrder)
{
    QList<int> widths{10, 20, 30, 40};
    QStringList texts{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    // Two printed columns (a, b), candidates c, d: adding candidate 1 (d).
    FieldChooserOps::moveColumn(widths, texts, 2 + 1, 2);
    EXPECT_EQ(widths, (QList<int>{10, 20, 40, 30}));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("c")}));
    // Removing printed column 0 (a) sends it to the end.
    FieldChooserOps::moveColumn(widths, texts, 0, 3);
    EXPECT_EQ(widths, (QList<int>{20, 40, 30, 10}));
}

// The export's cells: header pairs two to a row, the titles on the row
// after the pairs' count plus one, numbers as numbers, dates as dates, a
// printed column the recordset lacks left empty.
TEST(WorkbookExport, CellTable)
{
    auto rs = std::make_shared<Recordset>();
    rs->appendField(QStringLiteral("hpmc"), FieldType::Text);
    rs->appendField(QStringLiteral("hpje"), FieldType::Currency);
    rs->appendField(QStringLiteral("djrq"), FieldType::Date);
    rs->openInMemory();
    rs->AddNew();
    rs->setValue(0, QStringLiteral(" 阿司匹林 "));
    rs->setValue(1, 1234.5);
    rs->setValue(2, QDateTime(QDate(2004, 3, 5), QTime()));
    rs->Update();
    rs->AddNew();
    rs->setValue(0, Variant::null());
    rs->setValue(1, Variant::null());
    rs->setValue(2, Variant::null());
    rs->Update();

    PrintState st;
    st.selectedTitles = {QStringLiteral("金额"), QStringLiteral("名称"), QStringLiteral("无"), QStringLiteral("日期")};
    st.selectedFields = {QStringLiteral("HPJE"), QStringLiteral("hpmc"), QStringLiteral("nosuch"), QStringLiteral("djrq")};
    PrintDocument doc;
    doc.records = rs;
    for (int i = 1; i <= 5; ++i)
        doc.header << QStringLiteral("L%1").arg(i) << QStringLiteral("V%1").arg(i);

    QList<ExportCell> cells;
    QList<int> progress;
    WorkbookExport::forEachCell(st, doc, [&](const ExportCell &c) { cells.append(c); },
                                [&](int i) { progress.append(i); });
    auto at = [&](int row, int column) -> const ExportCell * {
        for (const ExportCell &c : cells)
            if (c.row == row && c.column == column)
                return &c;
        return nullptr;
    };
    EXPECT_EQ(at(1, 1)->text, QStringLiteral("L1"));
    EXPECT_EQ(at(1, 2)->text, QStringLiteral("V1"));
    EXPECT_EQ(at(1, 5)->text, QStringLiteral("L2"));
    EXPECT_EQ(at(2, 6)->text, QStringLiteral("V4"));
    EXPECT_EQ(at(3, 1)->text, QStringLiteral("L5"));
    EXPECT_EQ(at(3, 5), nullptr);
    EXPECT_EQ(at(7, 1)->text, QStringLiteral("金额"));
    EXPECT_EQ(at(7, 4)->text, QStringLiteral("日期"));
    ASSERT_NE(at(8, 1), nullptr);
    EXPECT_EQ(at(8, 1)->kind, ExportCell::Kind::Number);
    EXPECT_EQ(at(8, 1)->number, 1234.5);
    EXPECT_EQ(at(8, 2)->text, QStringLiteral("阿司匹林"));
    EXPECT_EQ(at(8, 3), nullptr);
    EXPECT_EQ(at(8, 4)->kind, ExportCell::Kind::Date);
    EXPECT_EQ(at(8, 4)->date.date(), QDate(2004, 3, 5));
    EXPECT_EQ(at(9, 1), nullptr); // Null: nothing
    EXPECT_EQ(progress, (QList<int>{1, 2}));

    // One pair: titles on row 3, the first record on row 4; an empty list
    // gives the header and the titles.
    doc.header = {QStringLiteral("L"), QStringLiteral("V")};
    rs->MoveFirst();
    rs->Delete();
    rs->MoveFirst();
    rs->Delete();
    cells.clear();
    WorkbookExport::forEachCell(st, doc, [&](const ExportCell &c) { cells.append(c); });
    EXPECT_EQ(at(3, 1)->text, QStringLiteral("金额"));
    EXPECT_EQ(cells.size(), 2 + 4);
}
