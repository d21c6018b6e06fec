// The network client between two units over loopback, against the floor of
// a raw QTcpSocket pair (TCP_NODELAY) doing the least the same transfer
// needs, in one run:
//   RawRecords / ClientRecords   10,000 ledger records (2,000 vouchers of
//                                five lines) from a client unit C to its
//                                server P
//   NetHandler                   one hub `Net` "1" of a voucher in the
//                                client (read, queue, commit)
//   QueueCommit                  one queue row committed: shown beside
//                                NetHandler, whose time is mostly its commit
// ClientRecords runs both units as processes (PlumeVesk on its background
// road, as the suite's unit tests do) and takes the time from the first
// `Net` said on C's hub to the last record committed at P. RawRecords passes
// the same record texts one at a time, each inserted into a database of the
// same schema with one prepared statement and committed on its own (as P
// commits each record it takes), then answered by one byte.
// The lines after the table give the goals (docs/benchmarks.md).

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"
#include "rawpair.h"
#include "tests/network/unitnetwork.h"

#include "network/KVTnetShipping/framecodec.h"
#include "network/PlumeClientNet/clientnet.h"
#include "network/PlumeClientNet/recordtext.h"
#include "network/PlumeClientNet/replication.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"
#include "core/PlumeSuperData/sqlutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

using namespace UnitNetwork;

namespace {

const int Records = Bench::sized(10000, 500);
const int Vouchers = Records / Bench::LedgerLinesPerVoucher;

std::vector<VariantList> rows;     // the ledger lines C holds
std::vector<QByteArray> wireTexts; // each line as it travels: "1~key~record" in code page 936
QTemporaryDir *home = nullptr;

QString voucherId(int voucher)
{
    return QStringLiteral("D%1").arg(voucher);
}

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void RawRecords(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh database of the same schema as a unit's.
        const QString file = home->filePath(QStringLiteral("floor-%1.kvt").arg(QRandomGenerator::global()->generate()));
        std::shared_ptr<Connection> cn = Connection::open(file, UnitProcess::databaseKey());
        Schema::ensure(*cn);
        sqlite3 *db = cn->handle();
        sqlite3_stmt *insert = nullptr;
        QStringList names;
        auto take = [&](const QByteArray &bytes) {
            const QString text = Cp936::decode(bytes);
            const RecordText::Pairs pairs = RecordText::parse(RecordText::after(text, 2));
            if (!insert) {
                QStringList marks;
                for (const RecordText::Pair &p : pairs) {
                    names << SqlUtil::quoteName(p.first);
                    marks << QStringLiteral("?");
                }
                const QByteArray sql = QStringLiteral("INSERT INTO warehouse (%1) VALUES (%2)")
                                           .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                                           .toUtf8();
                check(sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr), db, "prepare");
            }
            check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
            for (int i = 0; i < pairs.size(); ++i) {
                const QByteArray v = pairs.at(i).second.toUtf8();
                sqlite3_bind_text(insert, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
            check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        };
        Bench::RawPair pair;
        QElapsedTimer t;
        t.start();
        pair.run(Records, [](int i) { return wireTexts[size_t(i)]; }, take);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        sqlite3_finalize(insert);
        int stored = 0;
        cn->forEachRow(QStringLiteral("SELECT COUNT(*) FROM warehouse"), {}, [&](const VariantList &r) {
            stored = r.at(0).toInt32();
            return false;
        });
        if (stored != Records)
            state.SkipWithError("records missing");
        state.SetIterationTime(seconds);
        cn.reset();
        QFile::remove(file);
    }
}

void ClientRecords(benchmark::State &state)
{
    for (auto _ : state) {
        // C holds the ledger lines and knows its server P; both log in first.
        Network net({"P", "C"});
        UnitProcess &c = net["C"], &p = net["P"];
        c.setTickDivisor(1); // the clocks as installed, not a test's
        p.setTickDivisor(1);
        c.exec(QStringLiteral("INSERT INTO Login_Unit (UnitID, NetID, Apply, Unit, CommPower) "
                              "VALUES ('P', 'NP', '2', '单位P', ?)"),
               {AllTables});
        Bench::insertRaw(c.db(), rows);
        // The server first: C connects at its start.
        if (!p.start() || !c.start()) {
            state.SkipWithError("the units did not start");
            break;
        }
        if (!Bench::waitFor([&] { return p.count(QStringLiteral("Login_Unit"), QStringLiteral("UnitID = 'C'")) == 1; },
                            180000)) {
            state.SkipWithError("C did not log in at P");
            break;
        }
        // P's count is looked at every 20 ms: the records go up in rowid order.
        QElapsedTimer poll;
        auto arrived = [&] {
            if (poll.isValid() && poll.elapsed() < 20)
                return false;
            poll.start();
            return p.one(QStringLiteral("SELECT IFNULL(MAX(rowid), 0) FROM warehouse")).toInt() >= Records;
        };
        QElapsedTimer t;
        t.start();
        for (int v = 0; v < Vouchers; ++v)
            c.post(QStringLiteral("Net"), QStringLiteral("1"), QStringLiteral("warehouse"), voucherId(v));
        const bool done = Bench::waitFor(arrived, 600000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!done || p.count(QStringLiteral("warehouse")) != Records
            || !Bench::waitFor([&] { return c.count(QStringLiteral("ts_send")) == 0; }, 60000))
            state.SkipWithError("records missing or left in the queue");
        state.SetIterationTime(seconds);
    }
}

// The client in this process, a client unit of P with the same lines; no
// peer is connected, so each `Net` only reads, queues and commits.

void NetHandler(benchmark::State &state)
{
    static clsMemory memo;
    static ClientNet *client = nullptr;
    Connection &cn = *ProcessConnection::get();
    if (!client) {
        const QList<QPair<int, QString>> values = {
            {HubSys::CompanyId, "C"},      {HubSys::CompanyName, "单位C"}, {HubSys::NetworkId, "NP"},
            {HubSys::NetworkName, "网NP"}, {HubSys::NetRole, "3"},         {HubSys::ServerUnitId, "P"},
        };
        for (const auto &[n, v] : values)
            memo.setSys(n, Variant(v));
        client = new ClientNet(&memo);
        client->prepare();
    }
    for (auto _ : state) {
        std::vector<double> ms;
        ms.reserve(size_t(Vouchers));
        for (int v = 0; v < Vouchers; ++v) {
            QElapsedTimer t;
            t.start();
            client->onNet(Variant(QStringLiteral("1")), Variant(QStringLiteral("warehouse")), Variant(voucherId(v)));
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        double sum = 0;
        for (double m : ms)
            sum += m;
        state.SetIterationTime(sum / double(ms.size()) / 1000);
        state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
        int queued = 0;
        cn.forEachRow(QStringLiteral("SELECT COUNT(*) FROM ts_send"), {}, [&](const VariantList &r) {
            queued = r.at(0).toInt32();
            return false;
        });
        if (queued != Records)
            state.SkipWithError("records not queued");
        cn.Execute(QStringLiteral("DELETE FROM ts_send"));
    }
}

// For comparison beside NetHandler: one queue row inserted and committed,
// the least a handler that keeps its record durable can take.
void QueueCommit(benchmark::State &state)
{
    Connection &cn = *ProcessConnection::get();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int v = 0; v < Vouchers; ++v) {
            Transaction tx(cn);
            cn.Execute(QStringLiteral("INSERT INTO ts_send (UnitID, TableName, KeyValue) VALUES ('P', 'warehouse', ?)"),
                       {Variant(voucherId(v))});
            tx.commit();
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9 / Vouchers);
        cn.Execute(QStringLiteral("DELETE FROM ts_send"));
    }
}

} // namespace

BENCHMARK(RawRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ClientRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NetHandler)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(QueueCommit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    Bench::PrivateInstallation installation("netclient");
    QTemporaryDir dir; // the floor's databases
    home = &dir;
    QApplication app(argc, argv);

    // Fixtures before any timed loop: the ledger lines, in this process's
    // database too (with C's unit and its server P), and their texts.
    for (int i = 0; i < Records; ++i)
        rows.push_back(Bench::ledgerRow(i));
    Schema::registerAllTables();
    Connection &cn = *ProcessConnection::get();
    Bench::insertRaw(cn, rows);
    cn.Execute(QStringLiteral("INSERT INTO Login_Self (temp, unitid, Unit, netid, NetMc, apply, ServerID) "
                              "VALUES ('1', 'C', '单位C', 'NP', '网NP', '3', 'P')"));
    cn.Execute(QStringLiteral("INSERT INTO Login_Unit (UnitID, NetID, Apply, Unit, CommPower) "
                              "VALUES ('P', 'NP', '2', '单位P', ?)"),
               {Variant(AllTables)});
    Replication::Catalog catalog;
    catalog.load(cn);
    const Replication::TableInfo *warehouse = catalog.find(QStringLiteral("warehouse"));
    for (int i = 0; i < Records && warehouse; ++i) {
        const QString key = QStringLiteral("M%1").arg(i);
        wireTexts.push_back(Cp936::encode(QStringLiteral("1~") + key + QLatin1Char('~')
                                          + Replication::buildRecordText(cn, *warehouse, key)));
    }
    if (int(wireTexts.size()) != Records) {
        std::fprintf(stderr, "netclient_bench: the ledger lines have no record texts\n");
        return 1;
    }

    Bench::ratioGoal("network/client-records", "ClientRecords", "RawRecords", 3);
    Bench::timeGoal("network/net-handler", "NetHandler", 5);
    return Bench::run(argc, argv);
}
