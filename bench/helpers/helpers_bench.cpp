// The common helpers on a ledger of a million warehouse rows, each beside
// its floor, the raw SQLite doing the same work, in the same run:
//   DayNumber    GetNextVoucherNumber for a day with about 70 sales of the
//                unit (floor: the day's count and the check of the number)
//   NumberCheck  IsVoucherNumberUsed on a taken number (floor: the look-up)
//   BatchList    FillStockBatchList for a goods item of 2,000 rows, half of
//                them after the newest closing (floor: the closing time and
//                the grouped sums per batch)
// The helpers also read the unit's identity from the hub (a PlumeMemory of
// this run); the floors have it at hand.
//
// Each case runs as 9 repetitions; after the table the medians are set
// against each other, one line per goal:
//   ratio helpers/<case> <suite median / floor median> goal 2
//   time helpers/<case> <suite median in ms> goal 5
//
// The ledger lives in <Bench::dataDir()>/helpers and is reused by later runs.
// Run: scripts/bench helpers_bench.

#include "common/stockbatch.h"
#include "common/vouchernumber.h"

#include "bench/support/benchsupport.h"

#include "shell/PlumeMemory/clsmemory.h"
#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/clssuperdata.h"

#include "platform/installation.h"
#include "platform/vbhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

const int Days = Bench::sized(990, 20);
constexpr int VouchersPerDay = 200;
constexpr int LinesPerVoucher = 5;
constexpr int Goods = 500;
constexpr int Batches = 20;
const int ClosingDay = Days / 2;          // closing rows at the end of this day
const qint64 LedgerRows = qint64(Days) * VouchersPerDay * LinesPerVoucher + Goods * Batches;

const char *const types[] = {"进货", "销售", "销售", "进货", "销售", "销售退货", "进货退货", "调拨调出", "调拨调入", "销售"};
const char *const prefixes[] = {"WLJH", "WLXS", "WLXS", "WLJH", "WLXS", "XSTH", "JHTH", "DB", "DB", "WLXS"};

QDate dayOf(int day)
{
    return QDate(2021, 1, 1).addDays(day);
}

QString goodsCode(int g) { return QStringLiteral("HP%1").arg(g, 3, 10, QLatin1Char('0')); }
QString goodsName(int g) { return QStringLiteral("药品%1").arg(g, 3, 10, QLatin1Char('0')); }
QString batch(int b) { return QStringLiteral("PH%1").arg(b, 2, 10, QLatin1Char('0')); }

// The measured day and goods item.
const int MeasuredDay = Bench::sized(700, 14);
constexpr int MeasuredGoods = 7;

class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), -1, &m_st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_st); }
    void bind(int i, const QString &s)
    {
        const QByteArray t = s.toUtf8();
        sqlite3_bind_text(m_st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, double x) { sqlite3_bind_double(m_st, i, x); }
    bool step() { return sqlite3_step(m_st) == SQLITE_ROW; }
    void reset() { sqlite3_reset(m_st); }
    QString text(int c) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, c)), sqlite3_column_bytes(m_st, c));
    }
    double number(int c) const { return sqlite3_column_double(m_st, c); }
    qint64 integer(int c) const { return sqlite3_column_int64(m_st, c); }

private:
    sqlite3_stmt *m_st = nullptr;
};

void generate(Connection &cn)
{
    sqlite3 *db = cn.handle();
    {
        Statement count(db, QStringLiteral("SELECT count(*) FROM warehouse"));
        if (count.step() && count.integer(0) == LedgerRows)
            return;
    }
    std::fprintf(stderr, "generating the ledger of %lld rows ...\n", static_cast<long long>(LedgerRows));
    sqlite3_exec(db, "DELETE FROM warehouse", nullptr, nullptr, nullptr);
    Statement insert(db, QStringLiteral("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, netid, unitid, hpbm, hpmc, "
                                        "ph, hpsl, shpsl, hpdw, hpsubdw, hpje) "
                                        "VALUES (?, ?, ?, ?, ?, 'N1', ?, ?, ?, ?, ?, ?, '盒', '1盒=10支', ?)"));
    qint64 row = 0;
    auto insertRow = [&](const QString &djid, const QString &type, const QString &number, const QString &when,
                         const QString &unit, int goods, int b, double qty) {
        insert.bind(1, djid);
        insert.bind(2, QStringLiteral("M%1").arg(row++));
        insert.bind(3, type);
        insert.bind(4, number);
        insert.bind(5, when);
        insert.bind(6, unit);
        insert.bind(7, goodsCode(goods));
        insert.bind(8, goodsName(goods));
        insert.bind(9, batch(b));
        insert.bind(10, qty);
        insert.bind(11, qty * 10);
        insert.bind(12, qty * 3.5);
        insert.step();
        insert.reset();
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    qint64 line = 0;
    for (int day = 0; day < Days; ++day) {
        std::map<QString, int> serials; // per prefix and unit
        const QString digits = dayOf(day).toString(QStringLiteral("yyyyMMdd"));
        for (int v = 0; v < VouchersPerDay; ++v) {
            const int voucher = day * VouchersPerDay + v;
            const int kind = voucher % 10;
            const QString unit = voucher % 7 == 0 ? QStringLiteral("U2") : QStringLiteral("U1");
            const QString prefix = QString::fromUtf8(prefixes[kind]);
            const int serial = ++serials[prefix + unit];
            const QString number = prefix + digits + QString::number(serial);
            const QString when = dayOf(day).toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(" %1:%2:%3").arg(8 + v / 20, 2, 10, QLatin1Char('0'))
                                     .arg(v % 60, 2, 10, QLatin1Char('0')).arg(v % 7, 2, 10, QLatin1Char('0'));
            for (int l = 0; l < LinesPerVoucher; ++l, ++line)
                insertRow(QStringLiteral("D%1").arg(voucher), QString::fromUtf8(types[kind]), number, when, unit,
                          int(line % Goods), int(line / Goods % Batches), double(1 + line % 17));
        }
        if (day == ClosingDay) {
            const QString when = dayOf(day).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
            for (int g = 0; g < Goods; ++g)
                for (int b = 0; b < Batches; ++b)
                    insertRow(QStringLiteral("YJ%1").arg(day), QStringLiteral("物流月结"), QString(), when,
                              QStringLiteral("U1"), g, b, double(50 + (g + b) % 30));
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct Fixture {
    std::shared_ptr<Connection> cn;
    std::unique_ptr<clsMemory> hub; // the form's hub object that keeps the hub connection
    QString dayText;
    QString takenNumber;
};

Fixture &fixture()
{
    static Fixture f;
    if (f.cn)
        return f;
    const QString folder = Bench::dataDir() + QStringLiteral("/helpers");
    QDir().mkpath(folder);
    qputenv("PLUME_HOME", folder.toUtf8());
    if (qEnvironmentVariableIsEmpty("PLUME_DB_KEY"))
        qputenv("PLUME_DB_KEY", "plume-bench-key");
    Installation::reset();
    f.cn = ProcessConnection::get();
    generate(*f.cn);
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    f.dayText = dayOf(MeasuredDay).toString(QStringLiteral("yyyy-MM-dd"));
    f.takenNumber = QStringLiteral("WLXS") + dayOf(MeasuredDay).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("35");
    return f;
}

// ---- the day's number

void DayNumberSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    QString number;
    for (auto _ : state)
        number = mOften::GetNextVoucherNumber(QStringLiteral("WLXS"), QStringLiteral("销售"), f.dayText);
    state.SetLabel(number.toStdString());
}

void DayNumberFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    const QDate day = dayOf(MeasuredDay);
    QString number;
    for (auto _ : state) {
        Statement count(f.cn->handle(), QStringLiteral("SELECT count(DISTINCT djid) FROM warehouse WHERE djlx = ? "
                                                       "AND unitid = ? AND djrq >= ? AND djrq <= ?"));
        count.bind(1, QStringLiteral("销售"));
        count.bind(2, QStringLiteral("U1"));
        count.bind(3, vb::dayText(day) + QStringLiteral(" 00:00:00"));
        count.bind(4, vb::dayText(day) + QStringLiteral(" 23:59:59"));
        count.step();
        number = QStringLiteral("WLXS") + day.toString(QStringLiteral("yyyyMMdd")) + QString::number(count.integer(0) + 1);
        Statement used(f.cn->handle(), QStringLiteral("SELECT 1 FROM warehouse WHERE djbm = ? AND unitid = ? LIMIT 1"));
        used.bind(1, number);
        used.bind(2, QStringLiteral("U1"));
        if (used.step())
            state.SkipWithError("the floor's number is taken");
    }
    state.SetLabel(number.toStdString());
}

// ---- the number check

void NumberCheckSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        if (!mOften::IsVoucherNumberUsed(f.takenNumber))
            state.SkipWithError("the number should be taken");
}

void NumberCheckFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        Statement used(f.cn->handle(), QStringLiteral("SELECT 1 FROM warehouse WHERE djbm = ? AND unitid = ? LIMIT 1"));
        used.bind(1, f.takenNumber);
        used.bind(2, QStringLiteral("U1"));
        if (!used.step())
            state.SkipWithError("the number should be taken");
    }
}

// ---- the batch list

void BatchListSuite(benchmark::State &state)
{
    fixture();
    QComboBox combo;
    combo.setEditable(true);
    for (auto _ : state)
        mOften::FillStockBatchList(&combo, goodsCode(MeasuredGoods), goodsName(MeasuredGoods), QString());
    state.counters["batches"] = combo.count();
}

void BatchListFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    QStringList batches;
    for (auto _ : state) {
        Statement closing(f.cn->handle(), QStringLiteral(
            "SELECT max(d) FROM ("
            "SELECT * FROM (SELECT djrq AS d FROM warehouse WHERE djlx = '物流月结' AND netid = ? "
            "AND djrq IS NOT NULL ORDER BY djrq DESC LIMIT 1) UNION ALL "
            "SELECT * FROM (SELECT djrq AS d FROM warehouse WHERE djlx = '钱流月结' AND netid = ? "
            "AND djrq IS NOT NULL ORDER BY djrq DESC LIMIT 1))"));
        closing.bind(1, QStringLiteral("N1"));
        closing.bind(2, QStringLiteral("N1"));
        closing.step();
        const QString since = closing.text(0);

        Statement sums(f.cn->handle(), QStringLiteral(
            "SELECT ifnull(ph, '') COLLATE NOCASE AS b, "
            "total(CASE WHEN djlx IN ('进货', '销售退货', '盘点报溢') THEN shpsl "
            "WHEN djlx = '药品期初数' AND hpsl > 0 THEN abs(shpsl) WHEN djlx = '物流月结' AND hpsl > 0 THEN abs(hpsl) "
            "WHEN djlx IN ('药品组装', '药品拆分') AND cklx = '成品' THEN shpsl END), "
            "total(CASE WHEN djlx IN ('销售', '进货退货', '盘点报损') THEN shpsl "
            "WHEN djlx = '药品期初数' AND hpsl < 0 THEN abs(shpsl) WHEN djlx = '物流月结' AND hpsl < 0 THEN abs(hpsl) "
            "WHEN djlx IN ('药品组装', '药品拆分') AND cklx = '原料' THEN shpsl END) "
            "FROM warehouse WHERE hpbm = ? AND hpmc = ? AND unitid = ? AND djrq >= ? AND djlx IN ('进货', '销售退货', "
            "'盘点报溢', '销售', '进货退货', '盘点报损', '药品期初数', '物流月结', '药品组装', '药品拆分') "
            "GROUP BY b ORDER BY b"));
        sums.bind(1, goodsCode(MeasuredGoods));
        sums.bind(2, goodsName(MeasuredGoods));
        sums.bind(3, QStringLiteral("U1"));
        sums.bind(4, since);
        batches.clear();
        while (sums.step())
            if (sums.number(1) > 0 && std::round((sums.number(1) - sums.number(2)) * 1e6) > 0)
                batches << sums.text(0);
    }
    state.counters["batches"] = batches.size();
}

} // namespace

BENCHMARK(DayNumberSuite)->Repetitions(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(DayNumberFloor)->Repetitions(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(NumberCheckSuite)->Repetitions(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(NumberCheckFloor)->Repetitions(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchListSuite)->Repetitions(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BatchListFloor)->Repetitions(9)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PLUME_HUB"))
        qputenv("PLUME_HUB", QByteArray("plume-helpers-bench-") + QByteArray::number(::getpid()));
    QApplication app(argc, argv);
    fixture(); // the ledger and the hub before any timed loop
    for (const char *name : {"DayNumber", "NumberCheck", "BatchList"}) {
        const std::string area = "helpers/" + QString::fromLatin1(name).toLower().toStdString();
        Bench::ratioGoal(area, std::string(name) + "Suite", std::string(name) + "Floor", 2);
        Bench::timeGoal(area, std::string(name) + "Suite", 5);
    }
    const int status = Bench::run(argc, argv);
    fixture().hub.reset();
    return status;
}
