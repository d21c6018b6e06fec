#pragma once
// The schema: every table, column and index the suite uses is created by the
// program. Each subsystem registers the definitions of its own tables;
// opening a database (ProcessConnection::get, or Schema::ensure on any
// connection) creates what is missing and never drops or rewrites data, so a
// fresh file starts from nothing and an older file is brought up to date.
//
// Text columns compare without regard to case (COLLATE NOCASE), as the
// original database compared text; see docs/data.md.
//
// A subsystem registers its tables either from its component's register
// function:
//     Schema::registerTable(Schema::Table{"BaseXx", {...}, {...}});
// or with a static registrar in one of its source files:
//     static Schema::Registrar reg(Schema::Table{...});
// A table registered after the process connection opened is brought up to
// date on it at once.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

namespace Schema {

enum class ColumnType {
    Text,      // TEXT COLLATE NOCASE          (field type 202)
    LongText,  // LONGTEXT COLLATE NOCASE      (203)
    SmallInt,  // SMALLINT                     (2)
    Integer,   // INTEGER                      (3)
    Byte,      // TINYINT                      (17)
    Boolean,   // BOOLEAN, stored as 1 / 0     (11)
    Single,    // FLOAT                        (4)
    Double,    // DOUBLE                       (5)
    Currency,  // CURRENCY                     (6)
    DateTime,  // DATETIME, text "yyyy-mm-dd hh:mm:ss" (7)
    Date       // DATE, text "yyyy-mm-dd"      (7)
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    QString defaultSql; // a literal from the program ("0", "''"); empty for none
};

struct Index {
    QString name;        // unique in the database, e.g. "ix_warehouse_djlx_djrq"
    QStringList columns;
    bool unique = false;
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Index> indexes;
    // Rows that ship with the database: run once, in the transaction that
    // creates the table (not when an existing table gains columns).
    std::function<void(Connection &)> seed;
};

// Adds a table (or, for a name already registered, compared without case,
// its further columns, indexes and seed).
void registerTable(const Table &table);
QList<Table> registeredTables();
// The registered definition of a table, without regard to case; nullptr
// when none.
const Table *findTable(const QString &name);

struct Registrar {
    explicit Registrar(const Table &table) { registerTable(table); }
};

// Creates every missing table, column and index on the connection, in one
// transaction. Idempotent.
void ensure(Connection &cn);

// The declared SQL type of a column type, and the field type number the
// recordset reports for a declared type.
QString declaredType(ColumnType type);
int fieldTypeOfDeclared(const QString &declared);

// The tables of the shell core and of the voucher lines (Login_Self,
// Login_User, Base*, TSDZ_ToolBar, TSDZ_SetActive, printformat, warehouse,
// warehouse_cg) are registered by this library itself.
void registerCoreTables();

} // namespace Schema
