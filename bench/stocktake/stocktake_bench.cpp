// The stocktake on the shared ledger of a million warehouse rows with the
// closings of the last two whole months (Bench::prepareClosings; removed
// again at the end): a count of all 5,000 goods of 本地仓库 (unit U1, so the
// newest closing's rows and the unit's rows after it count), a third each
// counted at 0, at 1 and at 1,000:
//   Plan       Stocktake::plan: the book stock and the inbound prices of the
//              5,000 lines in one pass (no per-line sum)
//   PlanFloor  the same rows read once through the stock index, stepped raw
//              (the plan's pass, bench/stock/stockfloor.h)
//   Post       VoucherPosting::post of the 5,000-line stocktake with its loss
//              and surplus vouchers (planned beforehand, untimed)
//   PostFloor  one prepared insert of as many rows in one transaction and
//              the draft's delete
// Goals, one line each after the table:
//   ratio stocktake/plan <Plan / PlanFloor> goal 2
//   time stocktake/plan <ms> goal 1000
//   ratio stocktake/post <Post / PostFloor> goal 3
// Then the window's posting as the user sees it (the 5,000-line stocktake
// opened in its window, 过帐 clicked; the plan read by a job, the
// transaction written by a write job), medians of 3 (Bench::measureJob):
//   time stocktake/window-post-first-progress <ms> goal 200
//   time stocktake/window-post-longest-stall <ms> goal 100
// Run: scripts/bench stocktake_bench.

#include "vouchers/PlumeWorkDjPd/stocktakespec.h"
#include "vouchers/StocktakeEngine/stocktakeengine.h"
#include "vouchers/frame/voucherposting.h"

#include "bench/support/benchsupport.h"
#include "bench/support/closings.h"
#include "bench/support/jobtiming.h"
#include "bench/support/ledger.h"
#include "bench/stock/stockfloor.h"

#include "controls/KVTbutton/buttoncore.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <any>
#include <benchmark/benchmark.h>

namespace {

constexpr int Goods = 5000;
const QString DraftId = QStringLiteral("BENCHSTOCKTAKE");
const QString Warehouse = QStringLiteral("本地仓库");

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    VoucherFrame::VoucherTypeSpec spec;
    std::vector<VariantList> draft; // the stocktake's rows in the ledger's column order
    QList<Stocktake::CountedLine> counted;
    std::any prepared; // the posting's plan, made once: every run posts the same draft on the same ledger
    QString since;     // the newest closing (the last whole month's end)
    qint64 mark = 0;   // the last row of the ledger with its closings
};

// Messages shown (a line without inbound rows is announced before posting):
// counted, never waited for.
int g_messages = 0;

int column(const char *name)
{
    return int(Bench::ledgerColumns().indexOf(QString::fromLatin1(name)));
}

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::Ledger &l = Bench::ledger();
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QString());
    f.spec = StocktakeVoucher::spec();
    for (int g = 0; g < Goods; ++g) {
        // Row rows + g of the ledger's pattern is of goods g.
        VariantList row = Bench::ledgerRow(l.rows + g);
        const double count = g % 3 == 0 ? 0.0 : g % 3 == 1 ? 1.0 : 1000.0;
        row[column("djid")] = DraftId;
        row[column("djlx")] = QStringLiteral("盘点");
        row[column("djbm")] = QStringLiteral("PD209912311");
        row[column("myid")] = QStringLiteral("BENCHCOUNT%1").arg(g);
        row[column("unitid")] = QStringLiteral("U1");
        row[column("hpsl")] = count;
        row[column("shpsl")] = count;
        f.counted << Stocktake::CountedLine{row.at(column("hpbm")).toText(), row.at(column("hpmc")).toText(),
                                            row.at(column("ph")).toText(), count};
        f.draft.push_back(row);
    }
    l.encrypted->Execute(QStringLiteral("DELETE FROM warehouse_cg WHERE djid = ?"), {DraftId});
    f.since = Bench::prepareClosings(*l.encrypted, true).end;
    l.encrypted->forEachRow(QStringLiteral("SELECT max(rowid) FROM warehouse"), {}, [&](const VariantList &r) {
        f.mark = r.at(0).toInt64();
        return false;
    });
    return f;
}

Connection &cn()
{
    return *Bench::ledger().encrypted;
}

void Plan(benchmark::State &state)
{
    Fixture &f = fixture();
    Stocktake::Plan p;
    for (auto _ : state)
        p = Stocktake::plan(cn(), f.counted, QStringLiteral("U1"), Warehouse, f.since);
    state.counters["loss"] = double(p.loss.size());
    state.counters["surplus"] = double(p.surplus.size());
}

void PlanFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    VariantList params;
    const QString sql = Stocktake::planSql(cn(), QStringLiteral("U1"), Warehouse, f.since, params);
    for (auto _ : state) {
        double checksum = 0;
        if (!StockFloor::stepRaw(state, cn(), sql, params, checksum))
            return;
        benchmark::DoNotOptimize(checksum);
    }
}

void writeDraft()
{
    const QString marks = QString("?, ").repeated(Bench::ledgerColumns().size() - 1) + "?";
    Transaction tx(cn());
    for (const VariantList &row : fixture().draft)
        cn().Execute(QStringLiteral("INSERT INTO warehouse_cg (%1) VALUES (%2)").arg(Bench::ledgerColumnList(), marks), row);
    tx.commit();
}

void undo()
{
    cn().Execute(QStringLiteral("DELETE FROM warehouse WHERE rowid > ?; DELETE FROM warehouse_cg WHERE djid = ?"),
                 {fixture().mark, DraftId});
}

int g_written = 0;

void Post(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        writeDraft();
        clsSuperData draft;
        draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?").arg(f.spec.line.columns.join(',')),
                           {DraftId});
        VoucherFrame::PostingContext ctx;
        ctx.spec = &f.spec;
        ctx.djid = DraftId;
        ctx.number = QStringLiteral("PD209912311");
        ctx.dateText = QStringLiteral("2099-12-31");
        ctx.keptDateTime = QStringLiteral("2099-12-31 10:00:00");
        ctx.boxes = {{2, Warehouse}, {3, QStringLiteral("张三")}};
        ctx.companyId = QStringLiteral("U1");
        ctx.lines = draft.Rs().get();
        if (!f.prepared.has_value())
            f.prepared = f.spec.hooks.prepare(ctx);
        ctx.prepared = f.prepared;
        state.ResumeTiming();
        VoucherFrame::VoucherPosting::post(ctx, {});
        state.PauseTiming();
        cn().forEachRow(QStringLiteral("SELECT count(*) FROM warehouse WHERE rowid > ?"), {f.mark},
                        [](const VariantList &r) {
                            g_written = int(r.at(0).toNumber());
                            return false;
                        });
        draft.setRs(nullptr);
        undo();
        state.ResumeTiming();
    }
    state.counters["rows"] = g_written;
    state.counters["messages"] = g_messages;
}

void PostFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    std::vector<VariantList> rows;
    for (int i = 0; i < qMax(g_written, Goods); ++i)
        rows.push_back(Bench::ledgerRow(Bench::ledger().rows + i));
    for (auto _ : state) {
        state.PauseTiming();
        writeDraft();
        state.ResumeTiming();
        Bench::insertRaw(cn(), rows);
        cn().Execute(QStringLiteral("DELETE FROM warehouse_cg WHERE djid = ?"), {DraftId});
        state.PauseTiming();
        undo();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(f.draft.size());
}

// The posting from the stocktake's window: the click on 过帐 to the first
// painted progress and the longest stall of the painting thread until the
// posting has ended, medians of 3.
void windowPosting()
{
    Fixture &f = fixture();
    std::vector<double> first, stall;
    for (int i = 0; i < 3; ++i) {
        writeDraft();
        f.hub->SetStore(7, 0, QStringLiteral("~") + DraftId);
        auto *object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(QStringLiteral("PlumeWorkDjPd.clsWorkDjPd")));
        QPointer<ComponentForm> form = object ? object->form() : nullptr;
        if (!form) {
            std::printf("stocktake/window-post: the window did not open\n");
            return;
        }
        for (const auto &[box, text] : {std::pair{"txtdat_2", Warehouse}, std::pair{"txtdat_3", QStringLiteral("张三")}})
            form->findChild<QLineEdit *>(QString::fromLatin1(box))->setText(text);
        auto *save = form->findChild<ButtonCore *>(QStringLiteral("cmdSave"));
        const Bench::JobTimes t = Bench::measureJob([save] { emit save->Click(); }, 300000);
        int written = 0;
        cn().forEachRow(QStringLiteral("SELECT count(*) FROM warehouse WHERE rowid > ?"), {f.mark},
                        [&written](const VariantList &r) {
                            written = int(r.at(0).toNumber());
                            return false;
                        });
        if (form)
            form->closeForm();
        QApplication::processEvents();
        undo();
        if (written < Goods || t.timedOut) {
            std::printf("stocktake/window-post: nothing posted (%d rows)\n", written);
            return;
        }
        first.push_back(t.firstProgressMs);
        stall.push_back(t.longestStallMs);
    }
    Bench::printTime("stocktake/window-post-first-progress", Bench::median(first), 200);
    Bench::printTime("stocktake/window-post-longest-stall", Bench::median(stall), 100);
}

} // namespace

// One run a repetition: each run of a posting also writes the draft and puts
// the ledger back (untimed), which costs more than the posting itself.
BENCHMARK(Plan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlanFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Post)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PostFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

void registerPlumeWorkDjPd();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerPlumeWorkDjPd();
    MessageBoxService::setAnswerer([](const ShownMessage &) {
        ++g_messages;
        return int(MsgAnswer::Ok);
    });
    fixture();
    Bench::ratioGoal("stocktake/plan", "Plan", "PlanFloor", 2);
    Bench::timeGoal("stocktake/plan", "Plan", 1000);
    Bench::ratioGoal("stocktake/post", "Post", "PostFloor", 3);
    const int rc = Bench::run(argc, argv);
    undo();
    windowPosting();
    Bench::removeRowsAbove(cn(), Bench::ledger().rows); // the closings
    return rc;
}
