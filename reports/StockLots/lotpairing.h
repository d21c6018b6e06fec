#pragma once
// Stock lots: the inbound groups of a StockBook lot variant, each reduced by
// the outbound groups of its batch, first in, first out. A batch is goods
// name, base unit, pack size, batch number and expiry, plus the producer:
// the outbound of a batch is consumed across its lots in their order, each
// lot down to 0 at most, never all against the first lot and never below
// zero; what no lot can take is dropped. Keys compare as the ledger does
// (trimmed, without case; Null as the empty text). A lot without producer
// (a closing row carries none) takes the batch's outbound of any producer,
// and outbound without producer (a negative closing balance) goes against
// any lot of its batch.

#include "common/stockbook.h"

namespace StockLots {

// Where the batch columns and the producer stand in the variant's key.
struct BatchColumns
{
    QList<int> batch; // goods name, base unit, pack size, batch number, expiry
    int producer = -1;
};

struct Lot
{
    QStringList key;        // the variant's key of the inbound group
    double received = 0;    // its inbound quantity
    double quantity = 0;    // what remains after the outbound, to 0.01
    QString batch, producer; // batchKey and producerKey of the key
};

// The lots of `sums` (in their order, the lots' order), paired.
QList<Lot> pair(const QList<StockBook::Sums> &sums, const BatchColumns &columns);

// The batch of a key (folded), and its producer (folded).
QString batchKey(const QStringList &key, const BatchColumns &columns);
QString producerKey(const QStringList &key, const BatchColumns &columns);

} // namespace StockLots
