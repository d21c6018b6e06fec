#pragma once
// RoomPlanHub: the room arrangement's hub object. It offers what the window
// uses of a hub (GetStore and the Message event) on the form's own clsMemory,
// so the window takes part in the suite's hub like any other; Start and Bye
// go through the same object (ComponentForm).

#include "core/PlumeMemory/hubform.h"

#include <QObject>
#include <QPointer>

class RoomPlanHub : public QObject
{
    Q_OBJECT
public:
    // Listens to the link's hub object at once.
    explicit RoomPlanHub(HubFormLink *link, QObject *parent = nullptr);

    // The hand-over record of the component being created (read once: the
    // link says Start with the same record).
    bool GetStore(Variant &myIndex, Variant &callHwnd, Variant &callTag);

signals:
    void Message(const QString &label, const Variant &one, const Variant &two, const Variant &three);

private:
    QPointer<HubFormLink> m_link;
};
