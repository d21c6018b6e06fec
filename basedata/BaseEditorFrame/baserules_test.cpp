// The base-data rules that need no window: account rights, automatic codes
// and relative paths; the exchange rate's texts (the worked examples).

#include "accountrules.h"
#include "exchangerate.h"

#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

TEST(AccountRules, RightsCodesAndPaths)
{
    struct Right { const char *power; char letter; bool granted; };
    // Besides plain grants and refusals, the cases cover lower-case letters, a missing letter and
    // "F=", where no character follows the sign.
    const Right rights[] = {
        {"D=1;C=1;F=1;Y=1", 'D', true}, {"D=1;C=0;F=1;Y=1", 'C', false}, {"d=1;c=1", 'C', true},
        {"", 'D', false}, {"D=1;C=1", 'F', false}, {"F=", 'F', false},
        // The first occurrence decides.
        {"F=0;F=1", 'F', false}, {"Y=1;F=1", 'F', true}};
    for (const Right &r : rights)
        EXPECT_EQ(AccountRules::hasRight(QString::fromLatin1(r.power), QLatin1Char(r.letter)), r.granted)
            << r.power << " " << r.letter;

    EXPECT_EQ(AccountRules::nextFreeCode({}), QStringLiteral("0001"));
    // Codes that are not exactly four digits never block an automatic one.
    EXPECT_EQ(AccountRules::nextFreeCode({"0001", "02", "0003", "A002"}), QStringLiteral("0002"));
    // The gap at 0004 is filled although 0005 is taken: the answer is the lowest free code, not
    // the highest plus one.
    EXPECT_EQ(AccountRules::nextFreeCode({"0001", "0002", "0003", "0005"}), QStringLiteral("0004"));
    // Builds all 9999 codes with the same zero padding as the function, since the comparison is
    // exact.
    QSet<QString> all;
    for (int n = 1; n <= 9999; ++n)
        all.insert(QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(AccountRules::nextFreeCode(all), QString());
    // With only the last code free the search must still reach it, which pins the upper end of the
    // loop.
    all.remove(QStringLiteral("9999"));
    EXPECT_EQ(AccountRules::nextFreeCode(all), QStringLiteral("9999"));

    // Whole leading segments only: an identity may begin another.
    struct Path { const char *stored, *root, *relative; };
    // "R1\A" stays whole because "R" is only the beginning of its first segment, and "X\R\A"
    // because the top account is not in front. An empty root changes nothing.
    const Path paths[] = {{"R", "R", ""}, {"R\\A", "R", "A"}, {"R\\A\\B", "R", "A\\B"}, {"R1\\A", "R", "R1\\A"},
                          {"X\\R\\A", "R", "X\\R\\A"}, {"", "R", ""}, {"A", "", "A"}};
    for (const Path &p : paths) {
        EXPECT_EQ(AccountRules::relativePath(QString::fromLatin1(p.stored), QString::fromLatin1(p.root)),
                  QString::fromLatin1(p.relative)) << p.stored;
    }
    // The way back from "A\B" to "R\A\B"; an empty relative path gives the root without a trailing
    // separator.
    EXPECT_EQ(AccountRules::storedPath(QStringLiteral("A\\B"), QStringLiteral("R")), QStringLiteral("R\\A\\B"));
    EXPECT_EQ(AccountRules::storedPath(QString(), QStringLiteral("R")), QStringLiteral("R"));
}

TEST(AccountRules, StoredAccountsRights)
{
    // Four accounts with partial, Null, empty and full flags. The doubled backslash is C++
    // escaping, so the stored path of AB is "A\C".
    ProcessConnection::get()->Execute(QStringLiteral(
        "INSERT INTO BaseHjkm (MyID, Kmmc, Kmzl, HjPower) VALUES ('A', '资产', '', 'D=0;C=1;F=1'), "
        "('B', '现金', 'A', NULL), ('C', '银行', 'A', ''), ('AB', '工行', 'A\\C', 'D=1;C=1;F=1;Y=1')"));
    struct Case { const char *idOrPath; char letter; bool granted; };
    // "AB\A" asks about A, whose flags have no Y, although AB itself has that right. "A\" ends in
    // an empty part and is refused even though A has C.
    const Case cases[] = {
        {"A", 'C', true}, {"A", 'D', false},   // "D=0"
        {"A", 'Y', false},                     // a letter missing from the flags
        {"B", 'D', false}, {"C", 'D', false},  // Null and empty flags
        {"A\\C\\AB", 'Y', true},               // a path: its last part is the identity
        {"AB\\A", 'Y', false}, {"A\\", 'C', false},
        {"X", 'D', false}, {"", 'D', false}};  // no such account
    for (const Case &c : cases)
        EXPECT_EQ(AccountRules::HasAccountRight(QString::fromLatin1(c.idOrPath), QLatin1Char(c.letter)), c.granted)
            << c.idOrPath << " " << c.letter;
}

TEST(ExchangeRate, TextsAndExchangeValue)
{
    struct Trim { const char *in, *out; };
    // Zeros go only after a decimal point, so "100" keeps both of its own, while "10." loses the
    // bare point and ".5" gains a leading zero.
    const Trim trims[] = {{"8.2700", "8.27"}, {".5", "0.5"}, {"10.00", "10"}, {"12", "12"}, {"10.", "10"},
                          {"100", "100"}, {"1.50", "1.5"}};
    for (const Trim &t : trims)
        EXPECT_EQ(ExchangeRate::trimDecimalZeros(QString::fromLatin1(t.in)), QString::fromLatin1(t.out)) << t.in;

    struct Value { double rate; const char *value; };
    // The results are 100 divided by the rate, to two decimals: 100 / 8.27 is 12.0919, shown as
    // "12.09". 100 / 827.7 gives ".12" without a leading zero, 100 / 100000 rounds down to "0",
    // and a rate of zero gives an empty text.
    const Value values[] = {{8.27, "12.09"}, {827.7, ".12"}, {10, "10"}, {8, "12.5"}, {3, "33.33"}, {0.5, "200"},
                            {100000, "0"}, {0, ""}};
    for (const Value &v : values)
        EXPECT_EQ(ExchangeRate::exchangeValue(v.rate), QString::fromLatin1(v.value)) << v.rate;

    struct Rate { const char *typed, *accepted; };
    // An accepted rate comes back trimmed of blanks and needless zeros. Zero in either spelling, a
    // negative number, an exponent and a second point all give an empty text.
    const Rate rates[] = {{" 8.2700 ", "8.27"}, {"0", ""}, {"0.0", ""}, {"", ""}, {"-2", ""}, {"1e3", ""},
                          {"1.2.3", ""}, {".5", "0.5"}, {"10.00", "10"}};
    for (const Rate &r : rates)
        EXPECT_EQ(ExchangeRate::acceptedRate(QString::fromLatin1(r.typed)), QString::fromLatin1(r.accepted))
            << r.typed;
    // Blanks around the number are allowed, but a comma does not count as the decimal point.
    EXPECT_TRUE(ExchangeRate::isDecimalText(QStringLiteral(" 1.5 ")));
    EXPECT_FALSE(ExchangeRate::isDecimalText(QStringLiteral("1,5")));
}
