#pragma once
// TableChanges::count: a number that moves whenever rows of a table may have
// changed, so that a list that read the table at count n knows it still
// shows what the table holds while the count is n, and need not read again.
//
// It moves for every row inserted, updated or deleted through the connection
// (also when rolled back later; seen by the connection's update hook, which
// it installs on first use), for a table emptied at once, and for every
// commit of another connection to the file (PRAGMA data_version).

#include <QString>

class Connection;

namespace TableChanges {
// Table names compare without case.
quint64 count(Connection &cn, const QString &table);
} // namespace TableChanges
