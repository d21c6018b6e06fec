/*
 * Computes voucher lines from their numbers alone and keeps them in two SQLite files that later
 * runs reuse. ledger() points the process at its folder, takes a lock and, when no stamp file
 * matches, has fill() pass ledgerRow's lines to insertRaw for both files. The stamp is written
 * last, so an interrupted making leaves none and is begun again. The rows depend on scale() and
 * the line number, so a change to their formulas needs a higher GeneratorVersion. insertRaw and
 * postRaw also serve benchmarks as plain SQLite floors.
 */
#include "ledger.h"

#include "benchsupport.h"

#include "platform/installation.h"
#include "core/PlumeSuperData/schema.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

namespace Bench {

namespace {

// Raise when the rows change, so that older files are made again.
constexpr int GeneratorVersion = 1;

// Indexed, like prefixes, by voucher % 8, so both arrays must keep the same order. The last two
// types share the prefix DB; the type digit that ends a voucher number tells them apart.
const char *const types[] = {"进货", "销售", "进货退货", "销售退货", "盘点报溢", "盘点报损", "调拨调入", "调拨调出"};
const char *const prefixes[] = {"WLJH", "WLXS", "JHTH", "XSTH", "PDBY", "PDBS", "DB", "DB"};

// The usual ledger's length, of which a longer one holds scale() times.
qint64 usualRows()
{
    return sized<qint64>(1000000, 20000);
}

// The remainder of n / d taken towards minus infinity: never negative.
qint64 remainder(qint64 n, qint64 d)
{
    // C++'s % takes the sign of n: -3 % 10 is -3, and adding 10 gives 7. The second % brings 3 +
    // 10 = 13 back to 3. d must be positive.
    return (n % d + d) % d;
}

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Both files get the same rows, made once, a chunk at a time.
void fill(Connection &encrypted, Connection &plain, qint64 rows)
{
    const qint64 chunk = 100000;
    // A chunk bounds the rows held in memory and is one transaction in each file. The last may be
    // shorter: 20,000 rows take a single pass.
    for (qint64 start = 0; start < rows; start += chunk) {
        std::vector<VariantList> lines;
        for (qint64 i = start; i < std::min(rows, start + chunk); ++i)
            lines.push_back(ledgerRow(i));
        insertRaw(encrypted, lines);
        insertRaw(plain, lines);
    }
}

} // namespace

const QStringList &ledgerColumns()
{
    // ledgerRow gives its values by position, so a column added or moved here must be added or
    // moved there too; stockledger.cpp finds its columns by name.
    static const QStringList columns = {
        "hpmc", "hpcd", "hpgg", "hpsl", "hpdw", "hpdj", "hpje", "djbm", "djrq", "ckmc", "zymc",
        "fkfs", "fkje", "bz", "djid", "myid", "ckbm", "zybm", "hpbm", "djlx", "dwmc", "dwbm",
        "netmc", "netid", "hpsubdw", "hpmaindw", "hpyxq", "hpcxq", "ph", "hpyszl", "hppzwh", "fjr",
        "hpcodebar", "shpsl", "shpdj", "hpxx", "unitid", "xkzh", "kmzc", "kmmc", "unit"};
    return columns;
}

QString ledgerColumnList()
{
    QStringList q;
    for (const QString &c : ledgerColumns())
        q << "\"" + c + "\"";
    return q.join(", ");
}

qint64 ledgerOlderLines()
{
    return (scale() - 1) * usualRows();
}

// The older lines are whole days of whole vouchers, so a voucher's type,
// unit and place in its day are the same as in the usual ledger.
QDate ledgerDay(int voucher)
{
    // With 1,000,000 usual lines and scale 2, the older lines are 1,000,000 / 5 / 200 = 1,000
    // days, so voucher 200,000 falls on 2022-01-01.
    return QDate(2022, 1, 1).addDays(voucher / LedgerVouchersPerDay -
                                     ledgerOlderLines() / LedgerLinesPerVoucher / LedgerVouchersPerDay);
}

QString ledgerUnit(int voucher)
{
    return voucher % 2 ? QStringLiteral("U2") : QStringLiteral("U1");
}

QString ledgerVoucherNumber(int voucher)
{
    const int type = voucher % 8;
    // The serial moves on after every 16 vouchers of a day. At scale 1 voucher 17 has type 1 and
    // serial 17 / 16 + 1 = 2, which gives WLXS202201012b1.
    const int serial = (voucher % LedgerVouchersPerDay) / 16 + 1;
    return QString::fromUtf8(prefixes[type]) + ledgerDay(voucher).toString("yyyyMMdd") + QString::number(serial) +
           (voucher % 2 ? "b" : "a") + QString::number(type);
}

VariantList ledgerRow(qint64 i)
{
    const int voucher = int(i / LedgerLinesPerVoucher);
    const int type = voucher % 8;
    const QDate day = ledgerDay(voucher);
    // The values follow from the line's number in the usual ledger.
    const qint64 line = i - ledgerOlderLines();
    // Counted from the usual ledger's first voucher, so that a line keeps its time of day at every
    // scale: voucher 123 gives hour 8 + 3 and minute 3, 11:03.
    const qint64 usualVoucher = voucher - ledgerOlderLines() / LedgerLinesPerVoucher;
    const QString when = day.toString("yyyy-MM-dd") + QString(" %1:%2:00")
                                                          .arg(8 + remainder(usualVoucher, 10), 2, 10, QChar('0'))
                                                          .arg(remainder(usualVoucher, 60), 2, 10, QChar('0'));
    const int goods = int(remainder(line, 5000));
    const double qty = 1 + remainder(line, 17), price = 3.5 + goods % 100;
    return {QString("药品%1").arg(goods), "某某制药厂", "10mg*24片", qty, "盒", price, qty * price,
            ledgerVoucherNumber(voucher), when, "本地仓库", "张三", "现金", qty * price * LedgerLinesPerVoucher, "",
            QString("D%1").arg(voucher), QString("M%1").arg(i), "001", "001", QString("HP%1").arg(goods),
            QString::fromUtf8(types[type]), "批发商", "001", "", "", "1盒=24片", "盒",
            day.addYears(2).toString("yyyy-MM-dd"), 30.0, QString("PH%1").arg(goods % 50), "药品类",
            "国药准字H0000", "李四", "", qty, price, "", ledgerUnit(voucher), "XK001", "资产合计", "现金", "本单位"};
}

void bindRow(sqlite3_stmt *st, const VariantList &row)
{
    for (int c = 0; c < row.size(); ++c) {
        const Variant &v = row.at(c);
        if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Integer) {
            sqlite3_bind_double(st, c + 1, v.toNumber());
        } else {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as t is gone before the statement is
            // stepped.
            const QByteArray t = v.toText().toUtf8();
            sqlite3_bind_text(st, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
}

void insertRaw(Connection &cn, const std::vector<VariantList> &rows)
{
    const QString marks = QString("?, ").repeated(ledgerColumns().size() - 1) + "?";
    const QByteArray sql = QString("INSERT INTO warehouse (%1) VALUES (%2)").arg(ledgerColumnList(), marks).toUtf8();
    sqlite3 *db = cn.handle();
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db, "prepare");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (const VariantList &row : rows) {
        bindRow(st, row);
        const int rc = sqlite3_step(st);
        // A failed row takes its whole batch back; check then throws, as rc is not DONE.
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(st);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            check(rc, db, "insert");
        }
        // SQLite refuses new bindings on a stepped statement until it is reset.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

void postRaw(Connection &cn, const QString &columnList, const std::vector<VariantList> &rows, const QString &draftId)
{
    // The marks are counted on the first row, so each row needs as many values as columnList has
    // names.
    const int columns = rows.empty() ? 0 : int(rows.front().size());
    const QString marks = QString("?, ").repeated(qMax(0, columns - 1)) + "?";
    const QByteArray insert = QString("INSERT INTO warehouse (%1) VALUES (%2)").arg(columnList, marks).toUtf8();
    const QByteArray id = draftId.toUtf8();
    sqlite3 *db = cn.handle();
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr), db, "prepare");
    for (const VariantList &row : rows) {
        bindRow(st, row);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_stmt *del = nullptr;
    check(sqlite3_prepare_v2(db, "DELETE FROM warehouse_cg WHERE djid = ?", -1, &del, nullptr), db, "prepare");
    sqlite3_bind_text(del, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_step(del);
    sqlite3_finalize(del);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

QString useHome(const QString &folder, bool fresh, const QByteArray &key)
{
    if (fresh)
        QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Both variables are set before the reset, so that an installation looked up after it finds
    // them.
    qputenv("PLUME_HOME", folder.toUtf8());
    qputenv("PLUME_DB_KEY", key);
    Installation::reset();
    return folder;
}

Ledger &ledger()
{
    static Ledger l;
    if (l.encrypted)
        return l;
    const QString folder = useHome(dataDir() + QStringLiteral("/ledger"), false);
    l.rows = usualRows() * scale();

    QLockFile lock(folder + QStringLiteral("/making.lock"));
    // A stale time of 0 keeps a waiting process from taking the lock over for its age, however
    // long the rows take to make.
    lock.setStaleLockTime(0);
    lock.lock();
    // The row count and version are in the name, so a change of mode, scale or version finds no
    // stamp and the files are made again.
    const QString done = folder + QStringLiteral("/ledger-%1-v%2.done").arg(l.rows).arg(GeneratorVersion);
    const bool ready = QFile::exists(done);
    if (!ready) {
        // Must run before the connections open these files. "*.done" takes the stamp of
        // masters.cpp along, whose tables live in vesk.kvt and so have to be made again too.
        for (const QString &f : QDir(folder).entryList({"*.done", "vesk.kvt*", "plain.db*"}, QDir::Files))
            QFile::remove(folder + "/" + f);
        std::fprintf(stderr, "making the bench ledger of %lld rows in %s\n", l.rows, qPrintable(folder));
    }
    l.encrypted = ProcessConnection::get();
    l.plain = Connection::open(folder + QStringLiteral("/plain.db"), QString());
    Schema::ensure(*l.plain);
    if (!ready) {
        fill(*l.encrypted, *l.plain, l.rows);
        QFile stamp(done);
        stamp.open(QIODevice::WriteOnly);
    }
    return l;
}

} // namespace Bench
