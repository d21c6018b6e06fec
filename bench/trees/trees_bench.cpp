// Record trees over 100,000 records, each figure beside its floor.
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
// Run: QT_QPA_PLATFORM=offscreen trees_bench

#include "controls/KVTTree/kvttree.h"
#include "controls/MultiTree/multitree.h"
#include "shell/PlumeSuperData/recordset.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int Groups = 10;
constexpr int PerGroup = 10000;

Recordset &accounts()
{
    static Recordset *rs = [] {
        auto *r = new Recordset;
        for (const char *f : {"myid", "kmzl", "kmmc"})
            r->appendField(f, FieldType::Text);
        r->openInMemory();
        for (int g = 0; g < Groups; ++g) {
            const QString top = QStringLiteral("T%1").arg(g);
            r->AddNew();
            r->setValue(0, top);
            r->setValue(1, QString());
            r->setValue(2, QStringLiteral("科目%1").arg(g));
            r->Update();
            for (int i = 1; i < PerGroup; ++i) {
                r->AddNew();
                r->setValue(0, QStringLiteral("%1-%2").arg(top).arg(i));
                r->setValue(1, top);
                r->setValue(2, QStringLiteral("明细%1-%2").arg(g).arg(i));
                r->Update();
            }
        }
        r->MoveFirst();
        return r;
    }();
    return *rs;
}

struct Categories
{
    Recordset rows;
    Recordset list;
};

Categories &warehouses()
{
    static Categories *c = [] {
        auto *w = new Categories;
        for (const char *f : {"myid", "ckzl", "ckmc"})
            w->rows.appendField(f, FieldType::Text);
        w->rows.openInMemory();
        w->list.appendField("ckzl", FieldType::Text);
        w->list.openInMemory();
        for (int g = 0; g < Groups; ++g) {
            const QString category = QStringLiteral("仓区%1").arg(g);
            w->list.AddNew();
            w->list.setValue(0, category);
            w->list.Update();
            for (int i = 0; i < PerGroup; ++i) {
                w->rows.AddNew();
                w->rows.setValue(0, QStringLiteral("%1-%2").arg(g).arg(i));
                w->rows.setValue(1, category);
                w->rows.setValue(2, QStringLiteral("仓库%1-%2").arg(g).arg(i));
                w->rows.Update();
            }
        }
        w->rows.MoveFirst();
        return w;
    }();
    return *c;
}

// A new control bound to its records, as a form loads it.
template <typename Tree>
std::unique_ptr<Tree> started();

template <>
std::unique_ptr<MultiTree> started()
{
    auto tree = std::make_unique<MultiTree>();
    tree->Start(&accounts(), "kmzl", "kmmc", "myid");
    return tree;
}

template <>
std::unique_ptr<KVTtree> started()
{
    Categories &w = warehouses();
    auto tree = std::make_unique<KVTtree>();
    tree->Start(&w.rows, "ckzl", "ckmc", "myid", 0, QString(), &w.list);
    return tree;
}

template <typename Tree>
void Start(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(started<Tree>()->tree()->nodeCount());
}

// A click on the second group's node, which loads its 10,000 children.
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
    Recordset &rs = accounts();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = 0; r < rs.RecordCount(); ++r)
            for (int c = 0; c < 3; ++c)
                chars += rs.valueAt(r, c).toText().size();
        QTreeWidget tree;
        auto *top = new QTreeWidgetItem(QStringList{QStringLiteral("T0")});
        tree.addTopLevelItem(top);
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < PerGroup; ++i)
            items << new QTreeWidgetItem(QStringList{rs.valueAt(i, 2).toText()});
        top->addChildren(items);
        benchmark::DoNotOptimize(chars);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
