#pragma once
// The schema: every table, column and index the suite uses is created by the
// program. Each subsystem registers the definitions of its own tables;
// opening a database (ProcessConnection::get, or Schema::ensure on any
// connection) creates what is missing and never drops or rewrites data, so a
// fresh file starts from nothing and an older file is brought up to date.
//
// Text columns compare without regard to case (COLLATE NOCASE); see
// docs/data.md.
//
// A subsystem owns its tables: it defines them in a source file of its own
// folder, listed with plume_tables() in its CMakeLists.txt:
//     plume_tables(BaseTables SOURCES basetables.cpp REGISTER registerBaseTables)
// where registerBaseTables() calls Schema::registerTable for each table.
// Those sources are built into this library (they include only this
// header), and registerAllTables() calls every such function before the
// process connection opens, so every table exists as soon as the database
// is opened, whether or not its component was ever loaded. See docs/data.md.
//
// A test can add a table of its own with a static registrar:
//     static Schema::Registrar reg(Schema::Table{...});
// A table registered after the process connection opened is brought up to
// date on it at once.
//
// Versions: a table starts at version 1. A later change that adding columns
// and indexes cannot make (an index whose columns change, a column to fill)
// raises `version` and adds an upgrade; opening an older file runs the
// upgrades once, with the version the file had, in the transaction of the
// schema check.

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
    QStringList columns; // column names; SQL expressions when `expressions` is set
    bool unique = false;
    // The terms are expressions written by the program (e.g. "trim(Tag)"),
    // taken as they stand: a query that compares the same expression is
    // served by the index.
    bool expressions = false;
};

// Brings an existing table from `fromVersion` up to the table's version.
using Upgrade = std::function<void(Connection &cn, int fromVersion)>;

struct Table {
    Table() = default;
    Table(QString name, QList<Column> columns, QList<Index> indexes = {},
          std::function<void(Connection &)> seed = {}, int version = 1, QList<Upgrade> upgrades = {})
        : name(std::move(name)), columns(std::move(columns)), indexes(std::move(indexes)), seed(std::move(seed)),
          version(version), upgrades(std::move(upgrades))
    {
    }

    QString name;
    QList<Column> columns;
    QList<Index> indexes;
    // Rows that ship with the database: run once, in the transaction that
    // creates the table (not when an existing table gains columns).
    std::function<void(Connection &)> seed;
    int version = 1;
    QList<Upgrade> upgrades;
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

// Helpers for table definitions: text columns of these names, and an index
// named "ix_<table>_<columns>".
QList<Column> textColumns(const QStringList &names);
Index indexOn(const QString &table, const QStringList &columns, bool unique = false);
// An index over expressions of the table's columns, named "ix_<table>_<name>".
Index indexOnExpressions(const QString &table, const QString &name, const QStringList &expressions);

// A column as it goes into CREATE TABLE / ADD COLUMN (text columns compare
// without case).
QString columnDefinition(const Column &column);

// Registers the tables of every subsystem (generated at build time from the
// plume_tables() calls). Called by ProcessConnection::get before it opens;
// runs once.
void registerAllTables();

} // namespace Schema
