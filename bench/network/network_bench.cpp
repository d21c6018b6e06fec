// The transport over loopback against the floor of a raw socket pair
// (TCP_NODELAY) protected as every link is (TLS with the units' key), passing
// the same frames one at a time, each answered by an acknowledgement frame,
// in one run:
//   RawText / TransportText   10,000 texts of 700 bytes, each converted to
//                             bytes when sent and back to text on arrival
//   RawFile / TransportFile   a 50 MB file copied in 4,097-byte parts
//   IdleLinks                 two connected transports with nothing to send:
//                             the process's CPU time over the wall time
// The lines after the table give the medians' ratios (docs/benchmarks.md).

#include "benchsupport.h"
#include "rawpair.h"
#include "network/KVTnetShipping/clsnetship.h"
#include "network/KVTnetShipping/framecodec.h"
#include "network/KVTnetShipping/linkkey.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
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
const QString Secret = QStringLiteral("bench-secret");

// The floor's link: a raw TLS pair with the transport's configuration and key.
RawPair *protectedPair()
{
    const QByteArray key = LinkKey::derive(Secret);
    return new RawPair([key](QSslSocket *s) { LinkKey::prepare(s, key); });
}

// The frames the floor passes, written raw: the header's bytes made once,
// the part and the trailer around them per frame; the answer is an
// acknowledgement frame as long as the transport's.
struct RawFrames
{
    QByteArray header;  // the header's bytes on the wire
    qsizetype headerChars = 0;
    QByteArray answer;

    explicit RawFrames(const ShipFrame::Header &h)
    {
        const QString text = h.text();
        headerChars = text.size();
        header = Cp936::encode(text);
        answer = ShipFrame::FrameWriter::dataFrame(ShipFrame::FrameWriter::acknowledgementOf(h), QByteArray());
    }
    QByteArray frame(const QByteArray &part) const
    {
        QByteArray f;
        f.reserve(ShipFrame::StartMark.size() + 16 + header.size() + part.size() + ShipFrame::Trailer.size());
        f += ShipFrame::StartMark;
        f += QByteArray::number(headerChars) + "\r\n" + QByteArray::number(part.size() - 1) + "\r\n";
        f += header;
        f += part;
        f += ShipFrame::Trailer;
        return f;
    }
    // The part within a frame of this header.
    QByteArray part(const QByteArray &frame) const
    {
        const qsizetype at = frame.indexOf(header) + header.size();
        return frame.mid(at, frame.size() - at - ShipFrame::Trailer.size());
    }
};

ShipFrame::Header itemHeader(const QString &label, const QString &file, qint64 size)
{
    ShipFrame::Header h;
    h.number = 123456789;
    h.label = label;
    h.file = file;
    h.fileSize = qint32(size);
    h.parts = ShipFrame::partCount(size);
    h.partNow = h.parts;
    h.tag = QStringLiteral("bench");
    return h;
}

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
        a.setSecret(Secret);
        b.setSecret(Secret);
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
        std::unique_ptr<RawPair> pair(protectedPair());
        const RawFrames frames(itemHeader(QStringLiteral("0"), QDir::tempPath() + QStringLiteral("/17661234561.tmp"),
                                          Cp936::encode(text).size()));
        int taken = 0;
        QElapsedTimer t;
        t.start();
        pair->run(
            TextCount, [&](int) { return frames.frame(Cp936::encode(text)); },
            [&](const QByteArray &f) { taken += Cp936::decode(frames.part(f)).size() == text.size(); }, frames.answer);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (taken != TextCount)
            state.SkipWithError("texts missing");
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
        std::unique_ptr<RawPair> pair(protectedPair());
        const RawFrames frames(itemHeader(QStringLiteral("1"), bigFile, FileBytes));
        QFile in(bigFile);
        in.open(QIODevice::ReadOnly);
        QFile out(home->filePath(QStringLiteral("raw-copy.bin")));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const int steps = int((FileBytes + Step - 1) / Step);
        QElapsedTimer t;
        t.start();
        pair->run(
            steps, [&](int) { return frames.frame(in.read(Step)); },
            [&](const QByteArray &f) { out.write(frames.part(f)); }, frames.answer);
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
