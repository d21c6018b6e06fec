// The one rule by which units, codes and names compare: the same in C++, in
// SQL over a text column, in SQL over an expression written through the
// rule, and in the recordset's filters and sorts.
#include "clssuperdata.h"
#include "connection.h"
#include "recordset.h"
#include "schema.h"
#include "textrule.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

Schema::Registrar probeTable(Schema::Table{"TextRuleProbe", {{"code", Schema::ColumnType::Text, {}}}, {}, {}});

bool sqlSame(const QString &stored, const QString &given, bool throughRule)
{
    auto cn = ProcessConnection::get();
    cn->Execute(QStringLiteral("DELETE FROM TextRuleProbe"));
    cn->Execute(QStringLiteral("INSERT INTO TextRuleProbe (code) VALUES (?)"), {stored});
    const QString left = throughRule ? TextRule::sql(QStringLiteral("trim(ifnull(code, ''))")) : QStringLiteral("code");
    bool found = false;
    cn->forEachRow(QStringLiteral("SELECT 1 FROM TextRuleProbe WHERE %1 = ?").arg(left), {given},
                   [&](const VariantList &) {
                       found = true;
                       return false;
                   });
    return found;
}

} // namespace

TEST(TextRule, OneRuleInCodeSqlAndRecordsets)
{
    struct Case
    {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"N1", "n1", true},       {"WLJH2023", "wljh2023", true}, {"阿莫西林", "阿莫西林", true},
        {"A1", "A1 ", false},     {"Ａ1", "ａ1", false}, // full-width letters have no case here
        {"É", "é", false},        {"", "", true},                 {"ph-a", "PH-A", true},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
        EXPECT_EQ(TextRule::same(a, b), c.same);
        EXPECT_EQ(TextRule::fold(a) == TextRule::fold(b), c.same);
        EXPECT_EQ(TextRule::compare(a, b) == 0, c.same);
        EXPECT_EQ(sqlSame(a, b, false), c.same); // a text column
        // An expression over the column compares by the rule only through it.
        EXPECT_EQ(sqlSame(a, b, true), c.same || a.trimmed() == b);
        // The recordset's filter.
        clsSuperData d;
        d.SetData(QStringLiteral("SELECT code FROM TextRuleProbe"));
        d.Rs()->setFilter(RecordFilter::equals(QStringLiteral("code"), b));
        EXPECT_EQ(d.Rs()->RecordCount() == 1, c.same);
    }
    // Sorting folds ASCII letters only, as ORDER BY does.
    EXPECT_LT(TextRule::compare(QStringLiteral("a"), QStringLiteral("B")), 0);
    EXPECT_EQ(TextRule::compare(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
}

TEST(TextRule, OrdersAsOrderByOnATextColumn)
{
    // Characters beyond U+FFFF (a rare ideograph, an emoji) order after the
    // full-width forms, as their UTF-8 bytes do; "_" lies between the folded
    // letters and the digits.
    const QStringList texts = {QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("_x"), QStringLiteral("Ａ"),
                               QString::fromUtf8("\xF0\xA0\x80\x80"), QStringLiteral("9"), QStringLiteral("药"),
                               QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("ab"), QStringLiteral("aB")};
    auto cn = ProcessConnection::get();
    cn->Execute(QStringLiteral("DELETE FROM TextRuleProbe"));
    for (const QString &t : texts)
        cn->Execute(QStringLiteral("INSERT INTO TextRuleProbe (code) VALUES (?)"), {t});
    QStringList bySql;
    cn->forEachRow(QStringLiteral("SELECT code FROM TextRuleProbe ORDER BY code, rowid"), {},
                   [&](const VariantList &row) {
                       bySql << row.value(0).toText();
                       return true;
                   });
    QStringList byRule = texts;
    std::stable_sort(byRule.begin(), byRule.end(),
                     [](const QString &a, const QString &b) { return TextRule::compare(a, b) < 0; });
    EXPECT_EQ(byRule, bySql);
}
