#include "fifomatcher.h"

int FifoMatcher::key(const QString &key)
{
    // One look-up: a key met first gets the next number.
    const auto [it, added] = m_keys.try_emplace(key, int(m_queues.size()));
    if (added)
        m_queues.emplace_back();
    return it->second;
}

void FifoMatcher::addLayer(int key, double quantity, double amount)
{
    if (quantity <= 0)
        return;
    const int at = m_count++;
    if ((at & (BlockSize - 1)) == 0)
        m_blocks.push_back(std::make_unique_for_overwrite<Layer[]>(BlockSize));
    layer(at) = Layer{quantity, amount, -1};
    Queue &queue = m_queues[size_t(key)];
    if (queue.tail >= 0)
        layer(queue.tail).next = at;
    else
        queue.head = at;
    queue.tail = at;
}

double FifoMatcher::take(int key, double quantity, double *uncovered)
{
    double cost = 0;
    Queue &queue = m_queues[size_t(key)];
    while (quantity > 0 && queue.head >= 0) {
        Layer &l = layer(queue.head);
        if (quantity >= l.quantity) {
            cost += l.amount;
            quantity -= l.quantity;
            queue.head = l.next;
            if (queue.head < 0)
                queue.tail = -1;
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
    for (int at = m_queues[size_t(key)].head; at >= 0; at = layer(at).next) {
        sum.first += layer(at).quantity;
        sum.second += layer(at).amount;
    }
    return sum;
}

QList<std::pair<double, double>> FifoMatcher::layers(int key) const
{
    QList<std::pair<double, double>> out;
    for (int at = m_queues[size_t(key)].head; at >= 0; at = layer(at).next)
        out.append({layer(at).quantity, layer(at).amount});
    return out;
}
