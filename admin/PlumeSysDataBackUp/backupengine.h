#pragma once
// The copy engine of the backup and restore wizard. It works on a second
// connection to the live database (vesk.kvt) beside the process's own, and
// reaches a backup file by ATTACH without a key clause, so the file takes
// the installation's key and no key ever appears in SQL.
//
//   - A backup (whole database or month-end archive) is written under a
//     temporary name beside the target, opened again with the key and its
//     row counts checked, then renamed over the target: a failure leaves any
//     earlier file as it was.
//   - A restore reads only files that open with the installation key and
//     hold the tables of their kind; every table and the change list are
//     written in one transaction.
//   - An archive deletes live rows only once the archive file is in place and
//     checked, and only the rows (netid, myid) it holds, in one transaction.
// Every failure throws BackupError with the reason.

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class Connection;

namespace Backup {

class BackupError : public std::runtime_error
{
public:
    enum class Kind { Failed, FileNotFound, WrongKind };
    BackupError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
};

enum class FileKind { Neither, DatabaseBackup, MonthEndArchive };

// Rows copied so far of the table being copied and its row count. Given to
// an engine made without `keepGoing`, an operation runs on a thread of its
// own and the function is called on the calling thread about every 25 ms
// until it ends (the caller takes no input meanwhile). Given with
// `keepGoing` (a job's worker, docs/jobs.md), the operation runs on the
// calling thread and the function is called there as the work moves, at most
// every 25 ms; it may throw to stop the work (a cancelled job's progress
// does), and `keepGoing` false stops a statement that runs long.
using Progress = std::function<void(const QString &table, qint64 done, qint64 total)>;

struct Settings
{
    QString liveFile;   // vesk.kvt
    QString key;        // the installation's database key
    QString networkId;  // NetworkId (Sys 4)
    QString netRole;    // NetRole (Sys 12): "3" writes the change list
};

// The tables of a database backup, in copy order.
const QStringList &backupTables();

// What a file is; a file that does not open with the key is neither.
FileKind kindOf(const QString &file, const QString &key);

// Removes the part files that backups killed half way left behind (their
// notes lie beside the live file); returns how many. Only for a process
// that knows no backup of this installation runs (the launcher, at its
// start).
int removeLeftoverParts(const QString &liveFile);

// The month-end closings of the own network, newest first: (djrq, djid).
QList<QPair<QString, QString>> closings(const QString &networkId);

class Engine
{
public:
    explicit Engine(Settings settings, Progress progress = {});
    Engine(Settings settings, Progress progress, std::function<bool()> keepGoing);

    // Each on a connection of its own to the live file.
    void backupDatabase(const QString &target);
    void restoreDatabase(const QString &source);
    // closingDate: "yyyy-mm-dd hh:mm:ss" of the chosen closing.
    void archiveMonth(const QString &target, const QString &closingDate);
    void restoreMonth(const QString &source, const QString &closingDate);

    // The same in the parts a window runs as jobs: a read job writes the
    // backup or the archive file; a write job, holding the process
    // connection `cn` in its one transaction, restores from the file or
    // takes the archived rows out of the ledger. Before the write job, on
    // cn's own thread and outside a transaction, attach() checks a file to
    // restore as a restore does (kind DatabaseBackup or MonthEndArchive; an
    // archive just written: Neither, no check) and attaches it to cn;
    // detach() lets it go after the job.
    void writeArchive(const QString &target, const QString &closingDate);
    // Refuses (WrongKind) a backup or archive target that is the live file,
    // before a job starts.
    void checkTarget(const QString &target) const;
    void attach(Connection &cn, const QString &file, FileKind kind) const;
    static void detach(Connection &cn);
    void restoreDatabaseAttached(Connection &cn);
    void restoreMonthAttached(Connection &cn, const QString &closingDate);
    void removeArchived(Connection &cn, const QString &closingDate);

    // Rows per copy step (progress is reported between steps).
    static constexpr qint64 StepRows = 20000;

    // One table to copy and the rows chosen.
    struct Copy;

private:
    Settings m_settings;
    Progress m_progress;
    std::function<bool()> m_keepGoing;
};

} // namespace Backup
