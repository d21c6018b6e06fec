#pragma once
// The launcher's list of running components. One entry per request, in the
// order of last change: an entry is never edited in place, a change builds a
// new entry, removes the old one and appends the new one at the end.
//
// The launcher hands the live list to the main window with SENDPROG (One is
// a reference to this object); the main window reads it through entries()
// or the 1-based item() accessors and never changes it.

#include "platform/variant.h"

#include <QList>
#include <QObject>
#include <QString>

struct ComponentEntry
{
    qint32 myIndex = 0;       // 1: the component's number
    QString progId;           // 2: the ProgID as requested, upper-cased
    QString tag;              // 3: the request's tag
    qint32 callerHwnd = 0;    // 4: the requester's window handle
    qint32 windowHwnd = 0;    // 5: reported by Start/StartBack, 0 until then
    QString windowCaption;    // 6: reported by Start/StartBack
    QString startState;       // 7: "", "START" or "STARTBACK"

    // Item 1 to 7 of the entry; Empty for any other number.
    Variant item(int number) const;
};

class ComponentList : public QObject
{
    Q_OBJECT
public:
    explicit ComponentList(QObject *parent = nullptr);

    int count() const { return int(m_entries.size()); }
    // The entry at a 1-based position (1..count()).
    const ComponentEntry &entry(int position) const;
    // Item `number` (1..7) of the entry at a 1-based position.
    Variant item(int position, int number) const;
    const QList<ComponentEntry> &entries() const { return m_entries; }

    // The lowest positive number that no entry has as MyIndex.
    qint32 NextFreeIndex() const;
    // 1-based position of the first matching entry, or -1. ProgIDs and tags
    // are compared upper-cased.
    int FindEntryByIndex(qint32 myIndex) const;
    int FindEntryByProgID(const QString &progId) const;
    int FindEntryByProgIDAndTag(const QString &progId, const QString &tag) const;

    // Removes the first entry with that MyIndex; nothing when there is none.
    void RemoveEntry(qint32 myIndex);
    // Rebuilds the entry of that MyIndex with a new window handle, caption
    // and state and moves it to the end; false when there is no such entry.
    bool UpdateEntryOnStart(qint32 myIndex, qint32 windowHwnd, const QString &caption,
                            const QString &state);
    // Appends an entry at the end.
    void Append(const ComponentEntry &entry);
    // Removes the entry at a 1-based position and appends `replacement`.
    void ReplaceAt(int position, const ComponentEntry &replacement);

signals:
    void changed();

private:
    QList<ComponentEntry> m_entries;
};
