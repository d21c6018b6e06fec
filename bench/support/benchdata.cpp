// Makes the shared bench data in Bench::dataDir() (PLUME_BENCH_DIR; reduced
// with PLUME_BENCH_QUICK), so that the benchmarks that use it find it ready
// and none of them spends its own run making it. A data set made before is
// kept. scripts/bench runs this first.

#include "benchsupport.h"
#include "ledger.h"
#include "masters.h"
#include "stockledger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        QElapsedTimer clock;
        clock.start();
        const Bench::Ledger &ledger = Bench::ledger();
        std::printf("bench ledger: %lld rows in %s (%.1f s)\n", ledger.rows, qPrintable(Bench::dataDir()),
                    clock.elapsed() / 1000.0);
        clock.restart();
        const Bench::Masters &masters = Bench::masters();
        std::printf("bench master data: %d goods, %d partners (%.1f s)\n", masters.goods, masters.partners,
                    clock.elapsed() / 1000.0);
        clock.restart();
        const Bench::StockLedger &stock = Bench::stockLedger();
        std::printf("bench stock ledger: %lld rows, %d goods (%.1f s)\n", stock.rows, stock.goods,
                    clock.elapsed() / 1000.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the bench data could not be made: %s\n", e.what());
        return 1;
    }
    return 0;
}
