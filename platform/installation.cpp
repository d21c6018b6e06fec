#include "installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

InstallationError::InstallationError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace Installation {

namespace {
struct Cache
{
    bool loaded = false;
    QString folder;
    QHash<QString, QString> values;
};
Cache &cache()
{
    static Cache c;
    return c;
}

QString envName(const QString &name)
{
    return QStringLiteral("PLUME_") + name.toUpper();
}

// The settings that are secrets, kept here once taken out of the
// environment (takeSecrets), by their environment name.
const char *const SecretVariables[] = {"PLUME_DB_KEY", "PLUME_NET_SECRET"};
QHash<QString, QString> &takenSecrets()
{
    static QHash<QString, QString> s;
    return s;
}

void loadFile()
{
    Cache &c = cache();
    if (c.loaded)
        return;
    c.values.clear();
    QString path = settingsFilePath();
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        // Whoever owns or can write the settings file chooses the hub
        // program and the database key.
        if (!S_ISREG(st.st_mode))
            throw InstallationError(QStringLiteral("设置文件 %1 不是普通文件").arg(path));
        if (st.st_uid != ::geteuid())
            throw InstallationError(QStringLiteral("设置文件 %1 不属于当前用户").arg(path));
        if ((st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0)
            throw InstallationError(QStringLiteral("设置文件 %1 只能由其所有者读取（请执行 chmod 600）").arg(path));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw InstallationError(QStringLiteral("无法读取设置文件 %1").arg(path));
        QTextStream in(&f);
        int lineNo = 0;
        while (!in.atEnd()) {
            QString line = in.readLine();
            ++lineNo;
            QString t = line.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
                continue;
            int eq = t.indexOf(QLatin1Char('='));
            if (eq <= 0)
                throw InstallationError(QStringLiteral("设置文件 %1 第 %2 行格式不正确").arg(path).arg(lineNo));
            c.values.insert(t.left(eq).trimmed().toLower(), t.mid(eq + 1).trimmed());
        }
    }
    c.loaded = true;
}
} // namespace

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (the launcher starts the hub
    // first thing): the running program's own file.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString programFolder()
{
    Cache &c = cache();
    if (c.folder.isEmpty()) {
        QString home = qEnvironmentVariable("PLUME_HOME");
        if (!home.isEmpty())
            c.folder = QDir::cleanPath(QDir(home).absolutePath());
        else
            c.folder = QDir::cleanPath(executableFolder());
    }
    return c.folder;
}

QString programFolderWithSeparator()
{
    QString f = programFolder();
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

QString programFile(const QString &name)
{
    return programFolderWithSeparator() + name;
}

QString settingsFilePath()
{
    return programFile(QStringLiteral("plume.conf"));
}

QString setting(const QString &name, const QString &fallback)
{
    // A secret taken out of the environment, then the environment (an empty
    // variable counts as not set).
    if (const QString secret = takenSecrets().value(envName(name)); !secret.isEmpty())
        return secret;
    const QByteArray env = qgetenv(envName(name).toLatin1().constData());
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    loadFile();
    return cache().values.value(name.toLower(), fallback);
}

void writeSetting(const QString &name, const QString &value)
{
    loadFile();
    QString path = settingsFilePath();
    QStringList lines;
    {
        QFile f(path);
        if (f.exists() && f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&f);
            while (!in.atEnd())
                lines << in.readLine();
        }
    }
    bool replaced = false;
    for (QString &l : lines) {
        int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).trimmed().toLower() == name.toLower()) {
            l = name + QLatin1Char('=') + value;
            replaced = true;
        }
    }
    if (!replaced)
        lines << name + QLatin1Char('=') + value;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        throw InstallationError(QStringLiteral("无法写入设置文件 %1").arg(path));
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QTextStream ts(&out);
    for (const QString &l : lines)
        ts << l << '\n';
    ts.flush();
    if (!out.commit())
        throw InstallationError(QStringLiteral("无法写入设置文件 %1").arg(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    cache().values.insert(name.toLower(), value);
}

QString databaseKey()
{
    QString key = setting(QStringLiteral("db_key"));
    if (!key.isEmpty())
        return key;
    const QString database = programFile(QStringLiteral("vesk.kvt"));
    if (QFileInfo::exists(database) || QFileInfo(database).isSymLink())
        throw InstallationError(QStringLiteral("没有设置数据库密码（环境变量 PLUME_DB_KEY 或设置文件 %1 中的 db_key）").arg(settingsFilePath()));
    // A key line is never replaced: even with the database moved away (a
    // backup), the key that opens it stays in the settings file.
    if (cache().values.contains(QStringLiteral("db_key")))
        throw InstallationError(QStringLiteral("设置文件 %1 中的 db_key 是空的：请填写数据库密码").arg(settingsFilePath()));
    // A fresh installation: make a random 256-bit key and keep it in the
    // settings file. It is written in the raw-key form x'<64 hex digits>',
    // which the database takes as the key itself: a random key needs no
    // slow derivation from a pass phrase, so opening the file stays fast.
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator *g = QRandomGenerator::system();
    for (char &ch : raw)
        ch = char(g->bounded(256));
    key = QStringLiteral("x'%1'").arg(QString::fromLatin1(raw.toHex()));
    writeSetting(QStringLiteral("db_key"), key);
    return key;
}

void checkProgramFolder()
{
    const QString f = programFolder();
    QFileInfo info(f);
    if (!info.exists() || !info.isDir())
        throw InstallationError(QStringLiteral("程序文件夹 %1 不存在").arg(f));
    // Another user who owns the folder, or may write into it, could put
    // links or files of their own where the suite writes.
    struct stat st{};
    if (::stat(QFile::encodeName(f).constData(), &st) != 0 || st.st_uid != ::geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw InstallationError(
            QStringLiteral("程序文件夹 %1 必须属于当前用户，并且只能由其所有者写入（请执行 chmod go-w）").arg(f));
    const QString lock = programFile(QStringLiteral("PlumeVesk.lock"));
    if (::lstat(QFile::encodeName(lock).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw InstallationError(QStringLiteral("文件 %1 不是普通文件：请把它移走").arg(lock));
    // The writability test makes a new file of its own: never follows a
    // link, never opens one that is there.
    const QByteArray probe = QFile::encodeName(programFile(QStringLiteral(".plume-write-test")));
    ::unlink(probe.constData());
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw InstallationError(QStringLiteral("程序文件夹 %1 不可写入").arg(f));
    ::close(fd);
    ::unlink(probe.constData());
}

void checkSettingsFile()
{
    loadFile();
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PLUME_DB_KEY"));
    env.remove(QStringLiteral("PLUME_NET_SECRET")); // the units' secret: no other program needs it
    return env;
}

void takeSecrets()
{
    for (const char *name : SecretVariables) {
        char *value = std::getenv(name);
        if (!value)
            continue;
        takenSecrets().insert(QString::fromLatin1(name), QString::fromUtf8(value));
        // The text may lie in the process's first environment, which the
        // system shows as the process's environment whatever unsetenv does.
        explicit_bzero(value, std::strlen(value));
        ::unsetenv(name);
    }
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void reset()
{
    cache() = Cache{};
}

} // namespace Installation
