#pragma once
// WorkTable: a work table private to one computation.
//
// The process has one connection, so a TEMP table of a fixed name would be
// shared by every window of the suite: a second report window of the same
// kind would refill the first one's rows. A WorkTable has a name of its own
// (the stem, a number and a random part), is created as a temporary table
// from a column list when the object is made and dropped when the object
// goes, so two computations of one kind never see each other's rows and
// nothing is left in the database file.
//
//   WorkTable work(*cn, "Zj_report", {{"hpbm", Schema::ColumnType::Text, {}},
//                                     {"hpsl", Schema::ColumnType::Double, {}}});
//   cn->Execute("INSERT INTO " + work.name() + " SELECT hpbm, sum(hpsl) FROM warehouse ...", {...});
//   sd.SetData("SELECT * FROM " + work.name() + " ORDER BY hpbm");
//
// A recordset read from it is a copy and stays readable after the table went.

#include "schema.h"

#include <memory>

class Connection;

class WorkTable
{
public:
    // stem: a plain name from the program (letters, digits, _). indexes: lists
    // of column names, each made an index of the table.
    WorkTable(Connection &cn, const QString &stem, const QList<Schema::Column> &columns,
              const QList<QStringList> &indexes = {});
    // Uses the process connection.
    WorkTable(const QString &stem, const QList<Schema::Column> &columns, const QList<QStringList> &indexes = {});
    ~WorkTable();

    WorkTable(const WorkTable &) = delete;
    WorkTable &operator=(const WorkTable &) = delete;

    // The table's name as it goes into SQL: temp."<stem>_<n>_<random>".
    QString name() const;
    // The bare name, without schema or quotes.
    QString bareName() const { return m_name; }
    // Deletes every row (a computation that refills its own table).
    void clear();

private:
    std::shared_ptr<Connection> m_keep; // the process connection, when that is the one used
    Connection &m_cn;
    QString m_name;
};
