/*
 * Numbers byte texts through a hash table with linear probing, and caches QStrings under those
 * numbers. A text that the probe misses is copied into a block, listed under its number, then
 * placed in a slot. The caller passes the hash in, so one computation serves both search and
 * insertion.
 */
#include "textnumbers.h"

#include <algorithm>
#include <functional>

size_t TextNumbers::hashOf(std::string_view text)
{
    return std::hash<std::string_view>()(text);
}

int TextNumbers::find(std::string_view text, size_t hash) const
{
    if (m_slots.empty())
        return -1;
    for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
        const Slot &s = m_slots[i];
        // A free slot ends the probe; one is always reached because add keeps at least half of
        // them free.
        if (s.id < 0)
            return -1;
        if (s.hash == hash && std::string_view(s.text, s.size) == text)
            return s.id;
    }
}

int TextNumbers::add(std::string_view text, size_t hash)
{
    // With 1024 slots, the 513th text gives 1026 > 1024 and doubles the table. Sizes stay powers
    // of two, as m_mask needs.
    if ((m_texts.size() + 1) * 2 > m_slots.size())
        grow(std::max<size_t>(1024, m_slots.size() * 2));
    const int id = int(m_texts.size());
    const std::string_view kept = keep(text);
    m_texts.push_back(kept);
    place(Slot{hash, kept.data(), uint32_t(kept.size()), id});
    return id;
}

int TextNumbers::number(std::string_view text)
{
    const size_t hash = hashOf(text);
    const int id = find(text, hash);
    return id >= 0 ? id : add(text, hash);
}

void TextNumbers::reserve(size_t texts)
{
    m_texts.reserve(texts);
    size_t room = 1024;
    while (room < texts * 2)
        room *= 2;
    if (room > m_slots.size())
        grow(room);
}

void TextNumbers::place(const Slot &slot)
{
    size_t i = slot.hash & m_mask;
    while (m_slots[i].id >= 0)
        i = (i + 1) & m_mask;
    m_slots[i] = slot;
}

void TextNumbers::grow(size_t room)
{
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(room, Slot{});
    m_mask = room - 1;
    // Slot positions depend on the mask, so each used slot is placed anew; the stored hash spares
    // reading the text.
    for (const Slot &s : old)
        if (s.id >= 0)
            place(s);
}

std::string_view TextNumbers::keep(std::string_view text)
{
    if (m_free < text.size()) {
        const size_t size = std::max<size_t>(text.size(), 1 << 16);
        m_blocks.push_back(std::make_unique<char[]>(size));
        m_next = m_blocks.back().get();
        m_free = size;
    }
    std::copy(text.begin(), text.end(), m_next);
    const std::string_view kept(m_next, text.size());
    m_next += text.size();
    m_free -= text.size();
    return kept;
}

// The returned reference holds until a later call adds a text, which may move the strings.
const QString &ShownTexts::text(int column, std::string_view bytes)
{
    int &last = m_last[size_t(column)];
    if (last < 0 || m_bytes.text(last) != bytes) {
        last = m_bytes.number(bytes);
        // A number equal to the size is new, so m_texts stays indexed by the numbers of m_bytes.
        if (size_t(last) == m_texts.size())
            m_texts.push_back(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    }
    return m_texts[size_t(last)];
}
