#include "network/NetSettings/netsettings.h"
#include "platform/installation.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The one rule for the folder of received files, for the client at start and
// for the settings window: an absolute folder outside the program folder's
// line of ancestors is kept; anything else is the program folder's "temp".
TEST(NetSettings, ReceiveFolderKeepsOnlyAnAbsoluteFolderBesideTheProgram)
{
    const QString program = QDir::cleanPath(Installation::programFolder());
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString own = QDir::cleanPath(elsewhere.path() + QStringLiteral("/inbox"));
    const QString temp = program + QStringLiteral("/temp");
    struct Case
    {
        QString stored;
        bool refused;
        QString folder;
    };
    const Case cases[] = {
        {QString(), true, temp},
        {QStringLiteral("  "), true, temp},
        {QStringLiteral("inbox"), true, temp},
        {program, true, temp},
        {program + QStringLiteral("/"), true, temp},
        {QFileInfo(program).path(), true, temp},
        {QStringLiteral("/"), true, temp},
        {QStringLiteral(" ") + own + QStringLiteral(" "), false, own},
        {program + QStringLiteral("/files"), false, program + QStringLiteral("/files")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NetSettings::refusedReceiveFolder(c.stored), c.refused) << c.stored.toStdString();
        EXPECT_EQ(NetSettings::receiveFolder(c.stored), c.folder) << c.stored.toStdString();
        EXPECT_TRUE(QFileInfo(c.folder).isDir()) << c.folder.toStdString();
    }
    // A "temp" it makes is its owner's only.
    EXPECT_EQ(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

// The bounds of the links: defaults, a setting taken, a value that is not a
// whole number above 0 left for the default.
TEST(NetSettings, LinkBoundsFromTheSettings)
{
    const ShipLimits defaults;
    ShipLimits l = NetSettings::limits();
    EXPECT_EQ(l.loginMs, defaults.loginMs);
    EXPECT_EQ(l.pendingLinks, defaults.pendingLinks);
    EXPECT_EQ(l.openBytes, defaults.openBytes);
    qputenv("PLUME_NET_LOGIN_SECONDS", "12");
    qputenv("PLUME_NET_PENDING_PER_ADDRESS", "0");
    qputenv("PLUME_NET_OPEN_MEGABYTES", "4");
    qputenv("PLUME_NET_ITEMS_BEFORE_LOGIN", "x");
    Installation::reset();
    l = NetSettings::limits();
    EXPECT_EQ(l.loginMs, 12000);
    EXPECT_EQ(l.handshakeMs, defaults.handshakeMs);
    EXPECT_EQ(l.pendingPerAddress, defaults.pendingPerAddress);
    EXPECT_EQ(l.openBytes, 4 << 20);
    EXPECT_EQ(l.itemsBeforeLogin, defaults.itemsBeforeLogin);
}

} // namespace
