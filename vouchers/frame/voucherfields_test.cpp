// The field line rules without widgets: the checks at Add and Change, the
// line writer with the codes and names a field keeps, what a line shows.
#include "specfields.h"
#include "voucherfields.h"

#include "common/ledgertesting.h"

#include "core/PlumeSuperData/recordset.h"

using namespace VoucherFrame;

namespace {

class FieldLines : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        today(QDate(2023, 6, 1));
        const HeaderField summary = Fields::typed(3, "hpxx", "摘要", Filter::Light);
        spec.line.columns = QStringLiteral("zcmc zcbm zckmzc zckmmc fyje hpxx djid myid").split(QLatin1Char(' '));
        spec.line.keyColumn = QStringLiteral("zcmc");
        spec.line.idRule = LineIdRule::KeepOnChange;
        spec.line.fields = {Fields::fixedAsset(1, "cmdGdZc"), Fields::amount(2, "fyje", "金额", "###,##0.00"), summary};
        lines.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = 'F'").arg(spec.line.columns.join(',')));
    }

    PostingContext form(const QString &asset, const QString &amount, const QString &code = QStringLiteral("150101"))
    {
        PostingContext c;
        c.spec = &spec;
        c.boxes = {{1, asset}, {2, amount}, {3, QStringLiteral(" 摘要 ")}};
        c.kept = {{QStringLiteral("zcbm"), code}, {QStringLiteral("zckmzc"), QStringLiteral("资产合计")},
                  {QStringLiteral("zckmmc"), QStringLiteral("固定资产")}};
        c.lines = lines.Rs().get();
        return c;
    }

    void add(const QString &asset, const QString &amount, const QString &code)
    {
        Recordset &rs = *lines.Rs();
        rs.AddNew();
        VoucherFields::writeLine(rs, spec.line, form(asset, amount, code), true);
        rs.Update();
    }

    VoucherTypeSpec spec;
    clsSuperData lines;
};

} // namespace

TEST_F(FieldLines, ChecksReadBoxesAsTheUserSeesThem)
{
    struct Case
    {
        FieldCheck::Kind kind;
        const char *text;
        bool passes;
    } cases[] = {
        {FieldCheck::Filled, " ", false},       {FieldCheck::Filled, "x", true},
        {FieldCheck::Number, "1,234.50", true}, {FieldCheck::Number, "12", true},
        {FieldCheck::Number, ".", false},       {FieldCheck::Number, "", false},
        {FieldCheck::NonZero, "0.000", false},  {FieldCheck::NonZero, "1,234.50", true},
        {FieldCheck::NonZero, "abc", false},    {FieldCheck::NonZero, "-1", true},
        // Money counts in cents; only numbers the ledger takes, whatever the check.
        {FieldCheck::NonZero, "0.004", false},  {FieldCheck::NonZero, "0.005", true},
        {FieldCheck::Number, "1e308", false},   {FieldCheck::Filled, "1e308", false},
        {FieldCheck::NonZero, "99999999999999", false}, {FieldCheck::Number, "9999999999999.99", true},
    };
    for (const Case &c : cases) {
        const auto failed = VoucherFields::failedCheck({{c.kind, 2}}, form(QStringLiteral("办公设备"), QString::fromUtf8(c.text)), true);
        EXPECT_EQ(!failed, c.passes) << int(c.kind) << " " << c.text;
    }
    // A number the ledger cannot take is refused with the box's own message
    // and focus, also where no check of the list reads the number.
    const LineMessage wrong{QStringLiteral("输入的金额有误！"), 64, QStringLiteral("请注意")};
    const auto huge = VoucherFields::failedCheck({{FieldCheck::Filled, 1}, {FieldCheck::NonZero, 2, wrong}},
                                                 form(QStringLiteral("办公设备"), QString(201, QLatin1Char('9'))), true);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->box, 2);
    EXPECT_EQ(huge->message.text, wrong.text);
    FieldCheck either(FieldCheck::EitherFilled, 1);
    either.otherBox = 2;
    EXPECT_TRUE(VoucherFields::failedCheck({either}, form(QString(), QStringLiteral(" ")), true));
    EXPECT_FALSE(VoucherFields::failedCheck({either}, form(QString(), QStringLiteral("5")), true));
}

// Unique at Add looks at every line, at Change at the other lines; a code
// the field keeps is compared, else the box's text; `taken` refuses too.
TEST_F(FieldLines, UniqueAtAddAndAtChange)
{
    add(QStringLiteral("办公设备"), QStringLiteral("1"), QStringLiteral("150101"));
    add(QStringLiteral("运输设备"), QStringLiteral("2"), QStringLiteral("150102"));
    Recordset &rs = *lines.Rs();
    rs.MoveFirst(); // the line of 150101 is current
    FieldCheck byCode(FieldCheck::Unique, 1);
    byCode.column = QStringLiteral("zcbm");
    FieldCheck byName(FieldCheck::Unique, 1);
    byName.column = QStringLiteral("zcmc");
    EXPECT_TRUE(VoucherFields::failedCheck({byCode}, form(QStringLiteral("x"), QString()), true));
    EXPECT_FALSE(VoucherFields::failedCheck({byCode}, form(QStringLiteral("x"), QString()), false));
    EXPECT_TRUE(VoucherFields::failedCheck({byName}, form(QStringLiteral(" 运输设备 "), QString()), false));
    EXPECT_FALSE(VoucherFields::failedCheck({byName}, form(QStringLiteral("电脑"), QString()), true));
    byName.taken = [](const QString &value, const PostingContext &) { return value == QStringLiteral("电脑"); };
    EXPECT_TRUE(VoucherFields::failedCheck({byName}, form(QStringLiteral("电脑"), QString()), true));
    EXPECT_EQ(rs.AbsolutePosition(), 1);
}

// The writer: trimmed texts, numbers read with their grouping, the codes and
// names the field keeps; a line keeps its identity at Change and a new one
// never repeats one of the set. What a line shows: the amount grouped.
TEST_F(FieldLines, WrittenAndShown)
{
    add(QStringLiteral(" 办公设备 "), QStringLiteral("1,234.50"), QStringLiteral("150101"));
    add(QStringLiteral("运输设备"), QStringLiteral("2"), QStringLiteral("150102"));
    Recordset &rs = *lines.Rs();
    rs.MoveFirst();
    const QString id = rs.value(QStringLiteral("myid")).toText();
    EXPECT_NE(id, rs.valueAt(1, rs.FieldIndex(QStringLiteral("myid"))).toText());
    EXPECT_EQ(rs.value(QStringLiteral("zcmc")).toText(), QStringLiteral("办公设备"));
    EXPECT_EQ(rs.value(QStringLiteral("fyje")).toNumber(), 1234.5);
    EXPECT_EQ(rs.value(QStringLiteral("zcbm")).toText(), QStringLiteral("150101"));
    EXPECT_EQ(rs.value(QStringLiteral("zckmmc")).toText(), QStringLiteral("固定资产"));
    EXPECT_EQ(rs.value(QStringLiteral("hpxx")).toText(), QStringLiteral("摘要"));
    VoucherFields::writeLine(rs, spec.line, form(QStringLiteral("办公设备"), QStringLiteral("7"), QStringLiteral("150109")), false);
    rs.Update();
    EXPECT_EQ(rs.value(QStringLiteral("myid")).toText(), id);
    EXPECT_EQ(rs.value(QStringLiteral("zcbm")).toText(), QStringLiteral("150109"));
    rs.setValue(QStringLiteral("fyje"), 1234.5);
    const VoucherFields::Shown shown = VoucherFields::shownLine(rs, spec.line);
    EXPECT_EQ(shown.boxes.value(1), QStringLiteral("办公设备"));
    EXPECT_EQ(shown.boxes.value(2), QStringLiteral("1,234.50"));
    EXPECT_EQ(shown.kept.value(QStringLiteral("zcbm")), QStringLiteral("150109"));
    EXPECT_DOUBLE_EQ(VoucherFields::total(rs, QStringLiteral("fyje")), 1236.5);
}
