#pragma once
// The rights string of an operator and the logged-in operator in the hub.
//
// A rights string is a list of entries "code=1" (allowed) or "code=0"
// (denied) joined by ";" with none after the last, e.g. "A11=1;A10=0;B6=1".
// A right code is the key of the start-menu entry that it guards: one capital
// letter and decimal digits. A code without an entry counts as allowed; only
// an entry whose first character after "=" is "0" denies. Every gate of the
// suite (launcher commands, the main window's toolbar, the start menu, the
// default start programs) asks RightsString::allows, so there is one rule.

#include <QString>
#include <QStringList>

namespace RightsString {

// The fixed list of right codes in the order BuildRightsString writes them.
const QStringList &codes();

// True unless `rights` holds an entry for `code` whose value begins with "0".
// Entries are separated by ";" and by blanks; the entry must be a whole
// entry: "B6" is not found inside "B61=0" or "AB6=0". When a code has several
// entries, any one of them with "0" denies. An empty code (a command or
// caption without a right code) is always allowed, as is any code when the
// string is empty.
bool allows(const QString &rights, const QString &code);

// The string with `code` allowed or denied: an absent code is first
// appended as "code=1" (after ";" when the string is not empty), then every
// entry of the code (matched as a whole code, as allows() does) takes "=1"
// or "=0". An empty code leaves the string as it is.
QString set(const QString &rights, const QString &code, bool allowed);

// Whether the code is one of codes().
bool isCode(const QString &code);

} // namespace RightsString

namespace mOften {

// A rights string with an entry for every code of RightsString::codes():
// "=1" when `allowed` is -1 (the runtime's True), "=0" for any other value
// (1 included).
QString BuildRightsString(int allowed);
// The same for a C++ truth value: true allows every right.
QString BuildRightsString(bool allowed);

// Makes the Login_User row (userId, userName) the logged-in operator: in one
// transaction that row gets the last-user mark (Tag "1") and every other row
// loses it; then the hub's OperatorName (7), OperatorId (8) and
// OperatorRights (13) are set from the row's UserName, UserID and power.
// When no such row exists the name and identity are cleared (never left as
// the previous operator's), the rights set to a string that denies every
// code, LoggedIn (23) set False, and false is returned; a database failure
// does the same and throws the DataError.
bool PublishLoggedInUser(const QString &userId, const QString &userName);

} // namespace mOften

// The operator logged in to this process, as this process knows it. The
// login sets it (PublishLoggedInUser), the users editor changes the rights
// when the operator saves his own; the launcher checks every component it
// creates against it. The hub's shared values (OperatorName 7, OperatorId 8,
// OperatorRights 13) mirror it for readers; any program of the user may say
// things on the hub, so nothing that grants a right trusts them, and a
// write to them from outside changes nothing here.
namespace LoggedInOperator {

bool isLoggedIn();
// The operator's rights string: one that denies every code while nobody is
// logged in.
QString rights();
// Logged in, and the rights allow the code (an empty code: logged in).
bool allows(const QString &code);

// Sets the operator (this process only).
void logIn(const QString &userId, const QString &userName, const QString &rights);
// The operator's own rights, saved by the users editor (which also
// mirrors them into OperatorRights).
void setRights(const QString &rights);
// Nobody is logged in any more.
void logOut();

} // namespace LoggedInOperator
