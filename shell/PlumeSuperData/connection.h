#pragma once
// The database connection over an SQLCipher file, and the one connection of
// the process that every clsSuperData shares.
//
// SQL is always parameterised: the values of a statement's "?" placeholders
// are passed in order as a VariantList and bound, never pasted into the text.
// Table and column names come only from the program.

#include "platform/variant.h"

#include <QString>
#include <memory>
#include <stdexcept>

struct sqlite3;

// An error of the data-access service. `kind` lets callers tell the cases
// apart; `message()` is the text for the user.
class DataError : public std::runtime_error
{
public:
    enum class Kind {
        General,       // a statement the database refused, a constraint, ...
        CannotOpen,    // the file cannot be opened or created
        NotDatabase,   // wrong key, or a file that is not a database of the suite
        Busy,          // another writer held the file past the busy timeout
        Conflict,      // the row was changed or deleted by another writer since it was read
        NoSuchField,   // a field name or position the recordset does not have
        TypeMismatch,  // a value that the field's type cannot hold
        Closed,        // an operation that needs an open recordset
        NoCurrentRow,  // at EOF or BOF, or the current row was deleted
        NotUpdatable   // changes to rows that have no base table row to write to
    };
    DataError(Kind kind, const QString &message);
    Kind kind() const { return m_kind; }
    QString message() const;

private:
    Kind m_kind;
};

class Connection
{
public:
    // The busy timeout: how long a statement waits for another process that
    // holds the file before it gives up with DataError::Busy.
    static constexpr int DefaultBusyTimeoutMs = 5000;

    // Opens (or creates) an SQLCipher file with the key. The key is applied
    // with the key call, never through SQL text. Checks that the key opens
    // the file; a wrong key, a file that is not a database and a file held by
    // another writer past the timeout each throw DataError with one clear
    // message and leave the file untouched. Does not touch the schema.
    static std::shared_ptr<Connection> open(const QString &file, const QString &key,
                                            int busyTimeoutMs = DefaultBusyTimeoutMs);
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs an action statement (insert, update, delete, create ...) with
    // its parameters bound in order. Returns the number of rows changed.
    int Execute(const QString &sql, const VariantList &params = {});

    // Transactions nest: the outermost BeginTrans starts a write
    // transaction, inner ones set a savepoint. CommitTrans and RollbackTrans
    // end the innermost one.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int transactionDepth() const { return m_depth; }

    QString fileName() const { return m_file; }
    sqlite3 *handle() const { return m_db; }

private:
    Connection() = default;
    sqlite3 *m_db = nullptr;
    QString m_file;
    int m_depth = 0;
};

// An all-or-nothing unit of work on a connection: rolled back when it is
// destroyed without commit() (an exception left the block).
class Transaction
{
public:
    explicit Transaction(Connection &cn);
    ~Transaction();
    void commit();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_cn;
    bool m_open = true;
};

// The one connection of the process: vesk.kvt in the program folder, keyed
// with the installation's database password (setting db_key). Opened on
// first use, after which every registered table, column and index is brought
// up to date (Schema::ensure); it stays open until the process ends.
namespace ProcessConnection {

std::shared_ptr<Connection> get();
bool isOpen();
// The file that get() opens: Installation::programFile("vesk.kvt").
QString databasePath();

// Test hook: closes and forgets the process connection, so that a test can
// switch program folders (ScopedProgramFolder) and the next get() opens the
// database of the new folder. Recordsets still open keep their own
// reference and stay readable; nothing else may use the old connection.
void resetForTests();

} // namespace ProcessConnection
