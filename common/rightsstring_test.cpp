#include "common/rightsstring.h"

#include <gtest/gtest.h>

TEST(RightsString, BuildsEveryCodeInFixedOrder)
{
    const QStringList &codes = RightsString::codes();
    ASSERT_EQ(codes.size(), 106);
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 106);

    const QString all = mOften::BuildRightsString(-1);
    EXPECT_TRUE(all.startsWith("A11=1;A10=1;B6=1;"));
    EXPECT_TRUE(all.endsWith(";C60=1;C61=1"));
    EXPECT_TRUE(all.contains(";B23=1;B25=1;") && all.contains(";B75=1;C1=1;")) << qPrintable(all);
    EXPECT_EQ(mOften::BuildRightsString(true), all);

    // Only -1 is the runtime's True: 0 and 1 both deny everything.
    for (int arg : {0, 1}) {
        const QStringList entries = mOften::BuildRightsString(arg).split(';');
        ASSERT_EQ(entries.size(), 106) << arg;
        for (int i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i], codes[i] + "=0");
    }
    EXPECT_EQ(mOften::BuildRightsString(false), mOften::BuildRightsString(0));
}

TEST(RightsString, AllowsUnlessTheWholeEntryIsZero)
{
    struct Case { const char *rights; const char *code; bool allowed; };
    const Case cases[] = {
        {"", "B6", true},                       // empty string allows all
        {"A11=1;B6=0;C61=1", "B6", false},
        {"A11=1;B6=0;C61=1", "B61", true},      // B6=0 does not deny B61 ...
        {"A11=1;B6=0;C61=1", "C6", true},       // ... nor C6
        {"B61=0;C6=0", "B6", true},             // no entry: allowed
        {"AB6=0", "B6", true},                  // a tail of another entry is not an entry
        {"B61=0", "B61", false},
        {"A10=1;B6=1", "B6", true},
        {"B6=0", "", true},                     // no code: allowed
        {"B6=", "B6", true},                    // damaged entries deny only on "0"
        {"B6=x", "B6", true},
        {"B6=01", "B6", false},
        {"B6", "B6", true},
        {"b6=0", "B6", true},                   // codes are case-sensitive
    };
    for (const Case &c : cases)
        EXPECT_EQ(RightsString::allows(c.rights, c.code), c.allowed) << c.rights << " / " << c.code;

    const QString none = mOften::BuildRightsString(0);
    for (const QString &code : RightsString::codes())
        EXPECT_FALSE(RightsString::allows(none, code)) << qPrintable(code);
    EXPECT_TRUE(RightsString::allows(none, "A1"));     // a heading has no entry
}
