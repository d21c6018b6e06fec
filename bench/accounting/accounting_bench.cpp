// The accounting vouchers and the chart of accounts on the shared ledger of
// a million warehouse rows:
//   Post       VoucherPosting::post of a 50-line accounting voucher through
//              the grid voucher frame's spec: the checks' number look-up
//              again, the lines with the header into warehouse, the draft
//              deleted (floor: one prepared insert of the 50 lines and the
//              delete of the draft, in one transaction)
//   OpenDraft  the accounting voucher opening a 50-line draft (form, lines,
//              grid), closed untimed
//   OpenChart  the chart of accounts editor opening 5,000 accounts (form,
//              rows read on a job until the list is shown, tree), closed untimed
// Goals, one line each after the table:
//   ratio accounting/post <suite / floor> goal 2
//   time accounting/open-draft <ms> goal 100
//   time accounting/open-chart <ms> goal 300
// Run: scripts/bench accounting_bench.

#include "vouchers/GridVoucherFrame/gridvoucherform.h"
#include "vouchers/PlumeWorkDjJzpz/accountingspec.h"
#include "vouchers/frame/voucherposting.h"

#include "basedata/BaseEditorFrame/accounteditor.h"

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"
#include "bench/support/posting.h"

#include "platform/progid.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include <QApplication>
#include <benchmark/benchmark.h>


void registerPlumeBaseHjkm();

namespace {

constexpr int Lines = 50;
constexpr int Accounts = 5000;
const QString DraftId = QStringLiteral("BENCHJZPZ");
const QString Number = QStringLiteral("JZPZ209912311");

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    GridVoucherFrame::GridVoucherSpec spec;
    QStringList columns;
    std::vector<VariantList> lines; // the draft's rows in the voucher type's column order
};

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::Ledger &l = Bench::ledger();
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    f.spec = AccountingVoucher::spec();
    f.columns = f.spec.voucher.line.columns;
    for (int i = 0; i < Lines; ++i) {
        VariantList row;
        for (const QString &c : std::as_const(f.columns)) {
            const QString k = c.toLower();
            if (k == QLatin1String("djid"))
                row << DraftId;
            else if (k == QLatin1String("myid"))
                row << QStringLiteral("BENCHJZ%1").arg(i);
            else if (k == QLatin1String("djlx"))
                row << QStringLiteral("记帐凭证");
            else if (k == QLatin1String("djbm"))
                row << Number;
            else if (k == QLatin1String("djrq"))
                row << QStringLiteral("2099-12-31 10:00:00");
            else if (k == QLatin1String("zcbm"))
                row << QStringLiteral("资产");
            else if (k == QLatin1String("zcmc") || k == QLatin1String("zckmmc"))
                row << QStringLiteral("现金");
            else if (k == QLatin1String("fkje"))
                row << Variant(i % 2 == 0 ? 12.5 : 0.0);
            else if (k == QLatin1String("fyje"))
                row << Variant(i % 2 == 1 ? 12.5 : 0.0);
            else if (k == QLatin1String("hpxx"))
                row << QStringLiteral("摘要%1").arg(i);
            else if (k == QLatin1String("zybm"))
                row << QStringLiteral("ZY1");
            else if (k == QLatin1String("zymc"))
                row << QStringLiteral("张三");
            else
                row << QString();
        }
        f.lines.push_back(row);
    }
    // Leftovers of an interrupted run.
    l.encrypted->Execute(QStringLiteral("DELETE FROM warehouse WHERE djid = ?; DELETE FROM warehouse_cg WHERE djid = ?"),
                         {DraftId, DraftId});
    return f;
}

const Bench::DraftCase &draftCase()
{
    static const Bench::DraftCase c{fixture().columns, fixture().lines, DraftId, {}};
    return c;
}

void writeDraft() { Bench::writeDraft(draftCase()); }
void undoPosting() { Bench::undoPosting(draftCase()); }

void PostSuite(benchmark::State &state)
{
    VoucherFrame::PostingContext ctx;
    ctx.spec = &fixture().spec.voucher;
    ctx.number = Number;
    ctx.dateText = QStringLiteral("2099-12-31");
    ctx.keptDateTime = QStringLiteral("2099-12-31 10:00:00");
    ctx.boxes[2] = QStringLiteral("张三");
    ctx.kept[QStringLiteral("zybm")] = QStringLiteral("ZY1");
    ctx.companyId = QStringLiteral("U1");
    ctx.networkId = QStringLiteral("N1");
    Bench::timeFramePosting(state, draftCase(), ctx);
}

void PostFloor(benchmark::State &state) { Bench::timeRawPosting(state, draftCase()); }

void OpenDraftSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    writeDraft();
    int shown = 0;
    for (auto _ : state) {
        f.hub->SetStore(7, 0, QStringLiteral("~") + DraftId);
        auto *form = new GridVoucherFrame::GridVoucherForm(f.spec);
        form->start();
        shown = form->lines()->RecordCount();
        state.PauseTiming();
        // Closing stores the draft; the same rows again.
        form->closeForm();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = shown;
    undoPosting();
}

// 5,000 accounts: ten top accounts with 499 below each, in three levels.
void writeChart()
{
    Connection &cn = *Bench::ledger().encrypted;
    cn.Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCHKM%'"));
    Transaction tx(cn);
    for (int i = 0; i < Accounts; ++i) {
        const int top = i / 500, inTop = i % 500;
        QString path;
        if (inTop > 0) {
            path = QStringLiteral("BENCHKM%1").arg(top * 500);
            if (inTop > 20)
                path += QStringLiteral("\\BENCHKM%1").arg(top * 500 + 1 + inTop % 20);
        }
        cn.Execute(QStringLiteral("INSERT INTO BaseHjkm (MyID, KmBm, Kmmc, Kmzl, HjPower, kmjm, Ykzj) VALUES (?, ?, ?, ?, ?, '', '')"),
                   {QStringLiteral("BENCHKM%1").arg(i), QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                    QStringLiteral("科目%1").arg(i), path, QStringLiteral("D=1;C=1;F=1;Y=1")});
    }
    tx.commit();
}

void OpenChartSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    writeChart();
    registerPlumeBaseHjkm();
    int rows = 0;
    for (auto _ : state) {
        f.hub->SetStore(8, 0, QStringLiteral("窗体调用"));
        auto *object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(QStringLiteral("PlumeBaseHjkm.clsBaseHjkm")));
        auto *form = object->formAs<AccountEditor>();
        // The editor reads its list on a job: the opening ends when the list is shown.
        while (!form->list() || !form->list()->isOpen() || form->reading() || Jobs::activeCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        rows = form->list()->RecordCount();
        state.PauseTiming();
        form->closeForm();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["accounts"] = rows;
    Bench::ledger().encrypted->Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCHKM%'"));
}

} // namespace

BENCHMARK(PostSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(PostFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDraftSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenChartSuite)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("accounting");
    QApplication app(argc, argv);
    fixture(); // the ledger, the hub and the draft rows before any timed loop
    Bench::ratioGoal("accounting/post", "PostSuite", "PostFloor", 2);
    Bench::timeGoal("accounting/open-draft", "OpenDraftSuite", 100);
    Bench::timeGoal("accounting/open-chart", "OpenChartSuite", 300);
    const int status = Bench::run(argc, argv);
    fixture().hub.reset();
    return status;
}
