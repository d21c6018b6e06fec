#pragma once
// AnalysisEngine: the goods-movement analyses (profit, sales, purchase)
// without widgets. A run turns the filter panel's state into one condition
// over `warehouse` and reads what the summary needs (one line per goods
// item, then the total row) through the ledger's covering index: the sales
// and purchase sums grouped by the database, the profit's movements grouped
// per stock key and moment and matched first in, first out (profitcarry.h).
// The voucher lines behind a line are read again when it is chosen, under
// the run's own condition, which holds the highest row the run saw, so the
// detail shows what the summary counted. Nothing is written to the database.
//
//   Analysis::Filter f;                    // the panel's boxes (StockQuery::Filter)
//   f.networkId = ...; f.warehouses = "一库"; f.startDate = "2023-06-01";
//   Analysis::Result r = Analysis::run(cn, Analysis::Kind::Sales, f);
//   QList<VariantList> summary = Analysis::summaryRows(r);       // as the grid shows it
//   QList<VariantList> lines = Analysis::detailRows(cn, r, 0);   // the first item's lines
//
// The ledger's rules (docs/ledger.md): the rows since each unit's newest
// closing before the start day (or up to the end day without a start), and
// what that closing carried, so that a closing changes no figure (the
// profit: but for decision 27's one layer per batch). Which rows count, on
// which side, is a table per analysis (docs/analyses.md).

#include "reports/StockQuery/stockquery.h"

#include "common/closingperiod.h"

#include "platform/variant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Connection;

namespace Analysis {

// The filter panel's state: the condition object of every analysis.
using Filter = StockQuery::Filter;

enum class Kind {
    Profit,   // outbound groups of the period costed against inbound layers (FIFO)
    Sales,    // outbound movements: quantity, amount, average price
    Purchase  // inbound movements: quantity, amount, average price
};

// A summary line: a goods item (as first met) and its sums; for the profit
// `amount` is the profit.
struct Line
{
    QString code, name, spec, unit;
    double quantity = 0;
    double amount = 0;
};

struct Carry;

struct Result
{
    Kind kind = Kind::Sales;
    QList<Line> lines;
    double total = 0; // the sum of the unrounded amounts (profits)

    // What the detail of a line reads again: the filter, the closings the
    // run started from, the highest row it read and, for the profit, what
    // the closings carried by stock key. Plain values: a result read on a
    // worker's connection is read on by any connection (the detail makes its
    // own lists of the picked names).
    Filter filter;
    mOften::ClosingPeriod period;
    qint64 lastRow = 0;
    QHash<QString, std::shared_ptr<const Carry>> carries;
};

// Told now and then how far a run got (the profit's rows read; the total is
// 0, unknown); it may throw to stop the run. The sales and purchase sums are
// one grouped statement, which a job's cancel stops by itself.
using Progress = std::function<void(qint64 done, qint64 total)>;

Result run(Connection &cn, Kind kind, const Filter &filter, const Progress &progress = {});

// The closings the filter's period starts from: each unit's newest closing
// strictly before the start day, or at or before the end day without a
// start (the newest without either).
mOften::ClosingPeriod startingClosings(Connection &cn, const Filter &filter);

// The first text of the total row.
QString totalCaption();

// The summary's and the detail's fields, in the grids' order.
QStringList summaryColumns(Kind kind);
QStringList detailColumns();

// The summary as the grid shows and the print prints it: line i (the total
// row at lines.size()); numbers as decision 5's general text of their
// rounded values (quantities and amounts to 0.01, prices to 0.001).
VariantList summaryRow(const Result &result, int i);
QList<VariantList> summaryRows(const Result &result);
// The voucher lines of line `line` grouped by voucher, warehouse, partner,
// unit price and unit, newest first; none for the total row. Read on any
// connection to the database the run read.
QList<VariantList> detailRows(Connection &cn, const Result &result, int line);

// A closing row's carried figures read from its texts and amounts.
struct Carried
{
    double inQuantity = 0, inAmount = 0;   // fkfs, fkje: the running purchase side
    double outQuantity = 0, outAmount = 0; // fylx, fyje: the running sales side
    bool hasIn() const { return inQuantity != 0 || inAmount != 0; }
    bool hasOut() const { return outQuantity != 0 || outAmount != 0; }
};

} // namespace Analysis
