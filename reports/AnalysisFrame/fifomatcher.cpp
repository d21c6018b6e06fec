/*
 * Numbers the key texts and uses the numbers to index the queues, whose chained layers lie in
 * shared blocks. key() must come first, as the other methods index m_queues with its result
 * unchecked. addLayer() appends at a queue's tail and take() works from its head, so costs follow
 * the order of the calls. Used-up layers keep their places until the matcher ends.
 */
#include "fifomatcher.h"

#include <algorithm>

thread_local std::vector<FifoMatcher::Block> FifoMatcher::s_spare;

FifoMatcher::~FifoMatcher()
{
    // At most 64 blocks (3 MB) wait for the next matcher.
    for (Block &b : m_blocks)
        if (s_spare.size() < 64)
            s_spare.push_back(std::move(b));
}

int FifoMatcher::key(const QString &key)
{
    // At most half the slots are filled, so probing always meets a -1 and ends. Sizes stay powers
    // of two for the mask: with 64 slots and 32 keys, 66 > 64 doubles them.
    if (2 * (m_keys.size() + 1) > m_slots.size()) {
        // Twice the slots, the keys placed again.
        m_slots.assign(std::max<size_t>(64, 2 * m_slots.size()), -1);
        for (size_t k = 0; k < m_keys.size(); ++k) {
            size_t s = qHash(m_keys[k]) & (m_slots.size() - 1);
            while (m_slots[s] >= 0)
                s = (s + 1) & (m_slots.size() - 1);
            m_slots[s] = int(k);
        }
    }
    size_t s = qHash(key) & (m_slots.size() - 1);
    for (; m_slots[s] >= 0; s = (s + 1) & (m_slots.size() - 1))
        if (m_keys[size_t(m_slots[s])] == key)
            return m_slots[s];
    m_slots[s] = int(m_keys.size());
    m_keys.push_back(key);
    m_queues.emplace_back();
    return m_slots[s];
}

void FifoMatcher::addLayer(int key, double quantity, double amount)
{
    if (quantity <= 0)
        return;
    const int at = m_count++;
    // Layers 0, 2048, 4096 and so on open a block. Its old contents don't matter: a layer is
    // written before a queue links to it.
    if ((at & (BlockSize - 1)) == 0) {
        if (s_spare.empty()) {
            m_blocks.push_back(std::make_unique_for_overwrite<Layer[]>(BlockSize));
        } else {
            m_blocks.push_back(std::move(s_spare.back()));
            s_spare.pop_back();
        }
    }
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
            // Otherwise the next addLayer() would chain to a used-up layer and leave head at -1,
            // hiding the new one.
            if (queue.head < 0)
                queue.tail = -1;
        } else {
            // Worked out before the quantity shrinks: 3 from 10 for 500 costs 150 and leaves 7 for
            // 350.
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
