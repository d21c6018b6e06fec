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
#include <vector>

class FifoMatcher
{
public:
    // The number of a key, made on first use.
    int key(const QString &key);
    int keyCount() const { return int(m_layers.size()); }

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
    };
    // A key's layers, oldest first; those before `head` are used up. One
    // block per key keeps many keys' queues small and close together.
    struct Queue
    {
        std::vector<Layer> layers;
        size_t head = 0;
    };
    QHash<QString, int> m_keys;
    std::vector<Queue> m_layers;
};
