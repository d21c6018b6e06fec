#pragma once
// The queue of records waiting for a unit (ts_send), the one way records
// leave this unit. Every outgoing record, relays included, is a row before
// anything is sent; a row leaves only in the transaction that handles the
// acknowledgement of the version that was sent. A row changed meanwhile has
// a newer version and stays: the next send takes the current text.
//
// One row per unit, table and key: a later record for the same row merges
// into it, the newest text winning (see merge()).

#include <QList>
#include <QString>
#include <optional>

class Connection;

namespace Outbox {

struct Row
{
    QString unit, table, mode, key, message;
    qint64 version = 0;
};

// What a queued row (mode, message) becomes when a record of `mode` with
// `message` is queued over it: a deletion replaces anything; an addition or
// a record to one unit replaces anything with its own text (an addition
// over a queued deletion is the addition); a change keeps a queued addition
// an addition with the new text, and leaves a queued deletion as it is.
Row merge(const Row &queued, const QString &mode, const QString &message);

// A new version number, larger than every one this process handed out.
qint64 nextVersion();

// Puts the record into the queue for the unit or merges it into the row
// that is there.
void queue(Connection &cn, const QString &table, const QString &mode, const QString &key, const QString &message,
           const QString &unit);

// The unit's rows in queue order (oldest first), at most `limit`.
QList<Row> pending(Connection &cn, const QString &unit, int limit);
// Its query (parameters: the unit, the limit).
QString pendingQuery();
// The unit's row for a table and key, if any.
std::optional<Row> current(Connection &cn, const QString &unit, const QString &table, const QString &key);
int count(Connection &cn, const QString &unit);

// The acknowledgement of a sent row: the row leaves when it still holds the
// version sent. True when it left.
bool acknowledge(Connection &cn, const Row &sent);

// The sender's own version of a row arrived: the row queued for the sender
// goes, unless it is a deletion and the arriving record is not.
void dropQueuedCopy(Connection &cn, const QString &table, const QString &mode, const QString &key,
                    const QString &sender);

// The rows waiting for one unit now wait for another, merged with what
// waits for that one already.
void readdress(Connection &cn, const QString &fromUnit, const QString &toUnit);

} // namespace Outbox
