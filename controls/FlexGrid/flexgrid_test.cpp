/*
 * Exercises FlexGrid through its public calls, with rows copied in by bindRows, rows a form serves
 * cell by cell, and a Recordset edited after it was bound. Counts and indexes are the grid's own,
 * header row and fixed column included, so three fields give four columns. Captions and widths,
 * where a test sets them, follow the bind.
 */
#include "controls/FlexGrid/flexgrid.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(FlexGrid, ShowsRowsBehindAFixedColumnAndTakesCaptions)
{
    FlexGrid grid;
    QSignalSpy moved(&grid, &FlexGrid::RowColChange);
    // The second row holds the special cases: a Null, which must show as empty text, and a
    // midnight QDateTime, which shows as the day alone.
    grid.bindRows({"name", "qty", "day"},
                  {{QStringLiteral("甲"), 2.5, QDateTime(QDate(2023, 6, 1), QTime(8, 30))},
                   {QStringLiteral("乙"), Variant::null(), QDateTime(QDate(2023, 6, 2), QTime())}});
    grid.setTextMatrix(0, 1, QStringLiteral("名称"));
    grid.setColWidths({200, 800, 0, 1000});

    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.Cols(), 4);
    EXPECT_EQ(grid.TextMatrix(0, 1), QStringLiteral("名称"));
    EXPECT_EQ(grid.TextMatrix(1, 0), QString());
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("甲"));
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("2.5"));
    EXPECT_EQ(grid.TextMatrix(1, 3), QStringLiteral("2023-06-01 08:30:00"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QString());
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral("2023-06-02"));
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_GE(moved.count(), 1);

    // Binding may signal more than once, so the move is measured against the count just before it.
    const int before = moved.count();
    grid.setRow(2);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_GT(moved.count(), before);

    // A caption beyond the bound fields widens the grid.
    grid.setTextMatrix(0, 6, QStringLiteral("末"));
    EXPECT_EQ(grid.Cols(), 7);
    EXPECT_EQ(grid.TextMatrix(0, 6), QStringLiteral("末"));
}

TEST(FlexGrid, RowsTheFormHoldsAreReadOnlyWhereTheyShow)
{
    struct Rows : FlexGridRows
    {
        int rowCount() const override { return 100000; }
        int columnCount() const override { return 2; }
        Variant value(int row, int column) const override
        {
            // Counts each cell asked for; 100000 rows of two columns would make 200000 reads if
            // the grid walked them all.
            ++reads;
            return column == 0 ? Variant(QStringLiteral("D%1").arg(row)) : Variant(row * 0.5);
        }
        mutable int reads = 0;
    };
    auto rows = std::make_shared<Rows>();
    FlexGrid grid;
    grid.resize(400, 300);
    grid.bindRows(rows);
    grid.show();
    grid.repaint();
    EXPECT_EQ(grid.Rows(), 100001);
    EXPECT_EQ(grid.Cols(), 3);
    // The header takes row 0, so grid row 50000 is value(49999, 0); likewise TextMatrix(3, 2)
    // reads value(2, 1), 2 * 0.5 = 1.
    EXPECT_EQ(grid.TextMatrix(50000, 1), "D49999");
    EXPECT_EQ(grid.TextMatrix(3, 2), "1");
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.recordset(), nullptr);
    EXPECT_LT(rows->reads, 2000) << "only the cells on the screen are read";
    grid.bindRows(std::shared_ptr<const FlexGridRows>());
    EXPECT_EQ(grid.Rows(), 1);
}

// A bound recordset's rows added, changed and deleted show at once, behind
// the fixed column; a row added keeps the columns as they were laid out.
TEST(FlexGrid, FollowsTheRowsOfItsRecordset)
{
    FlexGrid grid;
    std::shared_ptr<Recordset> rs = FlexGrid::rowsRecordset({"name", "qty"}, {{QStringLiteral("甲"), 1.0}});
    grid.bind(rs);
    grid.setColWidths({200, 0, 1000});
    rs->AddNew();
    rs->setValue(0, QStringLiteral("乙"));
    rs->setValue(1, 2.0);
    rs->Update();
    ASSERT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("乙"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QStringLiteral("2"));
    EXPECT_TRUE(grid.isColumnHidden(1));
    // Makes 甲 the current record, so Delete removes it and 乙 moves up from grid row 2 to row 1.
    rs->MoveFirst();
    rs->Delete();
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("乙"));
}
