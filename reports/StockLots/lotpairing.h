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
#include "common/textnumbers.h"

#include <string>

namespace StockLots {

// Where the batch columns and the producer stand in the variant's key.
struct BatchColumns
{
    QList<int> batch; // goods name, base unit, pack size, batch number, expiry
    int producer = -1;
};

// The batches and producers of keys as small numbers: each key's texts are
// trimmed and folded from the key's bytes into one buffer, without a text of
// their own, and equal folded batches (or producers) get one number whatever
// their case and blanks.
class KeyIds
{
public:
    explicit KeyIds(const BatchColumns &columns);

    // The numbers of a key given as its texts' bytes (StockBook::Key::parts).
    int batch(const StockBook::Key::Parts &key);
    int producer(const StockBook::Key::Parts &key);
    // The producer number of the empty text, a lot without producer.
    static constexpr int noProducer = 0;
    // Room for this many batches.
    void reserve(size_t batches) { m_batches.reserve(batches); }
    // Whether producer a's folded text sorts before b's (as UTF-16 texts
    // compare).
    bool producerBefore(int a, int b) const;

private:
    void fold(QByteArrayView text);

    BatchColumns m_columns;
    TextNumbers m_batches, m_producers;
    std::string m_buffer;
};

struct Lot
{
    StockBook::Key key;   // the variant's key of the inbound group
    double received = 0;  // its inbound quantity
    double quantity = 0;  // what remains after the outbound, to 0.01
    int batch = 0, producer = 0; // the key's numbers in the KeyIds of pair
};

// The lots of `sums` (in their order, the lots' order), paired; `ids` numbers
// their batches and producers.
QList<Lot> pair(const QList<StockBook::Sums> &sums, KeyIds &ids);

} // namespace StockLots
