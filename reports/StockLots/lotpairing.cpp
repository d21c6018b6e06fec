#include "lotpairing.h"

#include "common/closingperiod.h"

#include "platform/vbhelpers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace StockLots {

namespace {

// The code point of UTF-8 bytes [at, at + n), or -1 for malformed bytes.
char32_t codePoint(const char *at, qsizetype n)
{
    const auto b = [at](qsizetype i) { return char32_t(static_cast<unsigned char>(at[i])); };
    switch (n) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1f) << 6) | (b(1) & 0x3f);
    case 3: return ((b(0) & 0x0f) << 12) | ((b(1) & 0x3f) << 6) | (b(2) & 0x3f);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3f) << 12) | ((b(2) & 0x3f) << 6) | (b(3) & 0x3f);
    default: return char32_t(-1);
    }
}

// The length of the UTF-8 sequence that starts with byte c.
qsizetype sequenceLength(unsigned char c)
{
    return c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
}

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Text i of a key without the blanks around it, as QString::trimmed() takes
// them (every space character, the ideographic space among them).
QByteArrayView trimmedPart(const StockBook::Key::Parts &key, int column)
{
    QByteArrayView text = column >= 0 && column < key.size() ? key[column] : QByteArrayView();
    while (!text.isEmpty()) {
        const qsizetype n = std::min(sequenceLength(static_cast<unsigned char>(text.front())), text.size());
        if (!QChar::isSpace(codePoint(text.data(), n)))
            break;
        text = text.sliced(n);
    }
    while (!text.isEmpty()) {
        qsizetype from = text.size() - 1;
        while (from > 0 && isContinuation(text[from]) && text.size() - from < 4)
            --from;
        if (!QChar::isSpace(codePoint(text.data() + from, text.size() - from)))
            break;
        text.truncate(from);
    }
    return text;
}

// A byte's rank for comparing UTF-8 texts in the order of their UTF-16
// forms: the lead bytes of U+E000..U+FFFF (0xEE, 0xEF) after those of the
// characters beyond U+FFFF (0xF0..0xF4), which UTF-16 writes as surrogates
// (below U+E000). No other byte of a text is 0xEE or 0xEF, or above 0xF4.
unsigned rank(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b == 0xee || b == 0xef ? b + 0x10u : b;
}

} // namespace

KeyIds::KeyIds(const BatchColumns &columns) : m_columns(columns)
{
    m_producers.number(std::string_view()); // noProducer
}

void KeyIds::fold(QByteArrayView text)
{
    // Folded as the ledger compares texts (TextRule::fold: ASCII letters).
    for (const char c : text)
        m_buffer.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
}

int KeyIds::batch(const StockBook::Key::Parts &key)
{
    m_buffer.clear();
    for (int column : std::as_const(m_columns.batch)) {
        // Each text's length first, so that no two keys run together.
        const QByteArrayView text = trimmedPart(key, column);
        const auto size = quint32(text.size());
        m_buffer.append(reinterpret_cast<const char *>(&size), sizeof size);
        fold(text);
    }
    return m_batches.number(m_buffer);
}

int KeyIds::producer(const StockBook::Key::Parts &key)
{
    m_buffer.clear();
    const QByteArrayView text = trimmedPart(key, m_columns.producer);
    if (text.isEmpty())
        return noProducer;
    fold(text);
    return m_producers.number(m_buffer);
}

bool KeyIds::producerBefore(int a, int b) const
{
    const std::string_view x = m_producers.text(a), y = m_producers.text(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                        [](char p, char q) { return rank(p) < rank(q); });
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
        const StockBook::Key::Parts parts = s.key.parts();
        const int batch = ids.batch(parts), producer = ids.producer(parts);
        if (s.outRows > 0) {
            if (size_t(batch) >= outbound.size())
                outbound.resize(size_t(batch) + 1);
            Pools &pools = outbound[size_t(batch)];
            auto at = std::lower_bound(pools.begin(), pools.end(), producer,
                                       [&ids](const std::pair<int, double> &p, int q) {
                                           return ids.producerBefore(p.first, q);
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
