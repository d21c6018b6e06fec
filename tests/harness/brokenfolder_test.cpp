// The launcher on a broken or hostile program folder, run as the real
// program: it says what is wrong (on standard error, in the start-up's box
// where someone can answer it), ends with a non-zero exit code, changes no
// file and holds no lock, and the next start after the repair reaches the
// login.

#include "testenv.h"

#include "platform/installation.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LaunchResult
{
    int exitCode = -1;
    QString err;
    QString firstWindow; // objectName of the first window shown, if any
};

class Folder
{
public:
    Folder() { QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }
    QString file(const QString &name) const { return dir.filePath(name); }

    // Starts the launcher on this folder. With `probe` the process ends as
    // soon as its first window shows (the login, on a working folder).
    LaunchResult start(bool probe = true, const QHash<QString, QString> &extra = {},
              const std::function<void(QProcess &)> &whileRunning = {}) const
    {
        static int runs = 0;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PLUME_HOME", dir.path());
        env.remove("PLUME_DB_KEY");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PLUME_HUB", QStringLiteral("broken-%1-%2").arg(QCoreApplication::applicationPid()).arg(++runs));
        const QString shown = dir.filePath("shown.txt");
        QFile::remove(shown);
        if (probe)
            env.insert("PLUME_BENCH_FIRST_WINDOW", shown);
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TestEnv::binaryFolder() + "/PlumeVesk", {"PlumeMainMenu.clsMainMenu"});
        if (whileRunning)
            whileRunning(p);
        LaunchResult r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            r.err = "did not end";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        QFile f(shown);
        if (f.open(QIODevice::ReadOnly))
            r.firstWindow = QString::fromUtf8(f.readAll()).section(' ', 1).trimmed();
        QFile::remove(shown);
        return r;
    }

    // Every file of the folder but the lock, with its bytes.
    QHash<QString, QByteArray> snapshot() const
    {
        QHash<QString, QByteArray> out;
        for (const QString &name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (name == "PlumeVesk.lock")
                continue;
            QFile f(dir.filePath(name));
            out.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not a file>"));
        }
        return out;
    }
    void write(const QString &name, const QByteArray &bytes, QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner) const
    {
        QFile f(file(name));
        f.remove();
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        f.close();
        f.setPermissions(perms);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A start with `probe` ends the launcher the moment its window shows,
    // as if it were killed: its database's write-ahead log stays beside
    // the file. Opened and closed once, the log goes into the file, as a
    // suite that ended leaves it.
    void settle() const { Connection::open(file("vesk.kvt"), key()).reset(); }
    QString key() const
    {
        for (const QByteArray &line : read("plume.conf").split('\n'))
            if (line.startsWith("db_key="))
                return QString::fromUtf8(line.mid(7)).trimmed();
        return {};
    }

    QTemporaryDir dir;
};

// A folder on which the launcher has started once: the database and the
// settings file exist.
std::unique_ptr<Folder> workingFolder()
{
    auto f = std::make_unique<Folder>();
    const LaunchResult first = f->start();
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.firstWindow, "frmLogin");
    EXPECT_TRUE(QFile::exists(f->file("vesk.kvt")));
    EXPECT_FALSE(f->key().isEmpty());
    f->settle();
    return f;
}

} // namespace

TEST(BrokenFolder, DatabaseThatCannotBeOpenedEndsTheLauncherWithItsReason)
{
    auto f = workingFolder();
    ASSERT_FALSE(HasFailure());
    const QByteArray database = f->read("vesk.kvt");
    const QByteArray conf = f->read("plume.conf");
    QByteArray plain;
    {
        QTemporaryDir tmp;
        auto cn = Connection::open(tmp.filePath("plain.db"), QString());
        cn->Execute("CREATE TABLE t (a TEXT)");
        cn.reset();
        QFile p(tmp.filePath("plain.db"));
        ASSERT_TRUE(p.open(QIODevice::ReadOnly));
        plain = p.readAll();
    }

    struct Case
    {
        const char *what;
        std::function<void()> breakIt;
        const char *says; // part of the message; empty: any
    };
    const Case cases[] = {
        {"wrong key", [&] { f->write("plume.conf", "db_key=x'" + QByteArray(64, '1') + "'\n"); }, "数据库密码不正确"},
        {"settings file deleted", [&] { QFile::remove(f->file("plume.conf")); }, "没有设置数据库密码"},
        {"truncated to half", [&] { f->write("vesk.kvt", database.left(database.size() / 2)); }, ""},
        {"a plain SQLite file", [&] { f->write("vesk.kvt", plain); }, "不是本系统的数据库"},
        {"garbage", [&] { f->write("vesk.kvt", QByteArray(8192, 'g')); }, "不是本系统的数据库"},
        {"empty", [&] { f->write("vesk.kvt", QByteArray()); }, "是空的"},
        {"a folder", [&] { QFile::remove(f->file("vesk.kvt")); QDir().mkdir(f->file("vesk.kvt")); }, "不是普通文件"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        const auto before = f->snapshot();
        const LaunchResult r = f->start();
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("发生未知的错误")) << r.err.toStdString();
        EXPECT_EQ(f->snapshot(), before);

        // Repaired, the next start reaches the login.
        QDir(f->file("vesk.kvt")).removeRecursively();
        f->write("vesk.kvt", database);
        f->write("plume.conf", conf);
        const LaunchResult again = f->start();
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(again.firstWindow, "frmLogin");
        f->settle();
    }

    // Busy: another program holds the file. (The snapshots are taken
    // outside the lock: closing any descriptor of the file in this process
    // would drop this process's locks on it.)
    {
        const auto before = f->snapshot();
        auto holder = Connection::open(f->file("vesk.kvt"), f->key());
        holder->Execute("BEGIN EXCLUSIVE");
        const LaunchResult r = f->start();
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("数据库正被其他程序使用")) << r.err.toStdString() << " first window: " << r.firstWindow.toStdString();
        holder->Execute("ROLLBACK");
        holder.reset();
        EXPECT_EQ(f->snapshot(), before);
    }
    EXPECT_EQ(f->start().firstWindow, "frmLogin");
}

TEST(BrokenFolder, TheSavedKeyIsNeverReplaced)
{
    auto f = workingFolder();
    ASSERT_FALSE(HasFailure());
    const QByteArray conf = f->read("plume.conf");
    // The database moved away for a backup; an empty key variable counts as
    // not set: the saved key stays and makes the new database.
    ASSERT_TRUE(QFile::rename(f->file("vesk.kvt"), f->file("backup.kvt")));
    LaunchResult r = f->start(true, {{"PLUME_DB_KEY", ""}});
    EXPECT_EQ(r.firstWindow, "frmLogin") << r.err.toStdString();
    EXPECT_EQ(f->read("plume.conf"), conf);
    // The backup still opens with it.
    EXPECT_NO_THROW(Connection::open(f->file("backup.kvt"), f->key()));

    // A key line without a value is not replaced either: refused.
    QFile::remove(f->file("vesk.kvt"));
    f->write("plume.conf", "db_key=\n");
    r = f->start();
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("db_key 是空的")) << r.err.toStdString();
    EXPECT_EQ(f->read("plume.conf"), QByteArray("db_key=\n"));
    EXPECT_FALSE(QFile::exists(f->file("vesk.kvt")));

    // Only a settings file without any key line gets a new one.
    f->write("plume.conf", "hub_program=\n");
    r = f->start();
    EXPECT_EQ(r.firstWindow, "frmLogin") << r.err.toStdString();
    EXPECT_TRUE(f->read("plume.conf").startsWith("hub_program=\ndb_key=x'"));
    // The new database is the owner's alone.
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(f->file("vesk.kvt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BrokenFolder, FoldersAndFilesOthersCouldChangeAreRefused)
{
    auto f = workingFolder();
    ASSERT_FALSE(HasFailure());
    const QString home = f->dir.path();
    auto refused = [&](const char *says) {
        const LaunchResult r = f->start();
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(says))) << r.err.toStdString();
    };
    // A folder others may write into.
    ::chmod(QFile::encodeName(home).constData(), 0777);
    refused("只能由其所有者写入");
    ::chmod(QFile::encodeName(home).constData(), 0700);

    // A lock that is not a plain file.
    QFile::remove(f->file("PlumeVesk.lock"));
    QDir().mkdir(f->file("PlumeVesk.lock"));
    refused("不是普通文件");
    QDir().rmdir(f->file("PlumeVesk.lock"));

    // A settings file that others may write, or that another user owns.
    const QByteArray conf = f->read("plume.conf");
    QFile::setPermissions(f->file("plume.conf"), QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup);
    refused("只能由其所有者读取");
    QFile::setPermissions(f->file("plume.conf"), QFile::ReadOwner | QFile::WriteOwner);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(f->file("plume.conf")).constData(), 65534, 65534), 0);
        refused("不属于当前用户");
        ASSERT_EQ(::chown(QFile::encodeName(f->file("plume.conf")).constData(), 0, 0), 0);
    }

    // A link where the writability test writes: the file it names is left
    // alone.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim.txt");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    ASSERT_TRUE(QFile::link(victim, f->file(".plume-write-test")));
    // A compaction request that is not a plain file is no request.
    QDir().mkdir(f->file("compact.tmp"));
    const LaunchResult r = f->start();
    EXPECT_EQ(r.firstWindow, "frmLogin") << r.err.toStdString();
    QFile back(victim);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(f->file("compact.tmp")).isDir());
    EXPECT_EQ(f->read("plume.conf"), conf);
}

TEST(BrokenFolder, HubLostWhileTheLoginShowsEndsTheLauncherWithCode3)
{
    auto f = workingFolder();
    ASSERT_FALSE(HasFailure());
    const QString hub = QStringLiteral("lost-%1").arg(QCoreApplication::applicationPid());
    QByteArray hubEnvironment;
    const LaunchResult r = f->start(false, {{"PLUME_HUB", hub}, {"PLUME_DB_KEY", f->key()}}, [&](QProcess &launcher) {
        // The launcher starts the hub; this process joins it once it is there.
        qputenv("PLUME_HUB", hub.toUtf8());
        Installation::reset();
        std::unique_ptr<clsMemory> memo;
        ASSERT_TRUE(TestEnv::waitUntil([&] {
            // Joining too early would start the hub from this process.
            for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
                QFile cmd("/proc/" + pid + "/cmdline");
                if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(QByteArray("--name\0", 7) + hub.toUtf8())) {
                    QFile env("/proc/" + pid + "/environ");
                    if (env.open(QIODevice::ReadOnly))
                        hubEnvironment = env.readAll();
                    return true;
                }
            }
            return launcher.state() == QProcess::NotRunning;
        }, 20000));
        memo = std::make_unique<clsMemory>();
        // The login is the first work window the launcher counts.
        ASSERT_TRUE(TestEnv::waitUntil([&] { return memo->Sys(HubSys::OpenWindowCount).toNumber() >= 1; }, 20000));
        ::kill(pid_t(clsMemory::hubProcessId()), SIGKILL);
    });
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("消息中心已停止工作")) << r.err.toStdString();
    // The hub the launcher started did not get the database key.
    ASSERT_FALSE(hubEnvironment.isEmpty());
    EXPECT_FALSE(hubEnvironment.contains("PLUME_DB_KEY=")) << "the key reached the hub";
}
