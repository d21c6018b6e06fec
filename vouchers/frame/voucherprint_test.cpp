// The print request of a voucher: every kind of printed value read from the
// boxes, the partner, the own company and the lines' total.
#include "voucherprint.h"

#include "common/ledgertesting.h"

#include "core/PlumeSuperData/clssuperdata.h"

using namespace VoucherFrame;

TEST(VoucherPrint, TotalInFigures)
{
    // Covers zero, a whole number, a single decimal kept as it is, rounding up to the cent,
    // rounding down to nothing, and a negative whole number.
    const struct
    {
        double total;
        const char *text;
    } cases[] = {{0, "0.00"}, {25, "25.00"}, {150.5, "150.5"}, {1234.567, "1234.57"}, {0.004, "0.00"}, {-3, "-3.00"}};
    for (const auto &c : cases)
        EXPECT_EQ(VoucherPrint::totalInFigures(c.total), QString::fromUtf8(c.text)) << c.total;
}

// Adds nothing to LedgerTest; it only gives these tests their own suite name.
class VoucherPrintTest : public LedgerTest
{
};

TEST_F(VoucherPrintTest, RequestReadsEveryValueWhenPrinting)
{
    // The partner is found by the name in DwMc, which box 2 holds below.
    cn->Execute(QStringLiteral("INSERT INTO BaseDw (MyID, Dwbm, DwMc, DwTel, XkZh) VALUES ('d1', 'DW1', '甲公司', '010-1', 'XK-1')"));
    // Licence and telephone differ from the partner's, so mixing up the two lookups would fail the
    // header comparison.
    cn->Execute(QStringLiteral("INSERT INTO Login_Self (Unit, tel, XkZh) VALUES ('本公司', '020-2', 'XK-OWN')"));
    // The sum is 112.745, a half cent that must round away from zero to 112.75; the NULL amount
    // adds nothing.
    for (const char *amount : {"12.5", "100.245", "NULL"})
        cn->Execute(QStringLiteral("INSERT INTO warehouse_cg (djid, hpmc, hpje) VALUES ('D1', 'x', %1)").arg(QLatin1String(amount)));

    // Fields left unset are tested at their defaults: name is the operator, partnerBox is 2,
    // companyInTitle2 is true and foot1 is empty.
    PrintSpec spec;
    spec.layoutKey = QStringLiteral("进货");
    spec.title1 = QStringLiteral("营业报表");
    spec.title2 = QStringLiteral("  进货单");
    // Most labels and values are separate items and so separate entries, while the two totals
    // carry their label in the same item: 14 entries in all.
    spec.header = {printed(QStringLiteral("单号:")), printedBox(0),
                   printed(QStringLiteral("开单日期:")), printed(QString(), PrintValue::DateBox, 1),
                   printed(QStringLiteral("许可证:")), printed(QString(), PrintValue::PartnerLicence),
                   printed(QStringLiteral("电话:")), printed(QString(), PrintValue::PartnerTelephone),
                   printed(QStringLiteral("本公司许可证:")), printed(QString(), PrintValue::OwnLicence),
                   printed(QStringLiteral("本公司电话:")), printed(QString(), PrintValue::OwnTelephone),
                   printed(QStringLiteral("<大写：> "), PrintValue::TotalInCapitals),
                   printed(QStringLiteral("<小写：> "), PrintValue::TotalInFigures)};
    spec.columnTitles = {QStringLiteral("药品名称")};
    spec.fields = QStringLiteral("~hpmc~");
    // The first item has no value and prints its text alone; the second joins its label with box
    // 4.
    spec.foot2 = {printed(QStringLiteral("收货人:")), printed(QStringLiteral("业务员:"), PrintValue::Box, 4)};
    spec.tag = 3;

    // The blanks around the partner's name check that it is trimmed before the lookup.
    const QHash<int, QString> boxes{{0, QStringLiteral("WLJH1")},
                                    {1, QStringLiteral("2023-06-01")},
                                    {2, QStringLiteral(" 甲公司 ")},
                                    {4, QStringLiteral("李四")}};
    clsSuperData lines;
    // hpje is selected although only hpmc is printed, because the total is summed from the line
    // set.
    lines.SetDataBatch(QStringLiteral("SELECT hpmc, hpje FROM warehouse_cg WHERE djid = 'D1'"));
    VoucherPrint::Source source;
    // Captures boxes by reference, so the map must live as long as source is used; a box not in
    // the map reads as empty text.
    source.box = [&](int box) { return boxes.value(box); };
    source.lines = &lines;
    source.companyName = QStringLiteral("本公司");
    source.operatorName = QStringLiteral("张三");

    PrintRequest r = VoucherPrint::request(spec, source);
    EXPECT_EQ(r.documentType, QStringLiteral("进货"));
    EXPECT_EQ(r.tag, 3);
    // The request must hand over the line set's own record set, not another one.
    EXPECT_EQ(r.records, lines.Rs());
    EXPECT_EQ(r.title1, QStringLiteral("本公司营业报表"));
    EXPECT_EQ(r.title2, QStringLiteral("本公司  进货单"));
    EXPECT_EQ(r.header, QStringList({QStringLiteral("单号:"), QStringLiteral("WLJH1"), QStringLiteral("开单日期:"),
                                     QStringLiteral("2023年06月01日"), QStringLiteral("许可证:"), QStringLiteral("XK-1"),
                                     QStringLiteral("电话:"), QStringLiteral("010-1"), QStringLiteral("本公司许可证:"),
                                     QStringLiteral("XK-OWN"), QStringLiteral("本公司电话:"), QStringLiteral("020-2"),
                                     QStringLiteral("<大写：> 壹佰壹拾贰元柒角伍分"), QStringLiteral("<小写：> 112.75")}));
    EXPECT_EQ(r.columnTitles, spec.columnTitles);
    EXPECT_EQ(r.fields, spec.fields);
    // Comes from the default name item, as the spec never sets one.
    EXPECT_EQ(r.name, QStringLiteral("张三"));
    EXPECT_TRUE(r.foot1.isEmpty());
    EXPECT_EQ(r.foot2, QStringList({QStringLiteral("收货人:"), QStringLiteral("业务员:李四")}));

    // No amounts: a single blank in capitals, 0.00 in figures; an unknown
    // partner prints empty details.
    cn->Execute(QStringLiteral("UPDATE warehouse_cg SET hpje = 0"));
    // Read again after the update, so that the total is summed from the zero amounts.
    lines.SetDataBatch(QStringLiteral("SELECT hpmc, hpje FROM warehouse_cg WHERE djid = 'D1'"));
    const QHash<int, QString> other{{2, QStringLiteral("乙公司")}};
    // Only the partner box is filled now, with a name that has no BaseDw row. The second request
    // builds a new Values, so nothing kept from the first can show up.
    source.box = [&](int box) { return other.value(box); };
    r = VoucherPrint::request(spec, source);
    // Entries 1 to 8: the number, date, partner licence and partner telephone are empty while
    // their labels stay, so the label and value pairs keep their places.
    EXPECT_EQ(r.header.mid(1, 8), QStringList({QString(), QStringLiteral("开单日期:"), QString(), QStringLiteral("许可证:"),
                                               QString(), QStringLiteral("电话:"), QString(), QStringLiteral("本公司许可证:")}));
    // Entries 12 and 13 are the totals; the first ends in two blanks, one from the label and one
    // from the capitals of a zero amount.
    EXPECT_EQ(r.header.mid(12), QStringList({QStringLiteral("<大写：>  "), QStringLiteral("<小写：> 0.00")}));
}
