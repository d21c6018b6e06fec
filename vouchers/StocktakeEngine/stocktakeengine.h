#pragma once
// The stocktake's computation, without widgets: for the counted lines of one
// warehouse, the book stock of each goods item and batch, and the lines of
// the automatic loss and surplus vouchers, priced from the batch's inbound
// rows.
//
// Book stock (StockBook's stocktake variant): the own company's rows from
// the newest closing on (its own rows included), in the counted warehouse,
// summed in base units per warehouse, goods code, goods name and batch with
// surrounding blanks ignored; transfers count. A line counted below its book
// stock gives a loss line of the difference, above it a surplus line; an
// equal count gives nothing. Lines of one key (which posting refuses) are
// counted together, on the first.
//
// Price: the inbound rows of the batch in any warehouse of the company, in
// the group of the earliest expiry date (the undated group only when none is
// dated): Σ(shpsl·shpdj) / Σshpsl to 0.001, 0 when the quantities sum to 0,
// every base quantity with its sign: a negative opening line counts with the
// sign of its quantity (its base quantity is stored unsigned), a purchase
// return as negative inbound, and a closing row brings its running inbound
// quantity shpsl and amount shpdj, which count the purchase returns alike
// (so a closing changes no price). A difference whose batch has no inbound row is dropped (the form
// names it and goes on).
//
// Both come from one grouped pass over the company's rows, whatever the
// number of lines.
#include "platform/variant.h"

#include <QList>
#include <QString>

class Connection;

namespace Stocktake {

struct CountedLine
{
    QString code, name, batch;
    double baseQuantity = 0;   // the count in base units (shpsl)
};

struct Difference
{
    int line = 0;              // index into the counted lines
    double quantity = 0;       // |count − book|, base units
    double price = 0;          // per base unit
    QString expiry;            // "yyyy-mm-dd", empty when the batch has none
};

struct Plan
{
    QList<Difference> loss, surplus;
    QList<int> unpriced;       // lines with a difference but no inbound row, in line order
};

// `since`: the newest closing time ("" for none), as NewestClosingTime gives it.
// The company's rows are read once, a branch per unit that holds rows, from
// the stock index alone.
Plan plan(Connection &cn, const QList<CountedLine> &lines, const QString &companyId, const QString &warehouse,
          const QString &since);

// The text of the one pass a plan reads (its parameters appended to
// `params`), for the benchmark's floor.
QString planSql(Connection &cn, const QString &companyId, const QString &warehouse, const QString &since,
                VariantList &params);

} // namespace Stocktake
