// The menu control beside its floor, in one run.
//
//   Open        showing and painting a pop-up of 1,000 owner-drawn items
//   OpenFloor   the same with a plain QMenu of 1,000 actions
//   Add         adding 1,000 items under one menu-bar item
//   Shortcut    a key press matched against 1,000 items with shortcuts
//
// Fixtures are built before the timed part of each case; every case runs
// at least 9 times and the medians are compared at the end.
//
// Run: QT_QPA_PLATFORM=offscreen menu_bench

#include "menucontrol/Menu/menuex.h"
#include "menucontrol/Menu/menulayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace TMenuEx;

namespace {

constexpr int Items = 1000;
std::vector<double> openMs, floorMs, addMs, shortcutMs;

struct Host
{
    QWidget form;
    QLineEdit *box;
    MenuEx *control;
    Menu *file = nullptr;
    Host()
    {
        auto *layout = new QVBoxLayout(&form);
        box = new QLineEdit(&form);
        layout->addWidget(box);
        control = new MenuEx(&form);
        form.resize(400, 300);
        form.show();
        QApplication::setActiveWindow(&form);
        box->setFocus();
        control->ReadProperties({});
        file = control->Menus()->Add(0, 0, Mu_MenuBar, QString(), -1, QStringLiteral("File"));
    }
    void fill(int shortcutEvery = 0)
    {
        for (int i = 0; i < Items; ++i) {
            const int shortcut = shortcutEvery && i % shortcutEvery == 0 ? Mu_Ctrl_A + (i / shortcutEvery) % 25 : 0;
            control->Menus()->Add(1, 0, Mu_Normal, QString(), -1, QStringLiteral("命令 %1").arg(i), 0, 0, shortcut);
        }
    }
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double openOnce(QMenu *menu)
{
    QElapsedTimer t;
    t.start();
    menu->popup(QPoint(10, 10));
    const QPixmap painted = menu->grab(); // the first paint of every item
    benchmark::DoNotOptimize(painted);
    const double ms = t.nsecsElapsed() / 1e6;
    menu->hide();
    QCoreApplication::processEvents();
    return ms;
}

void Open(benchmark::State &state)
{
    Host host;
    host.fill();
    QMenu *menu = host.control->layer()->menuOf(host.file->hMenu());
    for (auto _ : state) {
        const double ms = openOnce(menu);
        openMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

void OpenFloor(benchmark::State &state)
{
    QWidget form;
    form.show();
    QMenu menu(&form);
    for (int i = 0; i < Items; ++i)
        menu.addAction(QStringLiteral("命令 %1").arg(i));
    for (auto _ : state) {
        const double ms = openOnce(&menu);
        floorMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

void Add(benchmark::State &state)
{
    for (auto _ : state) {
        auto host = std::make_unique<Host>();
        QElapsedTimer t;
        t.start();
        host->fill();
        const double ms = t.nsecsElapsed() / 1e6;
        addMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

void Shortcut(benchmark::State &state)
{
    Host host;
    host.fill(40); // every 40th item has a shortcut, 25 keys
    int clicks = 0;
    QObject::connect(host.control, &MenuEx::MenuClick, [&](Menu *) { ++clicks; });
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(host.box, Qt::Key_P, Qt::ControlModifier);
        const double ms = t.nsecsElapsed() / 1e6;
        shortcutMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["clicks"] = double(clicks) / double(state.iterations());
}

BENCHMARK(Open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(OpenFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(Add)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(Shortcut)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20)->Repetitions(9);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double open = median(openMs), floor = median(floorMs);
    std::printf("\nratio menucontrol/open %.2f goal 3\n", floor > 0 ? open / floor : 0.0);
    std::printf("time menucontrol/open %.1f goal 50\n", open);
    std::printf("time menucontrol/add %.1f goal 50\n", median(addMs));
    std::printf("time menucontrol/shortcut %.3f goal 1\n", median(shortcutMs));
    return 0;
}
