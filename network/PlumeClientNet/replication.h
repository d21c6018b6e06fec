#pragma once
// The replicated tables and the records that travel between units: which
// tables travel and by which key (Sys_DatabaseInfo), the record text of a
// row, applying a received record, and the permission text (CommPower) that
// says which tables a unit may be sent.
//
// Table and column names that arrive from a peer or a hub message are only
// ever mapped onto the suite's own tables and columns (the ten tables below
// and their registered columns); nothing received becomes SQL text.

#include "core/PlumeSuperData/schema.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

namespace Replication {

// The tables whose records travel, as the database ships them.
const QStringList &travellingTables();

struct TableInfo
{
    QString name;      // as Sys_DatabaseInfo names it (the name on the wire)
    QString sqlName;   // the registered table
    QString keyColumn; // a registered column
    bool multi = false;
    QList<Schema::Column> columns;
    const Schema::Column *column(const QString &name) const; // without regard to case
};

// The catalogue of one run of the network client: the Sys_DatabaseInfo rows
// that name one of the travelling tables, with a key column the table has.
class Catalog
{
public:
    void load(Connection &cn);
    // The table for a received or announced name (blanks trimmed, any case);
    // nullptr when it does not travel.
    const TableInfo *find(const QString &name) const;
    // The permission text over every "multi" row of Sys_DatabaseInfo: each
    // table "=1" when grant is set (except Login_User, which a unit is only
    // sent when someone grants it by hand), else "=0".
    QString allTablesPermission(bool grant) const;

private:
    QList<TableInfo> m_tables;
    QStringList m_multiNames; // every multi row's trimmed name, in table order
};

// True when the permission text lets a unit be sent the table.
bool permits(const QString &commPower, const QString &table);

// The record text of the row whose key column equals the key ("" when
// there is none).
QString buildRecordText(Connection &cn, const TableInfo &table, const QString &key);

// Applies a received record (mode "0", "1", "2" or "3"; for "0" the data
// begins with the destination unit). True when it was applied. A database
// error throws (the caller rolls back). The key column keeps the message's
// key whatever the text names; Login_User's Tag never comes from a peer.
bool applyRecord(Connection &cn, const TableInfo &table, const QString &mode, const QString &key,
                 const QString &recordData);

} // namespace Replication
