// The menu control beside its floor, in one run:
//
//   Open        showing a pop-up of 1,000 owner-drawn items and painting it
//               once (every item measured and drawn by the control)
//   OpenFloor   the same with a plain QMenu of 1,000 actions
//   Add         adding 1,000 items under one menu-bar item
//   Shortcut    a key press matched against 1,000 items (every 40th with a
//               shortcut, Ctrl+A to Ctrl+Y, one of them the pressed one)
//
// Fixtures are made before the timed part; closing a pop-up and making a
// fresh control for Add are outside the timing.
// Goals: Open at most 3 times its floor and under 50 ms, Add under 50 ms,
// Shortcut under 1 ms.
//
// Run: scripts/bench menu_bench (offscreen unless QT_QPA_PLATFORM says
// otherwise).

#include "menucontrol/Menu/menuex.h"
#include "menucontrol/Menu/menulayer.h"

#include "bench/support/benchsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace TMenuEx;

namespace {

int items = 1000;

// A form with the control and a menu-bar item "File".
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
    // Items under "File"; every n-th with a shortcut (Ctrl+A to Ctrl+Y).
    void fill(int shortcutEvery = 0)
    {
        for (int i = 0; i < items; ++i) {
            const int shortcut = shortcutEvery && i % shortcutEvery == 0 ? Mu_Ctrl_A + (i / shortcutEvery) % 25 : 0;
            control->Menus()->Add(1, 0, Mu_Normal, QString(), -1, QStringLiteral("命令 %1").arg(i), 0, 0, shortcut);
        }
    }
};

void open(benchmark::State &state, QMenu *menu)
{
    for (auto _ : state) {
        menu->popup(QPoint(10, 10));
        const QPixmap painted = menu->grab(); // the first paint of every item
        benchmark::DoNotOptimize(painted);
        state.PauseTiming();
        menu->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void Open(benchmark::State &state)
{
    Host host;
    host.fill();
    open(state, host.control->layer()->menuOf(host.file->hMenu()));
}

void OpenFloor(benchmark::State &state)
{
    QWidget form;
    form.show();
    QMenu menu(&form);
    for (int i = 0; i < items; ++i)
        menu.addAction(QStringLiteral("命令 %1").arg(i));
    open(state, &menu);
}

void Add(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<Host>();
        state.ResumeTiming();
        host->fill();
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}

void Shortcut(benchmark::State &state)
{
    Host host;
    // Ctrl+A to Ctrl+Y spread over the items (every 40th of 1,000), so that
    // Ctrl+P is among them at the quick size too.
    host.fill(std::max(1, items / 25));
    int clicks = 0;
    QObject::connect(host.control, &MenuEx::MenuClick, [&](Menu *) { ++clicks; });
    for (auto _ : state)
        QTest::keyClick(host.box, Qt::Key_P, Qt::ControlModifier);
    if (clicks != int(state.iterations()))
        state.SkipWithError("the shortcut did not fire once a press");
}

BENCHMARK(Open)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(Add)->Unit(benchmark::kMillisecond);
BENCHMARK(Shortcut)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    items = Bench::sized(1000, 100);
    Bench::ratioGoal("menucontrol/open", "Open", "OpenFloor", 3);
    Bench::timeGoal("menucontrol/open", "Open", 50);
    Bench::timeGoal("menucontrol/add", "Add", 50);
    Bench::timeGoal("menucontrol/shortcut", "Shortcut", 1);
    return Bench::run(argc, argv);
}
