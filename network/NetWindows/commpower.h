#pragma once
// The permission text of a unit (Login_Unit.CommPower): ";" then one entry
// "key=1;" (may be exchanged) or "key=0;" per replicated table. Keys are
// matched without regard to case.

#include <QList>
#include <QPair>
#include <QString>

class Connection;

namespace CommPower {

// Whether the text allows the table: it holds ";key=1;" (case aside).
bool allows(const QString &text, const QString &key);

// The text after a save of these tick marks (table key, ticked), in tree
// order: an empty text is ";"; a table without an entry gets "key=0;"
// appended; then each table's entry takes "=1" or "=0" from its mark. The
// whole text comes out in lower case, except the entries this save added or
// changed, which take the case of the table key. Entries of tables not in
// the list stay.
QString apply(const QString &text, const QList<QPair<QString, bool>> &marks);

// A unit of the directory as the permission window lists it.
struct Unit
{
    QString unitId;
    QString netId;
    QString netMc;
    QString unit;
    QString apply; // "2" proxy-server unit, "3" client unit
};

// Which units this unit edits permissions for, from the directory's rows
// (those with a network, in order): a client unit ("3") its network's
// proxy-server units; a proxy-server unit ("2") that is its own server every
// proxy-server unit, else its server unit, and either its network's client
// units; any other unit all of them.
QList<Unit> listed(const QList<Unit> &rows, const QString &netRole, const QString &networkId,
                   const QString &companyId, const QString &serverId);

// The directory's rows with a network, ordered by network name, then unit name.
QList<Unit> directory(Connection &cn);

} // namespace CommPower
