/*
 * Keeps the ts_send table as a queue of records per unit, table and key. queue() looks for a row
 * with current(), merges into it or inserts a new one, and stamps each stored change with
 * nextVersion(). Senders read rows through pending(), and acknowledge() deletes a row only while
 * it still holds the version that was sent. readdress() moves rows to another unit by the same
 * merge and version rules. Nothing here opens a transaction; that is left to the caller.
 */
#include "outbox.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include <QDateTime>

namespace Outbox {

namespace {

const QString Columns = QStringLiteral("UnitID, TableName, DataTag, KeyValue, Message, Version");

Row rowOf(const VariantList &r)
{
    Row row;
    row.unit = r.at(0).toText();
    row.table = r.at(1).toText();
    row.mode = r.at(2).toText();
    row.key = r.at(3).toText();
    row.message = r.at(4).toText();
    row.version = r.at(5).toInt64();
    return row;
}

// The UPDATE keeps the rowid, so a merged row holds its place in the queue, which pending() reads
// in rowid order. Unit, table and key must be those of the stored row, as they also pick the row
// to change.
void write(Connection &cn, const Row &row)
{
    cn.Execute(QStringLiteral("UPDATE ts_send SET UnitID = ?, TableName = ?, DataTag = ?, KeyValue = ?, Message = ?, "
                              "Version = ? WHERE UnitID = ? AND TableName = ? AND KeyValue = ?"),
               {row.unit, row.table, row.mode, row.key, row.message, row.version, row.unit, row.table, row.key});
}

void insert(Connection &cn, const Row &row)
{
    cn.Execute(QStringLiteral("INSERT INTO ts_send (") + Columns + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?)"),
               {row.unit, row.table, row.mode, row.key, row.message, row.version});
}

} // namespace

Row merge(const Row &queued, const QString &mode, const QString &message)
{
    Row row = queued;
    if (mode == QLatin1String("3")) {
        row.mode = mode;
        row.message.clear();
    } else if (mode == QLatin1String("2")) {
        if (queued.mode == QLatin1String("3"))
            return row;
        // A queued "1" stays "1" with the newer text, since the receiver may not have the row yet
        // and applyRecord() turns down a "2" for a missing row. A queued "0" or "2" becomes "2".
        if (queued.mode != QLatin1String("1"))
            row.mode = mode;
        row.message = message;
    } else {
        row.mode = mode;
        row.message = message;
    }
    return row;
}

qint64 nextVersion()
{
    static qint64 last = 0;
    // The factor leaves room for 1000 versions per millisecond; a call that finds the clock not
    // ahead of the last version takes last + 1.
    last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch() * 1000);
    return last;
}

std::optional<Row> current(Connection &cn, const QString &unit, const QString &table, const QString &key)
{
    std::optional<Row> found;
    cn.forEachRow(QStringLiteral("SELECT ") + Columns
                      + QStringLiteral(" FROM ts_send WHERE UnitID = ? AND TableName = ? AND KeyValue = ? LIMIT 1"),
                  {unit, table, key}, [&](const VariantList &r) {
                      found = rowOf(r);
                      return false;
                  });
    return found;
}

void queue(Connection &cn, const QString &table, const QString &mode, const QString &key, const QString &message,
           const QString &unit)
{
    if (std::optional<Row> queued = current(cn, unit, table, key)) {
        Row row = merge(*queued, mode, message);
        // An unchanged row keeps its version, so the acknowledgement of a copy already sent still
        // removes it.
        if (row.mode == queued->mode && row.message == queued->message)
            return;
        row.version = nextVersion();
        write(cn, row);
        return;
    }
    insert(cn, Row{unit, table, mode, key, message, nextVersion()});
}

QString pendingQuery()
{
    return QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM ts_send WHERE UnitID = ? ORDER BY rowid LIMIT ?");
}

QList<Row> pending(Connection &cn, const QString &unit, int limit)
{
    QList<Row> rows;
    cn.forEachRow(pendingQuery(), {unit, limit}, [&](const VariantList &r) {
                      rows.append(rowOf(r));
                      return true;
                  });
    return rows;
}

int count(Connection &cn, const QString &unit)
{
    int n = 0;
    cn.forEachRow(QStringLiteral("SELECT COUNT(*) FROM ts_send WHERE UnitID = ?"), {unit}, [&](const VariantList &r) {
        n = int(r.at(0).toInt64());
        return false;
    });
    return n;
}

bool acknowledge(Connection &cn, const Row &sent)
{
    return cn.Execute(QStringLiteral("DELETE FROM ts_send WHERE UnitID = ? AND TableName = ? AND KeyValue = ? AND Version = ?"),
                      {sent.unit, sent.table, sent.key, sent.version})
           > 0;
}

void dropQueuedCopy(Connection &cn, const QString &table, const QString &mode, const QString &key,
                    const QString &sender)
{
    if (mode == QLatin1String("3"))
        cn.Execute(QStringLiteral("DELETE FROM ts_send WHERE UnitID = ? AND TableName = ? AND KeyValue = ?"),
                   {sender, table, key});
    else
        cn.Execute(QStringLiteral("DELETE FROM ts_send WHERE UnitID = ? AND TableName = ? AND KeyValue = ? "
                                  "AND DataTag <> '3'"),
                   {sender, table, key});
}

void readdress(Connection &cn, const QString &fromUnit, const QString &toUnit)
{
    // With equal units, current() below would find the very row that is then deleted, and write()
    // would have nothing left to update.
    if (TextRule::same(fromUnit, toUnit))
        return;
    // Collected before the loop because the loop deletes from and inserts into the table this
    // query reads.
    QList<Row> rows;
    cn.forEachRow(QStringLiteral("SELECT ") + Columns + QStringLiteral(" FROM ts_send WHERE UnitID = ? ORDER BY rowid"),
                  {fromUnit}, [&](const VariantList &r) {
                      rows.append(rowOf(r));
                      return true;
                  });
    for (const Row &old : rows) {
        std::optional<Row> there = current(cn, toUnit, old.table, old.key);
        cn.Execute(QStringLiteral("DELETE FROM ts_send WHERE UnitID = ? AND TableName = ? AND KeyValue = ?"),
                   {fromUnit, old.table, old.key});
        if (!there) {
            Row moved = old;
            moved.unit = toUnit;
            moved.version = nextVersion();
            insert(cn, moved);
            continue;
        }
        // The two records of one row, applied in the order they were made.
        const Row &older = there->version < old.version ? *there : old;
        const Row &newer = there->version < old.version ? old : *there;
        // Say the target holds a "1" of version 10 and the moved row is a "2" of version 20: the
        // result is a "1" with the moved row's text.
        Row merged = merge(older, newer.mode, newer.message);
        merged.unit = toUnit;
        // write() finds its row by these values, so they come from the row stored for the target.
        merged.table = there->table;
        merged.key = there->key;
        merged.version = nextVersion();
        write(cn, merged);
    }
}

} // namespace Outbox
