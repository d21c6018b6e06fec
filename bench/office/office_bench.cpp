// The office tools on a program folder of their own (made before any case):
//
//   PublishAdd       a new unit-memo entry among 10,000 (500 index pages):
//                    the page writer names it, saves its back link and writes
//                    its entry page and all 501 index pages
//   PublishFloor     the floor: the entries' rows the pages show read raw,
//                    one row's name and back link saved in a transaction,
//                    and the same 502 files' bytes each written under a
//                    temporary name and renamed over the page (as the page
//                    writer must, so that no reader sees half a page)
//   CalendarOpen     opening the calendar over 10,000 entries in 20 folders
//                    (the form, its query and its tree; closed outside the
//                    timing), in a process that holds its hub connection, as
//                    the launcher's does
//   CalendarFloor    the calendar's two queries (the list and the folders),
//                    every row read once
//   ReminderRebuild  today's reminder times from 10,000 entries (100 today)
//
// Goals: PublishAdd at most twice its floor and under 500 ms; CalendarOpen
// at most twice its floor and under 200 ms; ReminderRebuild under 10 ms.
//
// Run: scripts/bench office_bench.

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"

#include "common/reminders.h"
#include "office/PubFrame/publisher.h"
#include "platform/installation.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/connection.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

void registerPlumePerDate();

namespace {

int entries = 10000;
QString home;
PublisherPages *pages = nullptr;
QList<std::pair<QString, QString>> floorFiles; // name, text

void makeFixtures()
{
    entries = Bench::sized(10000, 400);
    home = Bench::useHome(Bench::dataDir() + QStringLiteral("/office"), true);
    auto cn = ProcessConnection::get();
    {
        Transaction tx(*cn);
        for (int i = 0; i < entries; ++i) {
            cn->Execute(QStringLiteral("INSERT INTO Net_Message (MyID, Tag, Head, Rq, Heart, NetMc, FileName) "
                                       "VALUES (?, 'pub_memo', ?, '2024-01-05', ?, '总部', '')"),
                        {QStringLiteral("m%1").arg(i), QStringLiteral("备忘%1").arg(i),
                         QStringLiteral("第%1条备忘的正文，写了几句话。").arg(i)});
            cn->Execute(QStringLiteral("INSERT INTO Per_Date (myid, \"date\", title, heart, timer, WarnTimer, checktag, "
                                       "addpath) VALUES (?, ?, ?, '内容', '09：00', '08：30', ?, ?)"),
                        {QStringLiteral("d%1").arg(i),
                         i % 100 == 0 ? vb::dayText(vb::now().date()) : QStringLiteral("2020-01-01"),
                         QStringLiteral("安排%1").arg(i), i % 2 ? QStringLiteral("提醒") : QStringLiteral("不提醒"),
                         QStringLiteral("工作\\项目%1").arg(i % 20)});
        }
        tx.commit();
    }
    pages = new PublisherPages(Publishers::memo(), Installation::programFolderWithSeparator());
    pages->writeIndexPages(); // every entry has its page

    // The floor's bytes: what PublishAdd writes.
    const QList<PublisherEntry> all = pages->readEntries();
    QList<PublisherEntry> withNew = all;
    PublisherEntry added;
    added.head = QStringLiteral("新备忘");
    added.rq = QStringLiteral("2024-01-05");
    added.heart = QStringLiteral("新的正文");
    added.fileName = QStringLiteral("Memo-%1.htm").arg(entries + 1);
    withNew << added;
    const int per = PublisherPages::EntriesPerPage;
    const int count = (int(withNew.size()) + per - 1) / per;
    floorFiles << std::make_pair(QStringLiteral("floor-entry.htm"),
                                 pages->entryPageText(added.head, added.heart, added.rq, QString(), pages->indexPageName(count)));
    for (int n = 1; n <= count; ++n)
        floorFiles << std::make_pair(QStringLiteral("floor_%1.htm").arg(n),
                                     pages->indexPageText(n, count, withNew.mid((n - 1) * per, per)));
    registerPlumePerDate();
    // The process's hub connection lives as long as the process, as in the
    // launcher: a window opened does not connect anew.
    static clsMemory process;
}

void PublishAdd(benchmark::State &state)
{
    auto cn = ProcessConnection::get();
    for (auto _ : state) {
        state.PauseTiming();
        cn->Execute(QStringLiteral("INSERT INTO Net_Message (MyID, Tag, Head, Rq, Heart, NetMc, FileName) "
                                   "VALUES ('new', 'pub_memo', '新备忘', '2024-01-05', '新的正文', '', '')"));
        state.ResumeTiming();
        pages->writeIndexPages();
        state.PauseTiming();
        QString name;
        cn->forEachRow(QStringLiteral("SELECT FileName FROM Net_Message WHERE MyID = 'new'"), {}, [&](const VariantList &r) {
            name = r.value(0).toText();
            return false;
        });
        pages->deleteEntryPage(name);
        cn->Execute(QStringLiteral("DELETE FROM Net_Message WHERE MyID = 'new'"));
        state.ResumeTiming();
    }
}

void PublishFloor(benchmark::State &state)
{
    auto cn = ProcessConnection::get();
    sqlite3 *db = cn->handle();
    const QString folder = pages->folder();
    for (auto _ : state) {
        // The rows the pages show, read once.
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rowid, Head, Rq, NetMc, FileName, BackFileName FROM Net_Message WHERE Tag = ? "
                           "ORDER BY rowid",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "pub_memo", -1, SQLITE_STATIC);
        qint64 last = 0;
        QByteArray name, back;
        while (sqlite3_step(st) == SQLITE_ROW) {
            last = sqlite3_column_int64(st, 0);
            for (int c = 1; c <= 3; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            name = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 4)));
            back = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 5)));
        }
        sqlite3_finalize(st);
        // The new entry's name and back link saved in a transaction.
        {
            Transaction tx(*cn);
            sqlite3_prepare_v2(db, "UPDATE Net_Message SET FileName = ?, BackFileName = ? WHERE rowid = ?", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, back.constData(), int(back.size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 3, last);
            sqlite3_step(st);
            sqlite3_finalize(st);
            tx.commit();
        }
        // Each file written under a temporary name and renamed over the
        // page, so that no reader sees half a page.
        for (const auto &[file, text] : floorFiles) {
            const QString part = folder + QLatin1Char('.') + file + QStringLiteral(".part");
            {
                QFile f(part);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                f.write(text.toUtf8());
            }
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(folder + file).constData());
        }
    }
}

void CalendarOpen(benchmark::State &state)
{
    for (auto _ : state) {
        QObject *object = ProgIdRegistry::create(QStringLiteral("PlumePerDate.clsPerDate"));
        state.PauseTiming();
        if (auto *c = qobject_cast<ComponentObject *>(object); c && c->form()) {
            ComponentForm *form = c->form();
            form->closeForm();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        state.ResumeTiming();
    }
}

void CalendarFloor(benchmark::State &state)
{
    auto cn = ProcessConnection::get();
    for (auto _ : state) {
        qint64 n = cn->forEachRow(QStringLiteral("SELECT addpath, title, myid FROM Per_Date ORDER BY \"date\""), {},
                                  [](const VariantList &) { return true; });
        n += cn->forEachRow(QStringLiteral("SELECT DISTINCT addpath FROM Per_Date"), {},
                            [](const VariantList &) { return true; });
        benchmark::DoNotOptimize(n);
    }
}

void ReminderRebuild(benchmark::State &state)
{
    clsMemory memo;
    for (auto _ : state)
        mOften::RebuildTodayReminderTimes(&memo);
}

} // namespace

BENCHMARK(PublishAdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PublishFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CalendarOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CalendarFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReminderRebuild)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    makeFixtures();
    Bench::ratioGoal("office/publish-add", "PublishAdd", "PublishFloor", 2);
    Bench::timeGoal("office/publish-add", "PublishAdd", 500);
    Bench::ratioGoal("office/calendar-open", "CalendarOpen", "CalendarFloor", 2);
    Bench::timeGoal("office/calendar-open", "CalendarOpen", 200);
    Bench::timeGoal("office/reminder-rebuild", "ReminderRebuild", 10);
    return Bench::run(argc, argv);
}
