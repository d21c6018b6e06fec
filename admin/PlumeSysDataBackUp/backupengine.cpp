#include "backupengine.h"

#include "core/PlumeSuperData/compaction.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <limits>
#include <mutex>
#include <optional>

namespace Backup {

BackupError::BackupError(Kind kind, const QString &message)
    : std::runtime_error(message.toUtf8().toStdString()), m_kind(kind)
{
}

namespace {

const QString kWrongKind = QStringLiteral("您所选择的数据库不合要求,请重新选择数据库");
// The schema a file to restore (or an archive just written) is attached as.
const QString kSource = QStringLiteral("src");

// A row's unit, compared by the text rule with the own unit's id; a Null
// netid is the empty id (the stand-alone unit).
QString ownUnit()
{
    return TextRule::sql(QStringLiteral("ifnull(netid, '')"));
}

[[noreturn]] void failed(const QString &why)
{
    throw BackupError(BackupError::Kind::Failed, why);
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

qint64 scalar(Connection &cn, const QString &sql, const VariantList &params = {})
{
    const Variant v = cn.firstValue(sql, params);
    return v.isNull() ? -1 : v.toInt64();
}

// The tables of a schema ("main", "bk", ...), lower-cased name -> stored name.
QHash<QString, QString> tablesOf(Connection &cn, const QString &schema)
{
    QHash<QString, QString> out;
    cn.forEachRow(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table'").arg(schema), {},
                  [&](const VariantList &row) {
                      out.insert(row.value(0).toText().toLower(), row.value(0).toText());
                      return true;
                  });
    return out;
}

QStringList columnsOf(Connection &cn, const QString &schema, const QString &table)
{
    QStringList out;
    cn.forEachRow(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table)), {},
                  [&](const VariantList &row) {
                      out << row.value(1).toText();
                      return true;
                  });
    return out;
}

const QStringList kClosingKinds = {QStringLiteral("物流月结"), QStringLiteral("钱流月结")};
const QStringList kNotArchived = {QStringLiteral("物流月结"), QStringLiteral("钱流月结"), QStringLiteral("费用开支"),
                                  QStringLiteral("一般收入"), QStringLiteral("资产购置"), QStringLiteral("资产变卖"),
                                  QStringLiteral("资产折旧")};

// The key columns of a restored row.
QStringList keyOf(const QString &table)
{
    const QString t = table.toLower();
    if (t == QLatin1String("warehouse") || t == QLatin1String("baseck"))
        return {QStringLiteral("netid"), QStringLiteral("myid")};
    if (t == QLatin1String("login_user"))
        return {QStringLiteral("netid"), QStringLiteral("userid")};
    return {QStringLiteral("myid")};
}

} // namespace

// One table to copy: the rows chosen by a condition on the source table
// (a fragment of the program with bound values).
struct Engine::Copy
{
    QString table;
    QString where;       // "" for every row
    VariantList params;
};

const QStringList &backupTables()
{
    static const QStringList list = {QStringLiteral("warehouse"), QStringLiteral("BaseCK"), QStringLiteral("BaseDW"),
                                     QStringLiteral("BaseHP"),    QStringLiteral("BaseZY"), QStringLiteral("BaseHjkm"),
                                     QStringLiteral("Login_User")};
    return list;
}

FileKind kindOf(const QString &file, const QString &key)
{
    QHash<QString, QString> tables;
    try {
        auto cn = Connection::open(file, key);
        tables = tablesOf(*cn, QStringLiteral("main"));
    } catch (const DataError &) {
        return FileKind::Neither;
    }
    auto has = [&](const QString &t) { return tables.contains(t.toLower()); };
    bool all = true;
    bool otherThanLedger = false;
    for (const QString &t : backupTables()) {
        all = all && has(t);
        if (t != QLatin1String("warehouse"))
            otherThanLedger = otherThanLedger || has(t);
    }
    if (all)
        return FileKind::DatabaseBackup;
    if (has(QStringLiteral("warehouse")) && !otherThanLedger)
        return FileKind::MonthEndArchive;
    return FileKind::Neither;
}

QList<QPair<QString, QString>> closings(const QString &networkId)
{
    QList<QPair<QString, QString>> out;
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT DISTINCT djrq, djid FROM warehouse WHERE djlx IN (?, ?) AND %1 = ? ORDER BY djrq DESC")
            .arg(ownUnit()),
        {kClosingKinds.at(0), kClosingKinds.at(1), networkId}, [&](const VariantList &row) {
            out.append({row.value(0).toText(), row.value(1).toText()});
            return true;
        });
    return out;
}

Engine::Engine(Settings settings, Progress progress) : m_settings(std::move(settings)), m_progress(std::move(progress))
{
}

Engine::Engine(Settings settings, Progress progress, std::function<bool()> keepGoing)
    : m_settings(std::move(settings)), m_progress(std::move(progress)), m_keepGoing(std::move(keepGoing))
{
}

namespace {

// The path a file name leads to, links resolved (also for a file not yet
// there: its folder's links are resolved).
QString resolved(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return fi.canonicalFilePath();
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? fi.absoluteFilePath() : dir + QLatin1Char('/') + fi.fileName();
}

void checkTarget(const Settings &settings, const QString &target)
{
    if (resolved(target) == resolved(settings.liveFile))
        throw BackupError(BackupError::Kind::WrongKind, kWrongKind);
}

void checkSource(const Settings &settings, const QString &source, FileKind wanted)
{
    if (QFileInfo(source).isDir())
        throw BackupError(BackupError::Kind::WrongKind,
                          kWrongKind + QStringLiteral("\n（%1 是一个文件夹，不是数据库文件）").arg(source));
    if (!QFileInfo(source).isFile())
        throw BackupError(BackupError::Kind::FileNotFound, QStringLiteral("文件找不到"));
    if (resolved(source) == resolved(settings.liveFile) || kindOf(source, settings.key) != wanted)
        throw BackupError(BackupError::Kind::WrongKind, kWrongKind);
}

// The name of the table that keeps each table's layout version.
const QString kVersions = QStringLiteral("plume_schema");

// The version of a table's layout in a schema: 1 for a file from before
// versions were kept.
int versionOf(Connection &cn, const QString &schema, const QString &table)
{
    if (!tablesOf(cn, schema).contains(kVersions))
        return 1;
    int version = 1;
    cn.forEachRow(QStringLiteral("SELECT version FROM %1.%2 WHERE name = ? COLLATE NOCASE").arg(schema, kVersions), {table},
                  [&](const VariantList &row) {
                      version = row.value(0).toInt32();
                      return false;
                  });
    return version;
}

// A table's columns: lower-cased name -> declared type.
QMap<QString, QString> layoutOf(Connection &cn, const QString &schema, const QString &table)
{
    QMap<QString, QString> out;
    cn.forEachRow(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(table)), {},
                  [&](const VariantList &row) {
                      out.insert(row.value(1).toText().toLower(), row.value(2).toText().toUpper());
                      return true;
                  });
    return out;
}

// Why the backup's table `from` (schema src) does not have the layout of the
// live table `to`: a column missing or added, a column of another type, or
// another version. Empty when they are the same.
QString foreignLayout(Connection &cn, const QString &to, const QString &from)
{
    const QMap<QString, QString> live = layoutOf(cn, QStringLiteral("main"), to);
    const QMap<QString, QString> saved = layoutOf(cn, kSource, from);
    QStringList missing, extra, retyped;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        if (!saved.contains(it.key()))
            missing << it.key();
        else if (saved.value(it.key()) != it.value())
            retyped << it.key();
    }
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        if (!live.contains(it.key()))
            extra << it.key();
    QStringList why;
    if (!missing.isEmpty())
        why << QStringLiteral("表 %1 缺少列 %2").arg(to, missing.join(QStringLiteral("、")));
    if (!extra.isEmpty())
        why << QStringLiteral("表 %1 多出列 %2（较新版本的备份）").arg(to, extra.join(QStringLiteral("、")));
    if (!retyped.isEmpty())
        why << QStringLiteral("表 %1 的列 %2 类型不同").arg(to, retyped.join(QStringLiteral("、")));
    const int liveVersion = versionOf(cn, QStringLiteral("main"), to);
    const int savedVersion = versionOf(cn, kSource, from);
    if (why.isEmpty() && savedVersion != liveVersion)
        why << QStringLiteral("表 %1 的结构版本为 %2，本系统为 %3").arg(to).arg(savedVersion).arg(liveVersion);
    return why.join(QStringLiteral("；"));
}

// Network rows of the own unit; a Null netid is the empty id.
Engine::Copy ownRows(const QString &table, const QString &networkId)
{
    return {table, ownUnit() + QStringLiteral(" = ?"), {networkId}};
}

Engine::Copy monthRows(const QString &networkId, const QString &closingDate)
{
    QStringList marks;
    VariantList params{closingDate};
    for (const QString &k : kNotArchived) {
        marks << QStringLiteral("?");
        params << k;
    }
    params << networkId;
    return {QStringLiteral("warehouse"),
            QStringLiteral("djrq < ? AND ifnull(djlx, '') NOT IN (%1) AND %2 = ?")
                .arg(marks.join(QStringLiteral(", ")), ownUnit()),
            params};
}

QString andWhere(const Engine::Copy &c)
{
    return c.where.isEmpty() ? QString() : QStringLiteral(" AND (") + c.where + QLatin1Char(')');
}

QString columnList(const QStringList &columns)
{
    QStringList cols;
    for (const QString &col : columns)
        cols << quoted(col);
    return cols.join(QStringLiteral(", "));
}

// The first value of a statement's first row; nothing for no row or Null.
std::optional<qint64> firstValue(Connection &cn, const QString &sql, const VariantList &params = {})
{
    std::optional<qint64> out;
    cn.forEachRow(sql, params, [&](const VariantList &row) {
        if (!row.value(0).isNull())
            out = row.value(0).toInt64();
        return false;
    });
    return out;
}

// The progress of an operation. Relayed: the operation runs on a thread of
// its own while the calling thread reports its progress every 25 ms,
// whatever the work waits for (a long statement, the disk). Direct (a job's
// worker): the work runs on the calling thread and its progress goes out as
// it moves, at most every 25 ms. The work says which table it copies and the
// rows done; while one statement copies a whole table (its rows, then each
// index in turn) the rows done are estimated from the steps of its program.
class Ticker
{
public:
    // Direct when `keepGoing` is given.
    explicit Ticker(const Progress &progress, const std::function<bool()> &keepGoing = {})
        : m_progress(progress), m_direct(bool(keepGoing)), m_keepGoing(keepGoing)
    {
    }

    void run(const std::function<void()> &work)
    {
        if (!m_progress || m_direct) {
            work();
            return;
        }
        std::future<void> running = std::async(std::launch::async, work);
        while (running.wait_for(std::chrono::milliseconds(EveryMs)) != std::future_status::ready)
            send();
        send();
        running.get();
    }

    // The work's side. Direct, it may throw to stop the work (a cancelled
    // job).
    void report(const QString &table, qint64 done, qint64 total)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_table = table;
            m_done = done;
            m_total = total;
            m_estimated = 0;
        }
        if (m_direct && m_progress)
            send();
    }

    // The next statement copies `rows` rows at about `stepsPerRow` steps each.
    void estimate(qint64 rows, int stepsPerRow)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_estimated = rows;
        m_stepsPerRow = std::max(1, stepsPerRow);
        m_steps = 0;
    }

    // Counts the steps of the statements of `cn` while it lives.
    class Watch
    {
    public:
        Watch(Ticker &ticker, Connection &cn) : m_cn(cn)
        {
            if (ticker.m_progress)
                cn.setProgressHandler([&ticker] { return ticker.stepped(); }, Steps);
        }
        ~Watch() { m_cn.setProgressHandler({}); }
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

    private:
        Connection &m_cn;
    };

private:
    static constexpr int Steps = 100;
    static constexpr int EveryMs = 25;

    // Inside a statement (the database's progress callback): nothing may be
    // thrown here; false stops the statement.
    bool stepped()
    {
        m_steps += Steps;
        if (!m_direct)
            return true;
        if (m_keepGoing && !m_keepGoing())
            return false;
        if (!m_sent.isValid() || m_sent.elapsed() >= EveryMs) {
            try {
                send();
            } catch (...) {
                return false;
            }
        }
        return true;
    }

    void send()
    {
        m_sent.start();
        QString table;
        qint64 done = 0;
        qint64 total = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            table = m_table;
            done = m_done;
            if (m_estimated > 0)
                done += std::min(m_estimated, m_steps / m_stepsPerRow);
            total = m_total;
        }
        m_progress(table, done, total);
    }

    const Progress &m_progress;
    const bool m_direct = false;
    const std::function<bool()> m_keepGoing;
    QElapsedTimer m_sent;
    std::mutex m_mutex;
    QString m_table;
    qint64 m_done = 0;
    qint64 m_total = 0;
    qint64 m_estimated = 0;
    qint64 m_stepsPerRow = 1;
    std::atomic<qint64> m_steps{0};
};

// Calls `step` with ranges of at most StepRows rowids of `schema`.`table`,
// from the lowest rowid to the highest, passing over gaps between rowids.
void forEachRange(Connection &cn, const QString &schema, const QString &table,
                  const std::function<void(qint64 lo, qint64 hi)> &step)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    const QString from = schema + QLatin1Char('.') + quoted(table);
    std::optional<qint64> lo = firstValue(cn, QStringLiteral("SELECT min(rowid) FROM ") + from);
    while (lo) {
        const qint64 hi = *lo > top - (Engine::StepRows - 1) ? top : *lo + Engine::StepRows - 1;
        step(*lo, hi);
        if (hi == top)
            break;
        lo = firstValue(cn, QStringLiteral("SELECT min(rowid) FROM %1 WHERE rowid > ?").arg(from), {hi});
    }
}

// Copies the chosen rows of main.`table` into the new bk.`table` (which has
// no indexes yet) step by step in rowid order. Returns the rows copied.
qint64 copyChosenRows(Connection &cn, const Engine::Copy &c, const QString &table, const QStringList &columns,
                      qint64 total, Ticker &ticker)
{
    const QString list = columnList(columns);
    const QString insert = QStringLiteral("INSERT INTO bk.%1 (%2) SELECT %2 FROM main.%1 WHERE rowid >= ? AND rowid <= ?%3")
                               .arg(quoted(table), list, andWhere(c));
    qint64 done = 0;
    forEachRange(cn, QStringLiteral("main"), table, [&](qint64 lo, qint64 hi) {
        done += cn.Execute(insert, VariantList{lo, hi} + c.params);
        ticker.report(table, done, total);
    });
    return done;
}

// Restores the chosen rows of src.`from` into main.`to`, step by step in
// the source's rowid order: for each key of a step's rows the first live row
// with that key makes way, then the step's rows are added. A restored row
// equal, column for column and exactly, to the one live row of its key
// leaves that row where it is: the table ends with the same rows, and an
// unchanged ledger is not written again. Returns the source rows read.
qint64 restoreRows(Connection &cn, const Engine::Copy &c, const QString &from, const QString &to,
                   const QStringList &columns, qint64 total, Ticker &ticker)
{
    QStringList match;
    for (const QString &k : keyOf(c.table))
        match << (k == QLatin1String("netid") ? TextRule::sql(QStringLiteral("ifnull(m.netid, '')"))
                                                    + QStringLiteral(" = ifnull(s.netid, '')")
                                              : QStringLiteral("m.%1 IS s.%1").arg(quoted(k)));
    const QString live = QStringLiteral("main.") + quoted(to);
    const QString saved = QStringLiteral("src.") + quoted(from);
    const QString plan =
        QStringLiteral("INSERT INTO temp.restore_plan (sr, d, alone) SELECT s.rowid, (SELECT min(m.rowid) FROM %1 m "
                       "WHERE %2), (SELECT count(*) FROM %1 m WHERE %2) = 1 FROM %3 s WHERE s.rowid >= ? AND "
                       "s.rowid <= ?%4")
            .arg(live, match.join(QStringLiteral(" AND ")), saved, andWhere(c));
    QStringList alike;
    for (const QString &col : columns)
        alike << QStringLiteral("m.%1 IS s.%1 COLLATE BINARY").arg(quoted(col));
    const QString same =
        QStringLiteral("UPDATE temp.restore_plan SET same = 1 WHERE alone AND d IS NOT NULL AND (SELECT count(*) FROM "
                       "temp.restore_plan p WHERE p.d = restore_plan.d) = 1 AND EXISTS (SELECT 1 FROM %1 m, %2 s "
                       "WHERE m.rowid = restore_plan.d AND s.rowid = restore_plan.sr AND %3)")
            .arg(live, saved, alike.join(QStringLiteral(" AND ")));
    const QString del = QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT d FROM temp.restore_plan WHERE same "
                                       "IS NULL AND d IS NOT NULL)")
                            .arg(live);
    const QString list = columnList(columns);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE rowid IN (SELECT sr FROM "
                                          "temp.restore_plan WHERE same IS NULL) ORDER BY rowid")
                               .arg(live, list, saved);
    qint64 done = 0;
    forEachRange(cn, kSource, from, [&](qint64 lo, qint64 hi) {
        const int rows = cn.Execute(plan, VariantList{lo, hi} + c.params);
        if (rows > 0) {
            cn.Execute(same);
            cn.Execute(del);
            cn.Execute(insert);
            cn.Execute(QStringLiteral("DELETE FROM temp.restore_plan"));
        }
        done += rows;
        ticker.report(to, done, total);
    });
    return done;
}

// The folder of the notes that name the part files of running backups.
QString notesFolder(const QString &liveFile)
{
    return QFileInfo(liveFile).absolutePath() + QStringLiteral("/backup-parts");
}

// While a backup writes its part file, a note in the program folder names
// it: a backup killed half way leaves the note, and the next start removes
// the part file (removeLeftoverParts).
class PartNote
{
public:
    PartNote(const QString &liveFile, const QString &part)
    {
        const QString folder = notesFolder(liveFile);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_note = folder + QStringLiteral("/%1-%2.note").arg(QCoreApplication::applicationPid()).arg(quintptr(this), 0, 16);
        QFile f(m_note);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QFile::encodeName(part));
        f.close();
        Compaction::syncPath(m_note, false);
    }
    ~PartNote() { QFile::remove(m_note); }
    PartNote(const PartNote &) = delete;
    PartNote &operator=(const PartNote &) = delete;

private:
    QString m_note;
};

// Writes the chosen rows of the live file into a new backup file `target`.
void writeBackup(const Settings &settings, const QString &target, const QList<Engine::Copy> &copies, Ticker &ticker)
{
    checkTarget(settings, target);
    const QFileInfo fi(target);
    const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".part");
    QFile::remove(temp);
    const PartNote note(settings.liveFile, temp);
    if (!Compaction::createOwnerOnly(temp))
        failed(QStringLiteral("文件 %1 不能建立").arg(target));

    QHash<QString, qint64> written;
    try {
        auto cn = Connection::open(settings.liveFile, settings.key);
        Ticker::Watch watch(ticker, *cn);
        const QHash<QString, QString> live = tablesOf(*cn, QStringLiteral("main"));
        // Attached without a key clause: the file takes the live file's key.
        Compaction::withAttached(*cn, temp, QStringLiteral("bk"), [&] {
            Transaction tx(*cn);
            for (const Engine::Copy &c : copies) {
                const QString name = live.value(c.table.toLower());
                if (name.isEmpty())
                    failed(QStringLiteral("复制库结构失败") + QStringLiteral("：") + c.table);
                ticker.report(name, 0, 0);
                // The structure: the live table's columns and its indexes.
                QString createSql;
                QStringList indexSql;
                cn->forEachRow(QStringLiteral("SELECT type, sql FROM main.sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
                                              "ORDER BY type DESC"),
                               {name}, [&](const VariantList &row) {
                                   if (row.value(0).toText() == QLatin1String("table"))
                                       createSql = row.value(1).toText();
                                   else
                                       indexSql << row.value(1).toText();
                                   return true;
                               });
                cn->Execute(QStringLiteral("CREATE TABLE bk.") + quoted(name) + QLatin1Char(' ')
                            + createSql.mid(createSql.indexOf(QLatin1Char('('))));
                auto createIndexes = [&] {
                    static const QRegularExpression head(
                        QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\"(?:[^\"]|\"\")*\"|\\S+)"
                                       "\\s+ON\\s+"),
                        QRegularExpression::CaseInsensitiveOption);
                    int made = 0;
                    for (const QString &sql : std::as_const(indexSql)) {
                        const auto m = head.match(sql);
                        if (!m.hasMatch())
                            continue;
                        cn->Execute(QStringLiteral("CREATE %1INDEX bk.%2 ON ").arg(m.captured(1), m.captured(2))
                                    + sql.mid(m.capturedEnd()));
                        ++made;
                    }
                    return made;
                };
                // Every row of the table, and the rows chosen.
                qint64 all = 0;
                qint64 chosen = 0;
                cn->forEachRow(QStringLiteral("SELECT count(*), count(CASE WHEN 1%1 THEN 1 END) FROM main.%2")
                                   .arg(andWhere(c), quoted(name)),
                               c.params, [&](const VariantList &row) {
                                   all = row.value(0).toInt64();
                                   chosen = row.value(1).toInt64();
                                   return false;
                               });
                ticker.report(name, 0, chosen);
                qint64 copied = 0;
                if (chosen == all) {
                    // The whole table: one plain copy, which the database
                    // makes page by page in key order, the indexes' too.
                    // Steps of its program: about four a row, three an
                    // index entry.
                    const int indexes = createIndexes();
                    ticker.estimate(all, 4 + 3 * indexes);
                    copied = cn->Execute(QStringLiteral("INSERT INTO bk.%1 SELECT * FROM main.%1").arg(quoted(name)));
                } else {
                    // Some rows: copied in steps, the indexes made after.
                    copied = copyChosenRows(*cn, c, name, columnsOf(*cn, QStringLiteral("main"), name), chosen, ticker);
                    createIndexes();
                }
                if (copied != chosen)
                    failed(QStringLiteral("备份文件与数据库不一致：%1").arg(name));
                written.insert(name.toLower(), copied);
                ticker.report(name, copied, chosen);
            }
            // The layout versions of the tables, so that a restore can tell
            // a backup of another layout.
            cn->Execute(QStringLiteral("CREATE TABLE bk.%1 (name TEXT COLLATE NOCASE PRIMARY KEY, version INTEGER)").arg(kVersions));
            for (const Engine::Copy &c : copies)
                cn->Execute(QStringLiteral("INSERT INTO bk.%1 (name, version) VALUES (?, ?)").arg(kVersions),
                            {live.value(c.table.toLower()), versionOf(*cn, QStringLiteral("main"), c.table)});
            tx.commit();
        });

        // The new file must open with the key and hold every row copied.
        auto check = Connection::open(temp, settings.key);
        if (!Compaction::quickCheck(*check))
            failed(QStringLiteral("备份文件检查失败"));
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            if (scalar(*check, QStringLiteral("SELECT count(*) FROM ") + quoted(it.key())) != it.value())
                failed(QStringLiteral("备份文件与数据库不一致：%1").arg(it.key()));
    } catch (const DataError &e) {
        QFile::remove(temp);
        failed(e.message());
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    Compaction::syncPath(temp, false);
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        failed(QStringLiteral("文件 %1 不能写入").arg(target));
    }
    Compaction::syncPath(fi.absolutePath(), true);
}

// Writes the change list row of a bulk change (client units only).
void writeChange(Connection &cn, const QString &table, const QString &tag, const QString &id)
{
    if (tag == QLatin1String("3"))
        cn.Execute(QStringLiteral("DELETE FROM main.TS_ChangeData WHERE DataName = ? AND Tag IN ('1', '3')"), {table});
    else
        cn.Execute(QStringLiteral("DELETE FROM main.TS_ChangeData WHERE DataName = ? AND Tag = ?"), {table, tag});
    cn.Execute(QStringLiteral("INSERT INTO main.TS_ChangeData (dataID, DataName, Tag) VALUES (?, ?, ?)"),
               {id, table, tag});
}

// Restores the chosen rows of a backup file into the live file, with the
// change list of a client unit, in one transaction.
// Restores the chosen rows of the file attached to `cn` as `src` into the
// live file, with the change list of a client unit, in one transaction (a
// savepoint inside a write job's). Only a file of this installation's layout
// is read: a table with a column missing would lose that column's values, one
// of a newer layout would lose its own; nothing is written before that is
// known.
// Refuses (WrongKind, with the reason) a file attached as `src` whose tables
// to restore lack, or do not have the live tables' layout.
void checkLayouts(Connection &cn, const QList<Engine::Copy> &copies)
{
    const QHash<QString, QString> live = tablesOf(cn, QStringLiteral("main"));
    const QHash<QString, QString> saved = tablesOf(cn, kSource);
    QStringList foreign;
    for (const Engine::Copy &c : copies) {
        const QString to = live.value(c.table.toLower());
        const QString from = saved.value(c.table.toLower());
        if (to.isEmpty() || from.isEmpty())
            throw BackupError(BackupError::Kind::WrongKind, kWrongKind);
        if (const QString why = foreignLayout(cn, to, from); !why.isEmpty())
            foreign << why;
    }
    if (!foreign.isEmpty())
        throw BackupError(BackupError::Kind::WrongKind,
                          kWrongKind + QStringLiteral("\n（备份文件的数据结构与本系统不同：%1）").arg(foreign.join(QStringLiteral("；"))));
}

void restoreAttached(Connection &cn, const Settings &settings, FileKind kind, const QList<Engine::Copy> &copies,
                     const QString &changeId, Ticker &ticker)
{
    checkLayouts(cn, copies);
    const QHash<QString, QString> live = tablesOf(cn, QStringLiteral("main"));
    const QHash<QString, QString> saved = tablesOf(cn, kSource);
    Transaction tx(cn);
    // Each step's plan: which live row makes way for which restored row.
    cn.Execute(QStringLiteral("CREATE TEMP TABLE restore_plan (sr INTEGER PRIMARY KEY, d INTEGER, alone INTEGER, "
                              "same INTEGER)"));
    cn.Execute(QStringLiteral("CREATE INDEX temp.restore_plan_d ON restore_plan (d)"));
    for (const Engine::Copy &c : copies) {
        const QString to = live.value(c.table.toLower());
        const QString from = saved.value(c.table.toLower());
        ticker.report(to, 0, 0);
        const qint64 total = scalar(cn, QStringLiteral("SELECT count(*) FROM src.%1 WHERE 1%2").arg(quoted(from), andWhere(c)),
                                    c.params);
        ticker.report(to, 0, total);
        // Both tables have the same columns (the layout above).
        restoreRows(cn, c, from, to, columnsOf(cn, QStringLiteral("main"), to), total, ticker);
    }
    cn.Execute(QStringLiteral("DROP TABLE temp.restore_plan"));
    if (settings.netRole == QLatin1String("3")) {
        if (kind == FileKind::DatabaseBackup) {
            for (const char *t : {"Login_User", "warehouse", "BaseCK", "BaseHP", "BaseDW", "BaseZY", "BaseHjkm"})
                writeChange(cn, QString::fromLatin1(t), QStringLiteral("3"), changeId);
        } else {
            writeChange(cn, QStringLiteral("warehouse"), QStringLiteral("3"), changeId);
        }
    }
    tx.commit();
}

// Restores a backup file through a connection of its own.
void restore(const Settings &settings, const QString &source, FileKind kind, const QList<Engine::Copy> &copies,
             const QString &changeId, Ticker &ticker)
{
    checkSource(settings, source, kind);
    try {
        auto cn = Connection::open(settings.liveFile, settings.key);
        Ticker::Watch watch(ticker, *cn);
        // The plans are small tables of row numbers, kept in memory.
        cn->Execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
        Compaction::withAttached(*cn, source, kSource,
                                 [&] { restoreAttached(*cn, settings, kind, copies, changeId, ticker); });
    } catch (const DataError &e) {
        failed(e.message());
    }
}

// Takes out of the live ledger the rows of a closed month that the archive
// attached to `cn` as `src` holds (same netid and myid), with the change
// list, in one transaction.
void removeArchivedAttached(Connection &cn, const Settings &settings, const QString &closingDate,
                            const Engine::Copy &rows)
{
    Transaction tx(cn);
    cn.Execute(QStringLiteral("DELETE FROM main.warehouse WHERE (%1) AND EXISTS (SELECT 1 FROM src.warehouse a "
                              "WHERE a.myid IS main.warehouse.myid AND ifnull(a.netid, '') = "
                              "ifnull(main.warehouse.netid, ''))")
                   .arg(rows.where),
               rows.params);
    if (settings.netRole == QLatin1String("3"))
        writeChange(cn, QStringLiteral("warehouse"), QStringLiteral("4"),
                    closingDate + QChar(0x0001) + QChar(0x00A7) + QChar(0x0003) + QChar(0x0005) + settings.networkId);
    tx.commit();
}

// Moves the rows of a closed month into a new archive file `target`: the
// archive is written and checked first; only then do the rows it holds leave
// the live ledger, with the change list, in one transaction.
void archive(const Settings &settings, const QString &target, const QString &closingDate, const Engine::Copy &rows,
             Ticker &ticker)
{
    writeBackup(settings, target, {rows}, ticker);
    ticker.report(QStringLiteral("warehouse"), 0, 0);
    try {
        auto cn = Connection::open(settings.liveFile, settings.key);
        Compaction::withAttached(*cn, target, kSource,
                                 [&] { removeArchivedAttached(*cn, settings, closingDate, rows); });
    } catch (const DataError &e) {
        failed(e.message());
    }
}

} // namespace

int removeLeftoverParts(const QString &liveFile)
{
    const QDir folder(notesFolder(liveFile));
    int removed = 0;
    for (const QString &name : folder.entryList({QStringLiteral("*.note")}, QDir::Files)) {
        QFile note(folder.filePath(name));
        QString part;
        if (note.open(QIODevice::ReadOnly))
            part = QFile::decodeName(note.read(4096));
        note.close();
        // Only what a backup writes: a hidden ".<name>.part" file, never a
        // link.
        const QFileInfo fi(part);
        if (fi.isAbsolute() && fi.fileName().startsWith(QLatin1Char('.')) && fi.fileName().endsWith(QLatin1String(".part"))
            && fi.isFile() && !fi.isSymLink() && QFile::remove(part))
            ++removed;
        QFile::remove(note.fileName());
    }
    return removed;
}

namespace {

QList<Engine::Copy> databaseCopies(const QString &networkId, bool restoring)
{
    // The own network's rows of the ledger and the warehouses; every row of
    // the other tables, but a restore takes the own network's users only.
    QList<Engine::Copy> copies;
    for (const QString &t : backupTables()) {
        const bool own = t == QLatin1String("warehouse") || t == QLatin1String("BaseCK")
                         || (restoring && t == QLatin1String("Login_User"));
        copies << (own ? ownRows(t, networkId) : Engine::Copy{t, {}, {}});
    }
    return copies;
}

} // namespace

void Engine::backupDatabase(const QString &target)
{
    const QList<Copy> copies = databaseCopies(m_settings.networkId, false);
    Ticker t(m_progress, m_keepGoing);
    t.run([&] { writeBackup(m_settings, target, copies, t); });
}

void Engine::restoreDatabase(const QString &source)
{
    const QList<Copy> copies = databaseCopies(m_settings.networkId, true);
    Ticker t(m_progress, m_keepGoing);
    t.run([&] { restore(m_settings, source, FileKind::DatabaseBackup, copies, QString(), t); });
}

void Engine::archiveMonth(const QString &target, const QString &closingDate)
{
    const Copy rows = monthRows(m_settings.networkId, closingDate);
    Ticker t(m_progress, m_keepGoing);
    t.run([&] { archive(m_settings, target, closingDate, rows, t); });
}

void Engine::restoreMonth(const QString &source, const QString &closingDate)
{
    const Copy rows = monthRows(m_settings.networkId, closingDate);
    Ticker t(m_progress, m_keepGoing);
    t.run([&] { restore(m_settings, source, FileKind::MonthEndArchive, {rows}, QString(), t); });
}

void Engine::writeArchive(const QString &target, const QString &closingDate)
{
    const Copy rows = monthRows(m_settings.networkId, closingDate);
    Ticker t(m_progress, m_keepGoing);
    t.run([&] { writeBackup(m_settings, target, {rows}, t); });
}

void Engine::attach(Connection &cn, const QString &file, FileKind kind) const
{
    if (kind != FileKind::Neither)
        checkSource(m_settings, file, kind);
    // One left by a write job that was cancelled before it could be let go.
    try {
        cn.Execute(QStringLiteral("DETACH DATABASE ") + kSource);
    } catch (const DataError &) {
    }
    try {
        cn.Execute(QStringLiteral("ATTACH DATABASE ? AS ") + kSource, {file});
        if (kind != FileKind::Neither) {
            // The layout is known before any job starts.
            const QList<Copy> copies = kind == FileKind::DatabaseBackup ? databaseCopies(m_settings.networkId, true)
                                                                        : QList<Copy>{Copy{QStringLiteral("warehouse"), {}, {}}};
            checkLayouts(cn, copies);
        }
    } catch (...) {
        try {
            detach(cn);
        } catch (const DataError &) {
        }
        try {
            throw;
        } catch (const DataError &e) {
            failed(e.message());
        }
    }
}

void Engine::checkTarget(const QString &target) const
{
    Backup::checkTarget(m_settings, target);
}

void Engine::detach(Connection &cn)
{
    cn.Execute(QStringLiteral("DETACH DATABASE ") + kSource);
}

void Engine::restoreDatabaseAttached(Connection &cn)
{
    Ticker t(m_progress, m_keepGoing);
    Ticker::Watch watch(t, cn);
    try {
        restoreAttached(cn, m_settings, FileKind::DatabaseBackup, databaseCopies(m_settings.networkId, true), QString(),
                        t);
    } catch (const DataError &e) {
        failed(e.message());
    }
}

void Engine::restoreMonthAttached(Connection &cn, const QString &closingDate)
{
    Ticker t(m_progress, m_keepGoing);
    Ticker::Watch watch(t, cn);
    try {
        restoreAttached(cn, m_settings, FileKind::MonthEndArchive, {monthRows(m_settings.networkId, closingDate)},
                        QString(), t);
    } catch (const DataError &e) {
        failed(e.message());
    }
}

void Engine::removeArchived(Connection &cn, const QString &closingDate)
{
    try {
        removeArchivedAttached(cn, m_settings, closingDate, monthRows(m_settings.networkId, closingDate));
    } catch (const DataError &e) {
        failed(e.message());
    }
}

} // namespace Backup
