// The launcher refuses a broken installation with one clear message and a
// non-zero exit, before it writes anything.

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct LauncherRun
{
    int exitCode = -1;
    QString stderrText;
};

LauncherRun runLauncher(const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(TestEnv::binaryFolder() + QStringLiteral("/PlumeVesk"), {QStringLiteral("PlumeMainMenu.clsmainMenu")});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}
} // namespace

TEST(LauncherBadInput, RefusesWithOneMessageAndWritesNothing)
{
    QTemporaryDir home;
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("PLUME_HOME"), home.path());
    base.insert(QStringLiteral("PLUME_HUB"), QStringLiteral("badinput-%1").arg(QCoreApplication::applicationPid()));
    base.remove(QStringLiteral("PLUME_DB_KEY"));

    // No display platform at all.
    QProcessEnvironment noDisplay = base;
    for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        noDisplay.remove(QString::fromLatin1(v));
    LauncherRun r = runLauncher(noDisplay);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("没有可用的显示环境"))) << r.stderrText.toStdString();

    // A settings file that others can read, and one that is malformed.
    QProcessEnvironment offscreen = base;
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QFile conf(home.filePath(QStringLiteral("plume.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("db_key=x\n");
    conf.close();
    conf.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    r = runLauncher(offscreen);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("只能由其所有者读取"))) << r.stderrText.toStdString();

    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("this line has no value\n");
    conf.close();
    conf.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    r = runLauncher(offscreen);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("格式不正确"))) << r.stderrText.toStdString();

    // Nothing was written: no database, no lock, the settings file as it was.
    QStringList left = QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("plume.conf")});

    // A program folder that does not exist.
    QProcessEnvironment missing = offscreen;
    missing.insert(QStringLiteral("PLUME_HOME"), home.filePath(QStringLiteral("no/such/folder")));
    r = runLauncher(missing);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.stderrText.contains(QStringLiteral("不存在"))) << r.stderrText.toStdString();
}
