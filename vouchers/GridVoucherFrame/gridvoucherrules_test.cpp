// The grid vouchers' rules without a window: balance, the cells of a picker's
// answer, the line check, the amortised voucher's substitutions.
#include "deferredexpense.h"
#include "gridvoucherrules.h"

#include "core/PlumeSuperData/recordset.h"

#include <gtest/gtest.h>

using namespace GridVoucherFrame;

namespace {

// Lines of debit and credit amounts (Null where nullopt).
std::unique_ptr<Recordset> amounts(const QList<std::pair<std::optional<double>, std::optional<double>>> &rows)
{
    // The order of the two fields fixes the indexes used below: 0 is fkje, 1 is fyje. Both are
    // appended before the set is opened.
    auto rs = std::make_unique<Recordset>();
    rs->appendField(QStringLiteral("fkje"), FieldType::Double);
    rs->appendField(QStringLiteral("fyje"), FieldType::Double);
    rs->openInMemory();
    for (const auto &r : rows) {
        rs->AddNew();
        // A missing amount is stored as Null rather than 0, so the cases also exercise the branch
        // of columnSum that skips Null.
        rs->setValue(0, r.first ? Variant(*r.first) : Variant::null());
        rs->setValue(1, r.second ? Variant(*r.second) : Variant::null());
        rs->Update();
    }
    return rs;
}

LinePicker accountPicker()
{
    LinePicker p;
    // The three path kinds read field 0 of the answer by themselves, so the field number and the
    // text given here have no effect.
    p.answer = {{QStringLiteral("zcbm"), AnswerFrom::PathFirst, 0, {}},
                {QStringLiteral("zckmmc"), AnswerFrom::PathSecond, 0, {}},
                {QStringLiteral("zcmc"), AnswerFrom::PathLast, 0, {}}};
    return p;
}

} // namespace

TEST(GridVoucherRules, BalanceComparesTheSumsInCents)
{
    const std::nullopt_t none = std::nullopt;
    struct Case
    {
        const char *what;
        QList<std::pair<std::optional<double>, std::optional<double>>> rows;
        bool balanced;
    };
    // The expected results follow from rounding each side to cents: 0.004 becomes 0.00 and equals
    // an empty side, 0.005 becomes 0.01 and does not. The negative case has -50 on each side, on
    // different lines, which shows that the sums are compared and not the single lines.
    const QList<Case> cases = {
        {"0.1 + 0.2 against 0.3", {{0.1, none}, {0.2, none}, {none, 0.3}}, true},
        {"one line on both sides", {{100.0, 100.0}}, true},
        {"a fraction of a cent", {{0.004, none}}, true},
        {"half a cent rounds away from zero", {{0.005, none}}, false},
        {"a cent short", {{100.0, none}, {none, 99.99}}, false},
        {"Null counts as 0", {{none, none}}, true},
        {"negative credits", {{none, -50.0}, {-50.0, none}}, true},
    };
    for (const Case &c : cases) {
        auto rs = amounts(c.rows);
        EXPECT_EQ(GridVoucherRules::isBalanced(*rs, "fkje", "fyje"), c.balanced) << c.what;
        const auto refusal = GridVoucherRules::balanceRefusal(*rs, "fkje", "fyje");
        // A refusal must be there exactly when the sides differ, which ties balanceRefusal to the
        // same verdict as isBalanced.
        EXPECT_EQ(!refusal, c.balanced) << c.what;
        if (refusal) {
            EXPECT_EQ(refusal->message, QStringLiteral("本凭证借贷不平衡,请重新检查"));
        }
    }
    auto rs = amounts({{0.1, none}, {0.2, none}, {none, 0.3}});
    GridVoucherSpec spec;
    // The captions stay empty because totalTexts reads only the column of each total.
    spec.totals = {{"fkje", {}}, {"fyje", {}}};
    EXPECT_EQ(GridVoucherRules::totalTexts(spec, *rs), (QStringList{"0.30", "0.30"}));
    // A voucher without lines still shows "0.00" for each total, not an empty text.
    EXPECT_EQ(GridVoucherRules::totalTexts(spec, *amounts({})), (QStringList{"0.00", "0.00"}));
}

TEST(GridVoucherRules, AnAccountsPathOfNamesFillsGeneralSecondAndDetailAccount)
{
    struct Case
    {
        const char *answer, *general, *second, *detail;
    };
    // With four names the third, 工行, lands in no cell, because PathLast takes the end of the path
    // and not its third part. The last case shows that the path stops at the first "~".
    const Case cases[] = {
        {"资产", "资产", "资产", "资产"},
        {"资产\\现金", "资产", "现金", "现金"},
        {"资产\\银行存款\\工行", "资产", "银行存款", "工行"},
        {"资产\\银行存款\\工行\\美元户", "资产", "银行存款", "美元户"},
        {"资产\\现金~1001~x", "资产", "现金", "现金"}, // further fields are not read
    };
    for (const Case &c : cases) {
        const auto cells = GridVoucherRules::answerCells(accountPicker(), QString::fromUtf8(c.answer));
        // Stops the test here on a wrong count, since the lines below index the list directly.
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[0], qMakePair(QStringLiteral("zcbm"), QString::fromUtf8(c.general))) << c.answer;
        EXPECT_EQ(cells[1], qMakePair(QStringLiteral("zckmmc"), QString::fromUtf8(c.second))) << c.answer;
        EXPECT_EQ(cells[2], qMakePair(QStringLiteral("zcmc"), QString::fromUtf8(c.detail))) << c.answer;
    }
}

TEST(GridVoucherRules, DeferredExpenseLinesAndTheAmortisedSubstitutions)
{
    // The amortised spec is derived from the incurred one, so most checks below look at what the
    // derivation replaced. The final check makes sure that the source spec was left unchanged.
    const GridVoucherSpec paid = DeferredExpense::incurred();
    const GridVoucherSpec amortised = DeferredExpense::amortised(paid);

    // The picker's answer: code, name, the fixed root and the name again.
    using Cells = QList<QPair<QString, QString>>;
    // The answer splits into 1002, 工行 and a third part that fills no cell. The name is used twice,
    // for fkfs and kmmc, and 支出类 appears nowhere in the answer: it is the fixed text.
    EXPECT_EQ(GridVoucherRules::answerCells(paid.picker, QStringLiteral("1002~工行~R1\\C2")),
              (Cells{{"fkbm", "1002"}, {"fkfs", "工行"}, {"kmzc", "支出类"}, {"kmmc", "工行"}}));
    EXPECT_EQ(GridVoucherRules::answerCells(amortised.picker, QStringLiteral("5501~管理费用~R4")),
              (Cells{{"fybm", "5501"}, {"fylx", "管理费用"}, {"kmzc", "支出类"}, {"kmmc", "管理费用"}}));

    // Leaving a line: an amount above 0 (its leading number) and both cells.
    struct Line
    {
        const char *code, *name, *amount;
        bool accepted;
    };
    // The rows below the accepted ones each break one condition: an amount of 0, below 0 or empty,
    // then a missing code, then a missing name. "12.5元" passes because only its leading number
    // counts.
    const Line lines[] = {
        {"1001", "现金", "100", true}, {"1001", "现金", "12.5元", true}, {"1001", "现金", "0", false},
        {"1001", "现金", "-5", false}, {"1001", "现金", "", false},     {"", "现金", "100", false},
        {"1001", "", "100", false},
    };
    for (const Line &l : lines) {
        for (const GridVoucherSpec *s : {&paid, &amortised}) {
            // Code and amount share a prefix in both vouchers, giving fkbm and fkje or fybm and
            // fyje. The name cell does not follow that pattern, so it is chosen separately below.
            const QString prefix = s == &paid ? QStringLiteral("fk") : QStringLiteral("fy");
            const auto cell = [&](const QString &field) {
                if (field == prefix + QStringLiteral("bm"))
                    return QString::fromUtf8(l.code);
                if (field == prefix + QStringLiteral("je"))
                    return QString::fromUtf8(l.amount);
                if (field == (s == &paid ? QStringLiteral("fkfs") : QStringLiteral("fylx")))
                    return QString::fromUtf8(l.name);
                // A field outside these three reads as empty, so the accepted rows would fail if a
                // spec began to require another column.
                return QString();
            };
            EXPECT_EQ(GridVoucherRules::lineAccepted(*s, cell), l.accepted) << l.code << l.name << l.amount;
        }
    }

    // The amortised voucher's columns, grid and print.
    const VoucherFrame::VoucherTypeSpec &v = amortised.voucher;
    // The order matters as well as the names: editColumns gives one definition per entry in this
    // order, and the indexes 0, 14, 15, 16 and 17 used below count along this list.
    EXPECT_EQ(v.line.columns,
              (QStringList{"fybm", "kmzc", "kmmc", "djbm", "djlx", "djrq", "bz", "djid", "zybm", "zymc", "netid", "netmc",
                           "unitid", "unit", "myid", "fylx", "fyje", "hpxx"}));
    EXPECT_EQ(v.typeWord, QStringLiteral("待摊费用摊销"));
    EXPECT_EQ(v.prefix, QStringLiteral("FYTX"));
    EXPECT_EQ(v.line.keyColumn, QStringLiteral("fylx"));
    EXPECT_EQ(v.line.requiredColumns, (QStringList{"fybm", "fylx"}));
    EXPECT_EQ(v.line.nonZeroColumns, QStringList{"fyje"});
    EXPECT_EQ(v.print.fields, QStringLiteral("~fybm~fylx~fyje~hpxx~"));
    EXPECT_EQ(v.print.layoutKey, QStringLiteral("待摊费用摊销"));
    EXPECT_EQ(amortised.picker.columns, (QStringList{"fybm", "fylx"}));
    EXPECT_EQ(amortised.totals.at(0).column, QStringLiteral("fyje"));

    const EditCollection cols = GridVoucherRules::editColumns(amortised);
    // Must hold before the at() calls below, which need valid indexes up to 17.
    ASSERT_EQ(cols.size(), 18);
    struct Shown
    {
        int index;
        const char *field, *caption;
        int width;
        qint16 type, style;
        bool locked;
    };
    // The four columns the spec shows. Code and name are locked and have the button style, so they
    // change through the picker, while amount and remark take typed text.
    const Shown shown[] = {
        {0, "fybm", "费用项目编号", 2000, clsEdit::TypeText, clsEdit::StyleButton, true},
        {15, "fylx", "摊销转移的费用项目名称", 3000, clsEdit::TypeText, clsEdit::StyleButton, true},
        {16, "fyje", "金额", 2000, clsEdit::TypeSigned, clsEdit::StyleText, false},
        {17, "hpxx", "备注", 1050, clsEdit::TypeLongText, clsEdit::StyleText, false},
    };
    for (const Shown &s : shown) {
        const clsEdit &d = *cols.at(s.index);
        EXPECT_EQ(d.sFieldName, QString::fromLatin1(s.field));
        EXPECT_EQ(d.sFieldShowName, QString::fromUtf8(s.caption));
        EXPECT_EQ(d.lColWidth, s.width);
        EXPECT_EQ(d.iTypes, s.type);
        EXPECT_EQ(d.iStyle, s.style);
        EXPECT_EQ(d.iLocked, s.locked);
    }
    // Indexes 1 to 14 are line columns the spec does not describe. They keep their place in the
    // grid with width 0 and no caption, so column positions still match the line columns.
    for (int i = 1; i <= 14; ++i) {
        EXPECT_EQ(cols.at(i)->lColWidth, 0) << i;
        EXPECT_TRUE(cols.at(i)->sFieldShowName.isEmpty()) << i;
    }
    // Index 14 is myid, which the column builder makes read-only whatever the spec says.
    EXPECT_FALSE(cols.at(14)->bEdit) << "the key";
    // Index 16 holds fkje here and fyje in the amortised list. A derivation that changed a shared
    // list would show up as fyje in this place.
    EXPECT_EQ(paid.voucher.line.columns.at(16), QStringLiteral("fkje")) << "the incurred voucher keeps its own";
}
