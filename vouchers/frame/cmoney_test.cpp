/*
 * Checks the capital money text of a table of amounts, then CapitalDigit inside and just past its
 * range.
 */
#include "cmoney.h"

#include <gtest/gtest.h>

TEST(CMoney, AmountInCapitals)
{
    // Zeros decide many rows: 1005 has them inside a group, 100000001 has an empty 万 group, and
    // 200000000 has nothing below 亿.
    const struct
    {
        double amount;
        const char *text;
    } cases[] = {
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {100, "壹佰元"},
        {1005, "壹仟零伍元"},
        {10500, "壹万零伍佰元"},
        {100000, "壹拾万元"},
        {1000001, "壹佰万零壹元"},
        {10.05, "壹拾元伍分"},
        {0.5, "伍角"},
        {-3, "负叁元"},
        {0, " "},
        {0.004, " "},               // rounds to nothing
        {12.345, "壹拾贰元叁角伍分"}, // rounded to cents first
        {123456789, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元"},
        {100000001, "壹亿零壹元"},
        {101000000, "壹亿零壹佰万元"},
        {200000000, "贰亿元"},
        {12345678.9, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CMoney::AmountInCapitals(c.amount), QString::fromUtf8(c.text)) << c.amount;
    EXPECT_EQ(CMoney::CapitalDigit(7), QStringLiteral("柒"));
    EXPECT_EQ(CMoney::CapitalDigit(10), QString());
}
