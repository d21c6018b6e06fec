#pragma once
// FoldedKey: a text already folded by the text rule (trimmed where the
// caller trims) as the key of the trees' hashes, hashed by FNV-1a. The trees
// and their record indexes hash two or more keys for every record they
// hold; the keys are short, and Qt's own string hash costs more here than
// the rest of a record's work.

#include <QHash>
#include <QString>

struct FoldedKey
{
    QString text;

    FoldedKey() = default;
    FoldedKey(const QString &t) : text(t) {}
    bool operator==(const FoldedKey &other) const { return text == other.text; }

    friend size_t qHash(const FoldedKey &key, size_t seed) noexcept
    {
        quint64 h = 14695981039346656037ULL ^ seed;
        for (QChar c : key.text)
            h = (h ^ c.unicode()) * 1099511628211ULL;
        return size_t(h);
    }
};
