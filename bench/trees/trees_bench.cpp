// Record trees over 100,000 records (10 groups of 10,000), each case timed
// without making or dropping its fixture:
//
//   MultiTreeStart    new MultiTree + Start: 10 top nodes, the first opened
//                     (10,000 children)
//   MultiTreeOpen     a click on another top node of 10,000 children
//   KVTtreeStart      new KVTtree + Start: 10 categories, the first opened
//                     (10,000 records)
//   KVTtreeOpen       a click on another category of 10,000 records
//   Floor             reading path, text and ID of every row once and
//                     filling a bare tree widget with 10,000 items
//
// The recordsets are made before any case runs; the controls are destroyed
// outside the timing. Goal: each case under 300 ms.
//
// Run: scripts/bench trees_bench (offscreen unless QT_QPA_PLATFORM says
// otherwise).

#include "controls/KVTTree/kvttree.h"
#include "controls/MultiTree/multitree.h"
#include "core/PlumeSuperData/recordset.h"

#include "bench/support/benchsupport.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int Groups = 10;
int perGroup = 10000;

struct Fixtures
{
    Recordset accounts;            // the MultiTree's: 10 top nodes, each with perGroup - 1 children
    Recordset warehouses;          // the KVTtree's records: perGroup in each of 10 categories
    Recordset warehouseCategories; // and its category list
};
Fixtures *fixtures = nullptr;

void makeFixtures(Fixtures &f)
{
    for (const char *field : {"myid", "kmzl", "kmmc"})
        f.accounts.appendField(field, FieldType::Text);
    f.accounts.openInMemory();
    for (const char *field : {"myid", "ckzl", "ckmc"})
        f.warehouses.appendField(field, FieldType::Text);
    f.warehouses.openInMemory();
    f.warehouseCategories.appendField("ckzl", FieldType::Text);
    f.warehouseCategories.openInMemory();
    for (int g = 0; g < Groups; ++g) {
        const QString top = QStringLiteral("T%1").arg(g);
        f.accounts.AddNew();
        f.accounts.setValue(0, top);
        f.accounts.setValue(1, QString());
        f.accounts.setValue(2, QStringLiteral("科目%1").arg(g));
        f.accounts.Update();
        for (int i = 1; i < perGroup; ++i) {
            f.accounts.AddNew();
            f.accounts.setValue(0, QStringLiteral("%1-%2").arg(top).arg(i));
            f.accounts.setValue(1, top);
            f.accounts.setValue(2, QStringLiteral("明细%1-%2").arg(g).arg(i));
            f.accounts.Update();
        }

        const QString category = QStringLiteral("仓区%1").arg(g);
        f.warehouseCategories.AddNew();
        f.warehouseCategories.setValue(0, category);
        f.warehouseCategories.Update();
        for (int i = 0; i < perGroup; ++i) {
            f.warehouses.AddNew();
            f.warehouses.setValue(0, QStringLiteral("%1-%2").arg(g).arg(i));
            f.warehouses.setValue(1, category);
            f.warehouses.setValue(2, QStringLiteral("仓库%1-%2").arg(g).arg(i));
            f.warehouses.Update();
        }
    }
    f.accounts.MoveFirst();
    f.warehouses.MoveFirst();
}

// A new control bound to its records, as a form loads it.
template <typename Tree>
std::unique_ptr<Tree> started();

template <>
std::unique_ptr<MultiTree> started()
{
    auto tree = std::make_unique<MultiTree>();
    tree->Start(&fixtures->accounts, "kmzl", "kmmc", "myid");
    return tree;
}

template <>
std::unique_ptr<KVTtree> started()
{
    auto tree = std::make_unique<KVTtree>();
    tree->Start(&fixtures->warehouses, "ckzl", "ckmc", "myid", 0, QString(), &fixtures->warehouseCategories);
    return tree;
}

template <typename Tree>
void Start(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<Tree> tree = started<Tree>();
        benchmark::DoNotOptimize(tree->tree()->nodeCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

// A click on the second group's node, which loads its children.
template <typename Tree>
void Open(benchmark::State &state, const char *key)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Tree> tree = started<Tree>();
        QTreeWidgetItem *second = tree->tree()->node(QString::fromUtf8(key));
        tree->tree()->selectNode(second);
        state.ResumeTiming();
        emit tree->tree()->nodeClicked(second);
        benchmark::DoNotOptimize(tree->tree()->nodeCount());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

void MultiTreeStart(benchmark::State &state) { Start<MultiTree>(state); }
void MultiTreeOpen(benchmark::State &state) { Open<MultiTree>(state, "T1\\"); }
void KVTtreeStart(benchmark::State &state) { Start<KVTtree>(state); }
void KVTtreeOpen(benchmark::State &state) { Open<KVTtree>(state, "仓区1"); }

void Floor(benchmark::State &state)
{
    const Recordset &rs = fixtures->accounts;
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = 0; r < rs.RecordCount(); ++r)
            for (int c = 0; c < 3; ++c)
                chars += rs.valueAt(r, c).toText().size();
        auto tree = std::make_unique<QTreeWidget>();
        auto *top = new QTreeWidgetItem(QStringList{QStringLiteral("T0")});
        tree->addTopLevelItem(top);
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < perGroup; ++i)
            items << new QTreeWidgetItem(QStringList{rs.valueAt(i, 2).toText()});
        top->addChildren(items);
        benchmark::DoNotOptimize(chars);
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(MultiTreeStart)->Unit(benchmark::kMillisecond);
BENCHMARK(MultiTreeOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(KVTtreeStart)->Unit(benchmark::kMillisecond);
BENCHMARK(KVTtreeOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    perGroup = Bench::sized(10000, 1000);
    Fixtures made;
    makeFixtures(made);
    fixtures = &made;
    Bench::timeGoal("trees/multitree-start", "MultiTreeStart", 300);
    Bench::timeGoal("trees/multitree-open", "MultiTreeOpen", 300);
    Bench::timeGoal("trees/kvttree-start", "KVTtreeStart", 300);
    Bench::timeGoal("trees/kvttree-open", "KVTtreeOpen", 300);
    return Bench::run(argc, argv);
}
