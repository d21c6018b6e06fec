#pragma once
// The system initialisation's groups of data and the deletion run.

#include <QList>
#include <QString>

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

// Empties the tables of the chosen groups (indices into groups()) and the
// work tables, in one transaction; a table missing from the database counts
// as empty. The users group keeps the row marked as the last login (Tag "1")
// and the row of `operatorId`. Throws DataError with nothing deleted.
void Run(const QList<int> &chosen, const QString &operatorId);

} // namespace Initialisation
