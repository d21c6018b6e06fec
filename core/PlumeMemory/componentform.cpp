/*
 * Carries a form from its hub connection to its close, with m_closing as a switch that is set once
 * and never cleared. A registered factory builds the form, wraps it in a child object and starts
 * it; hub messages then pass through the connected lambda to onHubMessage. Exit and the close box
 * both end in closeForm, which leaves the destruction to the link.
 */
#include "componentform.h"

#include "hublabels.h"
#include "platform/progid.h"

#include <QCloseEvent>

ComponentForm::ComponentForm(Kind kind, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_link(new HubFormLink(this, kind == Kind::Background))
{
}

ComponentForm::~ComponentForm() = default;

void ComponentForm::start()
{
    loadLink();
    show();
}

void ComponentForm::loadLink()
{
    clsMemory *m = memo();
    if (!m || m_closing || m_linkLoaded)
        return;
    // Set before load(), so a handler that comes back here while the link loads cannot connect the
    // messages twice.
    m_linkLoaded = true;
    // The link stops hearing at once when the form closes (unload disconnects).
    connect(m, &clsMemory::Message, this,
            [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                if (!m_closing)
                    onHubMessage(label, one, two, three);
            });
    m_link->load();
}

void ComponentForm::closeForm()
{
    closeForm(m_closeValue);
}

void ComponentForm::closeForm(const Variant &two)
{
    if (m_closing)
        return;
    // Set before onClosing(), so a closeForm() called from there returns at the check above
    // instead of recursing.
    m_closing = true;
    onClosing();
    hide();
    m_link->closeLater(two);
}

QString ComponentForm::shared(int number) const
{
    return memo() ? memo()->Sys(number).toText() : QString();
}

bool ComponentForm::say(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    clsMemory *m = memo();
    if (!m || m_closing)
        return false;
    return m->Say(label, one, two, three);
}

void ComponentForm::onHubMessage(const QString &label, const Variant &, const Variant &, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Exit))
        closeForm();
}

void ComponentForm::closeEvent(QCloseEvent *event)
{
    closeForm();
    event->accept();
}

HandlerGuard::HandlerGuard(ComponentForm *form) : m_form(form)
{
    if (form && !form->m_closing && !form->m_handlerRunning) {
        form->m_handlerRunning = true;
        // Only the guard that set the flag clears it; a refused inner guard leaves the outer one's
        // hold in place.
        m_entered = true;
    }
}

HandlerGuard::~HandlerGuard()
{
    if (m_entered && m_form)
        m_form->m_handlerRunning = false;
}

namespace ComponentForms {

void registerFactory(const QString &progId, std::function<ComponentForm *()> make)
{
    ProgIdRegistry::registerClass(progId, [make]() -> QObject * {
        ComponentForm *form = make();
        auto *object = new ComponentObject(form);
        try {
            form->start();
        } catch (...) {
            form->closeForm();
            throw;
        }
        // A closed form still owns the object and takes it along when destroyed.
        if (form->isClosing())
            return nullptr;
        return object;
    });
}

} // namespace ComponentForms
