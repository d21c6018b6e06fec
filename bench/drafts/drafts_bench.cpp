// The draft browser over 100,000 drafts (300,000 lines in warehouse_cg)
// beside the shared ledger of a million warehouse rows:
//   Open       the browser opened: the form, its first list and the grid's
//              first screen, closed untimed (floor: the bare DISTINCT query
//              of the list, every row read, straight on SQLite)
//   (the opening reads the drafts as a job on a worker: the case lasts until
//   the list is filled)
//   Key        one key typed into the number box of an open browser: the
//              list narrowed and the grid's first screen drawn; the number
//              is typed a key at a time and the box emptied untimed before
//              the next round (floor: the bare query of the first screen's
//              distinct rows on an index of the number that holds every
//              column shown, straight on SQLite; the index is made after the
//              opening cases and removed with the drafts)
// Goals, one line each after the table:
//   ratio drafts/open <suite / floor> goal 2
//   ratio drafts/key <suite / floor> goal 3
//   time drafts/key <ms> goal 50
//   time drafts/open-first-progress <ms> goal 200: from the opening to the
//        first painted progress (median of 5, Bench::measureJob)
//   time drafts/open-longest-stall <ms> goal 100: the longest time the
//        painting thread stayed away from its event loop meanwhile
// The drafts are written before the first case and removed at the end (and
// at the start, when an interrupted run left them).
// Run: scripts/bench drafts_bench.

#include "controls/FlexGrid/flexgrid.h"
#include "drafts/VoucherListFrame/voucherlistform.h"

#include "bench/support/benchsupport.h"
#include "bench/support/jobtiming.h"
#include "bench/support/ledger.h"

#include "core/Jobs/jobs.h"

#include "core/PlumeMemory/clsmemory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <sqlite3.h>


namespace {

constexpr int Drafts = 100000;
constexpr int LinesPerDraft = 3;
constexpr int DraftsPerDay = 200;
const char *const IdPrefix = "BENCHCG";
// The number typed a key at a time: an existing draft's.
const QString Typed = QStringLiteral("WLJH20230105-16");

struct DraftType
{
    const char *word;
    const char *prefix;
};
const DraftType types[] = {{"进货", "WLJH"},     {"销售", "WLXS"},     {"进货退货", "JHTH"}, {"销售退货", "XSTH"},
                           {"调拨调入", "DB"},   {"调拨调出", "DB"},   {"付款", "FK"},       {"收款", "SK"}};

const char *const ListColumns = "unit, djlx, djbm, djrq, ckmc, djid, ckbm, zybm, zymc";
const char *const ListWhere = "myid IS NOT NULL AND myid <> '*' AND djlx <> '物流结帐'";

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    int firstScreen = 0; // the rows the grid shows at once
};

void removeDrafts()
{
    Bench::ledger().encrypted->Execute(
        QStringLiteral("DELETE FROM warehouse_cg WHERE djid LIKE '%1%'; DROP INDEX IF EXISTS bench_drafts_djbm")
            .arg(QLatin1String(IdPrefix)));
}

// Line `line` of the drafts, in the ledger's column order.
VariantList draftLine(int line)
{
    static const QStringList &columns = Bench::ledgerColumns();
    static const int djid = columns.indexOf("djid"), myid = columns.indexOf("myid"), djlx = columns.indexOf("djlx"),
                     djbm = columns.indexOf("djbm"), djrq = columns.indexOf("djrq"), ckmc = columns.indexOf("ckmc"),
                     ckbm = columns.indexOf("ckbm"), zymc = columns.indexOf("zymc"), zybm = columns.indexOf("zybm"),
                     fkje = columns.indexOf("fkje"), unit = columns.indexOf("unit");
    const int draft = line / LinesPerDraft;
    const DraftType &t = types[draft % 8];
    const QDate day = QDate(2023, 1, 1).addDays(draft / DraftsPerDay);
    VariantList row = Bench::ledgerRow(line);
    row[djid] = QStringLiteral("%1%2").arg(QLatin1String(IdPrefix)).arg(draft);
    row[myid] = QStringLiteral("%1L%2").arg(QLatin1String(IdPrefix)).arg(line);
    row[djlx] = QString::fromUtf8(t.word);
    row[djbm] = QStringLiteral("%1%2-%3").arg(QLatin1String(t.prefix), day.toString("yyyyMMdd")).arg(draft % DraftsPerDay);
    row[djrq] = day.toString("yyyy-MM-dd") + QStringLiteral(" %1:00:00").arg(8 + draft % 10, 2, 10, QChar('0'));
    row[ckmc] = QStringLiteral("%1号库").arg(draft % 5 + 1);
    row[ckbm] = QStringLiteral("CK%1").arg(draft % 5 + 1);
    row[zymc] = QStringLiteral("经手人%1").arg(draft % 20);
    row[zybm] = QStringLiteral("ZY%1").arg(draft % 20);
    row[fkje] = draft % 3 ? 0.0 : 100.0 + draft % 100;
    row[unit] = QStringLiteral("本单位");
    return row;
}

void writeDrafts()
{
    Connection &cn = *Bench::ledger().encrypted;
    const QString marks = QString("?, ").repeated(Bench::ledgerColumns().size() - 1) + "?";
    const QByteArray sql =
        QStringLiteral("INSERT INTO warehouse_cg (%1) VALUES (%2)").arg(Bench::ledgerColumnList(), marks).toUtf8();
    sqlite3 *db = cn.handle();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int line = 0; line < Bench::sized(Drafts, 2000) * LinesPerDraft; ++line) {
        Bench::bindRow(st, draftLine(line));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The key floor's index, made before its first run (after the opening
// cases, which read the drafts as an installation holds them): the narrowing
// by number served by SQLite from the index alone, which holds every column
// the list shows.
void indexNumbers()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    Bench::ledger().encrypted->Execute(QStringLiteral("CREATE INDEX bench_drafts_djbm ON warehouse_cg "
                                                      "(djbm, djrq, unit, djlx, ckmc, djid, ckbm, zybm, zymc, myid)"));
}

// Opens the browser and waits until its list is read and shown.
VoucherListForm *openBrowser()
{
    auto *form = new VoucherListForm(VoucherList::draftBrowser());
    form->start();
    while (Jobs::activeCount() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    form->findChild<FlexGrid *>(QStringLiteral("HFlexDat"))->viewport()->repaint();
    return form;
}

void closeBrowser(VoucherListForm *form)
{
    form->closeForm();
    delete form;
    QCoreApplication::processEvents();
}

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::ledger();
    removeDrafts();
    writeDrafts();
    f.hub = std::make_unique<clsMemory>();
    f.hub->SetStore(7, 0, QString());
    VoucherListForm *form = openBrowser();
    auto *grid = form->findChild<FlexGrid *>(QStringLiteral("HFlexDat"));
    f.firstScreen = grid->rowAt(grid->viewport()->height() - 1);
    if (f.firstScreen < 0)
        f.firstScreen = grid->model()->rowCount();
    f.firstScreen += 1;
    closeBrowser(form);
    return f;
}

void KeySuite(benchmark::State &state)
{
    fixture();
    VoucherListForm *form = openBrowser();
    auto *box = form->findChild<QLineEdit *>(QStringLiteral("txtDat_0"));
    auto *grid = form->findChild<FlexGrid *>(QStringLiteral("HFlexDat"));
    int k = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        if (k == Typed.size()) {
            state.PauseTiming();
            box->clear();
            form->refreshNow();
            k = 0;
            state.ResumeTiming();
        }
        const QChar c = Typed.at(k++);
        QKeyEvent press(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &press);
        form->refreshNow();
        grid->viewport()->repaint();
        shown += form->rows().count();
    }
    state.counters["rows"] = double(shown) / double(qMax<qint64>(1, state.iterations()));
    state.counters["reads"] = form->rows().reads();
    closeBrowser(form);
}

void KeyFloor(benchmark::State &state)
{
    const int firstScreen = fixture().firstScreen;
    indexNumbers();
    sqlite3 *db = Bench::ledger().encrypted->handle();
    const QByteArray sql = QStringLiteral("SELECT DISTINCT %1 FROM warehouse_cg WHERE %2 AND djbm >= ? AND djbm < ? "
                                          "ORDER BY djrq DESC LIMIT ?")
                               .arg(QLatin1String(ListColumns), QString::fromUtf8(ListWhere))
                               .toUtf8();
    int k = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        if (k == Typed.size())
            k = 0;
        const QString prefix = Typed.left(++k);
        QString upper = prefix;
        upper.back() = QChar(upper.back().unicode() + 1);
        const QByteArray from = prefix.toUtf8(), to = upper.toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        sqlite3_bind_text(st, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, firstScreen);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++shown;
        }
        sqlite3_finalize(st);
    }
    state.counters["rows"] = double(shown) / double(qMax<qint64>(1, state.iterations()));
}

void OpenSuite(benchmark::State &state)
{
    fixture();
    int rows = 0;
    for (auto _ : state) {
        VoucherListForm *form = openBrowser();
        rows = form->rows().count();
        state.PauseTiming();
        closeBrowser(form);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void OpenFloor(benchmark::State &state)
{
    fixture();
    sqlite3 *db = Bench::ledger().encrypted->handle();
    const QByteArray sql = QStringLiteral("SELECT DISTINCT %1 FROM warehouse_cg WHERE %2 ORDER BY djrq DESC")
                               .arg(QLatin1String(ListColumns), QString::fromUtf8(ListWhere))
                               .toUtf8();
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
    }
    state.counters["rows"] = rows;
}

// The opening as the user sees it: the time to the first painted progress
// and the longest stall of the painting thread, medians of 5.
void openingResponse()
{
    std::vector<double> first, stall;
    for (int i = 0; i < 5; ++i) {
        VoucherListForm *form = nullptr;
        const Bench::JobTimes t = Bench::measureJob([&form] {
            form = new VoucherListForm(VoucherList::draftBrowser());
            form->start();
        });
        first.push_back(t.firstProgressMs);
        stall.push_back(t.longestStallMs);
        closeBrowser(form);
    }
    Bench::printTime("drafts/open-first-progress", Bench::median(first), 200);
    Bench::printTime("drafts/open-longest-stall", Bench::median(stall), 100);
}

} // namespace

BENCHMARK(OpenSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(KeySuite)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("drafts");
    QApplication app(argc, argv);
    fixture(); // the ledger, the drafts and the hub before any timed loop
    Bench::ratioGoal("drafts/open", "OpenSuite", "OpenFloor", 2);
    Bench::ratioGoal("drafts/key", "KeySuite", "KeyFloor", 3);
    Bench::timeGoal("drafts/key", "KeySuite", 50);
    const int status = Bench::run(argc, argv);
    openingResponse();
    fixture().hub.reset();
    removeDrafts();
    return status;
}
