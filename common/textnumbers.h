#pragma once
// TextNumbers: small numbers for byte texts, for passes that group or pair
// many rows by a text built per row (a folded key): each distinct text gets
// the next number (0, 1, 2, ...) and is kept once, in blocks that never
// move, so that its view stays valid for the table's life. Open addressing
// on the texts' hashes: a lookup per row costs no allocation.
//
//   TextNumbers ids;
//   const size_t h = TextNumbers::hashOf(key);
//   int id = ids.find(key, h);        // -1 when the text has no number yet
//   if (id < 0) id = ids.add(key, h); // the next number
//   std::string_view kept = ids.text(id);

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TextNumbers
{
public:
    static size_t hashOf(std::string_view text);

    // The number of the text, or -1.
    int find(std::string_view text, size_t hash) const;
    // Starts fetching the first slot a look-up of this hash reads, for a
    // caller that has other work to do before the look-up.
    void prefetch(size_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & m_mask]);
    }
    // Numbers a text that has none yet (see find) and keeps it.
    int add(std::string_view text, size_t hash);
    // The number of the text, numbering it when it has none.
    int number(std::string_view text);
    std::string_view text(int id) const { return m_texts[size_t(id)]; }
    int size() const { return int(m_texts.size()); }
    void reserve(size_t texts);

private:
    // A slot holds its text's place too, so that a look-up reads the slot
    // and the text, nothing between.
    struct Slot
    {
        size_t hash = 0;
        const char *text = nullptr;
        uint32_t size = 0;
        int id = -1;
    };
    void place(const Slot &slot);
    void grow(size_t room);
    std::string_view keep(std::string_view text);

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::vector<std::string_view> m_texts;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_next = nullptr;
    size_t m_free = 0;
};

// The texts of the columns a list shows, each made once from its bytes
// (UTF-8) for every line that shows it: per column the text of the line
// before is tried first (lines in key order repeat their leading columns),
// then every text made so far.
class ShownTexts
{
public:
    explicit ShownTexts(int columns) : m_last(size_t(columns), -1) {}
    const QString &text(int column, std::string_view bytes);

private:
    TextNumbers m_bytes;
    std::vector<QString> m_texts;
    std::vector<int> m_last;
};
