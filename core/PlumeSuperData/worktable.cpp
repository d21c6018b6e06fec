/*
 * Creates a uniquely named SQLite temporary table with its indexes and drops it with the object.
 * The constructor joins the CREATE TABLE and index statements into one string and runs them in a
 * single Execute. Clearing and dropping both address the table through name().
 */
#include "worktable.h"

#include "connection.h"
#include "sqlutil.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

QString uniqueName(const QString &stem)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(stem).hasMatch())
        throw DataError(DataError::Kind::General, QStringLiteral("不是有效的工作表名：%1").arg(stem));
    static quint64 counter = 0;
    // The check above keeps % out of the stem, so later arg calls cannot take part of it for a
    // placeholder. Stem Zj, counter 7 and random 0x2a give Zj_7_0000002a.
    return QStringLiteral("%1_%2_%3")
        .arg(stem)
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

WorkTable::WorkTable(Connection &cn, const QString &stem, const QList<Schema::Column> &columns,
                     const QList<QStringList> &indexes)
    : m_cn(cn), m_name(uniqueName(stem))
{
    if (columns.isEmpty())
        throw DataError(DataError::Kind::General, QStringLiteral("工作表没有字段：%1").arg(stem));
    QStringList defs;
    for (const Schema::Column &c : columns) {
        defs << Schema::columnDefinition(c);
    }
    QString sql = QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(SqlUtil::quoteName(m_name), defs.join(QStringLiteral(", ")));
    int n = 0;
    for (const QStringList &ix : indexes) {
        QStringList cols;
        for (const QString &c : ix)
            cols << SqlUtil::quoteName(c);
        // SQLite takes the schema on the index name; the table after ON stays unqualified.
        sql += QStringLiteral(";CREATE INDEX temp.%1 ON %2 (%3)")
                   .arg(SqlUtil::quoteName(m_name + QStringLiteral("_ix") + QString::number(++n)),
                        SqlUtil::quoteName(m_name), cols.join(QStringLiteral(", ")));
    }
    m_cn.Execute(sql);
}

WorkTable::WorkTable(const QString &stem, const QList<Schema::Column> &columns, const QList<QStringList> &indexes)
    : WorkTable(*ProcessConnection::get(), stem, columns, indexes)
{
    // m_cn is only a reference; this share keeps the connection alive until the destructor's DROP
    // has run.
    m_keep = ProcessConnection::get();
}

WorkTable::~WorkTable()
{
    // An exception leaving a destructor would end the program.
    try {
        m_cn.Execute(QStringLiteral("DROP TABLE IF EXISTS ") + name());
    } catch (...) {
        // The table goes with the connection at the latest.
    }
}

QString WorkTable::name() const
{
    return QStringLiteral("temp.") + SqlUtil::quoteName(m_name);
}

void WorkTable::clear()
{
    m_cn.Execute(QStringLiteral("DELETE FROM ") + name());
}
