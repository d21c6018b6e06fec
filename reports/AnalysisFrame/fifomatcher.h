#pragma once
// FifoMatcher: the profit analysis's cost layers. Inbound movements form
// layers, one queue per goods item in date order; each outbound group takes
// the oldest remaining layers of its item first, across as many layers as
// it needs, and books its quantity and the profit it earned (its proceeds
// less the cost of the layers it took) to a summary row. What a group has
// beyond every layer is booked without cost.
//
//   FifoMatcher m;
//   m.addLayer(item, 10, 500);                 // oldest first
//   m.consume(item, 3);                        // before the period: no booking
//   m.match(item, m.summaryRow(name), 5, 450); // in the period
//   m.booked().at(0).profit;
//
// Items and summary rows are the caller's keys (texts compared exactly).
// A layer of no quantity (or less) takes no part; a group of no quantity (or
// less) takes no layer and books its quantity and amount without cost.
// Every look-up is a hash: the work grows with the layers and groups, not
// with their product.

#include <QHash>
#include <QList>
#include <QString>
#include <deque>

class FifoMatcher
{
public:
    struct Booked
    {
        double quantity = 0;
        double profit = 0;
    };

    // A layer of an item, after the item's earlier layers.
    void addLayer(const QString &item, double quantity, double amount);
    // An outbound group before the period: uses up layers, books nothing;
    // what it has beyond every layer is dropped.
    void consume(const QString &item, double quantity);
    // An outbound group of the period booked to summary row `row`.
    void match(const QString &item, int row, double quantity, double amount);
    // Booked to row `row` without a layer.
    void book(int row, double quantity, double profit);

    // The summary row of a key, appended when missing (rows stand in the
    // order in which their keys first come).
    int summaryRow(const QString &key);
    int rowCount() const { return int(m_booked.size()); }
    const QList<Booked> &booked() const { return m_booked; }

    // What is left of an item's layers (quantity, amount), oldest first.
    QList<std::pair<double, double>> layers(const QString &item) const;

private:
    struct Layer
    {
        double quantity;
        double amount;
    };
    // Takes up to `quantity` from the item's layers; `taken` gets the cost
    // of each part with its quantity.
    template<typename Fn> double take(const QString &item, double quantity, Fn taken);

    QHash<QString, std::deque<Layer>> m_layers;
    QHash<QString, int> m_rows;
    QList<Booked> m_booked;
};
