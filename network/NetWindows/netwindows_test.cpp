#include "network/NetWindows/commpower.h"

#include <gtest/gtest.h>

namespace {

using Marks = QList<QPair<QString, bool>>;

TEST(CommPower, SaveRewritesTheTextAsTheTicksSay)
{
    struct Case
    {
        const char *before;
        Marks marks;
        const char *after;
    };
    const Case cases[] = {
        // An empty text gets every table, ticked ones allowed.
        {"", {{"BaseHp", true}, {"BaseDw", false}}, ";BaseHp=1;BaseDw=0;"},
        // Lower case but for what this save changed; a table no longer
        // replicated keeps its entry.
        {";BASEHP=1;oldtable=1;basedw=1;", {{"BaseHp", false}, {"BaseDw", true}}, ";BaseHp=0;oldtable=1;basedw=1;"},
        // Ticked again: still one entry.
        {";BaseHp=0;", {{"BaseHp", true}}, ";BaseHp=1;"},
        {";BaseHp=1;", {{"BaseHp", false}}, ";BaseHp=0;"},
        // A key inside another key is not its entry.
        {";xbasehp=1;", {{"BaseHp", true}}, ";xbasehp=1;BaseHp=1;"},
    };
    for (const Case &c : cases) {
        const QString after = CommPower::apply(QString::fromLatin1(c.before), c.marks);
        EXPECT_EQ(after, QString::fromLatin1(c.after)) << c.before;
        for (const auto &[key, ticked] : c.marks)
            EXPECT_EQ(CommPower::allows(after, key), ticked) << c.before << " " << key.toStdString();
    }
}

// Which units a unit edits permissions for, by its role.
TEST(CommPower, TheUnitListFollowsTheRole)
{
    const QList<CommPower::Unit> rows = {
        {"P1", "N1", "总部", "a", "2"}, {"P2", "N2", "分部", "b", "2"}, {"C1", "N1", "门店", "c", "3"},
        {"C2", "N2", "他店", "d", "3"}, {"X", "N1", "其他", "e", "1"},
    };
    struct Case
    {
        const char *role, *company, *server;
        const char *units;
    };
    const Case cases[] = {
        {"3", "C1", "P1", "P1"},                 // a client unit: its network's servers
        {"2", "P1", "P1", "P1 P2 C1"},           // its own server: every server, its clients
        {"2", "P1", "P2", "P2 C1"},              // served by another: that one, its clients
        {"", "P1", "P1", "P1 P2 C1 C2 X"},       // any other unit: all
    };
    for (const Case &c : cases) {
        QStringList ids;
        for (const CommPower::Unit &u : CommPower::listed(rows, QString::fromLatin1(c.role), QStringLiteral("n1"),
                                                          QString::fromLatin1(c.company),
                                                          QString::fromLatin1(c.server)))
            ids << u.unitId;
        EXPECT_EQ(ids.join(QLatin1Char(' ')), QString::fromLatin1(c.units)) << c.role << " " << c.server;
    }
    // A full-width letter is not folded: "Ｎ1" is not the network "ｎ1".
    const QList<CommPower::Unit> fullWidth = {{"C3", "Ｎ1", "全角", "f", "3"}};
    EXPECT_TRUE(CommPower::listed(fullWidth, QStringLiteral("2"), QStringLiteral("ｎ1"), QStringLiteral("P1"),
                                  QStringLiteral("P1"))
                    .isEmpty());
}

} // namespace
