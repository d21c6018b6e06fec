#include "hubform.h"

#include "hubclient.h"
#include "hublabels.h"
#include "platform/windowhandles.h"

#include <QWidget>

HubFormLink::HubFormLink(QWidget *form, bool background)
    : QObject(form), m_form(form), m_memo(new clsMemory), m_background(background)
{
}

HubFormLink::~HubFormLink()
{
    // A form destroyed without unloading still says goodbye, but without
    // waiting for it to go round: no event may reach a form half destroyed.
    clsMemory *memo = std::exchange(m_memo, nullptr);
    if (memo && m_loaded && !m_unloaded) {
        memo->disconnect();
        if (HubClient *c = HubClient::current())
            c->post(QString::fromLatin1(m_background ? HubLabel::ByeBack : HubLabel::Bye), m_myIndex,
                    QString(), QString());
    }
    m_unloaded = true;
    delete memo;
}

qint32 HubFormLink::hwnd() const
{
    return WindowHandles::handleOf(m_form.data());
}

void HubFormLink::readStore()
{
    if (!m_memo)
        return;
    Variant index, caller, tag;
    m_memo->GetStore(index, caller, tag);
    m_myIndex = index.toInt32();
    m_callHwnd = caller.toInt32();
    m_callTag = tag.toText();
    m_storeRead = true;
}

void HubFormLink::load()
{
    if (!m_memo || m_loaded)
        return;
    // A form that read the record before its load (and may have waited in a
    // message box since) says Start with that record, not with one stored
    // meanwhile for another component.
    if (!m_storeRead)
        readStore();
    m_loaded = true;
    const QString caption = m_form ? m_form->windowTitle() : QString();
    m_memo->Say(m_background ? HubLabel::StartBack : HubLabel::Start, m_myIndex, hwnd(), caption);
}

void HubFormLink::unload(const Variant &two)
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    clsMemory *memo = std::exchange(m_memo, nullptr);
    if (!memo)
        return;
    // The form hears nothing more, not even its own Bye.
    memo->disconnect();
    if (m_loaded)
        memo->Say(m_background ? HubLabel::ByeBack : HubLabel::Bye, m_myIndex, two);
    // Its own Say may still be on the stack; it checks for this.
    delete memo;
}

void HubFormLink::closeLater(const Variant &two)
{
    if (m_unloaded)
        return;
    unload(two);
    if (m_form) {
        m_form->hide();
        HubClient::destroyWhenIdle(m_form);
    }
}

HubFormLink::BusyScope::BusyScope()
{
    HubClient::enterBusy();
}

HubFormLink::BusyScope::~BusyScope()
{
    HubClient::leaveBusy();
}
