#pragma once
// The floor of a stock figure: the rows it needs read once through the
// index that serves them (the stock book's pass, `StockBook::passSql`: each
// branch an index range of a covering index), stepped raw on SQLite, every
// column of every row read. What the figure adds beyond it is its own work:
// the sides and sums, the pairing, the texts.

#include "common/stockbook.h"
#include "common/stocktotals.h"

#include <benchmark/benchmark.h>

class Connection;

namespace StockFloor {

// Steps `sql` raw and reads every column of every row into `checksum`;
// false (with the error in the state) when it cannot be prepared.
bool stepRaw(benchmark::State &state, Connection &cn, const QString &sql, const VariantList &params, double &checksum);

// The floor of a stock book pass over `branches`, timed.
void run(benchmark::State &state, Connection &cn, const StockBook::StockVariant &variant,
         const QList<Condition> &branches, const QList<StockBook::Extra> &extras = {});

// The floor of a figure read through the stock totals: the rows branches
// as above, and the totals' rows of each whole history read once through
// the totals' key index (unit, type, …), every column a class is read by.
void run(benchmark::State &state, Connection &cn, const StockBook::StockVariant &variant,
         const StockTotals::Reading &reading);

} // namespace StockFloor
