/*
 * Keeps the running components in one list whose order is the order of last change. Lookups hand
 * out 1-based positions, or -1 for none, and the other methods take those positions and subtract 1
 * to index the list. Changes end in Append, ReplaceAt or RemoveEntry, which emit changed() once
 * the list is in its new state.
 */
#include "componentlist.h"

#include <QSet>

Variant ComponentEntry::item(int number) const
{
    switch (number) {
    case 1: return Variant(int(myIndex));
    case 2: return Variant(progId);
    case 3: return Variant(tag);
    case 4: return Variant(int(callerHwnd));
    case 5: return Variant(int(windowHwnd));
    case 6: return Variant(windowCaption);
    case 7: return Variant(startState);
    default: return Variant();
    }
}

ComponentList::ComponentList(QObject *parent) : QObject(parent) {}

const ComponentEntry &ComponentList::entry(int position) const
{
    // Unlike item(), this does not check the range: the caller must pass 1..count().
    return m_entries.at(position - 1);
}

Variant ComponentList::item(int position, int number) const
{
    if (position < 1 || position > count())
        return Variant();
    return entry(position).item(number);
}

qint32 ComponentList::NextFreeIndex() const
{
    QSet<qint32> used;
    for (const ComponentEntry &e : m_entries)
        used.insert(e.myIndex);
    qint32 n = 1;
    // With the numbers 1 and 3 in use this stops at 2; with 1, 2 and 3 it stops at 4.
    while (used.contains(n))
        ++n;
    return n;
}

int ComponentList::FindEntryByIndex(qint32 myIndex) const
{
    for (int i = 0; i < count(); ++i)
        if (m_entries[i].myIndex == myIndex)
            return i + 1;
    return -1;
}

int ComponentList::FindEntryByProgID(const QString &progId) const
{
    const QString wanted = progId.toUpper();
    for (int i = 0; i < count(); ++i)
        if (m_entries[i].progId.toUpper() == wanted)
            return i + 1;
    return -1;
}

int ComponentList::FindEntryByProgIDAndTag(const QString &progId, const QString &tag) const
{
    const QString wantedId = progId.toUpper();
    const QString wantedTag = tag.toUpper();
    for (int i = 0; i < count(); ++i)
        if (m_entries[i].progId.toUpper() == wantedId && m_entries[i].tag.toUpper() == wantedTag)
            return i + 1;
    return -1;
}

void ComponentList::RemoveEntry(qint32 myIndex)
{
    int pos = FindEntryByIndex(myIndex);
    if (pos < 0)
        return;
    m_entries.removeAt(pos - 1);
    emit changed();
}

bool ComponentList::UpdateEntryOnStart(qint32 myIndex, qint32 windowHwnd, const QString &caption,
                                       const QString &state)
{
    int pos = FindEntryByIndex(myIndex);
    if (pos < 0)
        return false;
    // A copy, because ReplaceAt removes the original before it appends; a reference into the list
    // would not survive the removal.
    ComponentEntry e = entry(pos);
    e.windowHwnd = windowHwnd;
    e.windowCaption = caption;
    e.startState = state;
    ReplaceAt(pos, e);
    return true;
}

void ComponentList::Append(const ComponentEntry &e)
{
    m_entries.append(e);
    emit changed();
}

void ComponentList::ReplaceAt(int position, const ComponentEntry &replacement)
{
    // Later entries move up by one: replacing position 1 of three leaves the old 2 and 3 at 1 and
    // 2 and the replacement at 3, so positions found earlier no longer hold.
    m_entries.removeAt(position - 1);
    m_entries.append(replacement);
    emit changed();
}
