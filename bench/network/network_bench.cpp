// The transport over loopback against the floor of a raw QTcpSocket pair
// (TCP_NODELAY) passing the same payloads one at a time, each answered by
// one byte, in one run:
//   RawText / TransportText   10,000 texts of 700 bytes
//   RawFile / TransportFile   a 50 MB file copied in 4,097-byte steps
//   IdleLinks                 two connected transports with nothing to send:
//                             the process's CPU time over the wall time
// The lines after the table give the medians' ratios (docs/benchmarks.md).

#include "benchsupport.h"
#include "rawpair.h"
#include "network/KVTnetShipping/clsnetship.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sys/resource.h>

using Bench::RawPair;
using Bench::waitFor;

namespace {

const int TextCount = Bench::sized(10000, 500);
constexpr int TextBytes = 700;
const qint64 FileBytes = Bench::sized<qint64>(50LL * 1000 * 1000, 2LL * 1000 * 1000);
constexpr qint64 Step = 4097;

QTemporaryDir *home = nullptr;
QString bigFile;
QString text;
std::vector<double> idleLoad;

// Two connected transports: b connects to a.
struct ShipPair
{
    clsNetShip a, b;
    QString addrB;
    qint32 portB = 0, portA = 0;
    int replies = 0, arrivals = 0;
    QString lastPath;

    ShipPair()
    {
        a.setSecret(QStringLiteral("bench-secret"));
        b.setSecret(QStringLiteral("bench-secret"));
        a.Start(SelectStart::Listen, QString(), 0);
        portA = a.ListeningPort();
        int accepted = 0;
        QObject::connect(&a, &clsNetShip::AcceptConnect, [&](const QString &ip, qint32 port, const QString &, qint32) {
            addrB = ip;
            portB = port;
            ++accepted;
        });
        b.Start(SelectStart::Connect, QStringLiteral("127.0.0.1"), portA);
        waitFor([&]() { return accepted == 1; });
        a.disconnect();
        a.SetLoggedIn(addrB, portB);
        waitFor([&]() { return b.IsConnected(QStringLiteral("127.0.0.1"), portA); });
        b.SetLoggedIn(QStringLiteral("127.0.0.1"), portA);
        QObject::connect(&b, &clsNetShip::Reply, [this]() { ++replies; });
        QObject::connect(&a, &clsNetShip::InfoArrival,
                         [this](const QString &, qint32, const QString &, const QString &, const QString &,
                                const QString &str) {
                             ++arrivals;
                             lastPath = str;
                         });
    }
};

void RawText(benchmark::State &state)
{
    for (auto _ : state) {
        RawPair pair;
        const QByteArray payload = Cp936::encode(text);
        int taken = 0;
        QElapsedTimer t;
        t.start();
        pair.run(TextCount, [&](int) { return payload; }, [&](const QByteArray &) { ++taken; });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
    }
}

void TransportText(benchmark::State &state)
{
    for (auto _ : state) {
        ShipPair pair;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < TextCount; ++i)
            pair.b.Send(QStringLiteral("127.0.0.1"), pair.portA, QStringLiteral("bench"), QString(), text);
        waitFor([&]() { return pair.replies == TextCount; });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (pair.arrivals != TextCount)
            state.SkipWithError("texts missing");
        state.SetIterationTime(ms / 1000);
    }
}

void RawFile(benchmark::State &state)
{
    for (auto _ : state) {
        RawPair pair;
        QFile in(bigFile);
        in.open(QIODevice::ReadOnly);
        QFile out(home->filePath(QStringLiteral("raw-copy.bin")));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const int steps = int((FileBytes + Step - 1) / Step);
        QElapsedTimer t;
        t.start();
        pair.run(steps, [&](int) { return in.read(Step); }, [&](const QByteArray &b) { out.write(b); });
        out.close();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (QFileInfo(out.fileName()).size() != FileBytes)
            state.SkipWithError("copy incomplete");
        state.SetIterationTime(ms / 1000);
        QFile::remove(out.fileName());
    }
}

void TransportFile(benchmark::State &state)
{
    for (auto _ : state) {
        ShipPair pair;
        QElapsedTimer t;
        t.start();
        pair.b.SendFile(QStringLiteral("127.0.0.1"), pair.portA, QStringLiteral("bench"), QString(), bigFile);
        waitFor([&]() { return pair.replies == 1; });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (pair.arrivals != 1 || QFileInfo(pair.lastPath).size() != FileBytes)
            state.SkipWithError("copy incomplete");
        state.SetIterationTime(ms / 1000);
        QFile::remove(pair.lastPath);
    }
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void IdleLinks(benchmark::State &state)
{
    for (auto _ : state) {
        ShipPair pair;
        const double cpu0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        QEventLoop idle; // nothing but the transports' own work wakes the process
        QTimer::singleShot(Bench::sized(3000, 300), &idle, &QEventLoop::quit);
        idle.exec();
        const double load = (cpuSeconds() - cpu0) / (double(t.nsecsElapsed()) / 1e9);
        idleLoad.push_back(load);
        state.counters["core"] = load;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(RawText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TransportText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(RawFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TransportFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IdleLinks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    home = &dir;
    if (qEnvironmentVariableIsEmpty("PLUME_HOME"))
        qputenv("PLUME_HOME", dir.path().toUtf8());
    QCoreApplication app(argc, argv);

    // Fixtures before any timed loop: the text and the 50 MB file.
    // A record text of 700 bytes in code page 936.
    text = QString::fromUtf8("记录~名称~阿莫西林胶囊~");
    while (Cp936::encode(text).size() < TextBytes)
        text += u'x';
    bigFile = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(bigFile);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + i / 7);
        for (qint64 left = FileBytes; left > 0; left -= block.size())
            f.write(block.left(int(qMin<qint64>(left, block.size()))));
    }

    Bench::ratioGoal("network/text", "TransportText", "RawText", 2);
    Bench::ratioGoal("network/file", "TransportFile", "RawFile", 2);
    const int rc = Bench::run(argc, argv);
    // Idle links: the share of one core the process used while they idled.
    if (!idleLoad.empty())
        Bench::printRatio("network/idle-core", Bench::median(idleLoad), 0.01);
    else
        Bench::printLeftOut("ratio", "network/idle-core", 0.01);
    return rc;
}
