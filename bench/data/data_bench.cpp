// Data layer benchmark on the shared bench ledger of a million voucher lines
// (bench/support/ledger.h).
//
// Every figure stands beside its floor in the same run: the layer
// (SetDataBatch / AddNew / UpdateBatch, SetData, the look-ups through a
// recordset) against a raw prepared SQLite loop doing the same work, each on
// the encrypted file (argument 0) and on a plain SQLite file of the same
// content (argument 1). The ledger and the lines to insert are made before
// any case runs. Goals: the layer within 2x the raw loops, each look-up
// under 5 ms.

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"

#include "core/PlumeSuperData/clssuperdata.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

struct Fixtures
{
    Bench::Ledger *ledger = nullptr;
    std::vector<VariantList> newRows; // lines after the ledger's last, to insert
    VariantList openRange;            // rowids of the rows to open
    VariantList countParams;          // a day's sales vouchers of one unit
    VariantList usedParams;           // a voucher number of that day and unit
};
Fixtures fixtures;

void makeFixtures()
{
    Bench::Ledger &ledger = Bench::ledger();
    fixtures.ledger = &ledger;
    const int insertRows = Bench::sized(100000, 2000);
    for (int i = 0; i < insertRows; ++i)
        fixtures.newRows.push_back(Bench::ledgerRow(ledger.rows + i));
    const qint64 middle = ledger.rows / 2;
    fixtures.openRange = {middle, middle + Bench::sized(10000, 1000)};
    // A sales voucher of unit U2 in the middle of the ledger (vouchers run
    // through the eight types in turn, odd ones belong to U2).
    const int perDay = Bench::LedgerVouchersPerDay;
    const int voucher = int(middle / Bench::LedgerLinesPerVoucher) / perDay * perDay + 65;
    const QString day = Bench::ledgerDay(voucher).toString("yyyy-MM-dd");
    fixtures.countParams = {"销售", day + " 00:00:00", day + " 23:59:59", Bench::ledgerUnit(voucher)};
    fixtures.usedParams = {Bench::ledgerVoucherNumber(voucher), Bench::ledgerUnit(voucher)};
}

std::shared_ptr<Connection> pickShared(const benchmark::State &state)
{
    return state.range(0) ? fixtures.ledger->plain : fixtures.ledger->encrypted;
}

Connection &pick(const benchmark::State &state)
{
    return *pickShared(state);
}

void label(benchmark::State &state)
{
    state.SetLabel(state.range(0) ? "plain SQLite" : "SQLCipher");
}

void dropNewRows(Connection &cn)
{
    cn.Execute("DELETE FROM warehouse WHERE _rowid_ > ?", {fixtures.ledger->rows});
}

// ---- inserting 100,000 voucher lines

void InsertLayer(benchmark::State &state)
{
    Connection &cn = pick(state);
    const QStringList &columns = Bench::ledgerColumns();
    const auto &rows = fixtures.newRows;
    QString sql = QString("SELECT %1 FROM warehouse WHERE 0").arg(Bench::ledgerColumnList());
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

void InsertRaw(benchmark::State &state)
{
    Connection &cn = pick(state);
    for (auto _ : state) {
        Bench::insertRaw(cn, fixtures.newRows);
        state.PauseTiming();
        dropNewRows(cn);
        state.ResumeTiming();
    }
    label(state);
}

// ---- opening 10,000 rows

qint64 openCount()
{
    return fixtures.openRange.at(1).toInt64() - fixtures.openRange.at(0).toInt64();
}

void OpenLayer(benchmark::State &state)
{
    QString sql =
        QString("SELECT %1 FROM warehouse WHERE _rowid_ > ? AND _rowid_ <= ?").arg(Bench::ledgerColumnList());
    for (auto _ : state) {
        Recordset rs;
        rs.Open(sql, pickShared(state), LockType::Optimistic, fixtures.openRange);
        if (rs.RecordCount() != openCount())
            state.SkipWithError("wrong count");
    }
    label(state);
}

void OpenRaw(benchmark::State &state)
{
    Connection &cn = pick(state);
    const int columns = int(Bench::ledgerColumns().size());
    QByteArray sql =
        QString("SELECT %1 FROM warehouse WHERE _rowid_ > ? AND _rowid_ <= ?").arg(Bench::ledgerColumnList()).toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(cn.handle(), sql.constData(), -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, fixtures.openRange.at(0).toInt64());
        sqlite3_bind_int64(st, 2, fixtures.openRange.at(1).toInt64());
        std::vector<std::vector<QVariant>> copy;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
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
        if (qint64(copy.size()) != openCount())
            state.SkipWithError("wrong count");
    }
    label(state);
}

// ---- the day's voucher count (numbering) and the number check

const char *countSql = "SELECT DISTINCT djid FROM warehouse WHERE djlx = ? AND djrq >= ? AND djrq <= ? AND unitid = ?";
const char *usedSql = "SELECT djbm FROM warehouse WHERE djbm = ? AND unitid = ?";

void lookupLayer(benchmark::State &state, const char *sql, const VariantList &params)
{
    for (auto _ : state) {
        Recordset rs;
        rs.Open(QString::fromUtf8(sql), pickShared(state), LockType::Optimistic, params);
        if (rs.RecordCount() == 0)
            state.SkipWithError("the look-up found nothing");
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

void VoucherCountLayer(benchmark::State &state) { lookupLayer(state, countSql, fixtures.countParams); }
void VoucherCountRaw(benchmark::State &state) { lookupRaw(state, countSql, fixtures.countParams); }
void NumberUsedLayer(benchmark::State &state) { lookupLayer(state, usedSql, fixtures.usedParams); }
void NumberUsedRaw(benchmark::State &state) { lookupRaw(state, usedSql, fixtures.usedParams); }

} // namespace

// An insert of 100,000 lines takes seconds: one per repetition.
BENCHMARK(InsertLayer)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertRaw)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(VoucherCountLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(VoucherCountRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(NumberUsedLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(NumberUsedRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        makeFixtures();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the bench ledger could not be opened: %s\n", e.what());
        return 1;
    }
    for (const auto &[file, arg] : {std::pair{"encrypted", "/0"}, std::pair{"plain", "/1"}}) {
        const std::string f = file, a = arg;
        Bench::ratioGoal("data/insert-" + f, "InsertLayer" + a, "InsertRaw" + a, 2);
        Bench::ratioGoal("data/open-" + f, "OpenLayer" + a, "OpenRaw" + a, 2);
        Bench::ratioGoal("data/voucher-count-" + f, "VoucherCountLayer" + a, "VoucherCountRaw" + a, 2);
        Bench::ratioGoal("data/number-used-" + f, "NumberUsedLayer" + a, "NumberUsedRaw" + a, 2);
        Bench::timeGoal("data/voucher-count-" + f, "VoucherCountLayer" + a, 5);
        Bench::timeGoal("data/number-used-" + f, "NumberUsedLayer" + a, 5);
    }
    return Bench::run(argc, argv);
}
