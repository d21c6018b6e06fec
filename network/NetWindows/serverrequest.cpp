/*
 * Keeps a unit's request as a Net_Message row addressed to 'server' and tells the user how that
 * went. send does the duplicate check and the insert within one transaction and turns a DataError
 * into a message and false.
 */
#include "network/NetWindows/serverrequest.h"

#include "common/moften.h"
#include "network/NetWindows/netwindows.h"
#include "platform/messagebox.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"

namespace ServerRequest {

bool isDuplicate(Connection &cn, const Request &r)
{
    bool found = false;
    // A stored null title or text counts as empty. Count is not compared, so the same
    // advertisement with another count is still a duplicate.
    cn.forEachRow(QStringLiteral("SELECT 1 FROM Net_Message WHERE trim(Tag) = ? AND ToUnitID = 'server' "
                                 "AND trim(coalesce(Head, '')) = ? AND trim(coalesce(Heart, '')) = ? LIMIT 1"),
                  {r.tag, r.head.trimmed(), r.heart.trimmed()}, [&](const VariantList &) {
                      found = true;
                      return false;
                  });
    return found;
}

void store(Connection &cn, const Request &r, const Writer &w)
{
    cn.Execute(QStringLiteral("INSERT INTO Net_Message (MyID, Tag, ToUnitID, tonetid, Head, Heart, Count, NetId, "
                              "NetMc, UnitID, Rq) VALUES (?, ?, 'server', 'server', ?, ?, ?, ?, ?, ?, ?)"),
               {RowIdentity::next(), r.tag, r.head.trimmed(), r.heart.trimmed(), r.count.trimmed(), w.networkId,
                w.networkName, w.companyId, vb::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

bool send(const Request &r, const Writer &w, const QString &title)
{
    try {
        Connection &cn = *ProcessConnection::get();
        Transaction tx(cn);
        if (isDuplicate(cn, r)) {
            // Nothing was written on this path; the commit ends the transaction before the message
            // is shown.
            tx.commit();
            mOften::ShowMessageBox(QStringLiteral("该信息已经提交，毋须重复提交"), 10, MsgStyle::Information, title);
            return false;
        }
        store(cn, r, w);
        tx.commit();
    } catch (const DataError &e) {
        NetWindows::failedWrite(e);
        return false;
    }
    // Reached only after the commit, so the message never reports a request that failed to store.
    mOften::ShowMessageBox(QStringLiteral("信息已保存，尚未发往服务器"), 10, MsgStyle::Information, title);
    return true;
}

} // namespace ServerRequest
