#pragma once
// AnalysisEngine: the goods-movement analyses (profit, sales, purchase)
// without widgets. A run turns the filter panel's state into one condition
// over `warehouse`, reads the rows once into memory and gives the summary
// (one line per goods item, then the total row) and, by a per-item index,
// the voucher lines behind each line. Nothing is written to the database:
// every window holds its own rows, so no other refresh changes them.
//
//   Analysis::Filter f;                    // the panel's boxes (StockQuery::Filter)
//   f.networkId = ...; f.warehouses = "一库"; f.startDate = "2023-06-01";
//   Analysis::Result r = Analysis::run(cn, Analysis::Kind::Sales, f);
//   QList<VariantList> summary = Analysis::summaryRows(r);   // as the grid shows it
//   QList<VariantList> lines = Analysis::detailRows(r, 0);   // the first item's lines
//
// The ledger's rules (docs/ledger.md): rows from each unit's newest closing
// on (`ClosingPeriod::from`: the closing's own rows bring what it carried),
// the closing chosen as the newest one before the start day (or up to the
// end day without a start), so that a closing changes no figure. Which rows
// count, on which side, is a table per analysis (docs/analyses.md).

#include "reports/StockQuery/stockquery.h"

#include "common/closingperiod.h"

#include "platform/variant.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

namespace Analysis {

// The filter panel's state: the condition object of every analysis.
using Filter = StockQuery::Filter;

enum class Kind {
    Profit,   // outbound groups of the period costed against inbound layers (FIFO)
    Sales,    // outbound movements: quantity, amount, average price
    Purchase  // inbound movements: quantity, amount, average price
};

// A ledger row as the analysis counted it.
struct Row
{
    QString djrq, djlx, djbm, ckmc, dwmc, hpbm, hpmc, hpgg, hpmaindw, hpdw, djid, cklx, zymc;
    double hpdj = 0;
    double quantity = 0; // in the main unit
    double amount = 0;   // as counted (a closing row in the profit: its carried profit, or its layer)
};

// A summary line: a goods item (as first met) and its sums; for the profit
// `amount` is the profit.
struct Line
{
    QString code, name, spec, unit;
    double quantity = 0;
    double amount = 0;
};

struct Result
{
    Kind kind = Kind::Sales;
    QList<Line> lines;
    double total = 0;        // the sum of the unrounded amounts (profits)
    QList<Row> rows;         // the rows a detail can show
    QList<QList<int>> items; // per line: its rows (indexes into rows), oldest first
};

Result run(Connection &cn, Kind kind, const Filter &filter);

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
// unit price and unit, newest first; none for the total row.
QList<VariantList> detailRows(const Result &result, int line);

// A closing row's carried figures read from its texts and amounts.
struct Carried
{
    double inQuantity = 0, inAmount = 0;   // fkfs, fkje: the running purchase side
    double outQuantity = 0, outAmount = 0; // fylx, fyje: the running sales side
    bool hasIn() const { return inQuantity != 0 || inAmount != 0; }
    bool hasOut() const { return outQuantity != 0 || outAmount != 0; }
    // The profit the sales side carried: its amount less its quantity at the
    // purchase side's average (no cost when nothing came in).
    double profit() const { return outAmount - (inQuantity == 0 ? 0 : outQuantity * inAmount / inQuantity); }
};

} // namespace Analysis
