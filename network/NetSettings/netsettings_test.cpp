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

} // namespace
