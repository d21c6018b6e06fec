// Data layer benchmark on a ledger of a million warehouse rows.
//
// Every figure stands beside its floor in the same run: the layer
// (SetDataBatch / AddNew / UpdateBatch, SetData, the look-ups through a
// recordset) against a raw prepared SQLite loop doing the same work, each on
// the encrypted file and on a plain SQLite file of the same content.
//
// The generated files live in $PLUME_BENCH_DIR (default: <tmp>/plume-data-bench)
// and are reused by later runs.

#include "shell/PlumeSuperData/clssuperdata.h"
#include "shell/PlumeSuperData/schema.h"

#include "platform/installation.h"

#include <QDate>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int LedgerRows = 1000000;
constexpr int InsertRows = 100000;
constexpr int OpenRows = 10000;
constexpr int LinesPerVoucher = 5;
constexpr int VouchersPerDay = 200;

const QStringList columns = {
    "hpmc", "hpcd", "hpgg", "hpsl", "hpdw", "hpdj", "hpje", "djbm", "djrq", "ckmc", "zymc",
    "fkfs", "fkje", "bz", "djid", "myid", "ckbm", "zybm", "hpbm", "djlx", "dwmc", "dwbm",
    "netmc", "netid", "hpsubdw", "hpmaindw", "hpyxq", "hpcxq", "ph", "hpyszl", "hppzwh", "fjr",
    "hpcodebar", "shpsl", "shpdj", "hpxx", "unitid", "xkzh", "kmzc", "kmmc", "unit"};

const char *const types[] = {"进货", "销售", "进货退货", "销售退货", "盘点报溢", "盘点报损", "调拨调入", "调拨调出"};
const char *const prefixes[] = {"WLJH", "WLXS", "JHTH", "XSTH", "PDBY", "PDBS", "DB", "DB"};

QDate dayOf(int voucher)
{
    return QDate(2022, 1, 1).addDays(voucher / VouchersPerDay);
}

// One voucher line, deterministic in its number.
VariantList makeRow(qint64 i)
{
    int voucher = int(i / LinesPerVoucher);
    int type = voucher % 8;
    QString unit = voucher % 2 ? "U2" : "U1";
    QDate day = dayOf(voucher);
    int serial = (voucher % VouchersPerDay) / 16 + 1;
    QString number = QString::fromUtf8(prefixes[type]) + day.toString("yyyyMMdd") + QString::number(serial) +
                     (voucher % 2 ? "b" : "a") + QString::number(type);
    QString when = day.toString("yyyy-MM-dd") + QString(" %1:%2:00").arg(8 + voucher % 10, 2, 10, QChar('0')).arg(voucher % 60, 2, 10, QChar('0'));
    int goods = int(i % 5000);
    double qty = 1 + i % 17, price = 3.5 + goods % 100;
    return {QString("药品%1").arg(goods), "某某制药厂", "10mg*24片", qty, "盒", price, qty * price,
            number, when, "本地仓库", "张三", "现金", qty * price * LinesPerVoucher, "",
            QString("D%1").arg(voucher), QString("M%1").arg(i), "001", "001", QString("HP%1").arg(goods),
            QString::fromUtf8(types[type]), "批发商", "001", "", "", "1盒=24片", "盒",
            day.addYears(2).toString("yyyy-MM-dd"), 30.0, QString("PH%1").arg(goods % 50), "药品类",
            "国药准字H0000", "李四", "", qty, price, "", unit, "XK001", "资产合计", "现金", "本单位"};
}

QString columnList()
{
    QStringList q;
    for (const QString &c : columns)
        q << "\"" + c + "\"";
    return q.join(", ");
}

void bindRaw(sqlite3_stmt *st, const VariantList &row)
{
    for (int c = 0; c < row.size(); ++c) {
        const Variant &v = row.at(c);
        if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Integer) {
            sqlite3_bind_double(st, c + 1, v.toNumber());
        } else {
            QByteArray t = v.toText().toUtf8();
            sqlite3_bind_text(st, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
}

// The floor of inserting: one prepared insert in one transaction.
void rawInsert(Connection &cn, const std::vector<VariantList> &rows)
{
    QString marks = QString("?, ").repeated(columns.size() - 1) + "?";
    QByteArray sql = QString("INSERT INTO warehouse (%1) VALUES (%2)").arg(columnList(), marks).toUtf8();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(cn.handle(), sql.constData(), -1, &st, nullptr);
    sqlite3_exec(cn.handle(), "BEGIN", nullptr, nullptr, nullptr);
    for (const VariantList &row : rows) {
        bindRaw(st, row);
        if (sqlite3_step(st) != SQLITE_DONE)
            abort();
        sqlite3_reset(st);
    }
    sqlite3_exec(cn.handle(), "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
}

qint64 scalar(Connection &cn, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(cn.handle(), sql, -1, &st, nullptr);
    qint64 v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

void fillLedger(Connection &cn)
{
    qint64 have = scalar(cn, "SELECT count(*) FROM warehouse");
    if (have >= LedgerRows)
        return;
    cn.Execute("DELETE FROM warehouse");
    const int chunk = 100000;
    for (int start = 0; start < LedgerRows; start += chunk) {
        std::vector<VariantList> rows;
        rows.reserve(chunk);
        for (int i = start; i < start + chunk; ++i)
            rows.push_back(makeRow(i));
        rawInsert(cn, rows);
    }
}

struct Files {
    std::shared_ptr<Connection> encrypted;
    std::shared_ptr<Connection> plain;
    std::vector<VariantList> newRows;
};

Files &files()
{
    static Files f;
    if (f.encrypted)
        return f;
    QString folder = qEnvironmentVariable("PLUME_BENCH_DIR", QDir::tempPath() + "/plume-data-bench");
    QDir().mkpath(folder);
    qputenv("PLUME_HOME", folder.toUtf8());
    qputenv("PLUME_DB_KEY", "plume-bench-key");
    Installation::reset();
    f.encrypted = ProcessConnection::get();
    f.plain = Connection::open(folder + "/plain.db", QString());
    Schema::ensure(*f.plain);
    fillLedger(*f.encrypted);
    fillLedger(*f.plain);
    for (int i = 0; i < InsertRows; ++i)
        f.newRows.push_back(makeRow(LedgerRows + i));
    return f;
}

Connection &pick(const benchmark::State &state)
{
    return state.range(0) ? *files().plain : *files().encrypted;
}

std::shared_ptr<Connection> pickShared(const benchmark::State &state)
{
    return state.range(0) ? files().plain : files().encrypted;
}

void label(benchmark::State &state)
{
    state.SetLabel(state.range(0) ? "plain SQLite" : "SQLCipher");
}

void dropNewRows(Connection &cn)
{
    cn.Execute("DELETE FROM warehouse WHERE _rowid_ > ?", {qint64(LedgerRows)});
}

// ---- inserting 100,000 voucher lines

void BM_InsertLayer(benchmark::State &state)
{
    Connection &cn = pick(state);
    const auto &rows = files().newRows;
    QString sql = QString("SELECT %1 FROM warehouse WHERE 0").arg(columnList());
    for (auto _ : state) {
        Recordset rs;
        rs.Open(sql, pickShared(state), LockType::BatchOptimistic);
        for (const VariantList &row : rows) {
            rs.AddNew();
            for (int c = 0; c < columns.size(); ++c)
                rs.setValue(columns.at(c), row.at(c));
        }
        rs.UpdateBatch();
        state.PauseTiming();
        rs.Close();
        dropNewRows(cn);
        state.ResumeTiming();
    }
    label(state);
}

void BM_InsertRaw(benchmark::State &state)
{
    Connection &cn = pick(state);
    for (auto _ : state) {
        rawInsert(cn, files().newRows);
        state.PauseTiming();
        dropNewRows(cn);
        state.ResumeTiming();
    }
    label(state);
}

// ---- opening 10,000 rows

const VariantList openRange = {qint64(500000), qint64(500000 + OpenRows)};

void BM_OpenLayer(benchmark::State &state)
{
    QString sql = QString("SELECT %1 FROM warehouse WHERE _rowid_ > ? AND _rowid_ <= ?").arg(columnList());
    for (auto _ : state) {
        Recordset rs;
        rs.Open(sql, pickShared(state), LockType::Optimistic, openRange);
        if (rs.RecordCount() != OpenRows)
            state.SkipWithError("wrong count");
    }
    label(state);
}

void BM_OpenRaw(benchmark::State &state)
{
    Connection &cn = pick(state);
    QByteArray sql = QString("SELECT %1 FROM warehouse WHERE _rowid_ > ? AND _rowid_ <= ?").arg(columnList()).toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(cn.handle(), sql.constData(), -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, openRange.at(0).toInt64());
        sqlite3_bind_int64(st, 2, openRange.at(1).toInt64());
        std::vector<std::vector<QVariant>> copy;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> row;
            row.reserve(columns.size());
            for (int c = 0; c < columns.size(); ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_NULL: row.emplace_back(); break;
                case SQLITE_INTEGER: row.emplace_back(qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(st, c)); break;
                default:
                    row.emplace_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                       sqlite3_column_bytes(st, c)));
                }
            }
            copy.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        if (copy.size() != size_t(OpenRows))
            state.SkipWithError("wrong count");
    }
    label(state);
}

// ---- the day's voucher count (numbering) and the number check

const char *countSql = "SELECT DISTINCT djid FROM warehouse WHERE djlx = ? AND djrq >= ? AND djrq <= ? AND unitid = ?";
const VariantList countParams = {"销售", "2023-06-01 00:00:00", "2023-06-01 23:59:59", "U2"};
const char *usedSql = "SELECT djbm FROM warehouse WHERE djbm = ? AND unitid = ?";
const VariantList usedParams = {"WLXS202306015b1", "U2"};

void lookupLayer(benchmark::State &state, const char *sql, const VariantList &params)
{
    for (auto _ : state) {
        Recordset rs;
        rs.Open(QString::fromUtf8(sql), pickShared(state), LockType::Optimistic, params);
        benchmark::DoNotOptimize(rs.RecordCount());
    }
    label(state);
}

void lookupRaw(benchmark::State &state, const char *sql, const VariantList &params)
{
    Connection &cn = pick(state);
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(cn.handle(), sql, -1, &st, nullptr);
        for (int i = 0; i < params.size(); ++i) {
            QByteArray t = params.at(i).toText().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(n);
    }
    label(state);
}

void BM_VoucherCountLayer(benchmark::State &state) { lookupLayer(state, countSql, countParams); }
void BM_VoucherCountRaw(benchmark::State &state) { lookupRaw(state, countSql, countParams); }
void BM_NumberUsedLayer(benchmark::State &state) { lookupLayer(state, usedSql, usedParams); }
void BM_NumberUsedRaw(benchmark::State &state) { lookupRaw(state, usedSql, usedParams); }

} // namespace

BENCHMARK(BM_InsertLayer)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRaw)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoucherCountLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VoucherCountRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumberUsedLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumberUsedRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
