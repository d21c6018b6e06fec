#pragma once
// An ordered collection whose members may carry a key, as the runtime's
// keyed collections are: positions from 1, keys compared without regard to
// case, a duplicate key refused. Look-ups by key are hashed.

#include "menuerror.h"

#include <QHash>
#include <QList>
#include <QString>

namespace TMenuEx {

template<typename T>
class KeyedList
{
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QList<T *> &items() const { return m_items; }

    // Position 1 to count; nullptr outside.
    T *at(int position) const
    {
        return position >= 1 && position <= count() ? m_items.at(position - 1) : nullptr;
    }
    T *find(const QString &key) const { return m_keys.value(key.toLower(), nullptr); }
    bool contains(const QString &key) const { return m_keys.contains(key.toLower()); }
    int indexOf(const T *item) const { return int(m_items.indexOf(const_cast<T *>(item))) + 1; }

    // Inserts before position `before` (1 to count) or appends (any other
    // value). Throws the duplicate-key error for a key already there.
    void insert(T *item, const QString &key, int before = 0)
    {
        if (!key.isEmpty()) {
            const QString k = key.toLower();
            if (m_keys.contains(k))
                throw CollectionError::duplicateKey();
            m_keys.insert(k, item);
            m_keyOf.insert(item, k);
        }
        if (before >= 1 && before <= count())
            m_items.insert(before - 1, item);
        else
            m_items.append(item);
    }
    // Removes by position; throws "Subscript out of range" outside.
    T *removeAt(int position)
    {
        if (position < 1 || position > count())
            throw CollectionError::outOfRange();
        T *item = m_items.takeAt(position - 1);
        const QString k = m_keyOf.take(item);
        if (!k.isEmpty())
            m_keys.remove(k);
        return item;
    }
    // Removes by key; throws "Invalid procedure call or argument" for an
    // unknown key.
    T *removeKey(const QString &key)
    {
        T *item = find(key);
        if (!item)
            throw CollectionError::invalidArgument();
        return removeAt(indexOf(item));
    }
    void clear()
    {
        m_items.clear();
        m_keys.clear();
        m_keyOf.clear();
    }

private:
    QList<T *> m_items;
    QHash<QString, T *> m_keys;
    QHash<const T *, QString> m_keyOf;
};

} // namespace TMenuEx
