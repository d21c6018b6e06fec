#pragma once
// The system initialisation's groups of data and the deletion run.

#include <QList>
#include <QString>

#include <functional>

class Connection;

namespace Initialisation {

struct Group
{
    QString caption;
    QString hint;
    QString table;
    QString confirmation; // asked before the run; empty: none
    int confirmStyle = 4; // Yes/No (52 with the warning icon)
};

// The 26 groups in check-box order.
const QList<Group> &groups();

// The work tables emptied by every run.
const QStringList &workTables();

// How far the run is: the table it empties now, and the rows' identities
// covered so far out of those of every table.
using Progress = std::function<void(const QString &table, qint64 done, qint64 total)>;

// Empties the tables of the chosen groups (indices into groups()) and the
// work tables on `cn`, in one transaction (a savepoint inside the write
// job's); a table missing from the database counts as empty. The users group
// keeps the row marked as the last login (Tag "1") and the row of
// `operatorId`. Rows go in steps of their identities, each step reported.
// Throws DataError with nothing deleted.
void Run(Connection &cn, const QList<int> &chosen, const QString &operatorId, const Progress &progress = {});

} // namespace Initialisation
