#pragma once
// FifoMatcher: the profit analysis's cost layers. Each stock key (a goods
// item of one unit, warehouse and batch) has a queue of layers in date
// order; an outbound movement takes the oldest remaining layers of its key
// first, across as many layers as it needs. What it takes costs the layers'
// unit cost; what no layer covers is left to the caller.
//
//   FifoMatcher m;
//   const int k = m.key(stockKey);
//   m.addLayer(k, 10, 500);                    // oldest first
//   double uncovered = 0;
//   const double cost = m.take(k, 12, &uncovered);   // 500, uncovered 2
//
// A layer of no quantity (or less) takes no part. Keys are the caller's
// texts compared exactly, each given a number on first use; every look-up is
// a hash, so the work grows with the layers and the takes, not with their
// product.

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class FifoMatcher
{
public:
    FifoMatcher() = default;
    FifoMatcher(const FifoMatcher &) = delete;
    FifoMatcher &operator=(const FifoMatcher &) = delete;
    ~FifoMatcher();

    // The number of a key, made on first use.
    int key(const QString &key);
    int keyCount() const { return int(m_queues.size()); }

    // A layer of a key, after the key's earlier layers.
    void addLayer(int key, double quantity, double amount);
    // Takes up to `quantity` from the key's oldest layers and returns the
    // cost of what it took; `uncovered` (when given) gets the quantity no
    // layer covered. A quantity of 0 or less takes nothing.
    double take(int key, double quantity, double *uncovered = nullptr);

    // What is left of a key's layers: the quantity and the amount in all,
    // and each layer, oldest first.
    std::pair<double, double> left(int key) const;
    QList<std::pair<double, double>> layers(int key) const;

private:
    struct Layer
    {
        double quantity;
        double amount;
        int next; // the key's next layer, -1 for none
    };
    // A key's layers: the oldest not used up and the newest (-1 for none).
    struct Queue
    {
        int head = -1;
        int tail = -1;
    };
    // The keys by number, and a table of their numbers (-1 empty) found by
    // the key's hash, probing the next slot on a collision: one block each,
    // nothing allocated per key.
    std::vector<QString> m_keys;
    std::vector<int> m_slots;
    std::vector<Queue> m_queues;
    // Every key's layers in the order they came, each key's chained oldest
    // first: layers added about the same time, which are taken about the
    // same time, lie together however many keys there are. Kept in blocks
    // of BlockSize layers; a matcher hands its blocks on to the next one of
    // its thread (a few kept), so a refresh after a refresh writes into
    // memory the heap already holds instead of fresh pages.
    static constexpr int BlockBits = 11, BlockSize = 1 << BlockBits;
    using Block = std::unique_ptr<Layer[]>;
    std::vector<Block> m_blocks;
    int m_count = 0;
    static thread_local std::vector<Block> s_spare;
    Layer &layer(int at) { return m_blocks[size_t(at >> BlockBits)][size_t(at & (BlockSize - 1))]; }
    const Layer &layer(int at) const { return m_blocks[size_t(at >> BlockBits)][size_t(at & (BlockSize - 1))]; }
};
