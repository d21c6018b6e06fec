// The page layouts on a fixed measurer and a recording surface: pagination,
// placements and the layouts' edge cases, without pixels.

#include "layoutengine.h"
#include "layouttesting.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using PageLayout::Pass;

namespace {

struct Layout
{
    PrintState st;
    PrintDocument doc;
    FixedMeasurer m;

    // A preview of `tag` without a stored layout over the fields and titles.
    Layout(int tag, std::shared_ptr<Recordset> records, const QString &fields = QStringLiteral("~hpbm~hpmc~hpje~"),
           const QStringList &titles = {QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("金额")})
    {
        st.settings.large = 0;
        st.hostListField = fields;
        st.allTitles = titles;
        doc.tag = tag;
        doc.records = std::move(records);
        doc.title1 = QStringLiteral("公司");
        doc.title2 = QStringLiteral("列表");
        PrintStateOps::preparePreview(st, tag == 2 || tag == 3 ? QStringLiteral("横向") : QStringLiteral("竖向"),
                                      tag);
        PrintStateOps::sizePage(st, st.settings.large);
    }

    void zoom(int large)
    {
        st.settings.large = qint16(large);
        PrintStateOps::sizePage(st, large);
    }

    RecordingSurface draw(Pass pass)
    {
        RecordingSurface s;
        PageLayout::draw(st, doc, pass, s, m);
        return s;
    }
    RecordingSurface page(int n)
    {
        st.currentPage = n;
        return draw(Pass::Redraw);
    }
};

// The x of every vertical rule that starts at the table's top.
QList<double> columnRules(const RecordingSurface &s, double tableTop)
{
    QList<double> xs;
    for (const auto &r : s.vertical())
        if (r.y1 == tableTop)
            xs.append(r.x1);
    return xs;
}

} // namespace

// The portrait list at 100 % on A4 with 15 mm margins: row height 350,
// table top 200 + 200 + 360 + 850, 38 rows on page 1 and 38 on each later
// page; the last page takes the rest, and no empty page follows a full one.
TEST(PageLayout, PortraitListPaginatesAsTheExample)
{
    for (const auto &[n, breaks] : {std::pair{100, QList<int>{0, 38, 76, 100}},
                                    std::pair{114, QList<int>{0, 38, 76, 114}},
                                    std::pair{38, QList<int>{0, 38}},
                                    std::pair{39, QList<int>{0, 38, 39}}}) {
        Layout l(1, goodsRecords(n));
        ASSERT_EQ(l.st.borderBottom, 850);
        RecordingSurface s = l.draw(Pass::Begin);
        EXPECT_EQ(l.st.pageBreaks, breaks) << n;
        EXPECT_EQ(l.st.pageCount, breaks.size() - 1) << n;

        // Row rules: the first above the column titles at 1610, 350 apart.
        QList<double> ys;
        for (const auto &r : s.horizontal())
            if (r.x1 == 850 && r.y1 >= 1610 && r.y1 < 15000)
                ys.append(r.y1);
        ASSERT_GE(ys.size(), 2);
        EXPECT_EQ(ys[0], 1610);
        EXPECT_EQ(ys[1], 1960);
        // The foot: its rule 50 above the foot line at 16838 - (260 + 850).
        const QString pageText = QStringLiteral("第1页/共%1页").arg(breaks.size() - 1);
        ASSERT_TRUE(s.has(pageText));
        EXPECT_EQ(s.find(pageText)->y, 15728);
        EXPECT_EQ(s.find(pageText)->x, 11905 - 850 - l.m.textWidth(pageText, 13));
    }
}

// Page 3 of 100 records holds records 77 to 100, reached by their position.
TEST(PageLayout, LaterPagesStartAtTheirFirstRecord)
{
    Layout l(1, goodsRecords(100));
    l.draw(Pass::Begin);
    RecordingSurface s = l.page(3);
    EXPECT_TRUE(s.has(QStringLiteral("B77")));
    EXPECT_TRUE(s.has(QStringLiteral("B100")));
    EXPECT_FALSE(s.has(QStringLiteral("B76")));
    EXPECT_TRUE(s.has(QStringLiteral("第3页/共3页")));
}

TEST(PageLayout, EmptyListIsOnePageOfOne)
{
    Layout l(1, goodsRecords(0));
    l.doc.header = {QStringLiteral("类别："), QStringLiteral("全部")};
    RecordingSurface s = l.draw(Pass::Begin);
    EXPECT_EQ(l.st.pageCount, 1);
    EXPECT_TRUE(s.has(QStringLiteral("第1页/共1页")));
    EXPECT_TRUE(s.has(QStringLiteral("类别：全部")));
    EXPECT_TRUE(s.has(QStringLiteral("编码")));
    // The column-title row between two row rules.
    int tableRules = 0;
    for (const auto &r : s.horizontal())
        if (r.x1 == 850 && r.style == 0 && r.width == 1 && r.y1 > 1610 - 1 && r.y1 < 3000)
            ++tableRules;
    EXPECT_GE(tableRules, 2);
}

// More than 32767 records paginate and draw their last page.
TEST(PageLayout, ListsBeyondSixteenBitCounts)
{
    Layout l(1, goodsRecords(40000));
    l.draw(Pass::Begin);
    EXPECT_EQ(l.st.pageBreaks.last(), 40000);
    EXPECT_EQ(l.st.pageCount, 1 + (40000 - 38 + 37) / 38);
    RecordingSurface s = l.page(l.st.pageCount);
    EXPECT_TRUE(s.has(QStringLiteral("B40000")));
}

TEST(PageLayout, CellTexts)
{
    EXPECT_EQ(PageLayout::cellValueText(Variant::null(), FieldType::Double), QString());
    EXPECT_EQ(PageLayout::cellValueText(Variant(1234.5), FieldType::Currency), QStringLiteral("1,234.50"));
    EXPECT_EQ(PageLayout::cellValueText(Variant(7), FieldType::Integer), QStringLiteral("7.00"));
    EXPECT_EQ(PageLayout::cellValueText(Variant(-0.5), FieldType::Double), QStringLiteral("-0.50"));
    EXPECT_EQ(PageLayout::cellValueText(Variant(QStringLiteral("  阿司匹林 ")), FieldType::Text),
              QStringLiteral("阿司匹林"));
}

// Offsets in a cell of 1000 × 350 for a text 1301 × 300: a centred text
// wider than its cell starts left of it by half the excess, a right-aligned
// one by the whole excess.
TEST(PageLayout, AlignmentOffsets)
{
    using PageLayout::horizontalOffset;
    using PageLayout::verticalOffset;
    EXPECT_EQ(horizontalOffset(QStringLiteral("靠左对齐"), 1000, 1301), 0);
    EXPECT_EQ(horizontalOffset(QStringLiteral("居中对齐"), 1000, 1301), -150);
    EXPECT_EQ(horizontalOffset(QStringLiteral("靠右对齐"), 1000, 1301), -301);
    EXPECT_EQ(horizontalOffset(QStringLiteral("居中对齐"), 1000, 401), 299);
    EXPECT_EQ(verticalOffset(QStringLiteral("靠上对齐"), 350, 300), 0);
    EXPECT_EQ(verticalOffset(QStringLiteral("居中对齐"), 350, 300), 25);
    EXPECT_EQ(verticalOffset(QStringLiteral("靠下对齐"), 350, 300), 50);

    // Printed column titles sit 5 twips in from a left or top alignment;
    // data cells and the preview keep the offsets.
    Layout l(1, goodsRecords(1));
    l.st.settings.lAlign = QStringLiteral("靠左对齐");
    l.st.settings.fAlign = QStringLiteral("靠上对齐");
    l.draw(Pass::Begin);
    RecordingSurface preview = l.draw(Pass::Redraw);
    RecordingSurface printed = l.draw(Pass::Print);
    EXPECT_EQ(preview.find(QStringLiteral("编码"))->x, 850);
    EXPECT_EQ(preview.find(QStringLiteral("编码"))->y, 1610 + 10);
    EXPECT_EQ(printed.find(QStringLiteral("编码"))->x, 855);
    EXPECT_EQ(printed.find(QStringLiteral("编码"))->y, 1610 + 15);
    EXPECT_EQ(printed.find(QStringLiteral("B1"))->x, 860);
}

TEST(PageLayout, FootTextSizes)
{
    EXPECT_EQ(PageLayout::footFontSize(15), 13);
    EXPECT_EQ(PageLayout::footFontSize(24), 22);
    EXPECT_EQ(PageLayout::footFontSize(25), 18);
    EXPECT_EQ(PageLayout::footFontSize(32), 18);
    for (int size : {24, 25}) {
        Layout l(1, goodsRecords(3));
        l.st.settings.fontSize = qint16(size);
        RecordingSurface s = l.draw(Pass::Begin);
        EXPECT_EQ(s.find(QStringLiteral("第1页/共1页"))->size, size == 24 ? 22 : 18);
    }
}

// The invoice with 20 rows left after page 1 and 24 rows to a later page:
// page 2 takes the 20 rows, a third page carries only the column titles and
// the closing block.
TEST(PageLayout, InvoiceKeepsRoomForItsClosingBlock)
{
    Layout l(2, goodsRecords(41));
    l.st.borderTop = 1400;
    l.doc.title2 = QStringLiteral("销售单");
    l.doc.name = QStringLiteral("张三");
    l.draw(Pass::Begin);
    EXPECT_EQ(l.st.pageBreaks, (QList<int>{0, 21, 41, 41}));
    EXPECT_EQ(l.st.pageCount, 3);

    RecordingSurface p2 = l.page(2);
    EXPECT_TRUE(p2.has(QStringLiteral("B41")));
    EXPECT_FALSE(p2.has(QStringLiteral("客户签名:")));
    RecordingSurface p3 = l.page(3);
    EXPECT_FALSE(p3.has(QStringLiteral("B41")));
    EXPECT_TRUE(p3.has(QStringLiteral("编码")));
    EXPECT_TRUE(p3.has(QStringLiteral("客户签名:")));
    EXPECT_TRUE(p3.has(QStringLiteral("开单人:张三")));
}

// The goods-name column of the invoice is at least 3000 twips plus the
// padding at every zoom; the amount column at least as wide as header text 14.
TEST(PageLayout, InvoiceColumnMinimums)
{
    Layout l(2, goodsRecords(2));
    l.doc.header = QStringList(14, QString());
    l.doc.header[13] = QStringLiteral("合计金额：一万二千三百四十五元整");
    l.zoom(50);
    l.draw(Pass::Begin);
    RecordingSurface s = l.draw(Pass::Redraw);
    // The header's separators and the frame start at the header box, the
    // inner column rules at the table's top below it, the closing block's
    // rules further down.
    QList<double> tops;
    for (const auto &r : s.vertical())
        if (!tops.contains(r.y1))
            tops.append(r.y1);
    std::sort(tops.begin(), tops.end());
    ASSERT_GE(tops.size(), 2);
    const double tableTop = tops[1];
    QList<double> xs = columnRules(s, tableTop);
    ASSERT_EQ(xs.size(), 2);
    const QList<int> &w = l.st.columnWidths;
    EXPECT_EQ(w[1], 3000);
    EXPECT_EQ(xs[1] - xs[0], 3000 + 25);
    EXPECT_EQ(l.st.columnTexts[2], l.doc.header[13]);
}

// Without an amount column the closing block's amount texts stand 50 twips
// right of the left margin; short header arrays give empty texts.
TEST(PageLayout, InvoiceClosingWithoutAmountColumn)
{
    Layout l(2, goodsRecords(2), QStringLiteral("~hpbm~hpmc~"), {QStringLiteral("编码"), QStringLiteral("名称")});
    l.doc.header = QStringList(17, QString());
    l.doc.header[13] = QStringLiteral("AMOUNT");
    l.doc.header[16] = QStringLiteral("PAID");
    RecordingSurface s = l.draw(Pass::Begin);
    EXPECT_EQ(s.find(QStringLiteral("AMOUNT"))->x, 850 + 50);
    EXPECT_EQ(s.find(QStringLiteral("PAID"))->x, 850 + 50);
    EXPECT_TRUE(s.has(QStringLiteral("开单人:")));
}

// The list with foot texts fills the page between the margins: 5 columns of
// 6000 twips on A4 landscape with 850-twip margins get 1767 each.
TEST(PageLayout, FootTextListStretchesBetweenTheMargins)
{
    const QStringList titles(5, QStringLiteral("ABCDEFG")); // 1050 twips at 15 points
    Layout l(3, goodsRecords(0), QStringLiteral("~a~b~c~d~e~"), titles);
    l.st.gridWidth = 100 / 1440.0 * 25.4; // padding 150
    l.draw(Pass::Begin);
    RecordingSurface s = l.draw(Pass::Redraw);
    const double tableTop = s.vertical().first().y1;
    const QList<double> xs = columnRules(s, tableTop);
    ASSERT_EQ(xs.size(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(xs[k], 850 + k * (1200 + 1767));

    // At 50 % the table still ends 300 twips (at that zoom 150) short of
    // the right margin of the page.
    l.zoom(50);
    RecordingSurface half = l.draw(Pass::Redraw);
    const QList<double> halfXs = columnRules(half, half.vertical().first().y1);
    EXPECT_EQ(halfXs[0], 425);
    EXPECT_NEAR(halfXs[5], 8019 - 425 - 150, 5);
}

// The total row closes the last page: "金额合计", entries 13 and 14, the Foot1
// lines and the four Foot2 texts at the quarters; short arrays draw empty.
TEST(PageLayout, FootTextListTotalRow)
{
    Layout l(3, goodsRecords(3));
    l.doc.header = QStringList(14, QString());
    l.doc.header[12] = QStringLiteral("大写：");
    l.doc.header[13] = QStringLiteral("6.00");
    l.doc.foot1 = {QStringLiteral("备注一")};
    l.doc.foot2 = {QStringLiteral("F1"), QStringLiteral("F2")};
    RecordingSurface s = l.draw(Pass::Begin);
    ASSERT_TRUE(s.has(QStringLiteral("金额合计")));
    const double T = s.find(QStringLiteral("金额合计"))->y - 50;
    EXPECT_EQ(s.find(QStringLiteral("大写："))->y, T + 100);
    EXPECT_EQ(s.find(QStringLiteral("备注一"))->y, T + 300 + 100 + 50);
    const double y2 = T + 300 + 100 + 260 + 50;
    EXPECT_EQ(s.find(QStringLiteral("F1"))->y, y2 + 50);
    double W = 0;
    for (const auto &r : s.horizontal())
        if (r.y1 == T + 300 + 100)
            W = r.x2 - r.x1;
    ASSERT_GT(W, 0);
    EXPECT_EQ(s.find(QStringLiteral("F1"))->x, 850 + 50);
    EXPECT_EQ(s.find(QStringLiteral("F2"))->x - s.find(QStringLiteral("F1"))->x, W / 4);
    EXPECT_TRUE(s.has(QStringLiteral("第1页/共1页")));

    // Without Foot1 the Foot2 line stands directly under the total row.
    l.doc.foot1.clear();
    RecordingSurface bare = l.draw(Pass::Redraw);
    EXPECT_EQ(bare.find(QStringLiteral("F1"))->y, T + 300 + 50 + 50);
}

// A closing block that would run past the bottom margin goes to one more
// page, under the column titles.
TEST(PageLayout, ClosingBlocksNeverRunPastTheBottom)
{
    for (int tag : {2, 3}) {
        // Find the most rows that fit on page 1, then fill it.
        Layout probe(tag, goodsRecords(500));
        probe.draw(Pass::Begin);
        const int first = probe.st.pageBreaks[1];

        Layout l(tag, goodsRecords(first));
        l.doc.header = QStringList(23, QStringLiteral("X"));
        l.doc.foot1 = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
        RecordingSurface p1 = l.draw(Pass::Begin);
        const QString closing = tag == 2 ? QStringLiteral("客户签名:") : QStringLiteral("金额合计");
        EXPECT_EQ(l.st.pageCount, 2) << tag;
        EXPECT_EQ(l.st.pageBreaks, (QList<int>{0, first, first})) << tag;
        EXPECT_FALSE(p1.has(closing)) << tag;
        RecordingSurface p2 = l.page(2);
        EXPECT_TRUE(p2.has(closing)) << tag;
        EXPECT_TRUE(p2.has(QStringLiteral("编码"))) << tag;
        const RecordingSurface::Text *last = nullptr;
        for (const auto &t : p2.texts)
            if (!last || t.y > last->y)
                last = &t;
        EXPECT_LT(last->y, l.st.pageHeight - l.st.borderBottom) << tag;
    }
}

// When not even one row fits (font 32 on small special paper), the layout
// counts one page and draws headings, column titles and foot only.
TEST(PageLayout, NoRowFitsGivesOnePage)
{
    for (int tag : {1, 2, 3}) {
        Layout l(tag, goodsRecords(50));
        l.st.settings.pageLx = QStringLiteral("特殊纸");
        l.st.settings.fontSize = 32;
        l.st.borderTop = 3000;
        PrintStateOps::sizePage(l.st, 100);
        RecordingSurface s = l.draw(Pass::Begin);
        EXPECT_EQ(l.st.pageCount, 1) << tag;
        EXPECT_EQ(l.st.currentPage, 1) << tag;
        EXPECT_FALSE(s.has(QStringLiteral("B1"))) << tag;
        EXPECT_TRUE(s.has(QStringLiteral("编码"))) << tag;
        l.draw(Pass::Redraw);
        EXPECT_EQ(l.st.pageCount, 1) << tag;
    }
    // Nothing printed at all ("~~") divides nothing by zero either.
    Layout none(3, goodsRecords(5), QStringLiteral("~~"), {});
    EXPECT_NO_THROW(none.draw(Pass::Begin));
}

// A printed field that the recordset lacks stays in its place, empty; the
// columns after it keep their values and widths.
TEST(PageLayout, MissingFieldKeepsItsColumn)
{
    Layout l(1, goodsRecords(1), QStringLiteral("~hpbm~nosuch~hpmc~"),
             {QStringLiteral("编码"), QStringLiteral("无此"), QStringLiteral("名称")});
    RecordingSurface s = l.draw(Pass::Begin);
    const double top = s.find(QStringLiteral("编码"))->y - 10 - 25;
    const QList<double> xs = columnRules(s, top);
    ASSERT_EQ(xs.size(), 4);
    const double x = s.find(QStringLiteral("药品1"))->x;
    EXPECT_GT(x, xs[2]);
    EXPECT_LT(x, xs[3]);
    EXPECT_EQ(l.st.columnWidths[1], 600); // its title, nothing else
}

// The two blocks: cells 730 and 1297 twips wider than their widest text at
// full size, block 2 500 twips below block 1, the foot line under block 2,
// and the settings left as they were.
TEST(PageLayout, TwoBlocks)
{
    Layout l(4, nullptr, QString(), {});
    l.doc.header = {QStringLiteral("日期:"), QStringLiteral("到")};
    l.doc.block1 = {{QStringLiteral("AB")}, {QStringLiteral(" A ")}};
    l.doc.block2 = {{QStringLiteral("AB")}};
    l.doc.foot1 = {QStringLiteral("制表人:甲")};
    RecordingSurface s = l.draw(Pass::Begin);
    EXPECT_EQ(l.st.pageCount, 1);
    const QList<RecordingSurface::Rule> rows = s.horizontal();
    QList<RecordingSurface::Rule> blockRules;
    for (const auto &r : rows)
        if (r.x1 == 850 && r.x2 != 11905 - 850)
            blockRules.append(r);
    ASSERT_EQ(blockRules.size(), 3 + 2);
    EXPECT_EQ(blockRules[0].x2 - blockRules[0].x1, 300 + 730);
    EXPECT_EQ(blockRules[3].x2 - blockRules[3].x1, 300 + 1297);
    EXPECT_EQ(blockRules[3].y1 - blockRules[2].y1, 500);
    EXPECT_TRUE(s.has(QStringLiteral(" A "))); // measured trimmed, drawn as it is
    ASSERT_TRUE(s.has(QStringLiteral("制表人:甲")));
    EXPECT_GT(s.find(QStringLiteral("制表人:甲"))->y, blockRules[4].y1);
    EXPECT_EQ(l.st.settings.gridWidth, 0);
    EXPECT_EQ(l.st.gridWidth, 0);

    // Without a foot text nothing fails.
    l.doc.foot1.clear();
    EXPECT_NO_THROW(l.draw(Pass::Redraw));
}

// The printed page is laid out at full size whatever the preview's zoom.
TEST(PageLayout, PrintedPageIsFullSize)
{
    Layout l(1, goodsRecords(50));
    l.draw(Pass::Begin);
    l.zoom(75);
    RecordingSurface preview = l.draw(Pass::Redraw);
    RecordingSurface printed = l.draw(Pass::Print);
    EXPECT_EQ(printed.find(QStringLiteral("第1页/共2页"))->y, 15728);
    EXPECT_LT(preview.find(QStringLiteral("第1页/共2页"))->y, 15728);
    EXPECT_TRUE(printed.fills.isEmpty());
    EXPECT_FALSE(preview.fills.isEmpty());
    EXPECT_EQ(l.st.pageWidth, 9229); // the preview's page stays as it is
}
