/*
 * Checks the clock-text helpers of the office windows and the duplicate count that stands behind
 * their "name exists" questions. The first test is plain computation: typed text goes through
 * parseClock and comes back through clockText. The second writes two cards through the process
 * connection and counts matches against them, so its numbers hold only while no other row of
 * per_card bears these names.
 */
#include "officedata.h"
#include "officetimes.h"

#include "core/PlumeSuperData/connection.h"

#include <gtest/gtest.h>

TEST(OfficeTimes, ClockTextsWithTheFullWidthColon)
{
    struct Case
    {
        const char *typed;
        const char *stored; // "" when refused
    };
    // "24：00" and "8：60" have the right shape and fail on their range, while "8.30" already fails
    // on the shape. The seconds of "9:05:30" are accepted and then dropped by clockText.
    const Case cases[] = {
        {"8：30", "08：30"}, {"08:30", "08：30"}, {" 23：59 ", "23：59"}, {"0：00", "00：00"}, {"9:05:30", "09：05"},
        {"24：00", ""},     {"8：60", ""},       {"8.30", ""},         {"", ""},            {"八点", ""},
    };
    for (const Case &c : cases) {
        // A refused text becomes a null QString, which compares equal to the empty expected text.
        const QTime t = OfficeTimes::parseClock(QString::fromUtf8(c.typed));
        EXPECT_EQ(t.isValid() ? OfficeTimes::clockText(t) : QString(), QString::fromUtf8(c.stored)) << c.typed;
    }
    // Reminder and appointment compare as times, not as texts.
    EXPECT_LT(OfficeTimes::parseClock(QStringLiteral("9：00")), OfficeTimes::parseClock(QStringLiteral("10：00")));
    const QStringList list = OfficeTimes::halfHours();
    EXPECT_EQ(list.size(), 48);
    EXPECT_EQ(list.first(), QStringLiteral("0：00"));
    // Two entries per hour put 8：30 at 8 * 2 + 1 = 17. The hour has no leading zero here, unlike
    // in clockText.
    EXPECT_EQ(list.at(17), QStringLiteral("8：30"));
    EXPECT_EQ(list.last(), QStringLiteral("23：30"));
}

TEST(OfficeData, DuplicateTestFromColumnsLeavesTheChangedRowOut)
{
    auto cn = ProcessConnection::get();
    // The blanks around Wang and the Null in zw are what the trimmed, untrimmed and empty-text
    // counts below depend on.
    cn->Execute(QStringLiteral("INSERT INTO per_card (MyID, Name, zw) VALUES ('1', ' Wang ', NULL), ('2', 'Li', 'x')"));
    using OfficeData::Match;
    EXPECT_EQ(OfficeData::countMatching(QStringLiteral("per_card"), {Match{QStringLiteral("Name"), QStringLiteral("Wang")}}), 1);
    // A Null reads as empty text.
    EXPECT_EQ(OfficeData::countMatching(QStringLiteral("per_card"),
                                        {Match{QStringLiteral("Name"), QStringLiteral("Wang")}, Match{QStringLiteral("zw"), QString()}}),
              1);
    // Untrimmed columns compare as stored.
    EXPECT_EQ(OfficeData::countMatching(QStringLiteral("per_card"), {Match{QStringLiteral("Name"), QStringLiteral("Wang"), false}}), 0);
    // A case-only change of a name no longer matches its own row.
    EXPECT_EQ(OfficeData::countMatching(QStringLiteral("per_card"), {Match{QStringLiteral("Name"), QStringLiteral("WANG")}},
                                        QStringLiteral("MyID"), QStringLiteral("1")),
              0);
    // Leaving out card 2 instead brings card 1 back into the count: the match ignores case.
    EXPECT_EQ(OfficeData::countMatching(QStringLiteral("per_card"), {Match{QStringLiteral("Name"), QStringLiteral("WANG")}},
                                        QStringLiteral("MyID"), QStringLiteral("2")),
              1);
    // Values are bound, never pasted.
    EXPECT_EQ(OfficeData::countMatching(QStringLiteral("per_card"), {Match{QStringLiteral("Name"), QStringLiteral("x' OR '1'='1")}}), 0);
}
