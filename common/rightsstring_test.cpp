#include "common/rightsstring.h"

#include <gtest/gtest.h>

TEST(RightsString, BuildsEveryCodeInFixedOrder)
{
    // Stored rights strings hold exactly these codes in this order: an edit
    // of the menu table must not change them.
    const QStringList pinned = QStringLiteral(
        "A11 A10 B6 B7 B9 B10 B11 B13 B14 B15 B17 B18 B19 B21 B22 B23 B25 B26 B27 B28 B29 B35 B36 B37 B38 "
        "B42 B43 B44 B45 B46 B48 B49 B50 B52 B54 B55 B56 B57 B58 B59 B61 B62 B64 B65 B66 B68 B69 B71 B73 "
        "B74 B75 C1 C3 C4 C5 C6 C7 C9 C10 C11 C13 C14 C15 C16 C17 C18 C19 C21 C22 C23 C24 C25 C26 C27 C28 "
        "C29 C30 C31 C32 C33 C34 C35 C36 C37 C38 C39 C40 C41 C42 C43 C45 C46 C47 C48 C50 C51 C52 C53 C54 "
        "C55 C56 C57 C58 C59 C60 C61").split(' ');
    const QStringList &codes = RightsString::codes();
    ASSERT_EQ(pinned.size(), 106);
    EXPECT_EQ(codes, pinned);
    for (const QString &code : pinned)
        EXPECT_TRUE(RightsString::isCode(code)) << qPrintable(code);
    for (const char *notACode : {"", "Z99", "A1", "B24", "b6", "B6 ", "C62"})
        EXPECT_FALSE(RightsString::isCode(QString::fromLatin1(notACode))) << notACode;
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
        {"A11=1; B6=0", "B6", false},           // blanks around entries separate them
        {"A11=1 B6=0 C61=1", "B6", false},
        {" B6=0 ;", "B6", false},
        {"A11=1\tB6=0", "B6", false},
        {"A11=1;B6 =0", "B6", false},           // blanks around "=" are read past
        {"B6= 0", "B6", false},
        {"B6=1;B6=0", "B6", false},             // any entry with 0 denies
        {"B6=0;B6=1", "B6", false},
        {"A11=1;;B6=0", "B6", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RightsString::allows(c.rights, c.code), c.allowed) << c.rights << " / " << c.code;

    const QString none = mOften::BuildRightsString(0);
    for (const QString &code : RightsString::codes())
        EXPECT_FALSE(RightsString::allows(none, code)) << qPrintable(code);
    EXPECT_TRUE(RightsString::allows(none, "A1"));     // a heading has no entry
}

TEST(RightsString, SetChangesOnlyTheWholeCode)
{
    struct Case
    {
        const char *before;
        const char *code;
        bool allowed;
        const char *after;
    };
    const Case cases[] = {
        {"", "C1", false, "C1=0"},                       // empty: appended, then denied
        {"", "C1", true, "C1=1"},
        {"B6=1", "C1", false, "B6=1;C1=0"},              // absent code appended after ";"
        {"C11=1;C31=1;C1=1", "C1", false, "C11=1;C31=1;C1=0"},
        {"C1=0;C11=0", "C1", true, "C1=1;C11=0"},
        {"AC1=1", "C1", false, "AC1=1;C1=0"},            // not inside another code
        {"C1=1", "", false, "C1=1"},                     // no code: unchanged
    };
    for (const Case &c : cases) {
        const QString after = RightsString::set(QString::fromUtf8(c.before), QString::fromUtf8(c.code), c.allowed);
        EXPECT_EQ(after, QString::fromUtf8(c.after)) << c.before << " " << c.code;
        EXPECT_EQ(RightsString::allows(after, QString::fromUtf8(c.code)), c.allowed || !*c.code);
    }
}
