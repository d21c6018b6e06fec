#include "backupengine.h"

#include "shell/PlumeSuperData/compaction.h"
#include "shell/PlumeSuperData/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>
#include <limits>

namespace Backup {

BackupError::BackupError(Kind kind, const QString &message)
    : std::runtime_error(message.toUtf8().toStdString()), m_kind(kind)
{
}

namespace {

const QString kWrongKind = QStringLiteral("您所选择的数据库不合要求,请重新选择数据库");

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
    qint64 n = 0;
    cn.forEachRow(sql, params, [&](const VariantList &row) {
        n = row.value(0).isNull() ? -1 : row.value(0).toInt64();
        return false;
    });
    return n;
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
        QStringLiteral("SELECT DISTINCT djrq, djid FROM warehouse WHERE djlx IN (?, ?) AND ifnull(netid, '') = ? "
                       "ORDER BY djrq DESC"),
        {kClosingKinds.at(0), kClosingKinds.at(1), networkId}, [&](const VariantList &row) {
            out.append({row.value(0).toText(), row.value(1).toText()});
            return true;
        });
    return out;
}

Engine::Engine(Settings settings, Progress progress) : m_settings(std::move(settings)), m_progress(std::move(progress))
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

// Network rows of the own unit; a Null netid is the empty id.
Engine::Copy ownRows(const QString &table, const QString &networkId);

} // namespace

void Engine::checkTarget(const QString &target) const
{
    if (resolved(target) == resolved(m_settings.liveFile))
        throw BackupError(BackupError::Kind::WrongKind, kWrongKind);
}

void Engine::checkSource(const QString &source, FileKind wanted) const
{
    if (!QFileInfo(source).isFile())
        throw BackupError(BackupError::Kind::FileNotFound, QStringLiteral("文件找不到"));
    if (resolved(source) == resolved(m_settings.liveFile) || kindOf(source, m_settings.key) != wanted)
        throw BackupError(BackupError::Kind::WrongKind, kWrongKind);
}

namespace {
Engine::Copy ownRows(const QString &table, const QString &networkId)
{
    return {table, QStringLiteral("ifnull(netid, '') = ?"), {networkId}};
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
            QStringLiteral("djrq < ? AND ifnull(djlx, '') NOT IN (%1) AND ifnull(netid, '') = ?")
                .arg(marks.join(QStringLiteral(", "))),
            params};
}

QString andWhere(const Engine::Copy &c)
{
    return c.where.isEmpty() ? QString() : QStringLiteral(" AND (") + c.where + QLatin1Char(')');
}

// Copies the chosen rows of `from`.table into `to`.table step by step (the
// source's rowid order), calling `step` before each step with the source
// rowid range; reports progress. Returns the rows copied.
qint64 copyRows(Connection &cn, const Engine::Copy &c, const QString &from, const QString &fromTable,
                const QString &to, const QString &toTable, const QStringList &columns, const Progress &progress,
                const std::function<void(qint64 lo, qint64 hi)> &beforeStep = {})
{
    const qint64 total = scalar(cn, QStringLiteral("SELECT count(*) FROM %1.%2 WHERE 1%3")
                                        .arg(from, quoted(fromTable), andWhere(c)),
                                c.params);
    QStringList cols;
    for (const QString &col : columns)
        cols << quoted(col);
    const QString list = cols.join(QStringLiteral(", "));
    qint64 done = 0;
    qint64 lo = std::numeric_limits<qint64>::min();
    if (progress)
        progress(toTable, 0, total);
    while (done < total) {
        const qint64 hi = scalar(cn,
                                 QStringLiteral("SELECT max(r) FROM (SELECT rowid AS r FROM %1.%2 WHERE rowid > ?%3 "
                                                "ORDER BY rowid LIMIT ?)")
                                     .arg(from, quoted(fromTable), andWhere(c)),
                                 VariantList{lo} + c.params + VariantList{Engine::StepRows});
        if (hi == -1)
            break;
        if (beforeStep)
            beforeStep(lo, hi);
        done += cn.Execute(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %3 FROM %4.%5 WHERE rowid > ? AND rowid <= ?%6")
                               .arg(to, quoted(toTable), list, from, quoted(fromTable), andWhere(c)),
                           VariantList{lo, hi} + c.params);
        lo = hi;
        if (progress)
            progress(toTable, done, total);
    }
    return done;
}

} // namespace

void Engine::writeBackup(const QString &target, const QList<Copy> &copies)
{
    checkTarget(target);
    const QFileInfo fi(target);
    const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".part");
    QFile::remove(temp);
    if (!Compaction::createOwnerOnly(temp))
        failed(QStringLiteral("文件 %1 不能建立").arg(target));

    QHash<QString, qint64> written;
    try {
        auto cn = Connection::open(m_settings.liveFile, m_settings.key);
        const QHash<QString, QString> live = tablesOf(*cn, QStringLiteral("main"));
        // Attached without a key clause: the file takes the live file's key.
        Compaction::withAttached(*cn, temp, QStringLiteral("bk"), [&] {
            Transaction tx(*cn);
            for (const Copy &c : copies) {
                const QString name = live.value(c.table.toLower());
                if (name.isEmpty())
                    failed(QStringLiteral("复制库结构失败") + QStringLiteral("：") + c.table);
                // The structure: the live table's columns, then its indexes.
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
                static const QRegularExpression head(QStringLiteral(
                    "^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\"(?:[^\"]|\"\")*\"|\\S+)\\s+ON\\s+"),
                                                     QRegularExpression::CaseInsensitiveOption);
                for (const QString &sql : std::as_const(indexSql)) {
                    const auto m = head.match(sql);
                    if (!m.hasMatch())
                        continue;
                    cn->Execute(QStringLiteral("CREATE %1INDEX bk.%2 ON ").arg(m.captured(1), m.captured(2))
                                + sql.mid(m.capturedEnd()));
                }
                written.insert(name.toLower(), copyRows(*cn, c, QStringLiteral("main"), name, QStringLiteral("bk"), name,
                                                        columnsOf(*cn, QStringLiteral("main"), name), m_progress));
            }
            tx.commit();
        });

        // The new file must open with the key and hold every row copied.
        auto check = Connection::open(temp, m_settings.key);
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

namespace {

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

} // namespace

void Engine::restore(const QString &source, FileKind kind, const QList<Copy> &copies, const QString &changeId)
{
    checkSource(source, kind);
    try {
        auto cn = Connection::open(m_settings.liveFile, m_settings.key);
        Compaction::withAttached(*cn, source, QStringLiteral("src"), [&] {
            const QHash<QString, QString> live = tablesOf(*cn, QStringLiteral("main"));
            const QHash<QString, QString> saved = tablesOf(*cn, QStringLiteral("src"));
            Transaction tx(*cn);
            for (const Copy &c : copies) {
                const QString to = live.value(c.table.toLower());
                const QString from = saved.value(c.table.toLower());
                if (to.isEmpty() || from.isEmpty())
                    throw BackupError(BackupError::Kind::WrongKind, kWrongKind);
                // The columns both files have.
                QSet<QString> own;
                for (const QString &col : columnsOf(*cn, QStringLiteral("main"), to))
                    own.insert(col.toLower());
                QStringList columns;
                for (const QString &col : columnsOf(*cn, QStringLiteral("src"), from))
                    if (own.contains(col.toLower()))
                        columns << col;
                // A restored row replaces the first live row with its key.
                QStringList match;
                for (const QString &k : keyOf(c.table))
                    match << (k == QLatin1String("netid")
                                  ? QStringLiteral("ifnull(m.netid, '') = ifnull(s.netid, '')")
                                  : QStringLiteral("m.%1 IS s.%1").arg(k));
                const QString del = QStringLiteral("DELETE FROM main.%1 WHERE rowid IN (SELECT (SELECT min(m.rowid) FROM "
                                                   "main.%1 m WHERE %2) FROM src.%3 s WHERE s.rowid > ? AND s.rowid <= ?%4)")
                                        .arg(quoted(to), match.join(QStringLiteral(" AND ")), quoted(from), andWhere(c));
                copyRows(*cn, c, QStringLiteral("src"), from, QStringLiteral("main"), to, columns, m_progress,
                         [&](qint64 lo, qint64 hi) { cn->Execute(del, VariantList{lo, hi} + c.params); });
            }
            if (m_settings.netRole == QLatin1String("3")) {
                if (kind == FileKind::DatabaseBackup) {
                    for (const char *t : {"Login_User", "warehouse", "BaseCK", "BaseHP", "BaseDW", "BaseZY", "BaseHjkm"})
                        writeChange(*cn, QString::fromLatin1(t), QStringLiteral("3"), changeId);
                } else {
                    writeChange(*cn, QStringLiteral("warehouse"), QStringLiteral("3"), changeId);
                }
            }
            tx.commit();
        });
    } catch (const DataError &e) {
        failed(e.message());
    }
}

void Engine::backupDatabase(const QString &target)
{
    QList<Copy> copies;
    for (const QString &t : backupTables()) {
        const bool own = t == QLatin1String("warehouse") || t == QLatin1String("BaseCK");
        copies << (own ? ownRows(t, m_settings.networkId) : Copy{t, {}, {}});
    }
    writeBackup(target, copies);
}

void Engine::restoreDatabase(const QString &source)
{
    QList<Copy> copies;
    for (const QString &t : backupTables()) {
        const bool own = t == QLatin1String("warehouse") || t == QLatin1String("BaseCK") || t == QLatin1String("Login_User");
        copies << (own ? ownRows(t, m_settings.networkId) : Copy{t, {}, {}});
    }
    restore(source, FileKind::DatabaseBackup, copies, QString());
}

void Engine::archiveMonth(const QString &target, const QString &closingDate)
{
    const Copy rows = monthRows(m_settings.networkId, closingDate);
    writeBackup(target, {rows});
    // The archive is in place and checked: only now do the rows it holds
    // leave the live ledger, with the change list, in one transaction.
    try {
        auto cn = Connection::open(m_settings.liveFile, m_settings.key);
        Compaction::withAttached(*cn, target, QStringLiteral("arc"), [&] {
            Transaction tx(*cn);
            cn->Execute(QStringLiteral("DELETE FROM main.warehouse WHERE (%1) AND EXISTS (SELECT 1 FROM arc.warehouse a "
                                       "WHERE a.myid IS main.warehouse.myid AND ifnull(a.netid, '') = "
                                       "ifnull(main.warehouse.netid, ''))")
                            .arg(rows.where),
                        rows.params);
            if (m_settings.netRole == QLatin1String("3"))
                writeChange(*cn, QStringLiteral("warehouse"), QStringLiteral("4"),
                            closingDate + QChar(0x0001) + QChar(0x00A7) + QChar(0x0003) + QChar(0x0005)
                                + m_settings.networkId);
            tx.commit();
        });
    } catch (const DataError &e) {
        failed(e.message());
    }
}

void Engine::restoreMonth(const QString &source, const QString &closingDate)
{
    restore(source, FileKind::MonthEndArchive, {monthRows(m_settings.networkId, closingDate)}, QString());
}

} // namespace Backup
