#pragma once
// The operations log (table Use): one row per login, opened or closed work
// window and leaving the system. The table keeps the newest rows only.

#include <QDateTime>
#include <QString>

namespace OperationsLog {

// The most rows the table holds.
inline constexpr int MaxRows = 1501;

// Writes one row ("窗口类") at `at` and drops the oldest rows beyond MaxRows,
// all in one transaction.
void Write(const QString &operatorName, const QString &companyName, const QString &title, const QDateTime &at);

} // namespace OperationsLog
