/*
 * Reads, adds, changes and deletes single rows of Login_User, found by UserID through one shared
 * condition. Add takes its id from NewUserId, which calls Read until a candidate is unused. Reads
 * go through clsSuperData, while each write runs on the process connection in its own Transaction
 * and commits before returning.
 */
#include "common/loginuser.h"

#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/condition.h"

namespace LoginUser {

namespace {
// A NULL UserID is compared as empty text; a plain = would never match it.
const Condition byId(const QString &userId)
{
    return Condition::sql(QStringLiteral("ifnull(UserID, '') = ?"), {userId});
}
} // namespace

Unit Unit::fromHub(clsMemory *memo)
{
    // Without a hub every field is empty, so path() is empty too and NewUserId leaves out the
    // prefix.
    auto sys = [memo](int n) { return memo ? memo->Sys(n).toText() : QString(); };
    return Unit{sys(HubSys::SuperiorUnitName), sys(HubSys::SuperiorUnitId), sys(HubSys::NetworkName),
                sys(HubSys::NetworkId),        sys(HubSys::CompanyName),    sys(HubSys::CompanyId)};
}

QString Unit::path() const
{
    QString out;
    // The ids decide which parts appear, but the names are what is added: with no superior id,
    // names "N" and "C" give "N\C".
    if (!superiorId.isEmpty())
        out += superiorName + QLatin1Char('\\');
    if (!networkId.isEmpty())
        out += networkName + QLatin1Char('\\');
    if (!companyId.isEmpty())
        out += companyName;
    return out;
}

QString NewUserId(const QString &companyId)
{
    // Built once, so a retry changes only the number at the end: a draw of 25 appends 35.
    const QString head = (companyId.isEmpty() ? QString() : companyId + QLatin1Char('-'))
        + vb::now().toString(QStringLiteral("yyMMddHHmmss"));
    for (;;) {
        const QString id = head + QString::number(RowIdentity::random(0, 90000) + 10);
        if (!Read(id).found)
            return id;
    }
}

Row Read(const QString &userId)
{
    clsSuperData sd;
    const Condition c = byId(userId);
    sd.SetData(QStringLiteral("SELECT UserID, UserName, PassWord, power, Tag, NetId FROM Login_User") + c.where(),
               c.params());
    Row row;
    auto rs = sd.Rs();
    // No match returns the row with found still false and its texts empty.
    if (rs->Eof())
        return row;
    auto text = [&](const char *name) { return rs->value(QString::fromLatin1(name)).toText(); };
    row.found = true;
    row.userId = text("UserID");
    row.userName = text("UserName");
    row.password = text("PassWord");
    row.power = text("power");
    row.tag = text("Tag");
    row.netId = text("NetId");
    return row;
}

QString Add(const Unit &unit, const QString &name, const QString &storedPassword, const QString &power,
            const QString &tag)
{
    const QString id = NewUserId(unit.companyId);
    auto cn = ProcessConnection::get();
    Transaction tx(*cn);
    // The ten values must follow the order of the column list; the last five come from the unit.
    cn->Execute(QStringLiteral("INSERT INTO Login_User (UserID, UserName, PassWord, power, Tag, NetId, NetMc, UnitID, "
                               "unit, dwzl) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, name, storedPassword, power, tag, unit.networkId, unit.networkName, unit.companyId,
                 unit.companyName, unit.path()});
    tx.commit();
    return id;
}

bool Update(const QString &userId, const PairList &columns)
{
    // An empty SET list would not be valid SQL, so this only answers whether the row exists.
    if (columns.isEmpty())
        return Read(userId).found;
    // Column names are the program's own (never from outside).
    QStringList sets;
    VariantList params;
    for (const Pair &p : columns) {
        // The name becomes part of the SQL text while the value is bound, so both lists must grow
        // in step.
        sets << QStringLiteral("\"%1\" = ?").arg(p.name);
        params << p.value;
    }
    const Condition c = byId(userId);
    auto cn = ProcessConnection::get();
    Transaction tx(*cn);
    // The condition's parameter goes last because its ? follows those of the SET list: for one
    // column, the value and then userId.
    const int changed = cn->Execute(QStringLiteral("UPDATE Login_User SET ") + sets.join(QStringLiteral(", ")) + c.where(),
                                    params + c.params());
    tx.commit();
    return changed > 0;
}

bool Remove(const QString &userId)
{
    const Condition c = byId(userId);
    auto cn = ProcessConnection::get();
    Transaction tx(*cn);
    const int changed = cn->Execute(QStringLiteral("DELETE FROM Login_User") + c.where(), c.params());
    tx.commit();
    // The number of affected rows tells a deletion from a row that was already gone.
    return changed > 0;
}

} // namespace LoginUser
