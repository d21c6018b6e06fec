#include "lotpairing.h"

#include "common/closingperiod.h"

#include "platform/vbhelpers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace StockLots {

KeyIds::KeyIds(const BatchColumns &columns) : m_columns(columns)
{
    m_producers.emplace(std::u16string_view(), noProducer);
    m_producerTexts.emplace_back();
}

QStringView KeyIds::trimmed(const QStringList &key, int column)
{
    return column >= 0 && column < key.size() ? QStringView(key.at(column)).trimmed() : QStringView();
}

void KeyIds::fold(QStringView text)
{
    // Folded as the ledger compares texts (TextRule::fold: ASCII letters).
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        m_buffer.push_back(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
}

std::u16string_view KeyIds::keep(std::u16string_view text)
{
    if (m_free < text.size()) {
        const size_t size = std::max<size_t>(text.size(), 1 << 16);
        m_blocks.push_back(std::make_unique<char16_t[]>(size));
        m_next = m_blocks.back().get();
        m_free = size;
    }
    std::copy(text.begin(), text.end(), m_next);
    const std::u16string_view kept(m_next, text.size());
    m_next += text.size();
    m_free -= text.size();
    return kept;
}

int KeyIds::number(Ids &ids)
{
    const auto known = ids.find(std::u16string_view(m_buffer));
    if (known != ids.end())
        return known->second;
    const int id = int(ids.size());
    ids.emplace(keep(m_buffer), id);
    return id;
}

int KeyIds::batch(const QStringList &key)
{
    m_buffer.clear();
    for (int column : std::as_const(m_columns.batch)) {
        // Each text's length first, so that no two keys run together.
        const QStringView text = trimmed(key, column);
        m_buffer.push_back(char16_t(text.size() & 0xffff));
        m_buffer.push_back(char16_t(text.size() >> 16));
        fold(text);
    }
    return number(m_batches);
}

int KeyIds::producer(const QStringList &key)
{
    m_buffer.clear();
    const QStringView text = trimmed(key, m_columns.producer);
    if (text.isEmpty())
        return noProducer;
    fold(text);
    const int id = number(m_producers);
    if (size_t(id) == m_producerTexts.size())
        m_producerTexts.push_back(m_producers.find(std::u16string_view(m_buffer))->first);
    return id;
}

QList<Lot> pair(const QList<StockBook::Sums> &sums, KeyIds &ids)
{
    // The outbound of each batch by producer, in the order of the producers'
    // folded texts (so a lot without producer takes the producers in one
    // fixed order).
    using Pools = std::vector<std::pair<int, double>>;
    std::vector<Pools> outbound;
    QList<Lot> lots;
    lots.reserve(sums.size());
    ids.reserve(size_t(sums.size()));
    for (const StockBook::Sums &s : sums) {
        if (s.outRows == 0 && s.inRows == 0)
            continue;
        const int batch = ids.batch(s.key), producer = ids.producer(s.key);
        if (s.outRows > 0) {
            if (size_t(batch) >= outbound.size())
                outbound.resize(size_t(batch) + 1);
            Pools &pools = outbound[size_t(batch)];
            const std::u16string_view text = ids.producerText(producer);
            auto at = std::lower_bound(pools.begin(), pools.end(), text,
                                       [&ids](const std::pair<int, double> &p, std::u16string_view t) {
                                           return ids.producerText(p.first) < t;
                                       });
            if (at == pools.end() || at->first != producer)
                at = pools.insert(at, {producer, 0.0});
            at->second += s.outQty;
        }
        if (s.inRows > 0)
            lots << Lot{s.key, s.inQty, s.inQty, batch, producer};
    }
    for (Lot &lot : lots) {
        if (size_t(lot.batch) >= outbound.size())
            continue;
        Pools &pools = outbound[size_t(lot.batch)];
        auto take = [&lot](double &pool) {
            if (lot.quantity <= 0 || pool <= 0)
                return;
            const double t = std::min(lot.quantity, pool);
            lot.quantity = vb::roundHalfAway(lot.quantity - t, 2);
            pool -= t;
        };
        if (lot.producer == KeyIds::noProducer) {
            for (auto &[p, pool] : pools)
                take(pool);
        } else {
            for (int p : {lot.producer, KeyIds::noProducer})
                for (auto &[q, pool] : pools)
                    if (q == p)
                        take(pool);
        }
    }
    return lots;
}

} // namespace StockLots
