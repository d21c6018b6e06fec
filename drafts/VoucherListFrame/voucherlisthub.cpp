/*
 * Carries a list's registration, its requests and the answers to them over one of two hubs behind
 * the same interface. One server hands everything to the form's own link and a PickerRequest. The
 * other speaks to a MemoClass directly and picks its answers out of SelectData by window handle
 * and tag. That object may be null or destroyed before the form, so the pointer is tested before
 * each use.
 */
#include "voucherlisthub.h"

#include "common/pickerrequest.h"
#include "shell/OlderHub/memoclass.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeMemory/hublabels.h"

FormListHub::FormListHub(ComponentForm *form)
    : VoucherListHub(form), m_form(form), m_pick(new PickerRequest(form->link()))
{
}

void FormListHub::announce()
{
    m_form->loadLink();
}

void FormListHub::call(const QString &component, const QString &tag)
{
    m_form->say(QString::fromLatin1(HubLabel::Call), m_form->link()->hwnd(), component, tag);
}

Variant FormListHub::sharedValue(int number)
{
    clsMemory *memo = m_form->memo();
    return memo ? memo->Sys(number) : Variant();
}

void FormListHub::onAnswer(const QString &tag, std::function<void(const QString &)> handler)
{
    m_pick->on(tag, [handler](const PickerAnswer &a) { handler(a.text); });
}

OlderListHub::OlderListHub(ComponentForm *form, MemoClass *memo, int myIndex)
    : VoucherListHub(form), m_form(form), m_memo(memo), m_myIndex(myIndex)
{
    if (!memo)
        return;
    connect(memo, &MemoClass::SelectData, this,
            [this](qint32 hwnd, const QString &tag, const QString &answer, const Variant &) {
                if (hwnd != m_form->link()->hwnd())
                    return;
                // An unregistered tag gives an empty function, so its answer is dropped.
                if (auto h = m_handlers.value(tag))
                    h(answer);
            });
}

void OlderListHub::announce()
{
    if (!m_memo)
        return;
    int first = 0;
    QString tag; // read and not kept
    m_memo->ReadHandOver(first, m_myIndex, m_callHwnd, tag);
    m_memo->WindowCall(MemoClass::Register, m_myIndex, m_form->link()->hwnd(), m_form->windowTitle(), 0);
}

void OlderListHub::withdraw()
{
    if (!m_memo)
        return;
    m_memo->WindowCall(MemoClass::Unregister, m_myIndex, 0, 0, 0);
    // Unregistering comes first; after the pointer is cleared, a second withdraw or a late call
    // does nothing.
    disconnect(m_memo, nullptr, this, nullptr);
    m_memo = nullptr;
}

void OlderListHub::call(const QString &component, const QString &tag)
{
    if (m_memo)
        m_memo->WindowCall(MemoClass::StartComponent, m_myIndex, m_form->link()->hwnd(), component, tag);
}

Variant OlderListHub::sharedValue(int number)
{
    return m_memo ? m_memo->SharedValue(number) : Variant();
}

void OlderListHub::onAnswer(const QString &tag, std::function<void(const QString &)> handler)
{
    // A second handler for the same tag replaces the first.
    m_handlers.insert(tag, std::move(handler));
}
