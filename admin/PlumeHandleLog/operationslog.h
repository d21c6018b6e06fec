#pragma once
// The operations log (table Use): one row per login, opened or closed work
// window and leaving the system. The table keeps the newest rows only.

#include <QDateTime>
#include <QList>
#include <QString>

namespace OperationsLog {

// The most rows the table holds.
inline constexpr int MaxRows = 1501;

struct Entry
{
    QString operatorName;
    QString companyName;
    QString title;
    QDateTime at;
};

// Writes the entries ("窗口类"), oldest first, and drops the oldest rows
// beyond MaxRows, all in one transaction. Without `waitForDatabase`, a
// database that another program holds throws DataError (Busy) at once
// instead of after the connection's busy timeout.
void Write(const QList<Entry> &entries, bool waitForDatabase = true);
// One entry.
void Write(const QString &operatorName, const QString &companyName, const QString &title, const QDateTime &at);

} // namespace OperationsLog
