#pragma once
// StockQuery: the stock query's computation, without widgets. It turns the
// window's filter state into one condition over `warehouse`, runs the one
// stock engine (`StockBook`) over it and gives the summary (one line per
// goods item with its stock, average cost and value, then the total row) and
// the detail of one item (its voucher lines, newest first).
//
//   StockQuery::Filter f;                          // the window's boxes
//   f.networkId = ...; f.warehouses = "一库~二库";
//   StockQuery::Result r = StockQuery::run(cn, StockQuery::current(), f);
//   QList<VariantList> rows = StockQuery::summaryRows(StockQuery::current(), r);
//   QList<VariantList> lines = StockQuery::detailRows(cn, StockQuery::current(), r, r.lines.at(0).key);
//
// A run reads `warehouse` once (one grouped query) and keeps no copy of it:
// the detail of an item reads the item's rows again on the goods index,
// under the run's own condition, which holds the highest row the run saw, so
// the detail shows exactly what the summary counted.
//
// The two builds of the window are two `Spec`s: the key, the sides and the
// costs are the stock book's variant (`StockBook::stockQuery()`,
// `StockBook::olderStockQuery()`), the columns and the detail's grouping are
// data beside it.

#include "common/closingperiod.h"
#include "common/stockbook.h"
#include "common/stocktotals.h"

#include "core/PlumeSuperData/condition.h"

#include "platform/variant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Connection;
class WorkTable;

namespace StockQuery {

// The filter state of the window.
struct Filter
{
    bool ownNetwork = true; // only the own network's rows (netid = networkId)
    QString networkId;      // the hub's NetworkId ("" for a stand-alone unit)
    QString warehouses;     // warehouse names joined by "~"; blank: every warehouse
    QString goodsNames;     // goods names joined by "~"; blank: every goods item
    QString goodsCodes;     // their codes joined by "~", position for position
    QString startDate;      // "yyyy-mm-dd"; a text that is no date sets no bound
    QString endDate;
};

// How the detail groups an item's rows.
enum class Detail {
    // One line per voucher, warehouse, partner and unit: base quantity
    // (closing rows their balance), price per base unit (closing rows the
    // average of their costs), amount as posted.
    Priced,
    // One line per voucher, warehouse, partner, unit and unit price: posted
    // quantity and amount in the line's own unit; closing rows alike.
    Posted
};

struct Spec
{
    const StockBook::StockVariant &book;
    // The summary's columns in the grid's order: the book's key columns and
    // "sshpsl" (stock), "shpdj" (average cost), "sshpje" (value).
    QStringList summaryColumns;
    Detail detail;
    // The detail's columns in the grid's order.
    QStringList detailColumns;
};

// The stock query window, and its older build.
const Spec &current();
const Spec &older();

// What a run counted and what it gave.
struct Result
{
    Condition rows; // filter, closing rule and the highest row read
    QList<Condition> branches; // the same rows as the branches the run read
    QList<StockBook::Line> lines;
    double total = 0; // the sum of the values
    qint64 lastRow = 0; // the highest row the run read
    // The picked warehouses and goods that `rows` reads (tables of the run's
    // own, so that any number of picks stays one statement).
    std::shared_ptr<WorkTable> warehouses, goods;
};

// The filter's own part of a condition (warehouses, goods, days), shared by
// every window with this filter panel: the warehouses as trimmed `ckmc`, the
// goods as (trimmed `hpbm`, trimmed `hpmc`) pairs by position, the start day
// from 00:00:00, the end day to 23:59:59. The picked lists go into tables of
// the caller's own (`tables`), so any number of picks stays one statement.
struct FilterRules
{
    bool startBounds = true;   // the start day bounds the rows
    // A name without a code at its position matches on the name alone
    // (otherwise it matches nothing).
    bool codelessNames = false;
};
struct FilterTables
{
    std::shared_ptr<WorkTable> warehouses, goods;
};
Condition filterCondition(Connection &cn, const Filter &filter, FilterTables &tables, const FilterRules &rules = {});
// "yyyy-mm-dd" + time of a date text (the box's), "" when it is no date.
QString dayBound(const QString &text, const char *time);

// The first text of a total row in the summary's first column.
QString totalCaption();

// The rows a run counts, as disjoint branches of one index range each: the
// variant's kinds within `panel` (the filter's own part), each unit from
// its newest closing strictly before the start day, or, without a start
// day, at or before the end day (the newest without either): that closing's
// own rows and the other rows after it. So a figure is the same with or
// without closings.
QList<Condition> rowsCounted(Connection &cn, const StockBook::StockVariant &variant, const mOften::UnitScope &scope,
                             const Filter &filter, const Condition &panel);

// One run: the rows of the filter (rowsCounted) as the variant sums them.
// Without days, the units that never closed count their whole history: read
// from the stock totals (common/stocktotals.h) when they are kept, the other
// units from their rows; the units that never closed come first in the
// rows counted, so that a key spelt in several cases is spelt alike either
// way.
Result run(Connection &cn, const Spec &spec, const Filter &filter);
// The rows of a run without days up to `lastRow` as it reads them when the
// stock totals are kept: each unit that never closed from the totals, the
// others as rows branches.
StockTotals::Reading totalsReading(Connection &cn, const Spec &spec, const Filter &filter, qint64 lastRow);
// The rows a run of the filter up to `lastRow` counted, without summing them
// (the result has no lines): what a detail reads on another connection than
// the run's, whose tables went with it.
Result counted(Connection &cn, const Spec &spec, const Filter &filter, qint64 lastRow);

// The summary as the window shows and prints it: a row per line (numbers
// as their patterns: stock and value "0.00", cost "0.000") in the summary
// columns, then the total row.
QList<VariantList> summaryRows(const Spec &spec, const Result &result);
// Row `i` of it alone (the total row at lines.size()), for a grid that asks
// only for the rows it shows.
VariantList summaryRow(const Spec &spec, const Result &result, int i);

// The detail of the item with this key (as the run's line gives it), in the
// detail columns, newest first; no rows for an unknown item.
QList<VariantList> detailRows(Connection &cn, const Spec &spec, const Result &result, const StockBook::Key &key);

} // namespace StockQuery
