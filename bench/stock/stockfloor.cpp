/*
 * Times the bare SQLite reading of a stock figure's rows, as a lower bound for the code that
 * computes the figure. Both run overloads build their SQL and parameters before the timed loop and
 * pass them to stepRaw, which prepares, binds, steps and finalizes inside it, so preparing the
 * statement counts in the time. A failed preparation is recorded in the state and ends the run.
 */
#include "stockfloor.h"

#include "bench/support/ledger.h"

#include "core/PlumeSuperData/connection.h"

#include <sqlite3.h>

namespace StockFloor {

bool stepRaw(benchmark::State &state, Connection &cn, const QString &sql, const VariantList &params, double &checksum)
{
    const QByteArray text = sql.toUtf8();
    sqlite3 *db = cn.handle();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return false;
    }
    Bench::bindRow(st, params);
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            // Text adds its byte length and other values their number, so a row of 'abc', 2.5 and
            // NULL adds 3 + 2.5 + 0 = 5.5 and no column goes unread.
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                checksum += sqlite3_column_bytes(st, c);
            else
                checksum += sqlite3_column_double(st, c);
        }
    }
    sqlite3_finalize(st);
    return true;
}

void run(benchmark::State &state, Connection &cn, const StockBook::StockVariant &variant,
         const QList<Condition> &branches, const QList<StockBook::Extra> &extras)
{
    VariantList params;
    const QString sql = StockBook::passSql(variant, branches, extras, QStringLiteral("warehouse"), params);
    for (auto _ : state) {
        double checksum = 0;
        if (!stepRaw(state, cn, sql, params, checksum))
            return;
        benchmark::DoNotOptimize(checksum);
    }
}

void run(benchmark::State &state, Connection &cn, const StockBook::StockVariant &variant,
         const StockTotals::Reading &reading)
{
    // Each part on its own (their columns differ): the rows pass, then each
    // whole history's totals.
    QList<std::pair<QString, VariantList>> parts;
    // With rows and two whole histories, three statements share one checksum per iteration;
    // without rows the warehouse pass is left out.
    if (!reading.rows.isEmpty()) {
        VariantList params;
        const QString sql = StockBook::passSql(variant, reading.rows, {}, QStringLiteral("warehouse"), params);
        parts.append({sql, params});
    }
    for (const StockTotals::Whole &w : reading.whole)
        parts.append({QStringLiteral("SELECT netid, djlx, ckmc, hpbm, hpmc, hpgg, hpmaindw, hs, ss, js, dn, role, hpsl, "
                                     "shpsl, hpje, shpdj, n FROM warehouse_totals WHERE %1")
                          .arg(w.summary.sqlText()),
                      w.summary.params()});
    for (auto _ : state) {
        double checksum = 0;
        for (const auto &[sql, params] : std::as_const(parts))
            if (!stepRaw(state, cn, sql, params, checksum))
                return;
        benchmark::DoNotOptimize(checksum);
    }
}

} // namespace StockFloor
