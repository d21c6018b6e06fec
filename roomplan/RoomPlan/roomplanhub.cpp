/*
 * Passes the form link's hub messages on as the window's own signal and copies the stored call
 * record out on request.
 */
#include "roomplanhub.h"

RoomPlanHub::RoomPlanHub(HubFormLink *link, QObject *parent) : QObject(parent), m_link(link)
{
    if (clsMemory *memo = link ? link->memo() : nullptr)
        connect(memo, &clsMemory::Message, this, &RoomPlanHub::Message);
}

bool RoomPlanHub::GetStore(Variant &myIndex, Variant &callHwnd, Variant &callTag)
{
    if (m_link) {
        m_link->readStore();
        myIndex = m_link->MyIndex();
        callHwnd = m_link->Call_Hwnd();
        callTag = m_link->CallTag();
    }
    // True even without a link; the three arguments then keep the caller's values.
    return true;
}
