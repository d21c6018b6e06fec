// Writing a recordset's changes back to its base table.

#include "recordsetdata.h"

#include "schema.h"

#include "platform/vbhelpers.h"

#include <QSet>
#include <algorithm>

using namespace SqlUtil;
using namespace RecordsetDetail;

void RecordsetData::requireWritable() const
{
    if (inMemory)
        return;
    if (lock == LockType::ReadOnly)
        throw DataError(DataError::Kind::NotUpdatable, QStringLiteral("记录集是只读的，不能修改"));
}

// The positions in cols are gathered on the first call and kept; a column whose writable flag
// changes later is not noticed while writableKnown stays set. The order matters to writeRow, which
// matches places in this list to its insert key and to the columns it reads back.
QList<int> RecordsetData::writableColumns()
{
    if (!writableKnown) {
        writable.clear();
        for (int i = 0; i < cols.size(); ++i)
            if (cols.at(i).writable)
                writable.append(i);
        writableKnown = true;
    }
    return writable;
}

bool RecordsetData::needsWrite(const Row *r) const
{
    return r->state != Row::State::Unchanged;
}

void RecordsetData::requireBaseTable() const
{
    if (!updatable)
        throw DataError(DataError::Kind::NotUpdatable,
                        QStringLiteral("这个查询的记录没有可以写回的基本表，修改不能保存"));
}

// Records for each base column, under its lower-cased name, whether it declares a default.
// writeRow asks this to decide whether a value left empty will be filled in by SQLite.
void RecordsetData::readDefaults()
{
    if (defaultsRead)
        return;
    defaultsRead = true;
    Statement st(prepare(cn->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(baseTable)).toUtf8()));
    while (sqlite3_step(st.st) == SQLITE_ROW) {
        QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 1))).toLower();
        // Column 4 of table_info is the default's SQL text, and it is NULL when the column
        // declares none.
        baseDefaults.insert(name, sqlite3_column_type(st.st, 4) != SQLITE_NULL);
    }
}

// The row is found by its rowid and must still hold the values it was read with. With writable
// columns a and b the clause is WHERE _rowid_ = ? AND a IS ? AND b IS ?. IS is needed because =
// never matches NULL to NULL. The parameters go on the end, so those of a SET clause must already
// be in the list.
void RecordsetData::appendCheck(QString &sql, QList<Variant> &params, const Row *r, const QList<int> &w)
{
    sql += QStringLiteral(" WHERE _rowid_ = ?");
    params.append(Variant(r->rowid));
    for (int c : w) {
        sql += QStringLiteral(" AND %1 IS ?").arg(quoteName(cols.at(c).origin));
        params.append(r->original.at(c));
    }
}

void RecordsetData::conflict()
{
    throw DataError(DataError::Kind::Conflict,
                    QStringLiteral("记录已被其他用户修改或删除，保存失败。请重新打开后再修改"));
}

void RecordsetData::bindAll(sqlite3_stmt *st, const QList<Variant> &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const Variant &v = params.at(i);
        if (v.isEmpty()) // never set, compared through IS
            sqlite3_bind_null(st, i + 1);
        else
            bindOne(st, i + 1, v);
    }
}

void RecordsetData::writeDelete(StatementCache &cache, const Row *r)
{
    QList<int> w = writableColumns();
    QString sql = QStringLiteral("DELETE FROM %1").arg(quoteName(baseTable));
    QList<Variant> params;
    appendCheck(sql, params, r, w);
    sqlite3_stmt *st = cache.get(cn->handle(), sql);
    bindAll(st, params);
    runToEnd(cn->handle(), st);
    // The rowid picks at most one row, so any other count than 1 means it is gone or one of its
    // compared values has changed.
    if (sqlite3_changes(cn->handle()) != 1)
        conflict();
}

// Writes one row and returns what it should hold afterwards, leaving the row itself untouched;
// apply copies the result in. A Modified row becomes an UPDATE, and any other state reaching here
// is inserted.
RecordsetData::Written RecordsetData::writeRow(StatementCache &cache, Row *r)
{
    QList<int> w = writableColumns();
    sqlite3 *db = cn->handle();
    Written out{r, r->rowid, r->values};
    if (r->state == Row::State::Modified) {
        QString sql = QStringLiteral("UPDATE %1 SET ").arg(quoteName(baseTable));
        QList<Variant> params;
        bool any = false;
        for (int c : w) {
            // An unchanged column stays out of SET, but appendCheck still compares it, so someone
            // else's change to it is a conflict too.
            if (r->values.at(c) == r->original.at(c))
                continue;
            if (any)
                sql += QStringLiteral(", ");
            sql += quoteName(cols.at(c).origin) + QStringLiteral(" = ?");
            params.append(r->values.at(c).isEmpty() ? Variant::null() : r->values.at(c));
            any = true;
        }
        if (!any) {
            // nothing of the base table changed: only check the row is still there
            sql = QStringLiteral("UPDATE %1 SET _rowid_ = _rowid_").arg(quoteName(baseTable));
        }
        appendCheck(sql, params, r, w);
        sqlite3_stmt *st = cache.get(db, sql);
        bindAll(st, params);
        runToEnd(db, st);
        if (sqlite3_changes(db) != 1)
            conflict();
        return out;
    }
    // a new row: one statement per set of columns given
    readDefaults();
    QString key(w.size() + 1, QLatin1Char('0'));
    key[0] = QLatin1Char('I');
    QList<Variant> params;
    params.reserve(w.size());
    bool needReread = false;
    for (int k = 0; k < w.size(); ++k) {
        int c = w.at(k);
        const Variant &v = r->values.at(c);
        if (v.isEmpty()) {
            // An empty value is left out of the INSERT so that the column's default applies, and
            // the result is then known only by reading it back. Without a default the column
            // becomes NULL, which needs no read.
            if (baseDefaults.value(cols.at(c).origin.toLower()))
                needReread = true;
            else
                out.values[c] = Variant::null();
            continue;
        }
        key[k + 1] = QLatin1Char('1');
        params.append(v);
    }
    sqlite3_stmt *st = cache.find(key);
    if (!st) {
        QString names, marks;
        for (int k = 0; k < w.size(); ++k) {
            if (key.at(k + 1) != QLatin1Char('1'))
                continue;
            if (!names.isEmpty()) {
                names += QStringLiteral(", ");
                marks += QStringLiteral(", ");
            }
            names += quoteName(cols.at(w.at(k)).origin);
            marks += QLatin1Char('?');
        }
        // With no column given there is no list to write, and SQLite takes an INSERT without
        // values only as DEFAULT VALUES.
        QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(baseTable))
                                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteName(baseTable), names, marks);
        st = cache.add(db, key, sql);
    }
    bindAll(st, params);
    runToEnd(db, st);
    // This must be read before another INSERT on the connection replaces it; the reread below and
    // later updates find the row by it.
    out.rowid = sqlite3_last_insert_rowid(db);
    if (needReread) {
        QString cols2;
        for (int c : w) {
            if (!cols2.isEmpty())
                cols2 += QStringLiteral(", ");
            cols2 += quoteName(cols.at(c).origin);
        }
        Statement rd(prepare(db, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ?").arg(cols2, quoteName(baseTable)).toUtf8()));
        sqlite3_bind_int64(rd.st, 1, out.rowid);
        if (sqlite3_step(rd.st) == SQLITE_ROW)
            for (int k = 0; k < w.size(); ++k)
                out.values[w.at(k)] = SqlUtil::readColumn(rd.st, k);
    }
    // columns that are not the base table's keep what the row holds
    return out;
}

// Original is set to the written values as well, so the next update or delete checks against what
// the table now holds.
void RecordsetData::apply(const Written &wr)
{
    Row *r = wr.row;
    r->rowid = wr.rowid;
    r->values = wr.values;
    r->original = wr.values;
    r->state = Row::State::Unchanged;
}

void RecordsetData::acceptInMemory(Row *r)
{
    r->original = r->values;
    r->state = Row::State::Unchanged;
}
