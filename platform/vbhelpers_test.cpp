/*
 * Checks the text, number, date and clock helpers against tables of inputs and expected results,
 * mostly one table per test, with a loop that names the failing input. One test instead draws
 * random values and compares two formatting routes and the rounding function with each other, so
 * it needs no expected values. The tests are independent except for the clock, which is shared
 * state: the timer test replaces it and must put it back before it ends.
 */
#include "platform/variant.h"
#include "platform/vbhelpers.h"

#include <QRandomGenerator>
#include <cmath>

#include <gtest/gtest.h>

using namespace vb;

TEST(VbHelpers, TrimRemovesSpacesOnly)
{
    struct Case { QString in, out; };
    // The tab, line feed and U+3000 rows guard against a switch to QString::trimmed, which would
    // strip them all. The last row expects a null QString, which compares equal to an empty one.
    const Case cases[] = {
        {QStringLiteral("  ab  "), QStringLiteral("ab")},
        {QStringLiteral("\tab\t"), QStringLiteral("\tab\t")},
        {QStringLiteral(" a\n"), QStringLiteral("a\n")},
        {QStringLiteral("\u3000ab\u3000"), QStringLiteral("\u3000ab\u3000")},
        {QStringLiteral("   "), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Trim(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(LTrim(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(RTrim(QStringLiteral("  a ")), QStringLiteral("  a"));
}

TEST(VbHelpers, ValReadsTheLeadingNumber)
{
    struct Case { const char *in; double out; };
    // "1,234" gives 1 because the comma ends the number, and "1.2.3" ends at its second point.
    // "2e" gives 2, since an exponent mark without digits is dropped. &H1F is 16 + 15 = 31 and
    // &O17 is 8 + 7 = 15.
    const Case cases[] = {
        {"123abc", 123}, {"  1 2 3", 123}, {"-4.5x", -4.5}, {"1,234", 1}, {"abc", 0}, {"", 0},
        {"1.2.3", 1.2}, {"&H1F", 31}, {"&O17", 15}, {"2e3", 2000}, {"2e", 2}, {".5", 0.5}, {"+7", 7},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(VbHelpers, StrictNumericTest)
{
    struct Case { const char *in; bool numeric; };
    // "1,23" fails because two digits follow the comma. A point may lack digits on one side
    // ("12.", ".5") but not on both, and full-width digits do not count as digits.
    const Case cases[] = {
        {"12", true}, {" 12 ", true}, {"-1.5", true}, {"1,234.50", true}, {"1e5", true}, {".5", true},
        {"", false}, {"  ", false}, {"12a", false}, {"1,23", false}, {"--1", false}, {"1.2.3", false}, {"-", false},
        {"12.", true}, {"+3.", true}, {"-0.25", true}, {"+", false}, {"-.", false}, {".", false}, {"1.-2", false},
        {"１２", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNumeric(QString::fromUtf8(c.in)), c.numeric) << c.in;
    double v = 0;
    // ASSERT ends the test here on failure, so v is compared only after a successful parse.
    ASSERT_TRUE(parseDisplayedNumber(QStringLiteral("1,234.50"), &v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
}

TEST(VbHelpers, DateTexts)
{
    struct Case { const char *in; QDateTime out; };
    // A well-formed text with an impossible day or hour is rejected whole: 25:09:10 does not fall
    // back to midnight of that day.
    const Case cases[] = {
        {"2026-12-16", QDateTime(QDate(2026, 12, 16), QTime(0, 0))},
        {"2026-1-5", QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
        {"2026/01/05 08:09:10", QDateTime(QDate(2026, 1, 5), QTime(8, 9, 10))},
        {"2026.1.5 8:09", QDateTime(QDate(2026, 1, 5), QTime(8, 9))},
        {"2026年1月5日", QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
        {"20260105", QDateTime(QDate(2026, 1, 5), QTime(0, 0))},
        {"2026-02-30", QDateTime()},
        {"2026-01-05 08:09:10", QDateTime(QDate(2026, 1, 5), QTime(8, 9, 10))}, // the stored forms
        {"2026-01-05 25:09:10", QDateTime()},
        {"2026-01-05T08:09:10", QDateTime(QDate(2026, 1, 5), QTime(8, 9, 10))},
        {"abc", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseDate(QString::fromUtf8(c.in)), c.out) << c.in;
        // An invalid QDateTime has an invalid date, so the failing rows cover parseDay too.
        EXPECT_EQ(parseDay(QString::fromUtf8(c.in)), c.out.date()) << c.in;
    }
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 1, 5), QTime(8, 9, 10))), QStringLiteral("2026-01-05 08:09:10"));
    EXPECT_EQ(dayText(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
}

TEST(VbHelpers, NumberPatternsRoundHalfAwayFromZero)
{
    struct Case { double x; const char *pattern; const char *out; };
    // 2.675 is stored slightly below its decimal value, so rounding the binary value would give
    // 2.67. The 999.995 rows carry into a new digit, which also brings in a comma when grouped.
    // Negative values that round to zero lose their minus sign.
    const Case cases[] = {
        {2.675, "0.00", "2.68"}, {1.005, "0.00", "1.01"}, {-2.5, "0", "-3"}, {2.5, "0", "3"},
        {0.125, "0.00", "0.13"}, {1234567.891, "###,##0.00", "1,234,567.89"}, {0, "###,##0.00", "0.00"},
        {12.3456, "0.000", "12.346"}, {-1234.5, "#,##0", "-1,235"}, {0.5, "#.##", ".5"},
        {0.256, "0.00%", "25.60%"}, {3, "Fixed", "3.00"}, {1234.5, "Standard", "1,234.50"},
        {999.995, "0.00", "1000.00"}, {-0.001, "0.00", "0.00"},
        {7.65, "#,##0.00", "7.65"}, {-999.994, "#,##0.00", "-999.99"}, {999.995, "#,##0.00", "1,000.00"},
        {0.004, "#,##0.00", "0.00"}, {-0.004, "#,##0.00", "0.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(c.x, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.out)) << c.x << " " << c.pattern;
    EXPECT_DOUBLE_EQ(roundHalfAway(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(roundHalfAway(-0.5, 0), -1);
    // Both halves go to the even neighbour: 2.5 down to 2, 3.5 up to 4.
    EXPECT_DOUBLE_EQ(roundHalfEven(2.5), 2);
    EXPECT_DOUBLE_EQ(roundHalfEven(3.5), 4);
}

// The quick paths of roundHalfAway and the plain patterns give what the
// 15-significant-digit text gives ("#0.00" takes the pattern reader):
// values of every size, halves and near halves, negatives.
TEST(VbHelpers, QuickRoundingEqualsTheDecimalText)
{
    // The fixed seed repeats the same values on every run, so a failure can be reproduced.
    QRandomGenerator rnd(7);
    for (int i = 0; i < 200000; ++i) {
        const int decimals = int(rnd.bounded(5));
        double x;
        switch (i % 4) {
        case 0: x = rnd.bounded(2000000.0) - 1000000.0; break;
        // Builds halves at the rounding digit: with 2 decimals, a draw of 1000267 gives 267.5 /
        // 100 = 2.675.
        case 1: x = (double(rnd.bounded(2000000)) - 1000000.0 + 0.5) / std::pow(10.0, decimals); break;
        case 2: x = double(rnd.bounded(100000)) / 1000.0 + 0.0005; break;
        // Spreads both signs over magnitudes from below 1 up to 1e15.
        default: x = (rnd.bounded(2.0) - 1.0) * std::pow(10.0, int(rnd.bounded(16))); break;
        }
        const QString reader = QStringLiteral("#0") + (decimals ? QStringLiteral(".") + QString(decimals, '0') : QString());
        const QString plain = QStringLiteral("0") + (decimals ? QStringLiteral(".") + QString(decimals, '0') : QString());
        const QString text = formatNumber(x, reader);
        ASSERT_EQ(formatNumber(x, plain), text) << x << " " << decimals;
        const double rounded = roundHalfAway(x, decimals);
        // Exact comparison is intended: the rounded value must be the very double that its decimal
        // text parses to.
        ASSERT_EQ(rounded, text.toDouble()) << x << " " << decimals;
    }
}

TEST(VbHelpers, DatePatterns)
{
    QDateTime d(QDate(2026, 1, 5), QTime(8, 9, 10));
    struct Case { const char *pattern; const char *out; };
    // "mm" means the month after a year and the minutes after "hh", and one pattern here uses
    // both. The single-digit fields show which patterns pad with zeros.
    const Case cases[] = {
        {"yyyy-mm-dd", "2026-01-05"}, {"yyyymmdd", "20260105"}, {"hh:mm:ss", "08:09:10"},
        {"yyyy-mm-dd hh:mm:ss", "2026-01-05 08:09:10"}, {"yyyy年m月d日", "2026年1月5日"}, {"yy-m-d", "26-1-5"},
        {"hh:nn", "08:09"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format(Variant(d), QString::fromUtf8(c.pattern)), QString::fromUtf8(c.out)) << c.pattern;
    // The pattern decides how a text value is read: as a date here, as a number with commas below.
    EXPECT_EQ(Format(Variant(QStringLiteral("2026-1-5")), QStringLiteral("yyyy-mm-dd")), QStringLiteral("2026-01-05"));
    EXPECT_EQ(Format(Variant(QStringLiteral("1,234.5")), QStringLiteral("0.00")), QStringLiteral("1234.50"));
}

TEST(VbHelpers, GeneralAndSingleText)
{
    struct Case { double x; const char *general; };
    // Fifteen integer digits still print plainly, while 1e15 needs sixteen and switches to an
    // exponent of at least two digits.
    const Case cases[] = {
        {0, "0"}, {1.5, "1.5"}, {-2, "-2"}, {0.1 + 0.2, "0.3"}, {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"}, {1234567890123456.0, "1.23456789012346E+15"}, {0.0001, "0.0001"}, {1e-7, "1E-07"},
        {8.5, "8.5"}, {-3.25, "-3.25"}, {100, "100"}, {2.675, "2.675"}, {1234.5678, "1234.5678"},
        {123456789.5, "123456789.5"}, {0.00015, "0.00015"}, {1.0 / 3, "0.333333333333333"}, {7.65 * 3, "22.95"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(generalNumberText(c.x), QString::fromUtf8(c.general)) << c.x;
    EXPECT_EQ(singleText(4523456.25f), QStringLiteral("4523456"));
    EXPECT_EQ(singleText(525.0f), QStringLiteral("525"));
    EXPECT_EQ(singleText(8639999.0f), QStringLiteral("8639999"));
    EXPECT_EQ(singleText(-45.0f), QStringLiteral("-45"));
    EXPECT_EQ(singleText(10000000.0f), QStringLiteral("1E+07"));
    EXPECT_EQ(singleText(1.1f), QStringLiteral("1.1"));
    // Eight digits exceed the seven kept, so 12345678 is rounded to 1.234568 before the exponent.
    EXPECT_EQ(singleText(12345678.0f), QStringLiteral("1.234568E+07"));
}

TEST(VbHelpers, TimerReadsTheInjectedClock)
{
    // 1 * 3600 + 2 * 60 + 3 + 0.45 = 3723.45.
    setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(1, 2, 3, 450)); });
    EXPECT_DOUBLE_EQ(Timer(), 3723.45);
    // Without this, later tests in the same process would still see the fixed time.
    setClock(nullptr);
    EXPECT_GE(Timer(), 0);
}
