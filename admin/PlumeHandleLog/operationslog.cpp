#include "operationslog.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"

namespace OperationsLog {

void Write(const QString &operatorName, const QString &companyName, const QString &title, const QDateTime &at)
{
    auto cn = ProcessConnection::get();
    Transaction tx(*cn);
    cn->Execute(QStringLiteral("INSERT INTO Use (nowdate, UserNetmc, UserName, Uselx, UseTitl) VALUES (?, ?, ?, ?, ?)"),
                {vb::dateTimeText(at), companyName, operatorName, QStringLiteral("窗口类"), title});
    // The oldest rows beyond the cap go; the table is never emptied.
    cn->Execute(QStringLiteral("DELETE FROM Use WHERE rowid IN (SELECT rowid FROM Use ORDER BY nowdate DESC, rowid DESC "
                               "LIMIT -1 OFFSET ?)"),
                {MaxRows});
    tx.commit();
}

} // namespace OperationsLog
