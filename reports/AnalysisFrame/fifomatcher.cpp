#include "fifomatcher.h"

#include <algorithm>

void FifoMatcher::addLayer(const QString &item, double quantity, double amount)
{
    if (quantity <= 0)
        return;
    m_layers[item].push_back(Layer{quantity, amount});
}

template<typename Fn> double FifoMatcher::take(const QString &item, double quantity, Fn taken)
{
    const auto it = m_layers.find(item);
    if (it == m_layers.end())
        return quantity;
    std::deque<Layer> &queue = it.value();
    while (quantity > 0 && !queue.empty()) {
        Layer &l = queue.front();
        if (quantity >= l.quantity) {
            taken(l.quantity, l.amount);
            quantity -= l.quantity;
            queue.pop_front();
        } else {
            const double cost = l.amount * (quantity / l.quantity);
            taken(quantity, cost);
            l.amount -= cost;
            l.quantity -= quantity;
            quantity = 0;
        }
    }
    if (queue.empty())
        m_layers.erase(it);
    return quantity;
}

void FifoMatcher::consume(const QString &item, double quantity)
{
    if (quantity > 0)
        take(item, quantity, [](double, double) {});
}

void FifoMatcher::match(const QString &item, int row, double quantity, double amount)
{
    if (quantity <= 0) {
        book(row, quantity, amount);
        return;
    }
    // Each part sells at the group's own price.
    const double price = amount / quantity;
    double profit = 0;
    const double rest = take(item, quantity, [&](double q, double cost) { profit += q * price - cost; });
    if (rest > 0)
        profit += amount * (rest / quantity);
    book(row, quantity, profit);
}

void FifoMatcher::book(int row, double quantity, double profit)
{
    Booked &b = m_booked[row];
    b.quantity += quantity;
    b.profit += profit;
}

int FifoMatcher::summaryRow(const QString &key)
{
    const auto it = m_rows.constFind(key);
    if (it != m_rows.constEnd())
        return it.value();
    m_booked.append(Booked{});
    m_rows.insert(key, int(m_booked.size()) - 1);
    return int(m_booked.size()) - 1;
}

QList<std::pair<double, double>> FifoMatcher::layers(const QString &item) const
{
    QList<std::pair<double, double>> out;
    for (const Layer &l : m_layers.value(item))
        out.append({l.quantity, l.amount});
    return out;
}
