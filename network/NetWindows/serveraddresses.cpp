/*
 * Reads and changes the table of known servers, in which a tag text marks the current row.
 * Listing, checking and changing all take that text from currentTag, so they agree on which row is
 * current. Nothing is caught here: a DataError goes to the caller.
 */
#include "network/NetWindows/serveraddresses.h"

#include "core/PlumeSuperData/connection.h"

namespace ServerAddresses {

QString currentTag()
{
    return QStringLiteral("当前使用");
}

QList<Row> all(Connection &cn)
{
    QList<Row> rows;
    cn.forEachRow(QStringLiteral("SELECT Address, Port, Tag FROM TSDZ_ServerAddress ORDER BY rowid"), {},
                  [&](const VariantList &r) {
                      rows.append(Row{r.value(0).toText(), int(r.value(1).toInt32()),
                                      r.value(2).toText().trimmed() == currentTag()});
                      return true;
                  });
    return rows;
}

bool isCurrent(Connection &cn, const QString &address, int port)
{
    bool found = false;
    cn.forEachRow(QStringLiteral("SELECT 1 FROM TSDZ_ServerAddress WHERE lower(trim(Address)) = lower(?) AND Port = ? "
                                 "AND trim(Tag) = ? LIMIT 1"),
                  {address.trimmed(), port, currentTag()}, [&](const VariantList &) {
                      found = true;
                      return false;
                  });
    return found;
}

// The address must arrive trimmed, since the comparison below trims only the stored value.
void makeCurrent(Connection &cn, const QString &address, int port)
{
    Transaction tx(cn);
    cn.Execute(QStringLiteral("UPDATE TSDZ_ServerAddress SET Tag = '' WHERE trim(Tag) = ?"), {currentTag()});
    // min(rowid) keeps the tag on one row even if the address is stored twice, and the row takes
    // over the spelling passed in.
    const int changed = cn.Execute(QStringLiteral("UPDATE TSDZ_ServerAddress SET Tag = ?, Address = ?, Port = ? "
                                                  "WHERE rowid = (SELECT min(rowid) FROM TSDZ_ServerAddress "
                                                  "WHERE lower(trim(Address)) = lower(?) AND Port = ?)"),
                                   {currentTag(), address, port, address, port});
    // With s.example stored only for port 7086, a call for port 7087 changes no row and so adds
    // one.
    if (changed == 0)
        cn.Execute(QStringLiteral("INSERT INTO TSDZ_ServerAddress (Address, Port, Tag) VALUES (?, ?, ?)"),
                   {address, port, currentTag()});
    tx.commit();
}

} // namespace ServerAddresses
