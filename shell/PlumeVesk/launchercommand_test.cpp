/*
 * Checks, table by table, how LauncherCommands splits the text that tells the launcher what to
 * open. A command line breaks at semicolons into program id, start type, caller handle, tag and
 * right code, while a call target breaks at a tilde into program id and numeric start type. Each
 * row goes through the parser once, with its input text as the trace, so a failure names the row.
 */
#include "launchercommand.h"

#include <gtest/gtest.h>

TEST(LauncherCommandLine, FiveFieldsWithMissingOnesEmpty)
{
    struct Case
    {
        QString text;
        QString progId, startType;
        qint32 caller;
        QString tag, right;
        bool help;
    };
    // Missing or empty fields fall back to start type "0", caller 0 and empty texts, and a sixth
    // field is dropped. Halves round to the even number: 12.5 gives 12, 13.5 gives 14.
    const QList<Case> cases = {
        {"PlumeMainMenu.clsMainMenu", "PlumeMainMenu.clsMainMenu", "0", 0, "", "", false},
        {" PlumeBaseHp.clsBaseHp ;0;0; 窗体调用 ", "PlumeBaseHp.clsBaseHp", "0", 0, "窗体调用", "", false},
        {"A.b;2;123;tag;C3", "A.b", "2", 123, "tag", "C3", false},
        {"A.b;x;12.5;;", "A.b", "x", 12, "", "", false},
        {"A.b;;13.5;t;B6;extra", "A.b", "0", 14, "t", "B6", false},
        {"PLUMEHELP_INDEX", "PLUMEHELP_INDEX", "0", 0, "", "", true},
        {"plumehelpx", "plumehelpx", "0", 0, "", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const LauncherCommand cmd = LauncherCommands::parseCommandLine(c.text);
        EXPECT_EQ(cmd.progId, c.progId);
        EXPECT_EQ(cmd.startType, c.startType);
        EXPECT_EQ(cmd.callerHwnd, c.caller);
        EXPECT_EQ(cmd.tag, c.tag);
        EXPECT_EQ(cmd.rightCode, c.right);
        EXPECT_EQ(LauncherCommands::isHelpCommand(cmd), c.help);
    }
}

TEST(LauncherCommandLine, CallTargetsAndStartTypes)
{
    struct Case
    {
        QString two;
        QString progId;
        int startType;
    };
    // Just one tilde with a number behind it sets the start type. A second tilde voids it, so
    // "A.b~2~more" gives 0, while 1.5 rounds to 2.
    const QList<Case> cases = {
        {"PlumeBaseHp.clsBaseHp", "PlumeBaseHp.clsBaseHp", 0},
        {"PlumeWorkDjWlJH.clsWorkDjWlJH~2", "PlumeWorkDjWlJH.clsWorkDjWlJH", 2},
        {"A.b~2~more", "A.b", 0},
        {"A.b~abc", "A.b", 0},
        {"A.b~1.5", "A.b", 2},
        {"A.b~", "A.b", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.two.toStdString());
        const auto t = LauncherCommands::parseCallTarget(c.two);
        EXPECT_EQ(t.progId, c.progId);
        EXPECT_EQ(t.startType, c.startType);
    }

    EXPECT_TRUE(LauncherCommands::isStartTypeNumber(Variant(0)));
    EXPECT_TRUE(LauncherCommands::isStartTypeNumber(Variant(2.0)));
    EXPECT_TRUE(LauncherCommands::isStartTypeNumber(Variant(" 2 ")));
    EXPECT_FALSE(LauncherCommands::isStartTypeNumber(Variant("x")));
    EXPECT_FALSE(LauncherCommands::isStartTypeNumber(Variant("")));
    EXPECT_FALSE(LauncherCommands::isStartTypeNumber(Variant()));
    EXPECT_FALSE(LauncherCommands::isStartTypeNumber(Variant::null()));
}
