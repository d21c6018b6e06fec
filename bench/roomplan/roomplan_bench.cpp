// The room arrangement on 1,000 rooms over 20 floors (50 a floor, seven
// days of states each):
//
//   OpenWindow     creating RoomPlan.clsRoomArrange until its list is shown
//                  and painted
//   OtherHour      a click on another hour cell: the items rebuilt for that
//                  hour, handed to the list and painted
//   ChooseRoom     a room chosen in the list: its 168 hour cells (made once,
//                  then reused) painted in its states
//   Assign         a booking of 20 lines (one room type and stay each, two
//                  rooms a line): read, distribute and save in one batch;
//                  the rooms' states are put back outside the timing
//   BareScan       the floor: the booking's lines and the rooms' state
//                  strings stepped raw, each line taking the first vacant
//                  rooms of its type, and the changed strings saved in one
//                  transaction (as Assign saves them); put back outside the
//                  timing
//
// Run: scripts/bench, or QT_QPA_PLATFORM=offscreen roomplan_bench

#include "bench/support/benchsupport.h"
#include "roomplan/RoomPlan/frmroomarrange.h"
#include "roomplan/RoomPlan/listitem.h"
#include "roomplan/RoomPlan/roomassign.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include "platform/progid.h"
#include "platform/vbhelpers.h"

#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

int floors = 20, perFloor = 50;
const QStringList types = {QStringLiteral("单人房"), QStringLiteral("双人房"), QStringLiteral("总统房"),
                           QStringLiteral("商务房"), QStringLiteral("蜜月房")};
const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-10 10:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

// A day of each room is partly taken, so the scans have something to skip.
QString statesOf(int i)
{
    QString s(168, QLatin1Char('5'));
    const int day = i % 7;
    for (int h = day * 24 + 8; h < day * 24 + 14; ++h)
        s[h] = QLatin1Char("0123456"[i % 7]);
    return s;
}

void makeRooms()
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT 1"));
    Transaction tx(*sd.Cn());
    sd.Cn()->Execute(QStringLiteral("INSERT INTO baseroom (MyID, Lvzl, Hm, Lc, Lx, Fjzt) VALUES ('999', 'Dir', '', 0, '', '')"));
    for (int f = 1; f <= floors; ++f)
        for (int r = 1; r <= perFloor; ++r) {
            const int i = (f - 1) * perFloor + r;
            sd.Cn()->Execute(QStringLiteral("INSERT INTO baseroom (MyID, Lvzl, Hm, Lc, Lx, Fjzt) VALUES (?, 'Sub', ?, ?, ?, ?)"),
                             {QStringLiteral("R%1").arg(i), QStringLiteral("%1%2").arg(f).arg(r, 2, 10, QLatin1Char('0')), f,
                              types.at(i % types.size()), statesOf(i)});
        }
    // 20 lines: each type, four stays.
    for (int l = 0; l < 20; ++l) {
        const QDateTime from = now.addSecs(3600 * (2 + 30 * (l / 5)));
        sd.Cn()->Execute(QStringLiteral("INSERT INTO hoteldj (djid, fjlx, fjnum, startrq, EndRq) VALUES ('B1', ?, 2, ?, ?)"),
                         {types.at(l % types.size()), from, from.addSecs(3600 * 20)});
    }
    tx.commit();
}

FrmRoomArrange *openWindow()
{
    auto *object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(QStringLiteral("RoomPlan.clsRoomArrange")));
    auto *form = object ? object->formAs<FrmRoomArrange>() : nullptr;
    if (form)
        form->grab();
    return form;
}

void closeWindow(FrmRoomArrange *form)
{
    QPointer<FrmRoomArrange> f(form);
    form->closeForm();
    while (f) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void OpenWindow(benchmark::State &state)
{
    for (auto _ : state) {
        FrmRoomArrange *form = openWindow();
        if (!form) {
            state.SkipWithError("the window did not open");
            return;
        }
        state.PauseTiming();
        closeWindow(form);
        state.ResumeTiming();
    }
}

void OtherHour(benchmark::State &state)
{
    FrmRoomArrange *form = openWindow();
    int k = 0;
    for (auto _ : state) {
        k = (k + 25) % 168;
        form->findChild<QAbstractButton *>(QStringLiteral("Comm_0"))->click(); // cell 0 always exists
        if (HourCell *c = form->cell(k))
            c->click();
        form->findChild<ListItem *>()->view()->viewport()->repaint();
    }
    closeWindow(form);
}

void ChooseRoom(benchmark::State &state)
{
    FrmRoomArrange *form = openWindow();
    QListView *view = form->findChild<ListItem *>()->view();
    int row = 0;
    for (auto _ : state) {
        row = (row + 37) % view->model()->rowCount();
        QModelIndex index = view->model()->index(row, 0);
        if (!(view->model()->flags(index) & Qt::ItemIsSelectable)) // a floor's separator
            index = view->model()->index(row + 1, 0);
        view->setCurrentIndex(index);
        emit view->clicked(index);
        form->findChild<QWidget *>(QStringLiteral("Frame1"))->repaint();
    }
    closeWindow(form);
}

QStringList savedStates()
{
    QStringList s;
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT Fjzt FROM baseroom ORDER BY rowid"));
    for (int row = 0; row < sd.Rs()->RecordCount(); ++row)
        s << sd.Rs()->textAt(row, 0);
    return s;
}

void putBack(const QStringList &states)
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT 1"));
    Transaction tx(*sd.Cn());
    for (int i = 0; i < states.size(); ++i)
        sd.Cn()->Execute(QStringLiteral("UPDATE baseroom SET Fjzt = ? WHERE rowid = ?"), {states.at(i), i + 1});
    tx.commit();
}

void Assign(benchmark::State &state)
{
    const QStringList before = savedStates();
    for (auto _ : state) {
        const RoomAssign::Result r = RoomAssign::assign(QStringLiteral("B1"), now);
        if (!r.saved) {
            state.SkipWithError("the booking was not placed");
            return;
        }
        state.PauseTiming();
        putBack(before);
        state.ResumeTiming();
    }
}

void BareScan(benchmark::State &state)
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT 1"));
    sqlite3 *db = sd.Cn()->handle();
    const QStringList before = savedStates();
    for (auto _ : state) {
        struct LineRow
        {
            QString type;
            int s, e;
            double n;
        };
        struct RoomRow
        {
            qint64 rowid;
            QString type, states, read;
        };
        QList<LineRow> lines;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT fjlx, startrq, EndRq, sum(fjnum) FROM hoteldj WHERE djid = ? GROUP BY fjlx, startrq, EndRq",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "B1", -1, SQLITE_STATIC);
        const QDateTime midnight = now.date().startOfDay();
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto text = [st](int c) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))); };
            const auto hours = [&](int c) {
                return int(midnight.secsTo(QDateTime::fromString(text(c), QStringLiteral("yyyy-MM-dd HH:mm:ss"))) / 3600);
            };
            lines.append({text(0), hours(1), hours(2), sqlite3_column_double(st, 3)});
        }
        sqlite3_finalize(st);
        QList<RoomRow> rooms;
        sqlite3_prepare_v2(db, "SELECT rowid, Lx, Fjzt FROM baseroom WHERE MyID <> ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "999", -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString states = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)));
            rooms.append({sqlite3_column_int64(st, 0),
                          QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))), states, states});
        }
        sqlite3_finalize(st);
        // Each line takes its number of vacant rooms of its type.
        for (const LineRow &l : lines) {
            int taken = 0;
            for (RoomRow &room : rooms) {
                if (taken >= l.n)
                    break;
                if (room.type != l.type || room.states.mid(l.s, l.e - l.s).count(QLatin1Char('5')) != l.e - l.s)
                    continue;
                for (int h = l.s; h < l.e; ++h)
                    room.states[h] = QLatin1Char('2');
                ++taken;
            }
        }
        // The changed strings saved in one transaction, each row checked
        // to be as it was read.
        {
            Transaction tx(*sd.Cn());
            sqlite3_prepare_v2(db, "UPDATE baseroom SET Fjzt = ? WHERE rowid = ? AND Fjzt IS ?", -1, &st, nullptr);
            for (const RoomRow &room : std::as_const(rooms)) {
                if (room.states == room.read)
                    continue;
                const QByteArray states = room.states.toUtf8(), read = room.read.toUtf8();
                sqlite3_bind_text(st, 1, states.constData(), int(states.size()), SQLITE_STATIC);
                sqlite3_bind_int64(st, 2, room.rowid);
                sqlite3_bind_text(st, 3, read.constData(), int(read.size()), SQLITE_STATIC);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            tx.commit();
        }
        state.PauseTiming();
        putBack(before);
        state.ResumeTiming();
    }
}

BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(OtherHour)->Unit(benchmark::kMillisecond);
BENCHMARK(ChooseRoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BareScan)->Unit(benchmark::kMillisecond);
BENCHMARK(Assign)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    Bench::PrivateInstallation installation("roomplan");
    QApplication app(argc, argv);
    clsMemory::prestartHub();
    registerRoomPlan();
    floors = Bench::sized(20, 4);
    vb::setClock([] { return now; });
    makeRooms();
    // Its own hub object keeps the process on one hub connection throughout.
    clsMemory hub;
    Bench::timeGoal("roomplan/open", "OpenWindow", 100);
    Bench::timeGoal("roomplan/other-hour", "OtherHour", 100);
    Bench::timeGoal("roomplan/choose-room", "ChooseRoom", 50);
    Bench::ratioGoal("roomplan/assign", "Assign", "BareScan", 2);
    return Bench::run(argc, argv);
}
