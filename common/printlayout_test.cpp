/*
 * Exercises saving and loading of print settings against the real `printformat` table, mostly on
 * the process connection. Each test saves or inserts a row, loads it back in list or typed form
 * and compares it with values worked out by hand. The cases cover rounding, key matching, missing
 * rows, empty columns, refused lists and a second connection. Refusals are checked by comparing
 * the whole table as text before and after.
 */
#include "common/printlayout.h"

#include "core/PlumeSuperData/clssuperdata.h"

#include "platform/installation.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<Connection> db()
{
    return ProcessConnection::get();
}

// The whole table as text, to show that a refused save wrote nothing.
QString tableText()
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT * FROM printformat ORDER BY rowid"));
    QStringList rows;
    for (auto rs = sd.Rs(); !rs->Eof(); rs->MoveNext()) {
        QStringList cells;
        for (int c = 0; c < rs->FieldCount(); ++c)
            cells << rs->value(c).debugText();
        rows << cells.join('|');
    }
    return rows.join('\n');
}

int rowCount()
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT count(*) FROM printformat"));
    return int(sd.Rs()->value(0).toInt64());
}

// A settings list as the preview hands it over: margins and cell sizes as
// doubles.
VariantList previewList(double left, double gridWidth, const QString &fields = QStringLiteral("~hpbm~hpmc~"))
{
    // The fixed right margin of 15.5 and the left margin of 14.5 used by the first test round in
    // opposite directions, so together they tell half-to-even from plain rounding up or down.
    return {QStringLiteral("A3"), QStringLiteral("横向"), 12, 75, 1, 1, 5, 2, left, 15.5, 20.0, 8.0,
            QStringLiteral("靠上对齐"), QStringLiteral("靠右对齐"), gridWidth, 3.0, fields};
}

} // namespace

// Expects 14.5 to load as 14, 15.5 as 16 and 2.5 as 2. The row count of 1 presumes that the table
// was empty when the test began.
TEST(PrintLayout, RoundTripRoundsHalfToEvenAndKeepsOneRowPerKey)
{
    QString key = QStringLiteral("进货");
    mOften::SavePrintLayout(db(), key, previewList(14.5, 2.5));
    // The second save differs in the field list alone, so finding "~hpmc~" afterwards proves that
    // the row was overwritten and not just left in place.
    mOften::SavePrintLayout(db(), key, previewList(14.5, 2.5, QStringLiteral("~hpmc~")));
    EXPECT_EQ(rowCount(), 1);

    VariantList loaded;
    ASSERT_TRUE(mOften::LoadPrintLayout(db(), key, loaded));
    const VariantList expected = {QStringLiteral("A3"), QStringLiteral("横向"), 12, 75, 1, 1, 5, 2, 14, 16, 20, 8,
                                  QStringLiteral("靠上对齐"), QStringLiteral("靠右对齐"), 2, 3,
                                  QStringLiteral("~hpmc~")};
    ASSERT_EQ(loaded.size(), 17);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(loaded.at(i), expected.at(i)) << "item " << i + 1 << ": " << qPrintable(loaded.at(i).debugText());
        // The type is compared as well as the value, because a margin handed over as a double has
        // to come back as a whole number.
        EXPECT_EQ(loaded.at(i).type(), expected.at(i).type()) << "item " << i + 1;
    }

    // The typed form reads the same row.
    PrintLayout layout;
    ASSERT_TRUE(mOften::LoadPrintLayout(db(), key, layout));
    EXPECT_EQ(layout, PrintLayout::fromSettings(expected));
    EXPECT_EQ(layout.toSettings(), expected);
    EXPECT_EQ(layout.left, 14);
    EXPECT_EQ(layout.right, 16);
    EXPECT_EQ(layout.gridWidth, 2);
}

TEST(PrintLayout, KeyMatchesWithoutCaseAndComesBackAsStored)
{
    mOften::SavePrintLayout(db(), QStringLiteral("Report-A"), PrintLayout());
    QString key = QStringLiteral("report-a");
    PrintLayout layout;
    // 99 is neither the default nor the stored value, so reading 15 afterwards shows that the row
    // replaced it.
    layout.fontSize = 99;
    ASSERT_TRUE(mOften::LoadPrintLayout(db(), key, layout));
    EXPECT_EQ(key, QStringLiteral("Report-A"));
    EXPECT_EQ(layout.fontSize, 15);

    // Saving under another case rewrites that row with the key as passed.
    PrintLayout wide;
    wide.selectH = QStringLiteral("横向");
    mOften::SavePrintLayout(db(), QStringLiteral("REPORT-A"), wide);
    EXPECT_EQ(rowCount(), 1);
    // A third spelling, matching neither save, so the key that comes back can only have been read
    // from the row.
    key = QStringLiteral("Report-a");
    ASSERT_TRUE(mOften::LoadPrintLayout(db(), key, layout));
    EXPECT_EQ(key, QStringLiteral("REPORT-A"));
    EXPECT_EQ(layout.selectH, QStringLiteral("横向"));
}

TEST(PrintLayout, NothingStoredLeavesKeyAndSettingsAlone)
{
    // A row under another key makes the load fail on the key rather than on an empty table.
    mOften::SavePrintLayout(db(), QStringLiteral("销售"), PrintLayout());
    QString key = QStringLiteral("药品");
    VariantList list;
    EXPECT_FALSE(mOften::LoadPrintLayout(db(), key, list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(key, QStringLiteral("药品"));

    // Both arguments differ from the struct's own defaults, so a load that reset the layout would
    // be noticed.
    PrintLayout layout = PrintLayout::defaults(QStringLiteral("横向"), QStringLiteral("~a~"));
    const PrintLayout before = layout;
    EXPECT_FALSE(mOften::LoadPrintLayout(db(), key, layout));
    EXPECT_EQ(layout, before);
}

TEST(PrintLayout, EmptyColumnsLoadAsTheDefaultsGiven)
{
    // A row written by hand with only some columns.
    db()->Execute(QStringLiteral("INSERT INTO printformat (DjLx, PageLx, FontSize, \"Left\") VALUES (?, ?, ?, ?)"),
                  {QStringLiteral("职员"), QStringLiteral("A3"), 20, 30});
    QString key = QStringLiteral("职员");
    VariantList list;
    ASSERT_TRUE(mOften::LoadPrintLayout(db(), key, list,
                                        PrintLayout::defaults(QStringLiteral("横向"), QStringLiteral("~zybm~zymc~"))));
    // Built from the same defaults as the load, then overlaid with the three settings the INSERT
    // supplied; the remaining 14 must come from the defaults.
    PrintLayout expected = PrintLayout::defaults(QStringLiteral("横向"), QStringLiteral("~zybm~zymc~"));
    expected.pageLx = QStringLiteral("A3");
    expected.fontSize = 20;
    expected.left = 30;
    EXPECT_EQ(list, expected.toSettings());
    EXPECT_EQ(expected.large, 100); // a loaded layout always has a zoom
}

TEST(PrintLayout, RefusedListsWriteNothing)
{
    // A valid row is stored first, so the snapshot holds something that a partly applied save
    // would change.
    mOften::SavePrintLayout(db(), QStringLiteral("盘点"), previewList(10, 1));
    const QString before = tableText();

    // `item` counts from 1 like the list positions in the error messages, hence the `- 1` when it
    // is used as an index. It has no effect when `shorten` is set.
    struct Case { const char *what; int item; Variant value; bool shorten; };
    // 32767.5 lies halfway between two whole numbers and goes to the even 32768, one past the
    // limit. -32769 is one below the lower limit without any rounding.
    const Case cases[] = {
        {"sixteen items", 0, Variant(), true},
        {"a letter for a margin", 9, QStringLiteral("x"), false},
        {"an empty zoom", 4, QString(), false},
        {"Null for the font size", 3, Variant::null(), false},
        {"above the range after rounding", 15, 32767.5, false},
        {"below the range", 16, -32769, false},
    };
    for (const Case &c : cases) {
        VariantList list = previewList(20, 4);
        if (c.shorten)
            list.removeLast();
        else
            list[c.item - 1] = c.value;
        EXPECT_THROW(mOften::SavePrintLayout(db(), QStringLiteral("盘点"), list), DataError) << c.what;
        // The same list under a key with no row covers the insert path; the line above covers the
        // update path.
        EXPECT_THROW(mOften::SavePrintLayout(db(), QStringLiteral("新单据"), list), DataError) << c.what;
        EXPECT_EQ(tableText(), before) << c.what;
    }

    // The edges of the range and numeric text are taken.
    VariantList edge = previewList(-32768, 32767.4);
    // Index 2 is the font size. The blanks and the thousands separator must both be accepted,
    // giving 1024.
    edge[2] = QStringLiteral(" 1,024 ");
    mOften::SavePrintLayout(db(), QStringLiteral("盘点"), edge);
    PrintLayout layout;
    QString key = QStringLiteral("盘点");
    ASSERT_TRUE(mOften::LoadPrintLayout(db(), key, layout));
    EXPECT_EQ(layout.left, -32768);
    EXPECT_EQ(layout.gridWidth, 32767);
    EXPECT_EQ(layout.fontSize, 1024);
}

TEST(PrintLayout, RunsOnTheConnectionItIsGiven)
{
    // The print control's own connection to the same file.
    db();
    // A second connection to the same database file, so the save below cannot lean on the state of
    // the process connection.
    auto own = Connection::open(ProcessConnection::databasePath(), Installation::databaseKey());
    PrintLayout layout;
    layout.listField = QStringLiteral("~hpmc~");
    mOften::SavePrintLayout(own, QStringLiteral("调拨"), layout);

    QString key = QStringLiteral("调拨");
    PrintLayout read;
    // Read through the other connection, which sees the row only if the save went to the shared
    // file and was committed.
    ASSERT_TRUE(mOften::LoadPrintLayout(db(), key, read));
    EXPECT_EQ(read, layout);
}
