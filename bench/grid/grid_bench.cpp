// The editable grid over one voucher of 5,000 lines (the accounting
// voucher's 18 columns over warehouse_cg):
//
//   GridLoad       a new grid given its columns and the recordset, painted
//                  once
//   BareTableLoad  the floor: a bare QTableView over RecordsetModel on the
//                  same recordset showing the same columns, painted once
//   RowWrite       a picked value for a row away from the cursor: the row is
//                  converted and written into the recordset (found by its
//                  key), UpdateDataBase said
//   EnterCell      a click on another cell of the row until its editor shows
//                  with the focus
//
// The lines are made in a temporary program folder before any timed loop.
// Run: scripts/bench, or QT_QPA_PLATFORM=offscreen grid_bench

#include "bench/support/benchsupport.h"
#include "controls/KVTeditBox/editbox.h"
#include "controls/KVTeditGrid/voucherdemo.h"
#include "platform/units.h"
#include "core/PlumeSuperData/recordsetmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

int lines = 5000;
const QString Voucher = QStringLiteral("BENCH");

void makeLines()
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT myid FROM warehouse_cg WHERE 1 = 0"));
    Transaction tx(*sd.Cn());
    for (int i = 0; i < lines; ++i)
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

void GridLoad(benchmark::State &state)
{
    auto rs = openLines();
    const EditCollection cols = VoucherDemo::columns();
    for (auto _ : state) {
        auto grid = std::make_unique<EditGrid>();
        grid->resize(800, 400);
        grid->setIsEdit(true);
        grid->setEditColl(cols);
        grid->KeyFieldName = QStringLiteral("myid");
        grid->setRecord(rs);
        benchmark::DoNotOptimize(grid->grab());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}

// The same cells shown: the grid's hidden columns hidden, its widths kept.
void BareTableLoad(benchmark::State &state)
{
    auto rs = openLines();
    const EditCollection cols = VoucherDemo::columns();
    for (auto _ : state) {
        auto view = std::make_unique<QTableView>();
        view->resize(800, 400);
        auto model = std::make_unique<RecordsetModel>(rs, false);
        view->setModel(model.get());
        view->verticalHeader()->hide();
        for (int c = 0; c < cols.size(); ++c) {
            view->setColumnHidden(c, cols[c]->lColWidth <= 0);
            if (cols[c]->lColWidth > 0)
                view->setColumnWidth(c, Units::twipsToPixels(cols[c]->lColWidth));
        }
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        view.reset();
        model.reset();
        state.ResumeTiming();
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
        state.PauseTiming();
        const int row = 2 + (n * 37) % (lines - 1);
        Variant key(f.grid->TextMatrix(row, VoucherDemo::Key));
        PairList pairs{Pair{QStringLiteral("fkje"), Variant(double(++n))}};
        state.ResumeTiming();
        f.grid->ModiData(key, pairs);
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
        QElapsedTimer waited;
        waited.start();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        while (!(editor->isVisible() && editor->isAncestorOf(QApplication::focusWidget())
                 && f.grid->Col().toInt() == col)) {
            if (waited.elapsed() > 2000) {
                state.SkipWithError("the editor did not show");
                return;
            }
            QApplication::processEvents();
        }
    }
}

BENCHMARK(BareTableLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(GridLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(RowWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(EnterCell)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    Bench::PrivateInstallation installation("grid");
    QApplication app(argc, argv);
    lines = Bench::sized(5000, 500);
    makeLines();
    Bench::ratioGoal("grid/load", "GridLoad", "BareTableLoad", 2);
    Bench::timeGoal("grid/row-write", "RowWrite", 5);
    Bench::timeGoal("grid/enter-cell", "EnterCell", 50);
    return Bench::run(argc, argv);
}
