// The network's fuzz entry (netfuzz.cpp) in every build: on seeded mutations
// of its seeds (flips, cuts, repeats, random chunks), on valid streams cut
// anywhere, and on every input the coverage-guided runs found failing
// (fuzz-regressions/), so that none comes back.

#include "netfuzzseeds.h"
#include "network/KVTnetShipping/framecodec.h"
#include "rawpeer.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

QByteArray mutate(QByteArray s, std::mt19937 &rng)
{
    auto pick = [&rng](qsizetype n) { return n > 0 ? qsizetype(rng() % std::uint32_t(n)) : 0; };
    const int steps = 1 + int(rng() % 4);
    for (int i = 0; i < steps && !s.isEmpty(); ++i) {
        switch (rng() % 5) {
        case 0: // flip a bit
            s[pick(s.size())] ^= char(1 << (rng() % 8));
            break;
        case 1: // cut a range out
        {
            const qsizetype at = pick(s.size());
            s.remove(at, 1 + pick(qMin<qsizetype>(64, s.size() - at)));
            break;
        }
        case 2: // repeat a range
        {
            const qsizetype at = pick(s.size());
            s.insert(at, s.mid(at, 1 + pick(64)));
            break;
        }
        case 3: // a chunk of random bytes
        {
            QByteArray junk(1 + pick(16), '\0');
            for (char &c : junk)
                c = char(rng());
            s.insert(pick(s.size() + 1), junk);
            break;
        }
        default: // truncate
            s.truncate(pick(s.size()) + 1);
        }
    }
    return s;
}

void run(const QByteArray &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()), std::size_t(input.size()));
}

} // namespace

class Mutations : public ::testing::TestWithParam<int>
{
};

// 200,000 mutations in four runs of 50,000; the byte that chooses the
// target stays.
TEST_P(Mutations, NoRuleBroken)
{
    const std::vector<QByteArray> seeds = NetFuzz::seeds();
    std::mt19937 rng(std::uint32_t(GetParam()) * 7919u + 1);
    for (int i = 0; i < 50000; ++i) {
        const QByteArray &seed = seeds[rng() % seeds.size()];
        run(seed.left(1) + mutate(seed.mid(1), rng));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeded, Mutations, ::testing::Values(1, 2, 3, 4));

TEST(ValidStreams, ParseWholeAndCutAnywhere)
{
    for (const QByteArray &stream : RawFrames::sampleStreams()) {
        std::vector<int> kinds;
        ShipFrame::FrameParser whole([&kinds](const ShipFrame::Frame &f) { kinds.push_back(f.idle ? 0 : 1); });
        ASSERT_TRUE(whole.feed(stream));
        ASSERT_TRUE(whole.atBoundary());
        ASSERT_FALSE(kinds.empty());
        // Every chunk size from 1 to 300 through the fuzz entry's own check.
        for (int chunk = 0; chunk < 300; ++chunk)
            run(QByteArray(1, '\0') + char(chunk) + stream);
    }
}

TEST(FuzzRegressions, EveryInputFoundFailingPasses)
{
    const QDir folder(QStringLiteral(PLUME_FUZZ_REGRESSIONS));
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        run(f.readAll());
    }
}
