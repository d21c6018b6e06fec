// The editable grid over one voucher of 5,000 lines (the accounting
// voucher's 18 columns over warehouse_cg), each figure the median of its
// samples:
//
//   Load       a new grid given its columns and the recordset, painted once
//   LoadFloor  a bare QTableView over RecordsetModel on the same recordset,
//              painted once
//   RowWrite   a picked value for a row away from the cursor: the row is
//              converted and written into the recordset, UpdateDataBase said
//   EnterCell  a click on another cell of the row until its editor shows
//              with the focus
//
// The database lives in a temporary program folder; its lines are made
// before any timed loop. Run: QT_QPA_PLATFORM=offscreen grid_bench

#include "controls/KVTeditBox/editbox.h"
#include "controls/KVTeditGrid/voucherdemo.h"
#include "shell/PlumeSuperData/recordsetmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int Lines = 5000;
const QString Voucher = QStringLiteral("BENCH");
std::map<std::string, std::vector<double>> samples;

void record(benchmark::State &state, const char *name, double ms)
{
    samples[name].push_back(ms);
    state.SetIterationTime(ms / 1000.0);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void makeLines()
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT myid FROM warehouse_cg WHERE 1 = 0"));
    Transaction tx(*sd.Cn());
    for (int i = 0; i < Lines; ++i)
        sd.Cn()->Execute(QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, djrq, hpxx, zcbm, zckmmc, zcmc, "
                                        "fkje, fyje, unitid, unit) VALUES (?, ?, '记帐凭证', '2024-05-06 09:30:00', ?, "
                                        "'资产', '现金', '人民币', ?, ?, '001', '本单位')"),
                         {Voucher, QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0')),
                          QStringLiteral("第%1行摘要").arg(i), double(i % 97) * 1.25, Variant::null()});
    tx.commit();
}

std::shared_ptr<Recordset> openLines()
{
    static clsSuperData sd;
    sd.SetDataBatch(VoucherDemo::lineQuery(), {Voucher});
    return sd.Rs();
}

void Load(benchmark::State &state)
{
    auto rs = openLines();
    const EditCollection cols = VoucherDemo::columns();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        EditGrid grid;
        grid.resize(800, 400);
        grid.setIsEdit(true);
        grid.setEditColl(cols);
        grid.KeyFieldName = QStringLiteral("myid");
        grid.setRecord(rs);
        benchmark::DoNotOptimize(grid.grab());
        record(state, "load", double(t.nsecsElapsed()) / 1e6);
    }
}

void LoadFloor(benchmark::State &state)
{
    auto rs = openLines();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTableView view;
        view.resize(800, 400);
        RecordsetModel model(rs, false);
        view.setModel(&model);
        benchmark::DoNotOptimize(view.grab());
        record(state, "floor", double(t.nsecsElapsed()) / 1e6);
    }
}

void RowWrite(benchmark::State &state)
{
    VoucherDemo::Form f(Voucher);
    double total = 0;
    QObject::connect(f.grid, &EditGrid::UpdateDataBase, [&](QString &, QStringList &, PairList &data) {
        total += data.value(16).value.toNumber(); // the host recomputes from what it is told
    });
    int n = 0;
    for (auto _ : state) {
        const int row = 2 + (n * 37) % (Lines - 1);
        Variant key(f.grid->TextMatrix(row, VoucherDemo::Key));
        PairList pairs{Pair{QStringLiteral("fkje"), Variant(double(++n))}};
        QElapsedTimer t;
        t.start();
        f.grid->ModiData(key, pairs);
        record(state, "rowwrite", double(t.nsecsElapsed()) / 1e6);
    }
    benchmark::DoNotOptimize(total);
}

void EnterCell(benchmark::State &state)
{
    VoucherDemo::Form f(Voucher);
    f.window.show();
    (void)QTest::qWaitForWindowExposed(&f.window);
    auto *view = f.grid->findChild<QTableView *>(QStringLiteral("MSHFlexGrid1"));
    auto *editor = f.grid->findChild<EditBox *>(QStringLiteral("EditBox1"));
    int n = 0;
    for (auto _ : state) {
        const int col = ++n % 2 ? VoucherDemo::Debit : VoucherDemo::Credit;
        const QPoint at = view->visualRect(view->model()->index(0, col)).center();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        while (!(editor->isVisible() && editor->isAncestorOf(QApplication::focusWidget()) && f.grid->Col().toInt() == col)
               && t.elapsed() < 2000)
            QApplication::processEvents();
        record(state, "entercell", double(t.nsecsElapsed()) / 1e6);
    }
}

BENCHMARK(LoadFloor)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->UseManualTime()->Iterations(1)->Repetitions(9)->Unit(benchmark::kMillisecond);
BENCHMARK(RowWrite)->UseManualTime()->Iterations(50)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(EnterCell)->UseManualTime()->Iterations(10)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PLUME_HOME", home.path().toLocal8Bit());
    qputenv("PLUME_DB_KEY", "grid-bench-key");
    QApplication app(argc, argv);
    makeLines();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double load = median(samples["load"]), floor = median(samples["floor"]);
    std::printf("\nmedians: load %.2f ms, floor %.2f ms, row write %.3f ms, enter cell %.2f ms\n", load, floor,
                median(samples["rowwrite"]), median(samples["entercell"]));
    std::printf("ratio grid/load %.2f goal 2\n", floor > 0 ? load / floor : 0.0);
    std::printf("time grid/rowwrite %.3f goal 5\n", median(samples["rowwrite"]));
    std::printf("time grid/entercell %.2f goal 50\n", median(samples["entercell"]));
    return 0;
}
