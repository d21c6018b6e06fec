#pragma once
// The database connection over an SQLCipher file, and the one connection of
// the process that every clsSuperData shares.
//
// SQL is always parameterised: the values of a statement's "?" placeholders
// are passed in order as a VariantList and bound, never pasted into the text.
// Table and column names come only from the program.

#include "platform/variant.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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
        NotUpdatable,  // changes to rows that have no base table row to write to
        Reentry,       // a nested event loop (Say, message box, wait) inside a transaction
        Interrupted    // the statement was stopped (a cancelled job, sqlite3_interrupt)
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

    // ReadOnly: the file is opened for reading (temporary tables still
    // work), and a transaction begins as a read (BEGIN, never IMMEDIATE), so
    // it takes no lock a writer waits for: a job's read connection.
    enum class Access { ReadWrite, ReadOnly };

    // Opens (or creates) an SQLCipher file with the key. The key is applied
    // with the key call, never through SQL text. Checks that the key opens
    // the file; a wrong key, a file that is not a database and a file held by
    // another writer past the timeout each throw DataError with one clear
    // message and leave the file untouched. Does not touch the schema.
    static std::shared_ptr<Connection> open(const QString &file, const QString &key,
                                            int busyTimeoutMs = DefaultBusyTimeoutMs,
                                            Access access = Access::ReadWrite);
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs an action statement (insert, update, delete, create ...) with
    // its parameters bound in order. Returns the number of rows changed.
    int Execute(const QString &sql, const VariantList &params = {});

    // Runs the statement and calls fn once for each result row, with the
    // row's columns read as the recordset reads computed columns (integers,
    // doubles, texts, Null). Nothing is copied beyond the current row, so a
    // report or an engine can aggregate a large result without holding it.
    // fn returns false to stop early. Returns the number of rows seen.
    using RowFn = std::function<bool(const VariantList &row)>;
    qint64 forEachRow(const QString &sql, const VariantList &params, const RowFn &fn);
    // As forEachRow, but fn reads the current row from the statement itself
    // (sqlite3_column_*): a pass over very many rows that takes only what it
    // needs from each, without copying every value.
    using RawRowFn = std::function<bool(sqlite3_stmt *row)>;
    qint64 forEachRawRow(const QString &sql, const VariantList &params, const RawRowFn &fn);
    // A column of the current row as forEachRow reads it.
    static Variant columnValue(sqlite3_stmt *row, int column);

    // The first column of a query's first row, read as forEachRow reads it
    // (an empty Variant when there is no row).
    Variant firstValue(const QString &sql, const VariantList &params = {});
    // The column names of the last forEachRow's statement (forEachRawRow
    // does not keep them).
    QStringList lastColumnNames() const { return m_lastColumns; }

    // Transactions nest: the outermost BeginTrans starts a write
    // transaction, inner ones set a savepoint. CommitTrans and RollbackTrans
    // end the innermost one.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int transactionDepth() const { return m_depth; }

    // Several reads as one: the statements until endRead run in one read
    // transaction, so that the file's locks and the log's read mark are
    // taken once instead of at every statement (a scan's look-ups). Opens
    // nothing inside a transaction or a worker's claim (false). Whatever
    // writes on the connection (BeginTrans, Execute, a statement that
    // writes, a worker's claim, a checkpoint) and a nested event loop end it
    // first, so it never holds a write, nor the log, back. ReadScope below
    // opens and ends one.
    bool beginRead();
    void endRead();
    bool reading() const { return m_reading; }
    // Ends the read this thread has open on any connection (before a nested
    // event loop).
    static void endThreadRead();

    // Runs fn once the outermost transaction open now has committed; dropped
    // when that transaction, or the savepoint open now, rolls back. With no
    // transaction open it runs at once. Use it for everything said about a
    // change (Net, Call of a follow-up component, a refresh), so that it is
    // said after the rows are there by construction.
    void afterCommit(std::function<void()> fn);

    // True while a connection has a transaction open that this thread
    // began. No nested event loop (broadcast Say, message box, wait) may run
    // then: ProcessConnection installs the guard that refuses them. A
    // transaction of a job on a worker does not count on the painting
    // thread: nothing there can join it (see claimForWorker).
    static bool anyTransactionOpen();

    // A write job's hold on the connection. Called on the thread that starts
    // the job (refused with DataError::Busy while a transaction is open or
    // another job holds it), the connection then refuses every use from
    // other threads with DataError::Busy at once, until release(); the
    // worker calls adopt() first, which makes it the one thread allowed.
    void claimForWorker();
    void adopt();
    void release();
    bool claimed() const { return m_claimed.load(std::memory_order_acquire); }

    // Stops the statement running on the connection, from any thread (a
    // cancelled job); it ends with DataError::Interrupted.
    void interrupt();

    // Leaves nothing of a job on the connection before another job uses it:
    // the progress handler, an open transaction, temporary tables and views,
    // attached files. Throws DataError when it cannot (then close it).
    void resetForReuse();

    // Where the callbacks of afterCommit run once the outermost transaction
    // has committed: by default at once on the committing thread; a write
    // job on a worker hands them to the painting thread (they say things on
    // the hub). An empty runner restores the default.
    void setAfterCommitRunner(std::function<void(std::function<void()>)> runner);

    // Moves what the write-ahead log holds into the file and empties the
    // log, so that the file alone holds every committed row (before the file
    // is copied or replaced). False when a reader still held an older
    // snapshot and the log could not be emptied.
    bool checkpoint();

    // While a statement of this connection runs, calls `tick` about every
    // `steps` steps of its program, so that a long statement can keep a
    // progress bar painted; `tick` returns false to end the statement with
    // an error. An empty `tick` removes the handler.
    void setProgressHandler(std::function<bool()> tick, int steps = 1000);

    QString fileName() const { return m_file; }
    bool readOnly() const { return m_readOnly; }
    // The handle, for the data layer's own statements; refused (Busy) on a
    // thread other than the one a write job's claim allows.
    sqlite3 *handle() const
    {
        checkThread();
        return m_db;
    }

private:
    Connection() = default;
    void runAfterCommit();
    void checkThread() const
    {
        if (m_claimed.load(std::memory_order_acquire))
            refuseOtherThread();
    }
    void refuseOtherThread() const;
    sqlite3 *m_db = nullptr;
    QString m_file;
    bool m_readOnly = false;
    std::atomic<bool> m_claimed {false};
    std::atomic<std::thread::id> m_owner {};
    int m_depth = 0;
    bool m_reading = false; // a read of beginRead is open
    // Callbacks waiting for the outermost commit, with the depth (1-based)
    // of the transaction or savepoint that queued them.
    std::vector<std::pair<int, std::function<void()>>> m_afterCommit;
    QStringList m_lastColumns;
    qint64 run(const QString &sql, const VariantList &params, const RawRowFn &fn, bool names);
    std::function<bool()> m_tick;
    std::function<void(std::function<void()>)> m_afterCommitRunner;
};

// An all-or-nothing unit of work on a connection: rolled back when it is
// destroyed without commit() (an exception left the block).
class Transaction
{
public:
    explicit Transaction(Connection &cn);
    ~Transaction();
    void commit();
    // See Connection::afterCommit: fn runs after the outermost commit, and is
    // dropped when this transaction (or an outer one) rolls back.
    void afterCommit(std::function<void()> fn) { m_cn.afterCommit(std::move(fn)); }
    Connection &connection() const { return m_cn; }

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_cn;
    bool m_open = true;
};

// The statements of a block read as one (Connection::beginRead); the read
// ends with the block, or earlier when something writes.
class ReadScope
{
public:
    explicit ReadScope(Connection &cn) : m_cn(cn), m_opened(cn.beginRead()) {}
    ~ReadScope();
    void end();

    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

private:
    Connection &m_cn;
    bool m_opened;
};

// The one connection of the process: vesk.kvt in the program folder, keyed
// with the installation's database password (setting db_key). Opened on
// first use, after which every registered table, column and index is brought
// up to date (Schema::ensure); it stays open until the process ends.
namespace ProcessConnection {

std::shared_ptr<Connection> get();
bool isOpen();
// Another connection of its own to the same file, opened the same way (the
// print control's data class opens one for each query).
std::shared_ptr<Connection> openFresh();
// The file that get() opens: Installation::programFile("vesk.kvt").
QString databasePath();
// Checkpoints the process connection's write-ahead log (Connection::
// checkpoint) when it is open: call it before vesk.kvt is copied.
bool checkpoint();

// On the calling thread only, get() returns cn until it is bound to nullptr
// again: a job's worker binds its read connection, so the engines and
// clsSuperData it runs read through it.
void bindThread(std::shared_ptr<Connection> cn);

// Test hook: closes and forgets the process connection, so that a test can
// switch program folders (ScopedProgramFolder) and the next get() opens the
// database of the new folder. Recordsets still open keep their own
// reference and stay readable; nothing else may use the old connection.
void resetForTests();

// Installs the guard that refuses a nested event loop (broadcast Say,
// message box, wait) while a transaction is open; done by get(), and by
// anything that opens its own connection and wants the same rule.
void installReentryGuard();

} // namespace ProcessConnection
