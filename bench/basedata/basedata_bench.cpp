// The base-data editors on the shared master data (bench/support/masters.h):
// 100,000 partners and 100,000 goods in 200 categories. The list of an
// editor is read on a read job (docs/basedata.md): the open and save cases
// are timed from the trigger to the list shown on the painting thread (the
// job's end and the tree built), each run measured by Bench::measureJob.
//
//   PartnerOpen      the partner editor opened from the menu, to its list,
//                    category list and tree shown (closed untimed)
//   PartnerSave      a Change of one partner's remark, to its list read
//                    again and shown
//   PartnerSelect    floor: the bare SELECT of the partner list (every row
//                    and column stepped)
//   PartnerLocate    one key typed into the locate box, to the filled boxes
//                    (the keys of a few codes typed in turn: hits, prefixes,
//                    misses falling back to shorter beginnings)
//   PartnerDuplicate DuplicateCount of a code
//   GoodsOpen        the goods editor opened from the menu until its timer's
//                    read has built the tree (the window shows before; checked)
//   GoodsSave        a Change of one item's information, to its list read
//                    again and shown
//   GoodsSelect      floor: the bare SELECT of the twenty columns
//   GoodsLocate      one key typed into the locate box, to the filled boxes
//                    (codes and names)
//   GoodsMatch       the match of one key alone, in the list's sorted view
//   GoodsPrefix      floor: one bare indexed prefix query per key
//                    (hpBm or HpMc >= ? AND < ?)
//   PickerActive     the minimised goods picker re-activated by a caller's
//                    request (Active), shown on the caller's text; no reload
//                    (checked)
// Goals, one line each after the table:
//   ratio basedata/partner-open, basedata/partner-save: ≤ 3 (floor PartnerSelect)
//   time basedata/partner-locate, basedata/partner-duplicate: < 50 ms
//   ratio basedata/goods-open, basedata/goods-save: ≤ 3 (floor GoodsSelect)
//   time basedata/goods-locate < 50 ms; ratio basedata/goods-match ≤ 3
//   time basedata/picker-active < 100 ms
//   time basedata/<case>-first-progress ≤ 200 ms and
//   time basedata/<case>-longest-stall ≤ 100 ms for goods-open, goods-save,
//        partner-open, partner-save: from the trigger to the first painted
//        progress (a read that ends before its bar shows counts its end),
//        and the longest time the painting thread stayed away from its
//        event loop meanwhile (medians of the runs)
// Run: scripts/bench basedata_bench.

#include "basedata/BaseEditorFrame/editorframe.h"
#include "controls/MultiTree/recordindex.h"

#include "bench/support/benchsupport.h"
#include "bench/support/jobtiming.h"
#include "bench/support/ledger.h"
#include "bench/support/masters.h"

#include "core/Jobs/jobs.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>


namespace {

const QString EditTag = QStringLiteral("窗体调用");
const QString PartnerId = QStringLiteral("PlumeBaseDw.clsBaseDw");
const QString GoodsId = QStringLiteral("PlumeBaseHp.clsBaseHp");

// A message of an editor ends the case (a refusal or a failed save means
// the case measured something else); none is ever waited for.
QStringList shownMessages;

bool noMessage(benchmark::State &state)
{
    if (shownMessages.isEmpty())
        return true;
    // The state keeps the pointer: the text outlives the case.
    static std::string why;
    why = ("a message was shown: " + shownMessages.join(" / ")).toStdString();
    state.SkipWithError(why.c_str());
    shownMessages.clear();
    return false;
}

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    QStringList partnerKeys; // each key typed, as the locate box shows it after it
    QStringList goodsKeys;
};

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    const Bench::Masters &m = Bench::masters();
    f.hub = std::make_unique<clsMemory>();
    // Typing a text key by key: every beginning of it.
    auto typed = [](const QStringList &texts) {
        QStringList keys;
        for (const QString &t : texts)
            for (int n = 1; n <= t.size(); ++n)
                keys << t.left(n);
        return keys;
    };
    const QString far = QString::number(m.goods * 7 / 10 + 3);
    f.partnerKeys = typed({"D" + far, "D" + far + "Q", "d12", "X1"});
    f.goodsKeys = typed({"HP" + far, "药品" + QString::number(m.goods / 3), "HP" + far + "Q", "hp9", "XYZ"});
    return f;
}

sqlite3 *db()
{
    return Bench::ledger().encrypted->handle();
}

// Opens an editor as the menu does (or as a caller does with its tag).
EditorFrame *open(const QString &progId, const QString &tag)
{
    fixture().hub->SetStore(0, 0, tag);
    auto *object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
    return object ? qobject_cast<EditorFrame *>(object->form()) : nullptr;
}

void close(EditorFrame *form)
{
    form->closeForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool listLoaded(EditorFrame *form)
{
    return form->list() && form->list()->isOpen() && !form->reading();
}

// The list is read on a job (the goods editor starts it on its timer's
// first tick).
void waitForList(EditorFrame *form)
{
    while (!listLoaded(form) || Jobs::activeCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The first-progress and stall figures of every run of a case.
std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> &responses()
{
    static std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> r;
    return r;
}

// One run of an open or a save: from the trigger to the list shown. False
// (with the case skipped) when no read ran to its end.
bool measured(benchmark::State &state, const std::string &name, const std::function<void()> &trigger)
{
    const Bench::JobTimes t = Bench::measureJob(trigger);
    if (t.timedOut) {
        state.SkipWithError("the list read did not end");
        return false;
    }
    auto &[first, stall] = responses()[name];
    first.push_back(t.firstProgressMs < 0 ? t.totalMs : t.firstProgressMs);
    stall.push_back(t.longestStallMs);
    state.SetIterationTime(t.totalMs / 1000);
    return true;
}

// A save's list before and its dropped index are freed on a pool thread
// once the new list is shown. A user's next save comes seconds later: a run
// starts when that is done, not while it competes with the run's own read.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
}

QLineEdit *box(EditorFrame *form, int index)
{
    return form->findChild<QLineEdit *>(QStringLiteral("txtDat_%1").arg(index));
}

void click(EditorFrame *form, const char *name)
{
    emit form->findChild<ButtonCore *>(QLatin1String(name))->Click();
}

// Steps every row and column of the query: the floor of a list.
void stepAll(benchmark::State &state, const char *sql)
{
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db(), sql, -1, &st, nullptr);
        rows = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
    }
    state.counters["rows"] = double(rows);
}

// ---------------------------------------------------------------- partners

void PartnerSelect(benchmark::State &state)
{
    stepAll(state, "SELECT dwbm, dwmc, sygd, dwsh, dwyh, dwlxr, dwtel, xkzh, dwdz, myid, bz, dwzl FROM BaseDw "
                   "ORDER BY dwmc");
}

void PartnerOpen(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        EditorFrame *form = nullptr;
        if (!measured(state, "partner-open", [&] { form = open(PartnerId, EditTag); }))
            return;
        if (!form || !listLoaded(form)) {
            state.SkipWithError("the partner editor did not open");
            return;
        }
        state.PauseTiming();
        close(form);
        state.ResumeTiming();
    }
}

// A form of each editor, opened once for the cases that use it.
EditorFrame *partnerForm()
{
    static QPointer<EditorFrame> form;
    if (!form) {
        form = open(PartnerId, EditTag);
        waitForList(form);
    }
    return form;
}

void PartnerSave(benchmark::State &state)
{
    EditorFrame *form = partnerForm();
    const QString code = QStringLiteral("D%1").arg(Bench::masters().partners / 2);
    box(form, 0)->setText(code);
    if (box(form, 1)->text() != code) {
        state.SkipWithError("the partner was not located");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        box(form, 10)->setText(QStringLiteral("备注%1").arg(++n));
        state.ResumeTiming();
        if (!measured(state, "partner-save", [&] { click(form, "CmdChange"); }))
            return;
    }
    if (!noMessage(state))
        return;
    clsSuperData check;
    check.SetData(QStringLiteral("SELECT bz FROM BaseDw WHERE Dwbm = ?"), {Variant(code)});
    if (check.Rs()->value(0).toText() != QStringLiteral("备注%1").arg(n))
        state.SkipWithError("the change was not stored");
    // Back as it was, through the editor, whose list stays current.
    box(form, 10)->clear();
    click(form, "CmdChange");
    waitForList(form);
}

void PartnerLocate(benchmark::State &state)
{
    EditorFrame *form = partnerForm();
    const QStringList &keys = fixture().partnerKeys;
    int i = 0;
    for (auto _ : state)
        box(form, 0)->setText(keys.at(i++ % keys.size()));
    if (!noMessage(state))
        return;
    if (box(form, 1)->text().isEmpty())
        state.SkipWithError("nothing was located");
}

void PartnerDuplicate(benchmark::State &state)
{
    EditorFrame *form = partnerForm();
    const QString code = QStringLiteral(" d%1 ").arg(Bench::masters().partners - 1);
    int count = 0;
    for (auto _ : state)
        count = form->DuplicateCount(QStringLiteral("dwbm"), code);
    if (count != 1)
        state.SkipWithError("the duplicate was not found");
}

// ---------------------------------------------------------------- goods

void GoodsSelect(benchmark::State &state)
{
    stepAll(state, "SELECT hpbm, hpmc, hpzl, hpxh, hpgg, bjxs, hpdj, bjss, hpxx, myid, bjlx, hpdw, xsdw, hpzk, "
                   "hpsubdw, hpyszl, hpcd, hpcodebar, hppzwh, hpcxq FROM BaseHp WHERE trim(coalesce(HpZl, '')) <> '' "
                   "ORDER BY HpZl, HpMc");
}

void GoodsOpen(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        EditorFrame *form = nullptr;
        bool shownFirst = false;
        if (!measured(state, "goods-open", [&] {
                form = open(GoodsId, EditTag);
                // The window shows at once; the tree follows on the timer.
                shownFirst = form && form->isVisible() && !listLoaded(form);
            }))
            return;
        if (!shownFirst || !listLoaded(form)) {
            state.SkipWithError("the goods editor did not show before its tree");
            return;
        }
        state.PauseTiming();
        close(form);
        state.ResumeTiming();
    }
}

EditorFrame *goodsForm()
{
    static QPointer<EditorFrame> form;
    if (!form) {
        form = open(GoodsId, EditTag);
        waitForList(form);
    }
    return form;
}

void GoodsSave(benchmark::State &state)
{
    EditorFrame *form = goodsForm();
    const QString code = QStringLiteral("HP%1").arg(Bench::masters().goods / 2);
    box(form, 0)->setText(code);
    if (box(form, 2)->text() != code) {
        state.SkipWithError("the goods item was not located");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        box(form, 15)->setText(QStringLiteral("信息%1").arg(++n));
        state.ResumeTiming();
        if (!measured(state, "goods-save", [&] { click(form, "CmdChange"); }))
            return;
    }
    if (!noMessage(state))
        return;
    clsSuperData check;
    check.SetData(QStringLiteral("SELECT HpXx FROM BaseHp WHERE hpBm = ?"), {Variant(code)});
    if (check.Rs()->value(0).toText() != QStringLiteral("信息%1").arg(n))
        state.SkipWithError("the change was not stored");
    box(form, 15)->clear();
    click(form, "CmdChange");
    waitForList(form);
}

void GoodsLocate(benchmark::State &state)
{
    EditorFrame *form = goodsForm();
    const QStringList &keys = fixture().goodsKeys;
    int i = 0;
    for (auto _ : state)
        box(form, 0)->setText(keys.at(i++ % keys.size()));
    if (!noMessage(state))
        return;
    if (box(form, 2)->text().isEmpty())
        state.SkipWithError("nothing was located");
}

void GoodsMatch(benchmark::State &state)
{
    Recordset *rs = goodsForm()->list();
    RecordIndex index;
    index.bind(rs, rs->FieldIndex(QStringLiteral("hpzl")), rs->FieldIndex(QStringLiteral("myid")), false);
    const int code = rs->FieldIndex(QStringLiteral("hpbm")), name = rs->FieldIndex(QStringLiteral("hpmc"));
    const QStringList &keys = fixture().goodsKeys;
    // The sorted views of both columns are made by the first match of a list
    // (a key found nowhere looks in both), outside the timing.
    index.matchTypedCode(QStringLiteral("~"), code, name);
    int i = 0, found = 0;
    for (auto _ : state)
        found += index.matchTypedCode(keys.at(i++ % keys.size()), code, name) >= 0;
    state.counters["found"] = found;
}

void GoodsPrefix(benchmark::State &state)
{
    fixture();
    sqlite3_stmt *byCode = nullptr, *byName = nullptr;
    sqlite3_prepare_v2(db(), "SELECT rowid FROM BaseHp WHERE hpBm >= ? AND hpBm < ? LIMIT 1", -1, &byCode, nullptr);
    sqlite3_prepare_v2(db(), "SELECT rowid FROM BaseHp WHERE HpMc >= ? AND HpMc < ? LIMIT 1", -1, &byName, nullptr);
    QList<QPair<QByteArray, QByteArray>> ranges;
    QList<bool> names;
    for (const QString &k : fixture().goodsKeys) {
        QString above = k;
        above[above.size() - 1] = QChar(above.back().unicode() + 1);
        ranges.append({k.toUtf8(), above.toUtf8()});
        names.append(!k.at(0).isLetterOrNumber() || k.at(0).unicode() > 0x7f);
    }
    int i = 0, found = 0;
    for (auto _ : state) {
        const int k = i++ % int(ranges.size());
        sqlite3_stmt *st = names.at(k) ? byName : byCode;
        sqlite3_bind_text(st, 1, ranges.at(k).first.constData(), int(ranges.at(k).first.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, ranges.at(k).second.constData(), int(ranges.at(k).second.size()), SQLITE_STATIC);
        found += sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
    }
    sqlite3_finalize(byCode);
    sqlite3_finalize(byName);
    state.counters["found"] = found;
}

void PickerActive(benchmark::State &state)
{
    Fixture &f = fixture();
    static QPointer<EditorFrame> form;
    if (!form) {
        form = open(GoodsId, QStringLiteral("hp~checkbox~"));
        waitForList(form);
    }
    const Recordset *loaded = form->list();
    const qint32 hwnd = form->link()->hwnd();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        click(form, "CmdClose"); // minimises
        QCoreApplication::processEvents();
        f.hub->SetStore(0, 4242, QStringLiteral("basehp~药品%1").arg(++n % 1000 + 1000));
        state.ResumeTiming();
        f.hub->Say(QString::fromLatin1(HubLabel::Active), Variant(int(hwnd)));
    }
    if (!noMessage(state))
        return;
    if (form->list() != loaded || form->isMinimized() || box(form, 2)->text().isEmpty())
        state.SkipWithError("the picker reloaded, stayed minimised or located nothing");
}

} // namespace

BENCHMARK(PartnerSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(PartnerOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(PartnerSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(PartnerLocate)->Unit(benchmark::kMillisecond);
BENCHMARK(PartnerDuplicate)->Unit(benchmark::kMillisecond);
BENCHMARK(GoodsSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(GoodsOpen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(GoodsSave)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(GoodsLocate)->Unit(benchmark::kMillisecond);
BENCHMARK(GoodsMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(GoodsPrefix)->Unit(benchmark::kMicrosecond);
BENCHMARK(PickerActive)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("basedata");
    QApplication app(argc, argv);
    MessageBoxService::setAnswerer([](const ShownMessage &m) {
        shownMessages << m.prompt;
        return int(MsgAnswer::No);
    });
    fixture(); // the master data and the hub before any timed loop
    Bench::ratioGoal("basedata/partner-open", "PartnerOpen", "PartnerSelect", 3);
    Bench::ratioGoal("basedata/partner-save", "PartnerSave", "PartnerSelect", 3);
    Bench::timeGoal("basedata/partner-locate", "PartnerLocate", 50);
    Bench::timeGoal("basedata/partner-duplicate", "PartnerDuplicate", 50);
    Bench::ratioGoal("basedata/goods-open", "GoodsOpen", "GoodsSelect", 3);
    Bench::ratioGoal("basedata/goods-save", "GoodsSave", "GoodsSelect", 3);
    Bench::timeGoal("basedata/goods-locate", "GoodsLocate", 50);
    Bench::ratioGoal("basedata/goods-match", "GoodsMatch", "GoodsPrefix", 3);
    Bench::timeGoal("basedata/picker-active", "PickerActive", 100);
    const int status = Bench::run(argc, argv);
    for (const auto &[name, figures] : responses()) {
        Bench::printTime("basedata/" + name + "-first-progress", Bench::median(figures.first), 200);
        Bench::printTime("basedata/" + name + "-longest-stall", Bench::median(figures.second), 100);
    }
    fixture().hub.reset();
    return status;
}
