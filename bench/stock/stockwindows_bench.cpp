// The stock family's windows as the user sees them, on the shared stock
// ledger (a million rows, 20,000 goods, three units; bench/support/
// stockledger.h): each window's long work runs as a job, and each figure is
// the median of 5 (Bench::measureJob) of the time from the click (or the
// window's opening) to the first painted progress (goal 200 ms) and of the
// longest time the painting thread did not return to its event loop until
// the job ended (goal 100 ms):
//   stock/window-refresh-…        the stock query's 刷新 over every unit
//   stock/window-detail-…         another summary line chosen: its detail
//   stock/older-window-refresh-…, stock/older-window-detail-…  the older build
//   stock/urging-window-open-…    the expiry urging list opened
//   stock/maintenance-window-open-…  the maintenance record opened
//   stock/window-open-deriving-…  the stock query window opened with its
//                                 stock totals to derive (set aside before
//                                 each): the derivation behind its dialog,
//                                 then the first run
//   stock/totals-derivation       the derivation's longest hold of the
//                                 writer (median of 3): well under the busy
//                                 timeout (5 s) a posting of another program
//                                 waits (goal 1 s)
//   stock/alarm-check-longest-stall  the alarm program's start and first
//                                 check (the stock totals' count checked by
//                                 a job); it shows no progress
// Run: scripts/bench stockwindows_bench.

#include "reports/PlumeBJ/form1.h"
#include "reports/PlumeZJCS/frmzjcs.h"
#include "reports/PlumeZJyh/frmzjyh.h"
#include "reports/StockQueryForm/frmzjkc2.h"
#include "shell/OlderHub/memoclass.h"

#include "bench/support/benchsupport.h"
#include "bench/support/jobtiming.h"
#include "bench/support/stockledger.h"

#include "common/stocktotals.h"

#include "controls/FlexGrid/flexgrid.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int Runs = 5;
// The longest the stock totals' derivation holds the writer: well under the
// busy timeout (Connection::DefaultBusyTimeoutMs, 5 s) a posting of another
// program waits.
constexpr double TotalsWriteGoalMs = 1000;

// Until every job has handed back (a window's job started by its opening).
void settle()
{
    while (Jobs::activeCount() > 0)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void closeForm(ComponentForm *form)
{
    QPointer<ComponentForm> f(form);
    f->closeForm();
    for (int i = 0; i < 20 && f; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    settle();
}

// The two figures of `name`, medians of Runs triggers; `prepare` runs
// untimed before each trigger. Without progress (-1) only the stall prints.
void figures(const char *name, const std::function<void()> &prepare, const std::function<void()> &trigger,
             bool progress = true)
{
    std::vector<double> first, stall;
    for (int i = 0; i < Runs; ++i) {
        prepare();
        const Bench::JobTimes t = Bench::measureJob(trigger, 300000);
        if (t.timedOut) {
            std::printf("%s: timed out\n", name);
            return;
        }
        first.push_back(t.firstProgressMs);
        stall.push_back(t.longestStallMs);
    }
    if (progress)
        Bench::printTime(std::string(name) + "-first-progress", Bench::median(first), 200);
    Bench::printTime(std::string(name) + "-longest-stall", Bench::median(stall), 100);
}

void stockQuery(const char *prefix, const std::function<frmZj_kc2 *()> &make)
{
    frmZj_kc2 *form = make();
    form->start();
    settle();
    // Every unit.
    form->findChild<QWidget *>(QStringLiteral("OptionFw_1"))->setProperty("checked", true);
    settle();
    figures((std::string(prefix) + "window-refresh").c_str(), [] {}, [form] { form->RefreshStock(); });
    // Another line each time: rows 3, 4, 5, 6, 2.
    auto *grid = form->findChild<FlexGrid *>(QStringLiteral("HFlexDat1"));
    int row = 1;
    figures((std::string(prefix) + "window-detail").c_str(), [] {}, [grid, &row] { grid->setRow(row = row % 5 + 2); });
    closeForm(form);
}

} // namespace

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("stockwindows");
    QApplication app(argc, argv);
    Bench::stockLedger();
    auto hub = std::make_unique<clsMemory>();
    hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    hub->setSys(HubSys::CompanyName, QStringLiteral("本单位"));
    hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    hub->setSys(HubSys::NetworkName, QStringLiteral("总店"));
    auto older = std::make_unique<MemoClass>();

    stockQuery("stock/", [] { return new frmZj_kc2(); });
    stockQuery("stock/older-", [&older] {
        older->handOver(1);
        return new frmZj_kc2(older.get(), 1);
    });

    ComponentForm *open = nullptr;
    const auto closeOpen = [&open] {
        if (open)
            closeForm(open);
        open = nullptr;
    };
    figures("stock/urging-window-open", closeOpen, [&open] {
        auto *f = new frmZj_CS();
        open = f;
        f->start();
    });
    closeOpen();
    figures("stock/maintenance-window-open", [&] {
        closeOpen();
        hub->SetStore(5, 0, QStringLiteral("窗体调用"));
    }, [&open] {
        auto *f = new frmZj_yh();
        open = f;
        f->start();
    });
    closeOpen();
    figures("stock/window-open-deriving", [&] {
        closeOpen();
        StockTotals::setAside(*ProcessConnection::get());
    }, [&open] {
        auto *f = new frmZj_kc2();
        open = f;
        f->start();
    });
    closeOpen();
    {
        // The writer is held by the short writes before the grouping and
        // after it (its steps mark them); the grouping reads meanwhile.
        std::vector<double> held, whole;
        for (int i = 0; i < 3; ++i) {
            Connection &cn = *ProcessConnection::get();
            StockTotals::setAside(cn);
            QElapsedTimer t;
            t.start();
            double grouping = 0, storing = 0;
            StockTotals::derive(cn, [&](const QString &step) {
                const double now = double(t.nsecsElapsed()) / 1e6;
                (step == QString::fromUtf8(StockTotals::GroupingStep) ? grouping : storing) = now;
            });
            const double end = double(t.nsecsElapsed()) / 1e6;
            held.push_back(std::max(grouping, end - storing));
            whole.push_back(end);
        }
        Bench::printTime("stock/totals-derivation", Bench::median(held), TotalsWriteGoalMs);
        std::printf("whole derivation (grouping read on the side) %.0f ms\n", Bench::median(whole));
    }
    figures("stock/alarm-check", closeOpen, [&open] {
        auto *f = new Form1();
        open = f;
        f->start();
    }, false);
    closeOpen();

    Bench::printConditions();
    older.reset();
    hub.reset();
    return 0;
}
