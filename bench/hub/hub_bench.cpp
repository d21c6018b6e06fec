// Measures the hub against the floor of a raw round trip over the same kind
// of local socket, in one run:
//   RawRoundTrip   64 bytes to an echo process and back
//   SysRead        one shared-value read
//   SayLocal10     a Say heard by 10 listeners of this process
//   SaySplit10     a Say heard by 5 listeners here and 5 in another process
// The hub and the helper process are the built PlumeMemory and
// PlumeMemoryProbe beside this program; each case starts the processes it
// needs and connects its listeners before its timed loop.
// Goals: a Sys read within 2x the raw round trip, a Say across two processes
// within 3x.

#include "core/PlumeMemory/clsmemory.h"

#include "bench/support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString binFolder()
{
    return QCoreApplication::applicationDirPath();
}

// A helper process, started and left when the object goes.
class Helper
{
public:
    explicit Helper(const QStringList &args)
    {
        m_process.setProgram(binFolder() + QStringLiteral("/PlumeMemoryProbe"));
        m_process.setArguments(args);
        m_process.start();
        QByteArray out;
        while (!out.contains("READY") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
    }
    ~Helper()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

private:
    QProcess m_process;
};

std::vector<std::unique_ptr<clsMemory>> listeners(int count, int *heard)
{
    std::vector<std::unique_ptr<clsMemory>> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<clsMemory>());
        QObject::connect(out.back().get(), &clsMemory::Message, out.back().get(), [heard]() { ++*heard; });
    }
    return out;
}

void RawRoundTrip(benchmark::State &state)
{
    const QString path = QDir::tempPath() + QStringLiteral("/plume-bench-echo-%1").arg(::getpid());
    Helper echo({QStringLiteral("--echo"), path});
    QLocalSocket s;
    s.connectToServer(path);
    if (!s.waitForConnected(3000)) {
        state.SkipWithError("echo process not reachable");
        return;
    }
    const QByteArray ping(64, 'x');
    for (auto _ : state) {
        s.write(ping);
        s.flush();
        qint64 got = 0;
        while (got < ping.size() && s.waitForReadyRead(3000))
            got += s.readAll().size();
        benchmark::DoNotOptimize(got);
    }
}

void SysRead(benchmark::State &state)
{
    clsMemory m;
    m.setSys(5, QStringLiteral("本公司"));
    for (auto _ : state) {
        Variant v = m.Sys(5);
        benchmark::DoNotOptimize(v);
    }
}

void SayLocal10(benchmark::State &state)
{
    int heard = 0;
    auto memos = listeners(10, &heard);
    for (auto _ : state)
        memos.front()->Say("bench", 1, QStringLiteral("two"), 3.5);
    state.counters["listeners"] = double(heard) / double(state.iterations());
}

void SaySplit10(benchmark::State &state)
{
    int heard = 0;
    auto memos = listeners(5, &heard);
    Helper other({QStringLiteral("--listeners"), QStringLiteral("5")});
    for (auto _ : state)
        memos.front()->Say("bench", 1, QStringLiteral("two"), 3.5);
    state.counters["local"] = double(heard) / double(state.iterations());
}

} // namespace

const double minTime = Bench::sized(0.5, 0.05);
BENCHMARK(RawRoundTrip)->MinTime(minTime);
BENCHMARK(SysRead)->MinTime(minTime);
BENCHMARK(SayLocal10)->MinTime(minTime);
BENCHMARK(SaySplit10)->MinTime(minTime);

int main(int argc, char **argv)
{
    Bench::PrivateInstallation installation("hub");
    QCoreApplication app(argc, argv);
    Bench::ratioGoal("hub/sys-read", "SysRead", "RawRoundTrip", 2);
    Bench::ratioGoal("hub/say-two-processes", "SaySplit10", "RawRoundTrip", 3);
    return Bench::run(argc, argv);
}
