#include "fifomatcher.h"

int FifoMatcher::key(const QString &key)
{
    const auto it = m_keys.constFind(key);
    if (it != m_keys.constEnd())
        return it.value();
    m_layers.emplace_back();
    m_keys.insert(key, int(m_layers.size()) - 1);
    return int(m_layers.size()) - 1;
}

void FifoMatcher::addLayer(int key, double quantity, double amount)
{
    if (quantity <= 0)
        return;
    m_layers[size_t(key)].layers.push_back(Layer{quantity, amount});
}

double FifoMatcher::take(int key, double quantity, double *uncovered)
{
    double cost = 0;
    Queue &queue = m_layers[size_t(key)];
    while (quantity > 0 && queue.head < queue.layers.size()) {
        Layer &l = queue.layers[queue.head];
        if (quantity >= l.quantity) {
            cost += l.amount;
            quantity -= l.quantity;
            ++queue.head;
        } else {
            const double part = l.amount * (quantity / l.quantity);
            cost += part;
            l.amount -= part;
            l.quantity -= quantity;
            quantity = 0;
        }
    }
    if (uncovered)
        *uncovered = quantity > 0 ? quantity : 0;
    return cost;
}

std::pair<double, double> FifoMatcher::left(int key) const
{
    std::pair<double, double> sum{0, 0};
    const Queue &queue = m_layers[size_t(key)];
    for (size_t i = queue.head; i < queue.layers.size(); ++i) {
        sum.first += queue.layers[i].quantity;
        sum.second += queue.layers[i].amount;
    }
    return sum;
}

QList<std::pair<double, double>> FifoMatcher::layers(int key) const
{
    QList<std::pair<double, double>> out;
    const Queue &queue = m_layers[size_t(key)];
    for (size_t i = queue.head; i < queue.layers.size(); ++i)
        out.append({queue.layers[i].quantity, queue.layers[i].amount});
    return out;
}
