/*
 * Carries one form through a print: print refuses or loads the layout, chooses the opening call by
 * tag and foot texts, and puts the form away; onMessage later stores the layout or brings the form
 * back. The two halves are linked only by the control's container handle, which the hub messages
 * carry. The form is held by a QPointer, and both halves do nothing once it is gone.
 */
#include "printhost.h"

#include "datrsprint.h"
#include "frmprint.h"
#include "printstate.h"

#include "common/printlayout.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/messagebox.h"
#include "platform/windowhandles.h"

#include <QWidget>

PrintHost::PrintHost(QWidget *form, Options options)
    : QObject(form)
    , m_form(form)
    , m_options(options)
{
    m_control = new datRSprint(form);
    m_memo = new clsMemory(this);
    connect(m_memo, &clsMemory::Message, this, &PrintHost::onMessage);
}

PrintHost::~PrintHost() = default;

bool PrintHost::busy()
{
    // Static, so there is no m_memo to ask; a short-lived connection reads the same shared value.
    clsMemory memo;
    return memo.Sys(HubSys::PrintBusy).toBool();
}

// The window that is minimised: the form's frame in the main window, or the
// form itself.
QWidget *PrintHost::frame() const
{
    return WindowHandles::frameOf(m_form);
}

bool PrintHost::print(const PrintRequest &request)
{
    if (!m_form)
        return false;
    if (m_options.exclusive && m_memo->Sys(HubSys::PrintBusy).toBool())
        return false;
    try {
        // Tags 2 and 3 get landscape defaults, tags 1 and 4 portrait ones.
        const QString orientation = request.tag == 2 || request.tag == 3 ? PrintText::Landscape
                                                                          : PrintText::Portrait;
        QString key = request.documentType;
        VariantList layout;
        mOften::LoadPrintLayout(ProcessConnection::get(), key, layout,
                                PrintLayout::defaults(orientation, request.fields));
        m_control->SetInit(key, layout);
        if (request.tag == 4)
            m_control->dataPrint3(request.header, request.title1, request.title2, request.block1Titles,
                                  request.block1, request.name, request.tag, request.block2Titles,
                                  request.block2, request.foot1, request.foot2);
        else if (request.tag == 3 || !request.foot1.isEmpty() || !request.foot2.isEmpty())
            m_control->dataPrint2(request.records, request.header, request.columnTitles, request.title1,
                                  request.title2, request.fields, request.name, request.tag, request.foot1,
                                  request.foot2);
        else
            m_control->dataPrint(request.records, request.header, request.columnTitles, request.title1,
                                 request.title2, request.fields, request.name, request.tag);
    } catch (const std::exception &e) {
        MsgBox(QString::fromUtf8(e.what()), MsgStyle::Exclamation, QStringLiteral("提醒"));
        return false;
    }
    // Reached only when the opening call did not throw, so a failed preview leaves the form
    // enabled and in view.
    if (m_options.exclusive && m_options.minimise) {
        frame()->showMinimized();
        m_form->setEnabled(false);
    }
    return true;
}

void PrintHost::onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    // Other hosts' previews speak on the same hub; without the handle test their PrintOff would
    // restore and refresh this form too.
    if (!m_form || one.toInt32() != m_control->ContainerHandle())
        return;
    if (HubLabel::is(label, HubLabel::PrintSave)) {
        if (!m_options.saveLayout)
            return;
        auto *settings = qobject_cast<PrintSettingsCollection *>(three.toObject());
        if (!settings)
            return;
        try {
            mOften::SavePrintLayout(ProcessConnection::get(), two, settings->settings());
        } catch (const std::exception &e) {
            MsgBox(QString::fromUtf8(e.what()), MsgStyle::Exclamation, QStringLiteral("提醒"));
        }
    } else if (HubLabel::is(label, HubLabel::PrintOff)) {
        // The refresh comes last so that it works on a form already enabled and restored.
        m_form->setEnabled(true);
        frame()->showNormal();
        if (m_refresh)
            m_refresh();
    }
}
