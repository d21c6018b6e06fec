// The common helpers on the shared bench ledger of a million voucher lines
// (bench/support/ledger.h), each beside its floor, the raw SQLite doing the
// same work, in the same run, on the encrypted file:
//   DayNumber    GetNextVoucherNumber for a day with 25 purchases of the unit
//                (floor: the day's count, then the check of the number)
//   NumberCheck  IsVoucherNumberUsed on a taken number (floor: the look-up)
//   BatchList    a window's batch list (mOften::StockBatchList, which reads
//                the unit and network from the hub at the window's first
//                list, made before the timing) of a goods item of 2,000 rows,
//                about half of them after the newest closing (floor: the
//                closing time, then the grouped sums per batch, on
//                statements prepared once, Bench::BatchFloor)
// The day's number and the number check read the unit kept from the hub (a
// PlumeMemory of this run): a round trip only after the hub said it changed;
// the floors have it at hand. HubRead, one plain read, is shown beside them
// without a goal: what each call paid when the unit was read every time.
//
// The goods item (its lines scattered through 32,000 new lines, as in a
// ledger that grew over years), its closing rows and a money closing are
// added to the ledger before any case runs and removed at the end. Goals: within 2x the
// floor and under 5 ms each.

#include "bench/support/batchfloor.h"
#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"

#include "common/stockbatch.h"
#include "common/vouchernumber.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include "platform/vbhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace {

const QString unitId = QStringLiteral("U1");
const QString goodsCode = QStringLiteral("HPBENCH");
const QString goodsName = QStringLiteral("基准药品");

struct Fixtures
{
    Bench::Ledger *ledger = nullptr;
    std::unique_ptr<clsMemory> hub; // the form's own hub object, kept as a form keeps it
    QString dayText;                // a day in the middle of the ledger
    QString takenNumber;            // a number of that day and unit
    QString dayNumber;              // the day's next number, as the floor works it out
    QStringList batches;            // the goods item's batches, as the floor lists them
};
Fixtures fixtures;

// A goods item whose lines run through the whole ledger, in 20 batches
// (ten lines in turn, every kind in each), with the closing rows of every
// batch and a money closing in the middle.
// As in a ledger that grew over years, each of its lines lies among other
// goods' lines (new lines of the ledger's kind), on a page of its own.
void addGoodsItem(Connection &cn, qint64 ledgerRows)
{
    const char *const kinds[] = {"进货", "销售", "销售", "进货", "销售退货", "进货退货", "调拨调出", "调拨调入",
                                 "盘点报损", "销售"};
    const int lines = Bench::sized(1980, 180);
    const int batches = 20;
    const int spread = 15; // other lines after each of the item's
    const int days = int(ledgerRows / Bench::LedgerLinesPerVoucher / Bench::LedgerVouchersPerDay);
    const QDate first(2022, 1, 1);
    const QString closing = first.addDays(days / 2).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");

    const QStringList &columns = Bench::ledgerColumns();
    qint64 next = ledgerRows;
    std::vector<VariantList> rows;
    auto line = [&](const QString &djid, const QString &kind, const QString &when, const QString &batch, double qty,
                    double baseQty) {
        VariantList row = Bench::ledgerRow(next++);
        const std::pair<const char *, Variant> values[] = {
            {"djid", djid}, {"myid", djid + QStringLiteral("-") + QString::number(next)}, {"djlx", kind},
            {"djbm", QStringLiteral("BN") + djid}, {"djrq", when}, {"netid", QString()}, {"unitid", unitId},
            {"hpbm", goodsCode}, {"hpmc", goodsName}, {"ph", batch}, {"hpsl", qty}, {"shpsl", baseQty}};
        for (const auto &[column, value] : values)
            row[columns.indexOf(QLatin1String(column))] = value;
        rows.push_back(row);
    };
    for (int i = 0; i < lines; ++i) {
        const QString kind = QString::fromUtf8(kinds[i % 10]);
        const double qty = (1 + i % 7) * (kind == QStringLiteral("进货") ? 3 : 1);
        line(QStringLiteral("BD%1").arg(i), kind,
             first.addDays(qint64(i) * days / lines).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00"),
             QStringLiteral("B%1").arg(i / 10 % batches, 2, 10, QLatin1Char('0')), qty, qty * 10);
        for (int f = 0; f < spread; ++f)
            rows.push_back(Bench::ledgerRow(next++));
    }
    for (int b = 0; b < batches; ++b)
        line(QStringLiteral("BYJ"), QStringLiteral("物流月结"), closing,
             QStringLiteral("B%1").arg(b, 2, 10, QLatin1Char('0')), b % 5 == 0 ? 0 : 20 + b, 400);
    line(QStringLiteral("BQYJ"), QStringLiteral("钱流月结"), closing, QString(), 0, 0);
    Bench::insertRaw(cn, rows);
}

void removeAddedRows()
{
    if (fixtures.ledger)
        fixtures.ledger->encrypted->Execute(QStringLiteral("DELETE FROM warehouse WHERE _rowid_ > ?"),
                                            {fixtures.ledger->rows});
}

QString rawDayNumber(const QString &day);
QStringList rawBatches();

void makeFixtures()
{
    Bench::Ledger &ledger = Bench::ledger();
    fixtures.ledger = &ledger;
    removeAddedRows(); // left by a run that did not end
    addGoodsItem(*ledger.encrypted, ledger.rows);

    fixtures.hub = std::make_unique<clsMemory>();
    fixtures.hub->setSys(HubSys::CompanyId, unitId);
    fixtures.hub->setSys(HubSys::NetworkId, QString());

    // A purchase of U1 in the middle of the ledger (vouchers run through
    // eight types in turn; even ones belong to U1, and every eighth is a
    // purchase).
    const int perDay = Bench::LedgerVouchersPerDay;
    const int voucher = int(ledger.rows / 2 / Bench::LedgerLinesPerVoucher) / perDay * perDay + 64;
    fixtures.dayText = Bench::ledgerDay(voucher).toString(QStringLiteral("yyyy-MM-dd"));
    fixtures.takenNumber = Bench::ledgerVoucherNumber(voucher);
    if (Bench::ledgerUnit(voucher) != unitId)
        throw std::runtime_error("the measured voucher is not the unit's");

    // What both sides must come to; an empty batch list would measure
    // nothing (the item's rows missing, or no stock left after the closing).
    fixtures.dayNumber = rawDayNumber(fixtures.dayText);
    if (fixtures.dayNumber.isEmpty())
        throw std::runtime_error("the day's next number is taken");
    fixtures.batches = rawBatches();
    if (fixtures.batches.isEmpty())
        throw std::runtime_error("the goods item holds no batch after the closing");
}

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    ~Statement() { sqlite3_finalize(m_st); }
    void bind(int i, const QString &s)
    {
        const QByteArray t = s.toUtf8();
        sqlite3_bind_text(m_st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    bool step() { return sqlite3_step(m_st) == SQLITE_ROW; }
    QString text(int c) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, c)),
                                 sqlite3_column_bytes(m_st, c));
    }
    double number(int c) const { return sqlite3_column_double(m_st, c); }

private:
    sqlite3_stmt *m_st = nullptr;
};

sqlite3 *db()
{
    return fixtures.ledger->encrypted->handle();
}

// ---- the day's number

void DayNumber(benchmark::State &state)
{
    QString number;
    for (auto _ : state)
        number = mOften::GetNextVoucherNumber(QStringLiteral("WLJH"), QStringLiteral("进货"), fixtures.dayText);
    if (number != fixtures.dayNumber)
        state.SkipWithError("the helper worked out another number than the floor");
    state.SetLabel(number.toStdString());
}

// The day's count, then the check of the number, straight on SQLite.
QString rawDayNumber(const QString &day)
{
    Statement count(db(), "SELECT count(DISTINCT djid) FROM warehouse WHERE djlx = ? AND unitid = ? "
                          "AND djrq >= ? AND djrq <= ?");
    count.bind(1, QStringLiteral("进货"));
    count.bind(2, unitId);
    count.bind(3, day + QStringLiteral(" 00:00:00"));
    count.bind(4, day + QStringLiteral(" 23:59:59"));
    count.step();
    const QString number = QStringLiteral("WLJH") + QString(day).remove(QLatin1Char('-')) +
                           QString::number(qint64(count.number(0)) + 1);
    Statement used(db(), "SELECT 1 FROM warehouse WHERE djbm = ? AND unitid = ? LIMIT 1");
    used.bind(1, number);
    used.bind(2, unitId);
    return used.step() ? QString() : number;
}

void DayNumberRaw(benchmark::State &state)
{
    const QString day = fixtures.dayText;
    QString number;
    for (auto _ : state)
        number = rawDayNumber(day);
    if (number != fixtures.dayNumber)
        state.SkipWithError("the floor worked out another number");
    state.SetLabel(number.toStdString());
}

// ---- the number check

void NumberCheck(benchmark::State &state)
{
    for (auto _ : state)
        if (!mOften::IsVoucherNumberUsed(fixtures.takenNumber))
            state.SkipWithError("the number should be taken");
}

void NumberCheckRaw(benchmark::State &state)
{
    for (auto _ : state) {
        Statement used(db(), "SELECT 1 FROM warehouse WHERE djbm = ? AND unitid = ? LIMIT 1");
        used.bind(1, fixtures.takenNumber);
        used.bind(2, unitId);
        if (!used.step())
            state.SkipWithError("the number should be taken");
    }
}

// ---- the batch list

void BatchList(benchmark::State &state)
{
    QComboBox combo;
    combo.setEditable(true);
    mOften::StockBatchList window;
    window.fill(&combo, goodsCode, goodsName, QString()); // the window's first list reads the hub
    for (auto _ : state)
        window.fill(&combo, goodsCode, goodsName, QString());
    QStringList listed;
    for (int i = 0; i < combo.count(); ++i)
        listed << combo.itemText(i);
    if (listed != fixtures.batches)
        state.SkipWithError("the helper listed other batches than the floor");
    state.counters["batches"] = listed.size();
}

// The closing time, then the grouped sums per batch, straight on SQLite.
QStringList rawBatches()
{
    static Bench::BatchFloor floor(db());
    return floor.batchList(goodsCode, goodsName, unitId, QString());
}

void BatchListRaw(benchmark::State &state)
{
    QStringList batches;
    for (auto _ : state)
        batches = rawBatches();
    if (batches != fixtures.batches)
        state.SkipWithError("the floor listed other batches");
    state.counters["batches"] = batches.size();
}

// ---- beside them, without a goal: the share of the hub

// One read of the unit's identity as every helper makes it.
void HubRead(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(clsMemory::readSys(HubSys::CompanyId));
}

} // namespace

BENCHMARK(HubRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(DayNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(DayNumberRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(NumberCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(NumberCheckRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchListRaw)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("helpers");
    QApplication app(argc, argv);
    try {
        makeFixtures();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the bench fixtures could not be made: %s\n", e.what());
        removeAddedRows();
        return 1;
    }
    for (const char *c : {"day-number:DayNumber", "number-check:NumberCheck", "batch-list:BatchList"}) {
        const QString pair = QString::fromLatin1(c);
        const std::string figure = "helpers/" + pair.section(':', 0, 0).toStdString();
        const std::string name = pair.section(':', 1).toStdString();
        Bench::ratioGoal(figure, name, name + "Raw", 2);
        Bench::timeGoal(figure, name, 5);
    }
    const int rc = Bench::run(argc, argv);
    removeAddedRows();
    fixtures.hub.reset();
    return rc;
}
