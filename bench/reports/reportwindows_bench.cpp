// The report and month-end windows as the user meets them on the shared
// ledger of a million rows (the summaries' set-up: their lines added, closings
// at the ends of the last two whole months, the day sums made): each window's
// computation started by its click (or, for the comparison of two closings,
// by the month-end list's hub message) and run as a job on a worker.
//   IncomeRefresh    the income statement, every unit, 刷新 (to date)
//   IncomePick       the same window, "frmyj" with the two closings
//   BalanceRefresh   the balance sheet, every unit, 刷新
//   ExpenseRefresh, IncomeSummaryRefresh, AssetRefresh, PartnerRefresh
//                    the summary windows' 刷新 (partners of every unit)
//   OverviewRefresh  the company overview, every unit, all dates, 刷新
//   SalesmanQuery    the salesman's month, 确定
//   GoodsReview, MoneyReview
//                    the month-end window's reviews from the newest closing
//                    to the ledger's last day
// Each case's time is the click's to the last job's end. Two goal lines per
// case, from the same runs (Bench::measureJob, medians of the repetitions):
//   time reports/window-<case>-first-progress <ms> goal 200: from the click
//        to the first painted progress (a job that ends before its progress
//        shows counts its end)
//   time reports/window-<case>-longest-stall <ms> goal 100: the longest time
//        the painting thread stayed away from its event loop meanwhile
// Run: scripts/bench reportwindows_bench.

#include "monthend/PlumeWORKYJ/frmworkyj.h"
#include "reports/PlumeCompanyBuss/frmcompanybuss.h"
#include "reports/PlumeZjXsYj/frmzjxsyj.h"
#include "reports/StatementWindow/statementwindow.h"
#include "reports/Summaries/ledgerdays.h"
#include "reports/SummaryReportWindow/summaryreportwindow.h"

#include "bench/support/benchsupport.h"
#include "bench/support/closings.h"
#include "bench/support/jobtiming.h"
#include "bench/support/ledger.h"

#include "controls/KVTbutton/kvtbutton.h"
#include "core/Jobs/jobs.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <benchmark/benchmark.h>

#include <map>

namespace {

Connection &cn()
{
    return *Bench::ledger().encrypted;
}

Bench::MonthEnds g_ends;
std::unique_ptr<clsMemory> g_hub;

// The first-progress and stall figures of every run of a case.
std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> &responses()
{
    static std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> r;
    return r;
}

void idle()
{
    while (Jobs::activeCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

KVTbutton::Button *button(QWidget *window, const char *name)
{
    return window->findChild<KVTbutton::Button *>(QString::fromLatin1(name));
}

// Runs the case: the trigger as the painting thread sees it, each iteration
// timed from the trigger to the last job's end.
void measure(benchmark::State &state, const std::string &name, const std::function<void()> &trigger)
{
    auto &[first, stall] = responses()[name];
    for (auto _ : state) {
        const Bench::JobTimes t = Bench::measureJob(trigger);
        if (t.timedOut)
            state.SkipWithError("the job did not end");
        first.push_back(t.firstProgressMs < 0 ? t.totalMs : t.firstProgressMs);
        stall.push_back(t.longestStallMs);
        state.SetIterationTime(t.totalMs / 1000);
    }
}

// A window made once for every case that uses it, started and idle.
template <class Window>
Window *opened(Window *&w, const std::function<Window *()> &make)
{
    if (!w) {
        w = make();
        w->start();
        idle();
    }
    return w;
}

StatementWindows::StatementWindow *statement(StatementWindows::StatementWindow *&w,
                                             const StatementWindows::StatementSpec &spec)
{
    return opened<StatementWindows::StatementWindow>(w, [&] {
        auto *s = new StatementWindows::StatementWindow(spec);
        return s;
    });
}

StatementWindows::StatementWindow *g_income = nullptr, *g_sheet = nullptr;

// Every unit: the option clicked once the window is open.
void everyUnit(QWidget *w)
{
    auto *all = w->findChild<QRadioButton *>(QStringLiteral("OptionFw_1"));
    if (!all->isChecked()) {
        all->click();
        idle();
    }
}

void IncomeRefresh(benchmark::State &state)
{
    auto *w = statement(g_income, StatementWindows::incomeStatement());
    everyUnit(w);
    measure(state, "income-refresh", [w] { button(w, "cmdRe")->Click(); });
}

void IncomePick(benchmark::State &state)
{
    auto *w = statement(g_income, StatementWindows::incomeStatement());
    everyUnit(w);
    measure(state, "income-pick", [w] {
        w->hubMessage(QString::fromLatin1(HubLabel::frmyj), g_ends.end, g_ends.previous, w->spec().progId);
    });
}

void BalanceRefresh(benchmark::State &state)
{
    auto *w = statement(g_sheet, StatementWindows::balanceSheet());
    everyUnit(w);
    measure(state, "balance-refresh", [w] { button(w, "cmdRe")->Click(); });
}

void SummaryRefresh(benchmark::State &state, SummaryReports::SummaryReportSpec (*spec)(), const char *name)
{
    static std::map<std::string, SummaryReports::SummaryReportForm *> windows;
    SummaryReports::SummaryReportForm *&w = windows[name];
    opened<SummaryReports::SummaryReportForm>(w, [spec] { return new SummaryReports::SummaryReportForm(spec()); });
    if (w->spec().partner)
        everyUnit(w);
    measure(state, name, [w] { button(w, "cmdRe")->Click(); });
}

void OverviewRefresh(benchmark::State &state)
{
    static FrmCompanyBuss *w = nullptr;
    opened<FrmCompanyBuss>(w, [] { return new FrmCompanyBuss; });
    auto *all = w->findChild<QRadioButton *>(QStringLiteral("Option2_1"));
    if (!all->isChecked()) {
        all->click();
        idle();
    }
    measure(state, "overview-refresh", [] { button(w, "cmdRefresh")->Click(); });
}

void SalesmanQuery(benchmark::State &state)
{
    static FrmZjXsYj *w = nullptr;
    opened<FrmZjXsYj>(w, [] { return new FrmZjXsYj; });
    w->findChild<QSpinBox *>(QStringLiteral("UpDown1"))->setValue(2023);
    w->findChild<QSpinBox *>(QStringLiteral("UpDown2"))->setValue(6);
    w->findChild<QLineEdit *>(QStringLiteral("TxtDat_2"))->setText(QStringLiteral("张三"));
    measure(state, "salesman-query", [] { button(w, "CmdOK")->Click(); });
}

// The month-end window with its end picked: the ledger's last day.
frmWorkYJ *monthEnd()
{
    static frmWorkYJ *w = nullptr;
    opened<frmWorkYJ>(w, [] { return new frmWorkYJ; });
    if (w->ClosingEndDate().isEmpty()) {
        const QDate last = Bench::ledgerDay(int(Bench::ledger().rows / Bench::LedgerLinesPerVoucher) - 1);
        emit w->findChild<QCalendarWidget *>(QStringLiteral("MonthViewRq2"))->clicked(last);
        idle();
    }
    return w;
}

void GoodsReview(benchmark::State &state)
{
    frmWorkYJ *w = monthEnd();
    measure(state, "goods-review", [w] { button(w, "cmdCheckwl")->Click(); });
}

void MoneyReview(benchmark::State &state)
{
    frmWorkYJ *w = monthEnd();
    measure(state, "money-review", [w] { button(w, "cmdCheckQl")->Click(); });
}

BENCHMARK(IncomeRefresh)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(IncomePick)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BalanceRefresh)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(SummaryRefresh, Expense, &SummaryReports::expenseSummary, "expense-refresh")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(SummaryRefresh, Income, &SummaryReports::incomeSummary, "income-summary-refresh")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(SummaryRefresh, Asset, &SummaryReports::assetSummary, "asset-refresh")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(SummaryRefresh, Partner, &SummaryReports::partnerBalances, "partner-refresh")
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(OverviewRefresh)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(SalesmanQuery)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(GoodsReview)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(MoneyReview)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("reportwindows");
    QApplication app(argc, argv);
    // A message box never waits for a user here: it is printed and takes
    // its default answer.
    MessageBoxService::setAnswerer([](const ShownMessage &m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.prompt));
        return MessageBoxService::defaultAnswer(m.style);
    });
    g_ends = Bench::prepareClosings(cn(), true, true);
    Summaries::LedgerDays::ensure(cn());
    g_hub = std::make_unique<clsMemory>();
    // The ledger's rows are the stand-alone unit's.
    g_hub->setSys(HubSys::NetworkId, QString());
    const int status = Bench::run(argc, argv);
    for (const auto &[name, figures] : responses()) {
        Bench::printTime("reports/window-" + name + "-first-progress", Bench::median(figures.first), 200);
        Bench::printTime("reports/window-" + name + "-longest-stall", Bench::median(figures.second), 100);
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
    idle();
    g_hub.reset();
    Bench::removeRowsAbove(cn(), Bench::ledger().rows);
    cn().Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID LIKE 'BENCH%'"));
    return status;
}
