/*
 * Checks the goods record rules with literal inputs and expected texts, needing no database or
 * window. Rules with many forms run through local case tables, whose failure messages print the
 * input so that the failing row can be found. The remaining checks call a function directly, and
 * the answer test feeds it a row from a hash in place of a query.
 */
#include "common/goodsrecord.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace GoodsRecord;

// The conversion text's rewrites, sales units and the repeated main unit.
TEST(GoodsRecord, ConversionText)
{
    struct Case { const char *main, *before, *after; };
    // The rows cover an empty text, a replaced first part, an empty main unit that clears
    // everything, and a padded main unit whose two auxiliary parts must survive unchanged.
    for (const Case &c : {Case{"盒", "", "1盒"}, Case{"盒", "1片=10支", "1盒=10支"}, Case{"", "1盒=10支", ""},
                          Case{" 瓶 ", "1盒=2.5支=.5箱", "1瓶=2.5支=.5箱"}})
        EXPECT_EQ(rewriteConversion(QString::fromUtf8(c.main), QString::fromUtf8(c.before)), QString::fromUtf8(c.after))
            << c.main << " " << c.before;
    // A text of blanks counts as empty, so the main unit supplies the stored text.
    EXPECT_EQ(conversionToSave(QStringLiteral("盒"), QStringLiteral("  ")), QStringLiteral("1盒"));
    EXPECT_EQ(conversionToSave(QStringLiteral("盒"), QStringLiteral("1盒=10支")), QStringLiteral("1盒=10支"));

    EXPECT_EQ(salesUnits(QStringLiteral("盒"), QStringLiteral("1盒=10支=2.5板")),
              (QStringList{QStringLiteral("盒"), QStringLiteral("支"), QStringLiteral("板")}));
    // Either argument being blank is enough to empty the list, even when the other is complete.
    EXPECT_TRUE(salesUnits(QStringLiteral(" "), QStringLiteral("1盒=10支")).isEmpty());
    EXPECT_TRUE(salesUnits(QStringLiteral("盒"), QString()).isEmpty());

    EXPECT_TRUE(MainUnitRepeated(QStringLiteral("盒"), QStringLiteral("1盒=10盒")));
    EXPECT_TRUE(MainUnitRepeated(QStringLiteral("box"), QStringLiteral("1box=10BOX")));
    // Units compare by the text rule: a full-width letter is not its ASCII or
    // lower-case twin.
    EXPECT_FALSE(MainUnitRepeated(QStringLiteral("Ｂ"), QStringLiteral("1Ｂ=10ｂ")));
    // Without an "=" there is no auxiliary unit, so the main unit's own part must not count as a
    // repeat.
    EXPECT_FALSE(MainUnitRepeated(QStringLiteral("盒"), QStringLiteral("1盒")));
    EXPECT_FALSE(MainUnitRepeated(QStringLiteral("盒"), QStringLiteral("1盒=10支")));
}

// The unit conversion editor's worked examples: the text is the authority.
TEST(GoodsRecord, UnitEdits)
{
    EXPECT_EQ(appendUnit(QStringLiteral("1盒"), QStringLiteral(" 10 "), QStringLiteral("支")), QStringLiteral("1盒=10支"));
    EXPECT_EQ(removeUnit(QStringLiteral("1盒=10支=100粒"), 1), QStringLiteral("1盒=100粒"));
    // "10支" is also the start of "10支装"; removing part 1 must leave the longer part whole, which a
    // plain text replacement would not ensure.
    EXPECT_EQ(removeUnit(QStringLiteral("1盒=10支=10支装"), 1), QStringLiteral("1盒=10支装"));
    EXPECT_EQ(replaceUnit(QStringLiteral("1盒=10支=100粒"), 1, QStringLiteral("12"), QStringLiteral("支")),
              QStringLiteral("1盒=12支=100粒"));
    // The text has only part 0, so part 1 is out of range and nothing changes.
    EXPECT_EQ(removeUnit(QStringLiteral("1盒"), 1), QStringLiteral("1盒"));
    const QList<UnitPart> parts = conversionParts(QStringLiteral("1盒=.5箱"));
    // Stops the test here on a wrong count, since reading part 1 below would then be out of
    // bounds.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(1).factor, QStringLiteral(".5"));
    EXPECT_EQ(parts.at(1).unit, QStringLiteral("箱"));
}

// Alarm lines, alarm kinds, the discount range.
TEST(GoodsRecord, AlarmAndDiscount)
{
    struct Case { double lower, upper; bool ok; };
    // Equal lines fail at 5 but pass at 0, and a negative lower line is accepted below an upper
    // line of 0.
    for (const Case &c : {Case{5, 5, false}, Case{0, 0, true}, Case{-2, 0, true}, Case{3, 2, false}, Case{0, 1, true}})
        EXPECT_EQ(alarmLinesValid(c.lower, c.upper), c.ok) << c.lower << "/" << c.upper;
    // Position 1 in the list gives code "2"; the reverse direction below turns code "3" into
    // position 2.
    EXPECT_EQ(alarmKindCode(alarmKindTexts().at(1)), QStringLiteral("2"));
    EXPECT_EQ(alarmKindCode(QStringLiteral("其它")), QString());
    EXPECT_EQ(alarmKindIndex(QStringLiteral("3")), 2);
    EXPECT_EQ(alarmKindIndex(QStringLiteral("4")), -1);
    EXPECT_TRUE(discountValid(100));
    EXPECT_TRUE(discountValid(0));
    // Both ends of the range are allowed, so the failing values lie just outside them.
    EXPECT_FALSE(discountValid(100.5));
    EXPECT_FALSE(discountValid(-1));
    EXPECT_EQ(plainNumber(0.5), QStringLiteral("0.5"));
}

// The picker's single-row answer: trimmed texts, numbers as plain text,
// Null as "".
TEST(GoodsRecord, GoodsAnswer)
{
    // The padded code tests trimming, 95.0 tests that no decimals are added, and the null and the
    // empty text must both give an empty field.
    const QHash<QString, Variant> row{{"hpbm", Variant(" A1 ")}, {"hpmc", Variant("阿莫西林")},
                                      {"hpsubdw", Variant("1盒=10支")}, {"hpdw", Variant("盒")},
                                      {"hpdj", Variant(12.5)}, {"hpzk", Variant(95.0)},
                                      {"xsdw", Variant("盒")}, {"hpgg", Variant::null()},
                                      {"hppzwh", Variant("国药准字")}, {"hpcd", Variant("某厂")},
                                      {"hpcxq", Variant("")}, {"hpyszl", Variant("药品类")}};
    // A column missing from the hash would read as a default Variant, so the keys must match the
    // names in answerColumns.
    const QString answer = GoodsAnswer([&](const QString &c) { return row.value(c); });
    EXPECT_EQ(answer, QStringLiteral("A1~阿莫西林~1盒=10支~盒~12.5~95~盒~~国药准字~某厂~~药品类"));
    // Empty fields count too, so the number of fields stays twelve.
    EXPECT_EQ(answer.split(QLatin1Char('~')).size(), 12);
}

// Every tag form of the goods picker.
TEST(GoodsRecord, PickerTags)
{
    struct Case { const char *tag, *callTag; bool boxes; const char *condition; };
    // "CheckBox" is a condition as the second of two parts, but with a third part the middle word
    // has no effect. Four parts fall back to the whole tag, and an empty tag yields an empty
    // caller tag.
    for (const Case &c : {Case{"窗体调用", "窗体调用", false, ""}, Case{"hp~checkbox", "hp", true, ""},
                          Case{"hp~CheckBox", "hp", false, "CheckBox"}, Case{" basehp ~阿莫", "basehp", false, "阿莫"},
                          Case{"hp~checkbox~阿莫", "hp", true, "阿莫"}, Case{"hp~listbox~ab", "hp", true, "ab"},
                          Case{"hp~CheckBox~", "hp", true, ""}, Case{"a~b~c~d", "a~b~c~d", false, ""},
                          Case{"", "", false, ""}}) {
        const PickerTag t = parsePickerTag(QString::fromUtf8(c.tag));
        EXPECT_EQ(t.callTag, QString::fromUtf8(c.callTag)) << c.tag;
        EXPECT_EQ(t.checkboxes, c.boxes) << c.tag;
        EXPECT_EQ(t.condition, QString::fromUtf8(c.condition)) << c.tag;
    }
}
