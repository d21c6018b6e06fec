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
    m_layers[size_t(key)].push_back(Layer{quantity, amount});
}

double FifoMatcher::take(int key, double quantity, double *uncovered)
{
    double cost = 0;
    std::deque<Layer> &queue = m_layers[size_t(key)];
    while (quantity > 0 && !queue.empty()) {
        Layer &l = queue.front();
        if (quantity >= l.quantity) {
            cost += l.amount;
            quantity -= l.quantity;
            queue.pop_front();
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
    for (const Layer &l : m_layers[size_t(key)]) {
        sum.first += l.quantity;
        sum.second += l.amount;
    }
    return sum;
}

QList<std::pair<double, double>> FifoMatcher::layers(int key) const
{
    QList<std::pair<double, double>> out;
    for (const Layer &l : m_layers[size_t(key)])
        out.append({l.quantity, l.amount});
    return out;
}
