/*
 * Rewrites a keyed SQLite database into a fresh file and swaps it in for the old one.
 * compactDatabase counts the rows of each table, exports into an attached target, reopens the copy
 * to compare, and only then renames it over the source while a second name keeps the old data.
 * Each step relies on the one before: connections must be closed before the log check, and the
 * copy must be on disk before the rename. Failures leave through failed(), whose message prefix
 * the catch blocks use to recognise them.
 */
#include "compaction.h"

#include "connection.h"
#include "sqlutil.h"

#include "platform/installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <fcntl.h>
#include <unistd.h>

using namespace SqlUtil;

namespace Compaction {

namespace {

// compactDatabase tests for this message prefix to avoid adding it twice, so the text here and in
// its catch blocks must change together.
[[noreturn]] void failed(const QString &why)
{
    throw DataError(DataError::Kind::General, QStringLiteral("数据库压缩失败：%1").arg(why));
}

// Every table of the file with its row count.
QMap<QString, qint64> tableCounts(Connection &cn)
{
    // The names are collected before any counting, so the schema listing is finished when the
    // count queries run. Keys are lower case because SQLite ignores ASCII case in table names.
    QMap<QString, qint64> counts;
    QStringList names;
    {
        Statement st(prepare(cn.handle(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        while (sqlite3_step(st.st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0)));
    }
    for (const QString &n : std::as_const(names)) {
        Statement st(prepare(cn.handle(), QStringLiteral("SELECT count(*) FROM %1").arg(quoteName(n)).toUtf8()));
        if (sqlite3_step(st.st) != SQLITE_ROW)
            fail(cn.handle(), sqlite3_errcode(cn.handle()));
        counts.insert(n.toLower(), sqlite3_column_int64(st.st, 0));
    }
    return counts;
}

} // namespace

bool quickCheck(Connection &cn)
{
    // SQLite answers with a single row "ok" or with rows that describe damage, so the first row
    // decides.
    Statement st(prepare(cn.handle(), "PRAGMA quick_check"));
    return sqlite3_step(st.st) == SQLITE_ROW &&
           QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 0))) == QLatin1String("ok");
}

void syncPath(const QString &path, bool directory)
{
    // A folder cannot be opened for writing, hence the separate flags. A path that does not open
    // is passed over silently: flushing is a best effort and does not fail the copy.
    int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool createOwnerOnly(const QString &path)
{
    // O_EXCL makes creation fail when the name exists, even as a symbolic link, so no existing
    // file is opened or emptied.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void withAttached(Connection &cn, const QString &file, const QString &schema, const std::function<void()> &work)
{
    // The file path is bound as a value, but schema is pasted into the statement and must be a
    // plain name chosen by the program.
    cn.Execute(QStringLiteral("ATTACH DATABASE ? AS ") + schema, {file});
    try {
        work();
    } catch (...) {
        // A failing detach is swallowed here so that the caller gets the error from work, not the
        // one that followed it.
        try {
            cn.Execute(QStringLiteral("DETACH DATABASE ") + schema);
        } catch (...) {
        }
        throw;
    }
    cn.Execute(QStringLiteral("DETACH DATABASE ") + schema);
}

void compactDatabase(const QString &file, const QString &target, const QString &key)
{
    if (!QFileInfo::exists(file))
        failed(QStringLiteral("数据库文件 %1 不存在").arg(file));
    // This check stands outside the try blocks, whose handlers delete target, so a file that was
    // already there survives.
    if (QFileInfo::exists(target))
        failed(QStringLiteral("目标文件 %1 已经存在").arg(target));
    // Both paths are made absolute, so a relative and a full spelling of the same file still
    // match.
    if (ProcessConnection::isOpen() &&
        QFileInfo(ProcessConnection::databasePath()).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
        failed(QStringLiteral("数据库正在使用中"));

    QMap<QString, qint64> before;
    try {
        // src lives only inside this block; it must be gone before the log file is examined
        // further down.
        std::shared_ptr<Connection> src = Connection::open(file, key);
        before = tableCounts(*src);
        // The copy is owner-only from the start; its journal takes its mode.
        if (!createOwnerOnly(target))
            throw DataError(DataError::Kind::CannotOpen, QStringLiteral("目标文件 %1 不能建立").arg(target));
        withAttached(*src, target, QStringLiteral("compacted"),
                     [&] { src->Execute(QStringLiteral("SELECT sqlcipher_export('compacted')")); });
    } catch (const DataError &e) {
        QFile::remove(target);
        failed(e.message());
    }

    // The copy must open with the key and hold every row before it replaces
    // anything.
    try {
        std::shared_ptr<Connection> copy = Connection::open(target, key);
        // Table names and row counts are compared, not the contents of the rows: a table with 10
        // rows before and 9 in the copy makes the maps differ.
        if (!quickCheck(*copy) || tableCounts(*copy) != before)
            failed(QStringLiteral("压缩后的文件与原文件不一致"));
    } catch (const DataError &e) {
        QFile::remove(target);
        // The failed() call inside the try throws a DataError that lands here as well; it already
        // has the prefix and is passed on unchanged.
        if (e.message().startsWith(QStringLiteral("数据库压缩失败")))
            throw;
        failed(e.message());
    }
    // The contents must reach the disk before the rename does, or a power cut could leave the
    // database's name on an incomplete file.
    syncPath(target, false);

    // The source's connection has closed and moved its write-ahead log into
    // the file; a log still there belongs to another program that has the
    // file open, and would be read into the new file.
    if (QFileInfo(file + QStringLiteral("-wal")).size() > 0) {
        QFile::remove(target);
        failed(QStringLiteral("数据库正在使用中"));
    }

    // Keep the old file under a second name until the new one has opened.
    QString keep = file + QStringLiteral(".old");
    // Neither link nor QFile::copy replaces an existing file, so a leftover from an earlier run
    // has to go first.
    QFile::remove(keep);
    // A hard link keeps the old data without copying it; the full copy serves file systems that
    // have no hard links.
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(keep).constData()) != 0 &&
        !QFile::copy(file, keep)) {
        QFile::remove(target);
        failed(QStringLiteral("不能保留原数据库文件"));
    }
    // rename swaps the name in one step, so a program opening the file finds either the old or the
    // new database. It works only within one file system, so target must be on the same one as
    // file.
    if (::rename(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(target);
        QFile::remove(keep);
        failed(QStringLiteral("不能替换数据库文件"));
    }
    syncPath(QFileInfo(file).absolutePath(), true);
    try {
        std::shared_ptr<Connection> check = Connection::open(file, key);
        if (tableCounts(*check) != before)
            failed(QStringLiteral("压缩后的文件与原文件不一致"));
    } catch (const DataError &e) {
        ::rename(QFile::encodeName(keep).constData(), QFile::encodeName(file).constData());
        // The handler has just renamed the kept file back, and that change of name needs its own
        // flush of the folder.
        syncPath(QFileInfo(file).absolutePath(), true);
        if (e.message().startsWith(QStringLiteral("数据库压缩失败")))
            throw;
        failed(e.message());
    }
    QFile::remove(keep);
}

void compactProgramDatabase()
{
    QString key;
    try {
        key = Installation::databaseKey();
    } catch (const InstallationError &e) {
        failed(e.message());
    }
    // What an interrupted compaction left is removed first; the database
    // itself was never touched before the copy was complete.
    const QString target = Installation::programFile(QStringLiteral("new.mdb"));
    // SQLite finds journals by file name, so an old one beside the new target could be taken for
    // its own.
    for (const QString &leftover : {target, target + QStringLiteral("-journal"), target + QStringLiteral("-wal"),
                                    target + QStringLiteral("-shm")})
        QFile::remove(leftover);
    compactDatabase(ProcessConnection::databasePath(), target, key);
}

} // namespace Compaction
