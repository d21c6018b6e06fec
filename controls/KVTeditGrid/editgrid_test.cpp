/*
 * Drives the grid with key presses and mouse clicks in a shown window, then compares its texts,
 * the recordset behind it and the signals it raised. Most tests insert voucher lines, build a Form
 * that loads them, and read what the form noted: asked holds the rows of UpdateIsOK, infos and
 * written the two lists of UpdateDataBase, clicks the arguments of CommandClick. The lines must
 * therefore go in before the form is made. The editor may open only after the event loop has run,
 * so a test waits with editorAt before it types into the focus widget.
 */
#include "editgrid.h"

#include "controls/KVTeditBox/editbox.h"
#include "controls/PickText/picktext.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"
#include "testenv.h"
#include "voucherdemo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace VoucherDemo;

namespace {

QTableView *view(EditGrid *g)
{
    return g->findChild<QTableView *>(QStringLiteral("MSHFlexGrid1"));
}

EditBox *editor(EditGrid *g)
{
    return g->findChild<EditBox *>(QStringLiteral("EditBox1"));
}

void show(QWidget &window)
{
    // Key events go to the focus widget, and without an active window there is none, hence the
    // wait for activation.
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
}

// Waits until the editor is open on (row, col) with the focus in it.
bool editorAt(EditGrid *g, int row, int col)
{
    // Position, visibility and focus are checked together because they need not change at the same
    // moment. The focus must be in an inner control of the editor that is itself shown; the editor
    // has several, such as Check1 and Combo1.
    return TestEnv::waitUntil([&] {
        QWidget *f = QApplication::focusWidget();
        return g->Row() == QString::number(row) && g->Col() == QString::number(col) && editor(g)->isVisible()
               && f && editor(g)->isAncestorOf(f) && f->isVisible();
    });
}

void clickCell(EditGrid *g, int row, int col)
{
    QTableView *v = view(g);
    // Grid row 1 is model row 0, while columns have the same number in both. The rectangle is read
    // after scrollTo, since scrolling moves the cell; a hidden column has no rectangle to click.
    const QModelIndex i = v->model()->index(row - 1, col);
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
}

void typeKeys(const QString &text)
{
    // There has to be a focus widget, so a test calls this after it has seen the focus arrive.
    QTest::keyClicks(QApplication::focusWidget(), text);
}

void press(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, m);
}

// A field of the record with this key; Empty when there is none.
Variant stored(Recordset &rs, const QString &myid, const QString &field)
{
    const int k = rs.FieldIndex(QStringLiteral("myid"));
    for (int r = 0; r < rs.RecordCount(); ++r)
        if (rs.valueAt(r, k).toText() == myid)
            return rs.valueAt(r, rs.FieldIndex(field));
    return Variant();
}

// Three complete lines L1 to L3 of voucher "V".
void threeLines()
{
    // Each line has one amount and one Null. The Null of L1 is what
    // LeavingAChangedRowAsksOnceThenWritesEveryField later finds stored as 0.
    insertLine("V", "L1", "收款", "资产", "人民币", 100.0, Variant::null());
    insertLine("V", "L2", "付款", "负债", "应付", Variant::null(), 60.0);
    insertLine("V", "L3", "调整", "权益", "股本", Variant::null(), 40.0);
}

// Follows an empty recordset: loading makes one record with a key and the default text, typing
// adds an empty row under it, and that row gets its record and key when it is left with a change.
TEST(EditGrid, EmptyVoucherStartsWithOneKeyedRowAndGrowsASecond)
{
    EditCollection cols = columns();
    // cols[2] describes grid column 3 and the third field, djlx, which is why the same text is
    // expected in written[0][2] below. It is set before the form loads, as it is used when the
    // first record is made.
    cols[2]->DefaultText = QStringLiteral("记帐凭证");
    Form f("NEW", cols);
    show(f.window);
    Recordset &rs = *f.lines.Rs();
    ASSERT_EQ(rs.RecordCount(), 1);
    const QString key = rs.value("myid").toText();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(rs.value("djlx").toText(), QStringLiteral("记帐凭证"));
    // One header row and one data row make 2; the marker column and 18 fields make 19.
    EXPECT_EQ(f.grid->Rows(), "2");
    EXPECT_EQ(f.grid->Cols(), "19");
    EXPECT_EQ(f.grid->TextMatrix(1, "MYID"), key);
    EXPECT_EQ(f.grid->TextMatrix(1, "djlx"), QStringLiteral("记帐凭证"));
    EXPECT_EQ(f.grid->TextMatrix(1, 0), QStringLiteral("→"));
    ASSERT_TRUE(editorAt(f.grid, 1, Summary)) << "the first shown column";

    typeKeys("x");
    EXPECT_EQ(f.grid->Rows(), "3") << "typing into the only row adds an empty second row";
    EXPECT_TRUE(f.grid->TextMatrix(2, "myid").isEmpty());
    press(Qt::Key_Down);
    ASSERT_TRUE(editorAt(f.grid, 2, Summary));
    EXPECT_EQ(f.asked, QList<int>{1});
    ASSERT_EQ(f.infos.size(), 1);
    // The state is "1" although the record has been there since loading, because this is its first
    // write.
    EXPECT_EQ(f.infos[0], (QStringList{"1", "myid", key})) << "the first write after an empty load";
    ASSERT_EQ(f.written[0].size(), 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(f.written[0][i].name.toLower(), lineColumns()[i].toLower());
    EXPECT_EQ(f.written[0][0].value.toText(), "x");
    EXPECT_EQ(f.written[0][2].value.toText(), QStringLiteral("记帐凭证"));

    typeKeys("y");
    press(Qt::Key_Up);
    ASSERT_TRUE(editorAt(f.grid, 1, Summary));
    ASSERT_EQ(f.infos.size(), 2);
    const QString second = f.grid->TextMatrix(2, "myid");
    EXPECT_FALSE(second.isEmpty()) << "the write gave the row its record and key";
    EXPECT_NE(second, key);
    EXPECT_EQ(f.infos[1], (QStringList{"1", "myid", second}));
    EXPECT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(stored(rs, second, "hpxx").toText(), "y");
}

// Moves inside a row commit cells alone; the record is written when the row is left, once, after
// the host was asked.
TEST(EditGrid, LeavingAChangedRowAsksOnceThenWritesEveryField)
{
    threeLines();
    Form f("V");
    QStringList keys;
    QObject::connect(f.grid, &EditGrid::RowColChange, [&](Variant &k) { keys << k.toText(); });
    show(f.window);
    clickCell(f.grid, 1, Debit);
    ASSERT_TRUE(editorAt(f.grid, 1, Debit));
    // The result is 12.5 and not 100 with digits added, so typing into the freshly opened editor
    // replaces the old text.
    typeKeys("12.5");
    press(Qt::Key_Right);
    ASSERT_TRUE(editorAt(f.grid, 1, Credit));
    press(Qt::Key_Left);
    ASSERT_TRUE(editorAt(f.grid, 1, Debit));
    EXPECT_TRUE(f.asked.isEmpty()) << "moving inside a row writes nothing";
    EXPECT_TRUE(f.infos.isEmpty());
    EXPECT_EQ(f.grid->TextMatrix(1, Debit), "12.5");

    press(Qt::Key_Down);
    ASSERT_TRUE(editorAt(f.grid, 2, Debit));
    EXPECT_EQ(f.asked, QList<int>{1});
    ASSERT_EQ(f.infos.size(), 1);
    EXPECT_EQ(f.infos[0], (QStringList{"2", "myid", "L1"}));
    ASSERT_EQ(f.written[0].size(), 18);
    // Pair i belongs to grid column i + 1: 16 is Debit, 14 General and 17 Credit. The value is
    // compared as the number 12.5, since the typed text must be converted on its way to the
    // record.
    EXPECT_EQ(f.written[0][16].value, Variant(12.5));
    EXPECT_EQ(f.written[0][14].value.toText(), QStringLiteral("资产"));
    EXPECT_EQ(f.written[0][17].value.toText(), "0") << "an empty amount is stored as 0";
    EXPECT_EQ(stored(*f.lines.Rs(), "L1", "fkje"), Variant(12.5));

    press(Qt::Key_Up);
    ASSERT_TRUE(editorAt(f.grid, 1, Debit));
    EXPECT_EQ(f.asked.size(), 1) << "an unchanged row is left without asking";
    EXPECT_EQ(f.grid->TextMatrix(1, 0), QStringLiteral("→"));
    EXPECT_EQ(f.grid->TextMatrix(2, 0), QString());
    EXPECT_EQ(keys.mid(keys.size() - 2), (QStringList{"L2", "L1"}));
}

TEST(EditGrid, ArrowMovesStopAtTheEdgesAndSkipHiddenColumns)
{
    insertLine("V", "L1", "收款", "资产", "人民币", 1.0, Variant::null());
    insertLine("V", "L2", "付款", "负债", "应付", Variant::null(), 1.0);
    Form f("V");
    show(f.window);
    struct Case
    {
        int row, col;
        Qt::Key key;
        int toRow, toCol;
    };
    // An unchanged target means that the move stops at an edge. The last case has to stay last: it
    // ends in the detail column, and the check after the loop looks at that column.
    const QList<Case> cases = {
        {1, Summary, Qt::Key_Left, 1, Summary}, {1, Summary, Qt::Key_Right, 1, General},
        {1, General, Qt::Key_Left, 1, Summary}, {1, Credit, Qt::Key_Right, 1, Credit},
        {1, Debit, Qt::Key_Up, 1, Debit},       {2, Debit, Qt::Key_Down, 2, Debit},
        {1, Debit, Qt::Key_Down, 2, Debit},     {2, Credit, Qt::Key_Left, 2, Debit},
        {1, General, Qt::Key_Right, 1, Detail},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.row).arg(c.col).toStdString());
        // The click makes a case independent of the one before. The wait after it needs an editor,
        // so Detail can be a target but not a start.
        clickCell(f.grid, c.row, c.col);
        ASSERT_TRUE(editorAt(f.grid, c.row, c.col));
        press(c.key);
        QApplication::processEvents();
        EXPECT_EQ(f.grid->Row(), QString::number(c.toRow));
        EXPECT_EQ(f.grid->Col(), QString::number(c.toCol));
    }
    // The detail column is read-only: no editor is shown there.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(editor(f.grid)->isVisible());
}

// A refusal leaves three marks: the user is back in the cell, nothing is written, and AddNew does
// nothing until the row is accepted.
TEST(EditGrid, ARefusedRowKeepsTheUserThereAndBlocksAddNew)
{
    ScriptedAnswerer answers;
    Form f("NEW");
    // From here the host refuses a line without its accounts and shows the message; the grid
    // itself shows none.
    f.checkLines = true;
    show(f.window);
    ASSERT_TRUE(editorAt(f.grid, 1, Summary));
    typeKeys("x");
    press(Qt::Key_Down);
    ASSERT_TRUE(editorAt(f.grid, 1, Summary));
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("总帐科目未填写或明细科目未填写"));
    EXPECT_TRUE(f.infos.isEmpty());
    f.grid->AddNew();
    EXPECT_EQ(f.grid->Rows(), "3") << "no new row while the refused row stands";

    // The account picker fills the row through the cell's button.
    clickCell(f.grid, 1, General);
    ASSERT_TRUE(editorAt(f.grid, 1, General));
    auto *button = editor(f.grid)->findChild<QToolButton *>(QStringLiteral("Command1"));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return button->isVisible(); }));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(f.clicks.size(), 1);
    EXPECT_EQ(f.clicks[0], (QStringList{f.grid->TextMatrix(1, "myid"), "zcbm", ""}));
    EXPECT_EQ(f.grid->TextMatrix(1, "ZCBM"), QStringLiteral("资产"));
    EXPECT_EQ(f.grid->TextMatrix(1, "zcmc"), QStringLiteral("人民币"));
    press(Qt::Key_Down);
    ASSERT_TRUE(editorAt(f.grid, 2, General));
    EXPECT_EQ(answers.count(), 1);
    ASSERT_EQ(f.infos.size(), 1);
    EXPECT_EQ(stored(*f.lines.Rs(), f.grid->TextMatrix(1, "myid"), "zckmmc").toText(), QStringLiteral("现金"));

    // AddNew writes the changed current row without asking, then repeats it
    // under a new key.
    clickCell(f.grid, 1, Debit);
    ASSERT_TRUE(editorAt(f.grid, 1, Debit));
    typeKeys("9");
    // AddNew is to write the row without UpdateIsOK, so this count must stay the same while infos
    // grows by one.
    const int asked = int(f.asked.size());
    f.grid->AddNew();
    ASSERT_TRUE(editorAt(f.grid, 2, Debit));
    EXPECT_EQ(f.asked.size(), asked);
    ASSERT_EQ(f.infos.size(), 2);
    EXPECT_EQ(stored(*f.lines.Rs(), f.grid->TextMatrix(1, "myid"), "fkje"), Variant(9.0));
    // The repeated row goes in directly under row 1 and pushes the empty row down to 3, which
    // makes 4 with the header.
    EXPECT_EQ(f.grid->Rows(), "4");
    const QString fresh = f.grid->TextMatrix(2, "myid");
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, f.grid->TextMatrix(1, "myid"));
    EXPECT_FALSE(stored(*f.lines.Rs(), fresh, "myid").isEmpty()) << "the new row has its record";
    // Column 0 is left out because the arrow stands in the current row alone, and Key because the
    // new row has its own.
    for (int c = 1; c <= Credit; ++c)
        if (c != Key) {
            EXPECT_EQ(f.grid->TextMatrix(2, c), f.grid->TextMatrix(1, c)) << c;
        }
}

// A recordset in memory with a field of every kind the grid converts to.
struct TypedForm
{
    // The window is the grid's parent and deletes it. As the first member it is destroyed last,
    // and the grid's own share keeps the recordset alive until then.
    QWidget window;
    EditGrid *grid;
    std::shared_ptr<Recordset> rs = std::make_shared<Recordset>();
    QList<QStringList> infos;

    TypedForm()
    {
        const QList<QPair<QString, int>> fields = {
            {"myid", FieldType::Text},    {"n", FieldType::SmallInt},       {"i", FieldType::Integer},
            {"x", FieldType::Double},     {"d", FieldType::Date},           {"b", FieldType::Boolean},
            {"y", FieldType::UnsignedTinyInt}, {"l", FieldType::LongText}, {"t", FieldType::Text},
        };
        EditCollection cols;
        // Definitions are made in field order, which column() depends on: field 0, myid, is grid
        // column 1.
        for (const auto &[name, type] : fields) {
            rs->appendField(name, type);
            auto d = std::make_shared<clsEdit>();
            d->sFieldName = name;
            d->sFieldShowName = name;
            d->lColWidth = 900;
            cols << d;
        }
        rs->openInMemory();
        for (const char *key : {"K", "K2"}) {
            rs->AddNew();
            rs->setValue("myid", QString::fromLatin1(key));
            rs->Update();
        }
        rs->MoveFirst();
        window.resize(900, 300);
        grid = new EditGrid(&window);
        grid->setGeometry(0, 0, 900, 300);
        // No slot is connected to UpdateIsOK, so UpdateOK stays True and a refusal here comes from
        // a cell that cannot be converted.
        QObject::connect(grid, &EditGrid::UpdateDataBase,
                         [this](QString &, QStringList &info, PairList &) { infos << info; });
        // The edit mode comes before setEditColl, which formats the grid, and the definitions and
        // key field before setRecord, which loads the rows by them.
        grid->setIsEdit(true);
        grid->setEditColl(cols);
        grid->KeyFieldName = "myid";
        grid->setRecord(rs);
    }
    int column(const QString &field) const { return rs->FieldIndex(field) + 1; }
};

TEST(EditGrid, CellsAreConvertedByFieldTypeAndABadCellWritesNothing)
{
    TypedForm f;
    show(f.window);
    struct Case
    {
        const char *field;
        QString text;
        Variant expected; // Null, or the stored value's text; Empty: refused
    };
    // How the texts are read: 12abc keeps its leading 12 and abc gives 0, yet maybe is no Boolean
    // and is refused. 40000 is beyond the 32767 of a SmallInt, 300 beyond the 255 of an
    // UnsignedTinyInt, and 2004-02-30 is no day. An empty text becomes 0 in n, but Null in d, b
    // and y. Spaces around the text are cut in t and kept in l.
    const QList<Case> cases = {
        // Each text differs from the cell's text before it, so the row changes.
        {"n", "12abc", Variant("12")},   {"n", "", Variant("0")},              {"n", "40000", Variant()},
        {"i", "1,234", Variant("1234")}, {"x", " 3.25 ", Variant("3.25")},     {"x", "1,234.5", Variant("1234.5")},
        {"x", "abc", Variant("0")},      {"d", "2004年03月05日", Variant("2004-03-05")}, {"d", "", Variant::null()},
        {"d", "2004-02-30", Variant()},  {"b", "True", Variant("True")},       {"b", "", Variant::null()},
        {"b", "0", Variant("False")},    {"b", "maybe", Variant()},            {"y", "7", Variant("7")},
        {"y", "", Variant::null()},      {"y", "300", Variant()},              {"l", "  a b  ", Variant("  a b  ")},
        {"t", "  a b  ", Variant("a b")},
        // Only numbers the ledger takes: 201 digits, an exponent beyond 15
        // significant digits, or a value too large to read are refused.
        {"x", QString(201, QLatin1Char('9')), Variant()}, {"x", "1e308", Variant()},
        {"x", "1" + QString(400, QLatin1Char('0')), Variant()}, {"x", "9999999999999.99", Variant("9999999999999.99")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 '%2'").arg(c.field, c.text).toStdString());
        const Variant before = stored(*f.rs, "K", c.field);
        const qsizetype writes = f.infos.size();
        PairList pairs{Pair{c.field, c.text}};
        Variant key("K");
        // K is the current row, so ModiData changes the cell alone and the record waits for
        // CommitPendingRow.
        f.grid->ModiData(key, pairs);
        const bool ok = f.grid->CommitPendingRow();
        EXPECT_EQ(ok, !c.expected.isEmpty());
        if (c.expected.isEmpty()) {
            EXPECT_EQ(f.infos.size(), writes) << "nothing written, no UpdateDataBase";
            EXPECT_EQ(stored(*f.rs, "K", c.field), before);
            EXPECT_EQ(f.grid->Row(), "1");
            EXPECT_EQ(f.grid->Col(), QString::number(f.column(c.field))) << "back in the cell";
            // The refused text has to go, or the row would be refused again in the next case. The
            // cleared cell is written along with that case.
            PairList clear{Pair{c.field, QString()}};
            f.grid->ModiData(key, clear);
        } else if (c.expected.isNull()) {
            EXPECT_TRUE(stored(*f.rs, "K", c.field).isNull());
        } else {
            EXPECT_EQ(stored(*f.rs, "K", c.field).toText(), c.expected.toText());
        }
    }

    // Typed by the user: a text that is no date keeps the user in the row
    // and the cell.
    clickCell(f.grid, 1, f.column("d"));
    ASSERT_TRUE(editorAt(f.grid, 1, f.column("d")));
    typeKeys("abc");
    const qsizetype writes = f.infos.size();
    // The click on row 2 cannot leave row 1 while abc stands in the date cell; the text stays in
    // both cell and editor.
    clickCell(f.grid, 2, f.column("t"));
    ASSERT_TRUE(editorAt(f.grid, 1, f.column("d")));
    EXPECT_EQ(f.infos.size(), writes);
    EXPECT_EQ(f.grid->TextMatrix(1, "d"), "abc");
    EXPECT_EQ(editor(f.grid)->Text(), "abc");
}

// The editor's own text for a box is not what the cell stores: the grid turns a ticked box into
// Records item 1 and a cleared one into item 2.
TEST(EditGrid, CheckBoxAndListColumnsStoreTheirTexts)
{
    auto rs = std::make_shared<Recordset>();
    for (const char *name : {"myid", "flag", "kind"})
        rs->appendField(name, FieldType::Text);
    rs->openInMemory();
    rs->AddNew();
    rs->setValue("myid", "K");
    rs->setValue("flag", "否");
    rs->setValue("kind", "甲");
    rs->Update();
    EditCollection cols;
    for (const char *name : {"myid", "flag", "kind"}) {
        auto d = std::make_shared<clsEdit>();
        d->sFieldName = name;
        cols << d;
    }
    // A key column of width 0 is hidden, so the grid opens in column 2, the first one shown.
    cols[0]->lColWidth = 0;
    cols[1]->iStyle = clsEdit::StyleCheck;
    cols[1]->Records = {"是", "否"};
    cols[1]->Caption = "是";
    cols[2]->iStyle = clsEdit::StyleList;
    cols[2]->Records = {"甲", "乙", "丙"};
    QWidget window;
    window.resize(600, 200);
    auto *grid = new EditGrid(&window);
    grid->resize(600, 200);
    grid->setIsEdit(true);
    grid->setEditColl(cols);
    grid->KeyFieldName = "myid";
    grid->setRecord(rs);
    show(window);

    ASSERT_TRUE(editorAt(grid, 1, 2));
    auto *check = editor(grid)->findChild<QCheckBox *>(QStringLiteral("Check1"));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return check->isVisible(); }));
    EXPECT_FALSE(check->isChecked()) << "the cell shows the text of a cleared box";
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2)); // on the box
    // The editor says 1 for a ticked box; the text 是 is in the cell once the move to the next
    // column has committed it.
    EXPECT_EQ(editor(grid)->Text(), "1");
    press(Qt::Key_Right);
    ASSERT_TRUE(editorAt(grid, 1, 3));
    EXPECT_EQ(grid->TextMatrix(1, "flag"), QStringLiteral("是")) << "an item of Records, never \"1\"";
    auto *list = editor(grid)->findChild<PickText *>(QStringLiteral("Combo1"));
    EXPECT_EQ(list->ListCount(), 3);
    press(Qt::Key_Down, Qt::ControlModifier);
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(list->Text(), QStringLiteral("乙"));
    // Left leaves the cell from the start of the text, and Home takes the caret there.
    press(Qt::Key_Home);
    press(Qt::Key_Left);
    ASSERT_TRUE(editorAt(grid, 1, 2));
    EXPECT_EQ(grid->TextMatrix(1, "kind"), QStringLiteral("乙"));
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2)); // on the box
    ASSERT_TRUE(grid->CommitPendingRow());
    EXPECT_EQ(rs->value("flag").toText(), QStringLiteral("否"));
    EXPECT_EQ(rs->value("kind").toText(), QStringLiteral("乙"));
}

TEST(EditGrid, TextMatrixTakesAColumnNumberOrAFieldNameInAnyCase)
{
    threeLines();
    Form f("V");
    struct Case
    {
        int row;
        Variant col;
        QString expected;
    };
    // The text 15 is read as a column number and gives General, the same as the number. Row 0 is
    // the header; row 9, column 40 and an unknown field give the empty text and no failure.
    const QList<Case> cases = {
        {1, Variant("zcbm"), "资产"},     {1, Variant("ZCBM"), "资产"},   {1, Variant("ZcBm"), "资产"},
        {2, Variant(General), "负债"},    {2, Variant("15"), "负债"},     {1, Variant("nosuch"), ""},
        {0, Variant(General), "总帐科目"}, {9, Variant(General), ""},     {1, Variant(40), ""},
        {3, Variant("MYID"), "L3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.grid->TextMatrix(c.row, c.col), c.expected) << c.col.toText().toStdString();
}

// Rows are loaded with their keys only and take their other texts on first
// read: the host reordering the recordset meanwhile must not give a row
// another record's texts.
TEST(EditGrid, RowsReadLaterStillShowTheirOwnRecord)
{
    threeLines();
    Form f("V");
    Recordset &rs = *f.lines.Rs();
    // The sort turns the positions round after the grid has loaded: position 0 now holds L3 while
    // grid row 1 must remain L1. A text fetched by row number would put 权益 into row 1.
    rs.setSort(QStringLiteral("myid DESC"));
    ASSERT_EQ(rs.valueAt(0, rs.FieldIndex("myid")).toText(), "L3");
    const QStringList general = {QStringLiteral("资产"), QStringLiteral("负债"), QStringLiteral("权益")};
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(f.grid->TextMatrix(row, "myid"), QStringLiteral("L%1").arg(row));
        EXPECT_EQ(f.grid->TextMatrix(row, General), general[row - 1]) << row;
    }
}

TEST(EditGrid, DelDataOnTheOnlyRowLeavesAFreshRowAndOnAnotherRemovesIt)
{
    insertLine("ONE", "L1", "收款", "资产", "人民币", 100.0, Variant::null());
    {
        Form f("ONE");
        show(f.window);
        f.grid->DelData();
        ASSERT_EQ(f.infos.size(), 1);
        EXPECT_EQ(f.infos[0], (QStringList{"3", "myid", "L1"}));
        ASSERT_EQ(f.written[0].size(), 1);
        EXPECT_TRUE(f.written[0][0].name.isEmpty() && f.written[0][0].value.toText().isEmpty());
        EXPECT_EQ(f.grid->Rows(), "2");
        const QString fresh = f.grid->TextMatrix(1, "myid");
        EXPECT_FALSE(fresh.isEmpty());
        EXPECT_NE(fresh, "L1");
        // The loop starts at 0: the marker is empty too. Just the key is filled, as the fresh row
        // has a record from the start.
        for (int c = 0; c <= Credit; ++c)
            if (c != Key) {
                EXPECT_TRUE(f.grid->TextMatrix(1, c).isEmpty()) << c;
            }
        Recordset &rs = *f.lines.Rs();
        ASSERT_EQ(rs.RecordCount(), 1);
        EXPECT_EQ(rs.valueAt(0, rs.FieldIndex("myid")).toText(), fresh);
    }
    threeLines();
    Form f("V");
    show(f.window);
    clickCell(f.grid, 2, Summary);
    ASSERT_TRUE(editorAt(f.grid, 2, Summary));
    f.grid->DelData();
    ASSERT_EQ(f.infos.size(), 1);
    EXPECT_EQ(f.infos[0], (QStringList{"3", "myid", "L2"}));
    EXPECT_EQ(f.grid->Rows(), "3");
    EXPECT_EQ(f.grid->TextMatrix(2, "myid"), "L3");
    ASSERT_TRUE(editorAt(f.grid, 2, Summary));
    EXPECT_EQ(f.lines.Rs()->RecordCount(), 2);
    EXPECT_TRUE(stored(*f.lines.Rs(), "L2", "myid").isEmpty());
}

TEST(EditGrid, DelDataForgetsTheChangesAndTheRefusalOfTheDeletedRow)
{
    ScriptedAnswerer answers;
    threeLines();
    Form f("V");
    f.checkLines = true;
    auto *other = new QPushButton(&f.window);
    other->setGeometry(10, 350, 80, 24);
    show(f.window);

    // A changed row that the host refuses, then deleted.
    Variant key("L2");
    // An empty zcmc makes the host refuse the row; the change is made by ModiData because the
    // detail column has no editor.
    PairList empty{Pair{"zcmc", QString()}};
    clickCell(f.grid, 2, Debit);
    ASSERT_TRUE(editorAt(f.grid, 2, Debit));
    f.grid->ModiData(key, empty);
    clickCell(f.grid, 1, Debit);
    ASSERT_TRUE(editorAt(f.grid, 2, Debit));
    ASSERT_EQ(answers.count(), 1);
    // AddNew is blocked, so the count stays at 4. DelData brings it to 3, and the 4 after the next
    // AddNew shows that rows can be added again.
    f.grid->AddNew();
    EXPECT_EQ(f.grid->Rows(), "4");
    f.grid->DelData();
    EXPECT_EQ(f.infos.size(), 1);
    f.grid->AddNew();
    EXPECT_EQ(f.grid->Rows(), "4") << "the refusal ended with the row";
    f.grid->DelData();

    // A changed row, committed as the focus left for a host button, then
    // deleted: the next row change writes nothing.
    clickCell(f.grid, 2, Debit);
    ASSERT_TRUE(editorAt(f.grid, 2, Debit));
    typeKeys("5");
    // Losing the focus puts the 5 into the cell but does not write the row, whose change is still
    // waiting when DelData comes.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.grid->TextMatrix(2, Debit), "5");
    const qsizetype asked = f.asked.size(), writes = f.infos.size();
    f.grid->DelData();
    EXPECT_EQ(f.infos.size(), writes + 1);
    clickCell(f.grid, 1, Credit);
    ASSERT_TRUE(editorAt(f.grid, 1, Credit));
    EXPECT_EQ(f.asked.size(), asked);
    EXPECT_EQ(f.infos.size(), writes + 1);
    EXPECT_EQ(answers.count(), 1);
}

TEST(EditGrid, CommitPendingRowPutsTheLastEditIntoTheTable)
{
    ScriptedAnswerer answers;
    threeLines();
    Form f("V");
    show(f.window);
    clickCell(f.grid, 3, Credit);
    ASSERT_TRUE(editorAt(f.grid, 3, Credit));
    typeKeys("-88");
    // The editor is still open: the host posts now.
    EXPECT_TRUE(f.grid->CommitPendingRow());
    EXPECT_EQ(f.asked, QList<int>{3});
    ASSERT_EQ(f.infos.size(), 1);
    // CommitPendingRow reaches the recordset alone. The host's UpdateBatch saves it, and a
    // separate query reads the table itself to prove that -88 arrived.
    f.lines.Rs()->UpdateBatch();
    clsSuperData check;
    check.SetData("SELECT fyje FROM warehouse_cg WHERE myid = 'L3'");
    EXPECT_EQ(check.Rs()->value(0).toNumber(), -88);
    ASSERT_TRUE(editorAt(f.grid, 3, Credit)) << "the user goes on where he was";
    EXPECT_TRUE(f.grid->CommitPendingRow()) << "nothing left to write";
    EXPECT_EQ(f.infos.size(), 1);

    // Refused by the host: false, nothing written.
    f.checkLines = true;
    // Two changes wait in the row, the typed amount and the emptied account; the host refuses the
    // row as a whole, so the record keeps the account it had.
    typeKeys("7");
    Variant key("L3");
    PairList empty{Pair{"zcbm", QString()}};
    f.grid->ModiData(key, empty);
    EXPECT_FALSE(f.grid->CommitPendingRow());
    EXPECT_EQ(answers.count(), 1);
    EXPECT_EQ(f.infos.size(), 1);
    EXPECT_EQ(stored(*f.lines.Rs(), "L3", "zcbm").toText(), QStringLiteral("权益"));
    ASSERT_TRUE(editorAt(f.grid, 3, Credit));
}

TEST(EditGrid, ALatePickReachesTheRecordset)
{
    insertLine("V", "L1", "收款", "资产", "人民币", 100.0, Variant::null());
    insertLine("V", "L2", "付款", "负债", "应付", Variant::null(), 100.0);
    Form f("V");
    show(f.window);
    // Same general and detail account: only the hidden second level
    // changes, so the shown text of the cell does not.
    clickCell(f.grid, 1, General);
    ASSERT_TRUE(editorAt(f.grid, 1, General));
    press(Qt::Key_Return);
    ASSERT_EQ(f.clicks.size(), 1);
    EXPECT_EQ(f.clicks[0], (QStringList{"L1", "zcbm", "资产"}));
    clickCell(f.grid, 2, Summary);
    ASSERT_TRUE(editorAt(f.grid, 2, Summary));
    // The row counts as changed although the cell shows the same text, because the pick altered a
    // hidden field. Judging by the shown text would lose the 现金.
    EXPECT_EQ(f.asked, QList<int>{1});
    EXPECT_EQ(stored(*f.lines.Rs(), "L1", "zckmmc").toText(), QStringLiteral("现金"));

    // The answer arrives for a row the user has left: written at once.
    f.pickerKey = "L1";
    f.pickedAccount = QStringLiteral("负债\\应付");
    f.answerPicker();
    EXPECT_EQ(f.grid->TextMatrix(1, "zcbm"), QStringLiteral("负债"));
    // The write comes at once and without UpdateIsOK, as the row is not the current one and there
    // is no leaving of it to wait for.
    ASSERT_EQ(f.infos.size(), 2);
    EXPECT_EQ(f.infos[1], (QStringList{"2", "myid", "L1"}));
    EXPECT_EQ(stored(*f.lines.Rs(), "L1", "zcbm").toText(), QStringLiteral("负债"));
    EXPECT_EQ(stored(*f.lines.Rs(), "L1", "zcmc").toText(), QStringLiteral("应付"));
    EXPECT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.grid->Row(), "2");
}

TEST(EditGrid, LongTextAndDatePopupsFillTheCell)
{
    // A fixed clock makes today known, which is the date the calendar opens on for an empty cell.
    // It is reset at the end, as it would hold for later tests as well.
    vb::setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(9, 30)); });
    EditCollection cols = columns();
    cols[3]->sFieldShowName = QStringLiteral("日期");
    cols[3]->lColWidth = 1500;
    cols[3]->iTypes = clsEdit::TypeDate;
    cols[3]->iStyle = clsEdit::StyleButton;
    Form f("NEW", cols);
    show(f.window);
    // The popups are made when first needed.
    ASSERT_TRUE(editorAt(f.grid, 1, Summary));
    typeKeys("ab");
    press(Qt::Key_Return);
    auto *longText = f.grid->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    ASSERT_TRUE(longText);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return longText->hasFocus(); }));
    EXPECT_EQ(longText->toPlainText(), "ab");
    EXPECT_EQ(longText->size(), QSize(271, 145)) << "4065 x 2175 twips";
    press(Qt::Key_End);
    typeKeys("cd");
    // Escape closes the box and keeps the text; it does not take the typing back.
    press(Qt::Key_Escape);
    EXPECT_FALSE(longText->isVisible());
    ASSERT_TRUE(editorAt(f.grid, 1, Summary));
    EXPECT_EQ(f.grid->TextMatrix(1, Summary), "abcd");
    EXPECT_EQ(editor(f.grid)->Text(), "abcd");
    EXPECT_TRUE(f.clicks.isEmpty()) << "the host hears nothing of the grid's own popups";

    press(Qt::Key_Right);
    ASSERT_TRUE(editorAt(f.grid, 1, 4));
    press(Qt::Key_Return);
    auto *calendar = f.grid->findChild<QCalendarWidget *>(QStringLiteral("MonthView1"));
    ASSERT_TRUE(calendar);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return calendar->isVisible() && calendar->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 5, 6)) << "today for an empty cell";
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(f.grid->TextMatrix(1, 4), QStringLiteral("2024年05月07日"));
    ASSERT_TRUE(editorAt(f.grid, 1, 4));
    EXPECT_EQ(editor(f.grid)->Text(), QStringLiteral("2024年05月07日"));
    EXPECT_TRUE(f.clicks.isEmpty());
    ASSERT_TRUE(f.grid->CommitPendingRow());
    ASSERT_TRUE(editorAt(f.grid, 1, 4));
    EXPECT_EQ(f.lines.Rs()->value("djrq").toDate(), QDateTime(QDate(2024, 5, 7), QTime(0, 0)));
    EXPECT_EQ(f.lines.Rs()->value("hpxx").toText(), "abcd");

    // Reopened on a cell with a date, the calendar starts there.
    press(Qt::Key_Return);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return calendar->isVisible(); }));
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 5, 7));
    vb::setClock({});
}

TEST(EditGrid, PlacePopupEditorPutsThePopupBesideTheCell)
{
    struct Case
    {
        // T, B, L and R are the cell's edges. Beside a cell ending at 2000 the popup takes x =
        // 2000, since 2000 + 4065 fits in 10000. Starting at 4000 it would reach 6175, past 5000,
        // so y = 4000 - 2175 = 1825. A width of 7000 under a cell centred on 5000 gives x = 5000 -
        // 3500 = 1500. Centred in the control, 4065 gives 5935 / 2 = 2967, rounded down, and a
        // width of 12000 gives a negative corner, (10000 - 12000) / 2 = -1000.
        int w, h, T, B, L, R;
        QPoint expected;
    };
    // A control of 10000 x 5000 twips.
    const QList<Case> cases = {
        {4065, 2175, 300, 600, 0, 2000, {2000, 300}},       // right of the cell, level with it
        {4065, 2175, 4000, 4300, 0, 2000, {2000, 1825}},    // right, above its bottom edge
        {4065, 2175, 300, 600, 7000, 9000, {2935, 300}},    // left of the cell
        {4065, 2175, 4000, 4300, 7000, 9000, {2935, 1825}}, // left, raised
        {4065, 4800, 300, 600, 0, 2000, {2967, 100}},       // too tall either way: centred
        {9000, 1000, 300, 600, 500, 2500, {500, 600}},      // too wide: under the cell, centred across
        {7000, 1000, 300, 600, 4000, 6000, {1500, 600}},    // under the cell, centred on it
        {7000, 1000, 4500, 4800, 4000, 6000, {1500, 3500}}, // over the cell
        {12000, 6000, 300, 600, 4000, 6000, {-1000, -500}}, // fits nowhere: centred
    };
    // The height of the control, 5000, is passed before its width.
    for (const Case &c : cases)
        EXPECT_EQ(EditGrid::PlacePopupEditor(c.w, c.h, c.T, c.B, c.L, c.R, 5000, 10000), c.expected)
            << c.w << "x" << c.h << " at " << c.L << "," << c.T;
}

TEST(EditGrid, ScrollingFocusAndDisablingCloseTheEditorWithoutLosingItsText)
{
    for (int i = 0; i < 40; ++i)
        insertLine("V", QStringLiteral("L%1").arg(i, 2, 10, QLatin1Char('0')), "行", "资产", "人民币", 1.0,
                   Variant::null());
    Form f("V");
    show(f.window);
    clickCell(f.grid, 1, Debit);
    ASSERT_TRUE(editorAt(f.grid, 1, Debit));
    typeKeys("7");
    // The scroll bar is moved directly, so the current cell stays in row 1 while its editor
    // closes. The 7 goes into the cell, and the host is asked about the row later, when the click
    // on row 30 leaves it.
    view(f.grid)->verticalScrollBar()->setValue(view(f.grid)->verticalScrollBar()->maximum());
    EXPECT_FALSE(editor(f.grid)->isVisible());
    EXPECT_EQ(f.grid->TextMatrix(1, Debit), "7");

    clickCell(f.grid, 30, Debit);
    ASSERT_TRUE(editorAt(f.grid, 30, Debit));
    EXPECT_EQ(f.asked, QList<int>{1});
    view(f.grid)->setFocus();
    EXPECT_FALSE(editor(f.grid)->isVisible());

    f.grid->setEnabled(false);
    clickCell(f.grid, 31, Debit);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(editor(f.grid)->isVisible()) << "no editor while disabled";
}

TEST(EditGrid, ARefusedValueBringsTheUserBackToItsCell)
{
    EditCollection cols = columns();
    cols[3]->sFieldShowName = QStringLiteral("日期");
    cols[3]->lColWidth = 1500;
    cols[3]->iTypes = clsEdit::TypeDate;
    insertLine("V", "L1", "收款", "资产", "人民币", 100.0, Variant::null());
    insertLine("V", "L2", "付款", "负债", "应付", Variant::null(), 100.0);
    Form f("V", cols);
    show(f.window);
    clickCell(f.grid, 1, 4);
    ASSERT_TRUE(editorAt(f.grid, 1, 4));
    typeKeys("xx");
    clickCell(f.grid, 2, Summary);
    ASSERT_TRUE(editorAt(f.grid, 1, 4));
    EXPECT_EQ(editor(f.grid)->Text(), "xx") << "the refused text stays for correction";
    // A text that is no date stops the move before the host is asked.
    EXPECT_TRUE(f.asked.isEmpty());

    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    // 2004.3.5 is accepted as a date and rewritten in the cell in the form the grid shows, with
    // two digits for month and day.
    typeKeys("2004.3.5");
    press(Qt::Key_Down);
    ASSERT_TRUE(editorAt(f.grid, 2, 4));
    EXPECT_EQ(f.grid->TextMatrix(1, 4), QStringLiteral("2004年03月05日"));
    EXPECT_EQ(f.asked, QList<int>{1});
    EXPECT_EQ(stored(*f.lines.Rs(), "L1", "djrq").toDate(), QDateTime(QDate(2004, 3, 5), QTime(0, 0)));
}

} // namespace
