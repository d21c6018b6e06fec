#include "operationslog.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"

#include <sqlite3.h>

namespace OperationsLog {

namespace {
// The connection does not wait for another program that holds the file
// while it lives.
class NoWait
{
public:
    NoWait(Connection &cn, bool on) : m_cn(on ? &cn : nullptr)
    {
        if (m_cn)
            sqlite3_busy_timeout(m_cn->handle(), 0);
    }
    ~NoWait()
    {
        if (m_cn)
            sqlite3_busy_timeout(m_cn->handle(), Connection::DefaultBusyTimeoutMs);
    }
    NoWait(const NoWait &) = delete;
    NoWait &operator=(const NoWait &) = delete;

private:
    Connection *m_cn;
};
} // namespace

void Write(const QList<Entry> &entries, bool waitForDatabase)
{
    if (entries.isEmpty())
        return;
    auto cn = ProcessConnection::get();
    const NoWait noWait(*cn, !waitForDatabase);
    Transaction tx(*cn);
    for (const Entry &e : entries)
        cn->Execute(QStringLiteral("INSERT INTO Use (nowdate, UserNetmc, UserName, Uselx, UseTitl) VALUES (?, ?, ?, ?, ?)"),
                    {vb::dateTimeText(e.at), e.companyName, e.operatorName, QStringLiteral("窗口类"), e.title});
    // The oldest rows beyond the cap go; the table is never emptied.
    cn->Execute(QStringLiteral("DELETE FROM Use WHERE rowid IN (SELECT rowid FROM Use ORDER BY nowdate DESC, rowid DESC "
                               "LIMIT -1 OFFSET ?)"),
                {MaxRows});
    tx.commit();
}

void Write(const QString &operatorName, const QString &companyName, const QString &title, const QDateTime &at)
{
    Write(QList<Entry>{{operatorName, companyName, title, at}});
}

} // namespace OperationsLog
