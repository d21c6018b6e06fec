#include "common/userpassword.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

TEST(UserPassword, HashIsSaltedAndAcceptsTheNormalizedText)
{
    const QString stored = UserPassword::StoredForm("  Secret ");
    EXPECT_TRUE(UserPassword::IsHashed(stored));
    EXPECT_FALSE(stored.contains("secret", Qt::CaseInsensitive));
    EXPECT_NE(UserPassword::StoredForm("secret"), stored);          // a new salt each time

    EXPECT_TRUE(UserPassword::Accepts(stored, "secret"));
    EXPECT_TRUE(UserPassword::Accepts(stored, "SECRET"));           // typed in upper case
    EXPECT_TRUE(UserPassword::Accepts(stored, " secret  "));
    EXPECT_FALSE(UserPassword::Accepts(stored, "secret2"));
    EXPECT_FALSE(UserPassword::Accepts(stored, ""));

    const QString empty = UserPassword::StoredForm("");
    EXPECT_TRUE(UserPassword::Accepts(empty, "   "));
    EXPECT_FALSE(UserPassword::Accepts(empty, "x"));
}

TEST(UserPassword, LegacyPlainAndDamagedValues)
{
    struct Case { const char *stored; const char *typed; bool accepted; };
    const Case cases[] = {
        {"abc", "ABC", true},          // plain value, typed in upper case
        {" abc ", "abc", true},        // the stored plain value is trimmed
        {"ABC", "ABC", false},         // the typed text is lower-cased, the stored one is not
        {"", "", true},                // an old user without a password
        {"", "x", false},
        {"pbkdf2-sha256$", "", false}, // damaged hashes never accept
        {"pbkdf2-sha256$1$$", "", false},
        {"pbkdf2-sha256$999999999$AAAA$AAAA", "", false},
        {"pbkdf2-sha256$x$AAAA$AAAA", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserPassword::Accepts(c.stored, c.typed), c.accepted) << c.stored << " / " << c.typed;
    EXPECT_FALSE(UserPassword::IsHashed("abc"));
}
