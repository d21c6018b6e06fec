#pragma once
// Writes of Login_User shared by the login, the users and rights editor and
// the password change: the identity and unit path of a new user, and the
// add, change and delete of one row found by its UserID. Each write is one
// transaction; what is said about it (`Net`) is the caller's, after the
// call has returned (the commit is done by then).

#include "common/moften.h"

#include <QString>

class clsMemory;

namespace LoginUser {

// The own unit as the hub's shared values give it.
struct Unit
{
    QString superiorName, superiorId, networkName, networkId, companyName, companyId;
    static Unit fromHub(clsMemory *memo);
    // The unit path (`dwzl`): superior name and "\" when there is a superior
    // unit, network name and "\" when the unit is networked, then the
    // company name when the unit has an id.
    QString path() const;
};

// A new UserID: CompanyId and "-" (left out when empty), the time as
// yymmddhhmmss and a whole number from 10 to 90009 drawn from the process's
// one generator; drawn again while a row already has that identity.
QString NewUserId(const QString &companyId);

// One row as stored; Null reads as empty.
struct Row
{
    bool found = false;
    QString userId, userName, password, power, tag, netId;
};
Row Read(const QString &userId);

// Adds a user of the own unit; returns its UserID.
QString Add(const Unit &unit, const QString &name, const QString &storedPassword, const QString &power,
            const QString &tag = QString());

// Sets only the given columns of the row with this UserID; false (nothing
// written) when the row is gone.
bool Update(const QString &userId, const PairList &columns);

// Deletes the row with this UserID; false when it was gone.
bool Remove(const QString &userId);

} // namespace LoginUser
