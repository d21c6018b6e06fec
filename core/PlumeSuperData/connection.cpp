#include "connection.h"

#include "schema.h"
#include "sqlutil.h"

#include "platform/installation.h"
#include "platform/nestedloop.h"
#include "platform/vbhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SqlUtil {

void fail(sqlite3 *db, int rc, const QString &context)
{
    int primary = rc & 0xff;
    QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    QString where = context.isEmpty() ? QString() : context + QStringLiteral("：");
    switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DataError(DataError::Kind::Busy,
                        QStringLiteral("数据库正被其他程序使用，请稍后再试（%1）").arg(detail));
    case SQLITE_INTERRUPT:
        throw DataError(DataError::Kind::Interrupted, QStringLiteral("操作已取消"));
    case SQLITE_CORRUPT:
        throw DataError(DataError::Kind::NotDatabase,
                        QStringLiteral("数据库文件已经损坏，无法读取（%1）").arg(detail));
    case SQLITE_NOTADB:
        throw DataError(DataError::Kind::NotDatabase,
                        QStringLiteral("无法打开数据库：数据库密码不正确，或者文件不是本系统的数据库"));
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        throw DataError(DataError::Kind::CannotOpen,
                        QStringLiteral("无法打开数据库文件（%1）").arg(detail));
    default:
        throw DataError(DataError::Kind::General, QStringLiteral("数据库操作失败：%1%2").arg(where, detail));
    }
}

sqlite3_stmt *prepare(sqlite3 *db, const QByteArray &sql, const char **tail)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, tail);
    if (rc != SQLITE_OK) {
        if (st)
            sqlite3_finalize(st);
        fail(db, rc);
    }
    return st;
}

void bindOne(sqlite3_stmt *st, int position, const Variant &v)
{
    int rc = SQLITE_OK;
    switch (v.type()) {
    case Variant::Type::Null:
        rc = sqlite3_bind_null(st, position);
        break;
    case Variant::Type::Boolean:
        rc = sqlite3_bind_int(st, position, v.toBool() ? 1 : 0);
        break;
    case Variant::Type::Integer:
        rc = sqlite3_bind_int64(st, position, v.toInt64());
        break;
    case Variant::Type::Double:
        rc = sqlite3_bind_double(st, position, v.toNumber());
        break;
    case Variant::Type::Date: {
        QByteArray t = vb::dateTimeText(v.toDate()).toUtf8();
        rc = sqlite3_bind_text(st, position, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::Object:
        throw DataError(DataError::Kind::TypeMismatch, QStringLiteral("对象不能作为查询参数"));
    case Variant::Type::Empty:
    case Variant::Type::Text: {
        QByteArray t = v.toText().toUtf8();
        rc = sqlite3_bind_text(st, position, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        fail(sqlite3_db_handle(st), rc);
}

int bind(sqlite3_stmt *st, const VariantList &params, int offset, int first)
{
    int count = sqlite3_bind_parameter_count(st) - first + 1;
    int i = 0;
    for (; i < count && offset + i < params.size(); ++i)
        bindOne(st, first + i, params.at(offset + i));
    return i;
}

Variant readColumn(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return Variant::null();
    case SQLITE_INTEGER:
        return Variant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(st, i));
    default: {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        int len = sqlite3_column_bytes(st, i);
        return Variant(QString::fromUtf8(t, len));
    }
    }
}

void runToEnd(sqlite3 *db, sqlite3_stmt *st)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(db, rc);
}

QString quoteName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace SqlUtil

using namespace SqlUtil;

std::shared_ptr<Connection> Connection::open(const QString &file, const QString &key, int busyTimeoutMs,
                                             Access access)
{
    std::shared_ptr<Connection> cn(new Connection);
    cn->m_file = file;
    cn->m_readOnly = access == Access::ReadOnly;
    QByteArray path = file.toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &cn->m_db,
                             cn->m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
        QString detail = cn->m_db ? QString::fromUtf8(sqlite3_errmsg(cn->m_db)) : QString();
        throw DataError(DataError::Kind::CannotOpen,
                        QStringLiteral("无法打开数据库文件 %1（%2）").arg(file, detail));
    }
    sqlite3_extended_result_codes(cn->m_db, 1);
    if (!key.isEmpty()) {
        // The key goes through the key call only: never into SQL text.
        QByteArray k = key.toUtf8();
        rc = sqlite3_key(cn->m_db, k.constData(), int(k.size()));
        k.fill('\0');
        if (rc != SQLITE_OK)
            fail(cn->m_db, rc);
    }
    sqlite3_busy_timeout(cn->m_db, busyTimeoutMs);
    // Reading the schema proves the key (SQLCipher decrypts the first page
    // here); nothing is written, so a wrong key leaves the file as it was.
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(cn->m_db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc == SQLITE_ROW)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        fail(cn->m_db, rc);
    return cn;
}

namespace {

// The prepared statements of the texts forEachRow ran last on one
// connection, reset between uses. A text in use (a row function that runs
// the same text again) gets a statement of its own for that run.
class KeptStatements
{
public:
    static constexpr int Capacity = 48;

    ~KeptStatements()
    {
        for (const Kept &k : std::as_const(m_kept))
            sqlite3_finalize(k.st);
    }

    // A statement of the text, ready to bind; `kept` tells whether it is
    // handed back (giveBack) or finalised by the caller.
    sqlite3_stmt *take(sqlite3 *db, const QByteArray &sql, bool &kept)
    {
        auto it = m_kept.find(sql);
        if (it != m_kept.end()) {
            kept = !it->busy;
            if (kept) {
                it->busy = true;
                it->used = ++m_clock;
                return it->st;
            }
            return prepare(db, sql);
        }
        sqlite3_stmt *st = prepare(db, sql);
        if (m_kept.size() >= Capacity)
            dropOldest();
        m_kept.insert(sql, Kept{st, ++m_clock, true});
        kept = true;
        return st;
    }

    void giveBack(const QByteArray &sql)
    {
        auto it = m_kept.find(sql);
        if (it == m_kept.end())
            return;
        sqlite3_reset(it->st);
        sqlite3_clear_bindings(it->st);
        it->busy = false;
    }

private:
    struct Kept
    {
        sqlite3_stmt *st = nullptr;
        quint64 used = 0;
        bool busy = false;
    };

    void dropOldest()
    {
        auto oldest = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (!it->busy && (oldest == m_kept.end() || it->used < oldest->used))
                oldest = it;
        if (oldest == m_kept.end())
            return;
        sqlite3_finalize(oldest->st);
        m_kept.erase(oldest);
    }

    QHash<QByteArray, Kept> m_kept;
    quint64 m_clock = 0;
};

// Each open connection's kept statements, by its handle. A connection may
// be used from a worker thread: taking and handing back hold the lock, the
// steps in between run on a statement no other caller is given.
std::mutex g_keptLock;
std::unordered_map<sqlite3 *, std::unique_ptr<KeptStatements>> g_kept;

sqlite3_stmt *takeKept(sqlite3 *db, const QByteArray &sql, bool &kept)
{
    std::lock_guard<std::mutex> lock(g_keptLock);
    auto &k = g_kept[db];
    if (!k)
        k = std::make_unique<KeptStatements>();
    return k->take(db, sql, kept);
}

void giveBackKept(sqlite3 *db, const QByteArray &sql)
{
    std::lock_guard<std::mutex> lock(g_keptLock);
    const auto it = g_kept.find(db);
    if (it != g_kept.end())
        it->second->giveBack(sql);
}

} // namespace

namespace {
// The connection whose read of beginRead this thread has open.
thread_local Connection *t_reading = nullptr;
} // namespace

Connection::~Connection()
{
    if (t_reading == this)
        t_reading = nullptr;
    if (!m_db)
        return;
    {
        // Every statement finalised before the file closes.
        std::lock_guard<std::mutex> lock(g_keptLock);
        g_kept.erase(m_db);
    }
    sqlite3_close_v2(m_db);
}

void Connection::setProgressHandler(std::function<bool()> tick, int steps)
{
    m_tick = std::move(tick);
    if (!m_tick) {
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        m_db, steps,
        [](void *self) -> int {
            // SQLite calls back from C: nothing may be thrown through it.
            try {
                return static_cast<Connection *>(self)->m_tick() ? 0 : 1;
            } catch (...) {
                return 1;
            }
        },
        this);
}

int Connection::Execute(const QString &sql, const VariantList &params)
{
    checkThread();
    endRead();
    QByteArray text = sql.toUtf8();
    const char *rest = text.constData();
    const char *end = rest + text.size();
    int used = 0;
    int changed = 0;
    // Several statements in one text run all or nothing.
    std::unique_ptr<Transaction> tx;
    while (rest < end) {
        const char *tail = nullptr;
        sqlite3_stmt *raw = nullptr;
        int rc = sqlite3_prepare_v2(m_db, rest, int(end - rest), &raw, &tail);
        if (rc != SQLITE_OK) {
            if (raw)
                sqlite3_finalize(raw);
            fail(m_db, rc);
        }
        rest = tail;
        if (!raw)
            continue; // only blanks or comments were left
        Statement st(raw);
        if (!tx && QByteArray(rest, int(end - rest)).trimmed().size() > 0)
            tx = std::make_unique<Transaction>(*this);
        if (used + sqlite3_bind_parameter_count(raw) > params.size())
            throw DataError(DataError::Kind::General,
                            QStringLiteral("语句需要的参数多于给出的 %1 个").arg(params.size()));
        used += bind(raw, params, used);
        runToEnd(m_db, raw);
        changed = sqlite3_changes(m_db);
    }
    if (used != params.size())
        throw DataError(DataError::Kind::General,
                        QStringLiteral("语句需要 %1 个参数，却给了 %2 个").arg(used).arg(params.size()));
    if (tx)
        tx->commit();
    return changed;
}

Variant Connection::firstValue(const QString &sql, const VariantList &params)
{
    Variant out;
    forEachRow(sql, params, [&](const VariantList &row) {
        out = row.value(0);
        return false;
    });
    return out;
}

qint64 Connection::forEachRow(const QString &sql, const VariantList &params, const RowFn &fn)
{
    VariantList row;
    return run(sql, params, [&](sqlite3_stmt *st) {
        const int columns = sqlite3_column_count(st);
        row.clear();
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(readColumn(st, i));
        return fn(row);
    }, true);
}

Variant Connection::columnValue(sqlite3_stmt *row, int column)
{
    return readColumn(row, column);
}

qint64 Connection::forEachRawRow(const QString &sql, const VariantList &params, const RawRowFn &fn)
{
    return run(sql, params, fn, false);
}

qint64 Connection::run(const QString &sql, const VariantList &params, const RawRowFn &fn, bool names)
{
    checkThread();
    const QByteArray text = sql.toUtf8();
    bool kept = false;
    Statement st(takeKept(m_db, text, kept));
    struct HandBack
    {
        Statement &st;
        bool kept;
        sqlite3 *db;
        const QByteArray &text;
        ~HandBack()
        {
            if (kept) {
                giveBackKept(db, text);
                st.st = nullptr; // kept, not finalised
            }
        }
    } handBack{st, kept, m_db, text};
    if (m_reading && !sqlite3_stmt_readonly(st.st))
        endRead(); // a write never joins a read of beginRead
    const int needed = sqlite3_bind_parameter_count(st.st);
    if (needed != params.size())
        throw DataError(DataError::Kind::General,
                        QStringLiteral("语句需要 %1 个参数，却给了 %2 个").arg(needed).arg(params.size()));
    bind(st.st, params, 0);
    if (names) {
        const int columns = sqlite3_column_count(st.st);
        m_lastColumns.clear();
        for (int i = 0; i < columns; ++i)
            m_lastColumns.append(QString::fromUtf8(sqlite3_column_name(st.st, i)));
    }
    qint64 seen = 0;
    int rc;
    while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {
        ++seen;
        if (!fn(st.st))
            return seen;
    }
    if (rc != SQLITE_DONE)
        fail(m_db, rc);
    return seen;
}

namespace {
// Outermost transactions this thread has open, on any connection.
thread_local int g_openTransactions = 0;

void execRaw(sqlite3 *db, const QString &sql)
{
    QByteArray text = sql.toUtf8();
    int rc = sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
}
} // namespace

bool Connection::beginRead()
{
    checkThread();
    if (m_reading || m_depth > 0 || m_claimed.load(std::memory_order_acquire) || !sqlite3_get_autocommit(m_db))
        return false;
    if (t_reading)
        t_reading->endRead(); // one read open per thread
    forEachRawRow(QStringLiteral("BEGIN"), {}, [](sqlite3_stmt *) { return true; });
    m_reading = true;
    t_reading = this;
    return true;
}

void Connection::endRead()
{
    if (!m_reading)
        return;
    m_reading = false;
    if (t_reading == this)
        t_reading = nullptr;
    if (!sqlite3_get_autocommit(m_db))
        forEachRawRow(QStringLiteral("COMMIT"), {}, [](sqlite3_stmt *) { return true; });
}

void Connection::endThreadRead()
{
    if (t_reading)
        t_reading->endRead();
}

ReadScope::~ReadScope()
{
    try {
        end();
    } catch (...) {
        // A read that cannot end (the file is gone) ends with the
        // connection: nothing is written in it.
    }
}

void ReadScope::end()
{
    if (m_opened && m_cn.reading())
        m_cn.endRead();
    m_opened = false;
}

void Connection::BeginTrans()
{
    checkThread();
    endRead();
    if (m_depth == 0) {
        // A writer takes the write lock at once (no deadlock between two
        // writers that both read first); a reader only reads.
        execRaw(m_db, m_readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        ++g_openTransactions;
    } else {
        execRaw(m_db, QStringLiteral("SAVEPOINT plume_sp%1").arg(m_depth));
    }
    ++m_depth;
}

void Connection::CommitTrans()
{
    checkThread();
    if (m_depth == 0)
        throw DataError(DataError::Kind::General, QStringLiteral("没有活动的事务"));
    if (m_depth == 1) {
        execRaw(m_db, QStringLiteral("COMMIT"));
        --m_depth;
        --g_openTransactions;
        runAfterCommit();
        return;
    }
    execRaw(m_db, QStringLiteral("RELEASE plume_sp%1").arg(m_depth - 1));
    --m_depth;
    // What the released savepoint queued now belongs to the enclosing level:
    // a rollback there drops it.
    for (auto &entry : m_afterCommit)
        entry.first = qMin(entry.first, m_depth);
}

void Connection::RollbackTrans()
{
    checkThread();
    if (m_depth == 0)
        throw DataError(DataError::Kind::General, QStringLiteral("没有活动的事务"));
    const int level = m_depth--;
    std::erase_if(m_afterCommit, [level](const auto &entry) { return entry.first >= level; });
    if (m_depth == 0) {
        --g_openTransactions;
        if (!sqlite3_get_autocommit(m_db))
            execRaw(m_db, QStringLiteral("ROLLBACK"));
    } else {
        execRaw(m_db, QStringLiteral("ROLLBACK TO plume_sp%1; RELEASE plume_sp%1").arg(m_depth));
    }
}

void Connection::afterCommit(std::function<void()> fn)
{
    if (!fn)
        return;
    if (m_depth == 0) {
        fn();
        return;
    }
    m_afterCommit.emplace_back(m_depth, std::move(fn));
}

void Connection::setAfterCommitRunner(std::function<void(std::function<void()>)> runner)
{
    m_afterCommitRunner = std::move(runner);
}

void Connection::runAfterCommit()
{
    // Each callback runs once, in the order queued, with no transaction
    // open; one that throws does not keep the others from running.
    auto pending = std::exchange(m_afterCommit, {});
    if (m_afterCommitRunner) {
        for (auto &entry : pending)
            m_afterCommitRunner(std::move(entry.second));
        return;
    }
    std::exception_ptr first;
    for (auto &entry : pending) {
        try {
            entry.second();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

bool Connection::anyTransactionOpen()
{
    return g_openTransactions > 0;
}

void Connection::refuseOtherThread() const
{
    if (m_owner.load(std::memory_order_acquire) == std::this_thread::get_id())
        return;
    throw DataError(DataError::Kind::Busy, QStringLiteral("数据库正在进行一项长时间的工作，请稍后再试"));
}

void Connection::claimForWorker()
{
    checkThread();
    endRead();
    if (m_depth > 0)
        throw DataError(DataError::Kind::Busy, QStringLiteral("程序错误：事务尚未结束时不能开始后台的写入工作"));
    m_owner.store(std::thread::id(), std::memory_order_release);
    m_claimed.store(true, std::memory_order_release);
}

void Connection::adopt()
{
    m_owner.store(std::this_thread::get_id(), std::memory_order_release);
}

void Connection::release()
{
    m_claimed.store(false, std::memory_order_release);
    m_owner.store(std::thread::id(), std::memory_order_release);
}

void Connection::resetForReuse()
{
    checkThread();
    setProgressHandler({});
    m_afterCommitRunner = {};
    m_afterCommit.clear();
    if (t_reading == this)
        t_reading = nullptr;
    m_reading = false;
    if (m_depth > 0 || !sqlite3_get_autocommit(m_db)) {
        if (m_depth > 0)
            --g_openTransactions;
        m_depth = 0;
        execRaw(m_db, QStringLiteral("ROLLBACK"));
    }
    QStringList drops;
    forEachRow(QStringLiteral("SELECT type, name FROM sqlite_temp_master WHERE type IN ('table', 'view')"), {},
               [&drops](const VariantList &row) {
                   drops << QStringLiteral("DROP %1 IF EXISTS temp.%2")
                                .arg(row.at(0).toText().toUpper(), quoteName(row.at(1).toText()));
                   return true;
               });
    forEachRow(QStringLiteral("PRAGMA database_list"), {}, [&drops](const VariantList &row) {
        const QString name = row.value(1).toText();
        if (name != QLatin1String("main") && name != QLatin1String("temp"))
            drops << QStringLiteral("DETACH DATABASE %1").arg(quoteName(name));
        return true;
    });
    for (const QString &sql : std::as_const(drops))
        execRaw(m_db, sql);
}

void Connection::interrupt()
{
    sqlite3_interrupt(m_db);
}

bool Connection::checkpoint()
{
    checkThread();
    endRead();
    int logged = 0, moved = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &moved);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return false;
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return true;
}

Transaction::Transaction(Connection &cn) : m_cn(cn)
{
    m_cn.BeginTrans();
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        m_cn.RollbackTrans();
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    const int depth = m_cn.transactionDepth();
    try {
        m_cn.CommitTrans();
    } catch (...) {
        // A commit that failed (another writer held the file) leaves the
        // transaction open: roll it back so nothing half-done remains. (When
        // the commit went through and an after-commit callback threw, the
        // depth has dropped and there is nothing to roll back.)
        if (m_cn.transactionDepth() == depth) {
            try {
                m_cn.RollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
}

namespace ProcessConnection {

namespace {
std::shared_ptr<Connection> &instance()
{
    static std::shared_ptr<Connection> cn;
    return cn;
}
} // namespace

namespace {
// A first start makes the database under another name, owner-only, and moves
// it into place only once its tables and shipped rows are written: a start
// interrupted at any point leaves either no database (the next start begins
// again) or a whole one, never an empty or half-made file.
void createDatabase(const QString &path, const QString &key)
{
    const QString part = path + QStringLiteral("-new");
    for (const QString &leftover : {part, part + QStringLiteral("-journal")})
        QFile::remove(leftover);
    const QByteArray partName = QFile::encodeName(part);
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DataError(DataError::Kind::CannotOpen,
                        QStringLiteral("无法建立数据库文件 %1（%2）").arg(part, QString::fromLocal8Bit(strerror(errno))));
    ::close(fd);
    {
        std::shared_ptr<Connection> made = Connection::open(part, key);
        Schema::registerAllTables();
        Schema::ensure(*made);
    }
    const int file = ::open(partName.constData(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        ::fsync(file);
        ::close(file);
    }
    // A log or journal left beside a database that is no longer there (it
    // was moved away while a program held it, or that program was killed)
    // belongs to that file: SQLite would read it into the new one. The log
    // is kept under another name, next to where its file was.
    QFile::remove(path + QStringLiteral("-shm"));
    if (QFile::exists(path + QStringLiteral("-wal"))) {
        QFile::remove(path + QStringLiteral("-wal.orphan"));
        QFile::rename(path + QStringLiteral("-wal"), path + QStringLiteral("-wal.orphan"));
    }
    if (QFile::exists(path + QStringLiteral("-journal"))) {
        QFile::remove(path + QStringLiteral("-journal.orphan"));
        QFile::rename(path + QStringLiteral("-journal"), path + QStringLiteral("-journal.orphan"));
    }
    if (::rename(partName.constData(), QFile::encodeName(path).constData()) != 0)
        throw DataError(DataError::Kind::CannotOpen,
                        QStringLiteral("无法建立数据库文件 %1（%2）").arg(path, QString::fromLocal8Bit(strerror(errno))));
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
} // namespace

// The write-ahead log: a job's read connection reads the last committed
// state while the process connection writes, and a writer never waits for
// readers. The mode is kept in the file, so every later connection to it
// (another program, a job's reader) uses it too; the file stays one valid
// SQLCipher database (a connection that closes last moves the log into it
// and removes it). Set only once the key is proven, so a file that does not
// open is left untouched. When another program holds the file in the old
// mode, the process works on in it.
static void useWriteAheadLog(Connection &cn)
{
    QString mode;
    cn.forEachRow(QStringLiteral("PRAGMA main.journal_mode = WAL"), {}, [&mode](const VariantList &row) {
        mode = row.value(0).toText();
        return false;
    });
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        qWarning("vesk.kvt stays in journal mode %s: another program holds it", qPrintable(mode));
}

QString databasePath()
{
    return Installation::programFile(QStringLiteral("vesk.kvt"));
}

std::shared_ptr<Connection> openFresh()
{
    QString key;
    try {
        key = Installation::databaseKey();
    } catch (const InstallationError &e) {
        throw DataError(DataError::Kind::CannotOpen, e.message());
    }
    if (key.isEmpty())
        throw DataError(DataError::Kind::CannotOpen, QStringLiteral("没有设置数据库密码"));
    installReentryGuard();
    const QString path = databasePath();
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno != ENOENT)
            throw DataError(DataError::Kind::CannotOpen,
                            QStringLiteral("无法打开数据库文件 %1（%2）").arg(path, QString::fromLocal8Bit(strerror(errno))));
        createDatabase(path, key);
    } else if (!S_ISREG(st.st_mode)) {
        throw DataError(DataError::Kind::CannotOpen, QStringLiteral("数据库文件 %1 不是普通文件").arg(path));
    } else if (st.st_size == 0) {
        // A missing file is a first start; an empty one is damage, never
        // silently made into a new database.
        throw DataError(DataError::Kind::NotDatabase,
                        QStringLiteral("数据库文件 %1 是空的（0 字节），已经损坏：请从备份恢复，"
                                       "或者把它移走后重新启动以建立新的数据库")
                            .arg(path));
    }
    std::shared_ptr<Connection> opened = Connection::open(path, key);
    useWriteAheadLog(*opened);
    Schema::registerAllTables();
    Schema::ensure(*opened);
    return opened;
}

bool checkpoint()
{
    std::shared_ptr<Connection> &cn = instance();
    return !cn || cn->checkpoint();
}

namespace {
thread_local std::shared_ptr<Connection> t_bound;
} // namespace

void bindThread(std::shared_ptr<Connection> cn)
{
    t_bound = std::move(cn);
}

std::shared_ptr<Connection> get()
{
    if (t_bound)
        return t_bound;
    std::shared_ptr<Connection> &cn = instance();
    if (!cn)
        cn = openFresh();
    return cn;
}

void installReentryGuard()
{
    NestedLoop::setGuard([](NestedLoop::Kind kind) {
        // A read of beginRead does not wait for a window: it ends here.
        Connection::endThreadRead();
        if (!Connection::anyTransactionOpen())
            return;
        const QString message = QStringLiteral("程序错误：事务尚未结束时不能显示%1，操作已取消")
                                    .arg(NestedLoop::describe(kind));
        NestedLoop::reportRefusal(message);
        throw DataError(DataError::Kind::Reentry, message);
    });
}

bool isOpen()
{
    return bool(instance());
}

void resetForTests()
{
    instance().reset();
}

} // namespace ProcessConnection
