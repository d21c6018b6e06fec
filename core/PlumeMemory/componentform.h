#pragma once
// ComponentForm: the skeleton every component's main form shares, written
// once. A form derives from it, builds its controls in its constructor, does
// its load in start() and answers the hub in onHubMessage(); registering it
// under its ProgID is one line:
//
//   class frmCar : public ComponentForm {
//   public:
//       frmCar() : ComponentForm(Kind::Work) { ...controls...; }
//       void start() override { loadLink(); fillList(); show(); }
//   protected:
//       void onHubMessage(const QString &label, const Variant &one, const Variant &two,
//                         const Variant &three) override
//       {
//           if (HubLabel::is(label, HubLabel::Active)) ...;
//           else ComponentForm::onHubMessage(label, one, two, three); // Exit closes
//       }
//   private:
//       void cmdSave_Click() {
//           HandlerGuard guard(this);    // a second click while this runs does nothing
//           if (!guard) return;
//           ...
//       }
//   };
//   void registerPlumeBaseCar() { registerForm<frmCar>("PlumeBaseCar.clsBaseCar"); }
//
// The life of the form:
//   - start() (called once by the factory) usually calls loadLink(): the
//     hand-over record is read with GetStore, the hub's messages reach
//     onHubMessage, and Start (Kind::Work) or StartBack (Kind::Background)
//     is said with MyIndex, the window handle and the caption;
//   - closeForm() is the one way the form closes, from anywhere (a button,
//     the close box, Exit on the hub, a timer, inside its own handler or a
//     nested Say): it says Bye/ByeBack at once, releases the hub object and
//     hides the form, and destroys it once no handler, wait or modal box runs
//     (HubFormLink::closeLater). A second call does nothing.
//   - the close box (closeEvent) calls closeForm().

#include "hubform.h"

#include <QPointer>
#include <QWidget>

class QCloseEvent;

class ComponentForm : public QWidget
{
    Q_OBJECT
public:
    enum class Kind {
        Work,       // a counted work window: Start / Bye
        Background  // a background or auxiliary window: StartBack / ByeBack
    };

    explicit ComponentForm(Kind kind, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~ComponentForm() override;

    // The form's load, called once by the factory right after construction.
    // The default loads the link and shows the form.
    virtual void start();

    // Reads the hand-over record, connects the hub to onHubMessage and says
    // Start or StartBack. Only the first call does anything.
    void loadLink();

    // Closes the form: onClosing(), Bye/ByeBack with `two` (by default the
    // form's close value), hidden at once, destroyed once the running code
    // has returned. Only the first call does anything.
    void closeForm();
    void closeForm(const Variant &two);
    bool isClosing() const { return m_closing; }
    // The second value of Bye/ByeBack when the form closes without one being
    // named (the close box, Exit): "" unless set.
    void setCloseValue(const Variant &two) { m_closeValue = two; }

    HubFormLink *link() const { return m_link; }
    // The form's hub object; nullptr once the form closes.
    clsMemory *memo() const { return m_link->memo(); }
    // The hub's shared value `number` as text; empty once the form closes.
    QString shared(int number) const;
    // Says on the hub while the form is open; false once it closes.
    bool say(const QString &label, const Variant &one = Variant(QString()), const Variant &two = Variant(QString()),
             const Variant &three = Variant(QString()));

protected:
    // Every hub message while the form is open (none after closeForm). The
    // default closes the form on Exit.
    virtual void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    // Called once when the form starts closing, before Bye is said: stop
    // timers, release what the form holds.
    virtual void onClosing() {}
    void closeEvent(QCloseEvent *event) override;

private:
    friend class HandlerGuard;
    HubFormLink *m_link = nullptr;
    Variant m_closeValue{QString()};
    bool m_closing = false;
    bool m_linkLoaded = false;
    bool m_handlerRunning = false;
};

// The guard of a form's handler: while one guarded handler of the form runs
// (also inside a message box or a nested Say it waits for), a second one does
// nothing, and none runs once the form is closing. The form is not destroyed
// while a guard lives (it marks the code busy).
//
//   void frmX::cmdPost_Click() { HandlerGuard guard(this); if (!guard) return; ... }
class HandlerGuard
{
public:
    explicit HandlerGuard(ComponentForm *form);
    ~HandlerGuard();
    HandlerGuard(const HandlerGuard &) = delete;
    HandlerGuard &operator=(const HandlerGuard &) = delete;
    explicit operator bool() const { return m_entered; }

private:
    QPointer<ComponentForm> m_form;
    bool m_entered = false;
    HubFormLink::BusyScope m_busy;
};

// The object that creating a component's ProgID returns: a child of the form,
// so it lives as long as the form does.
class ComponentObject : public QObject
{
    Q_OBJECT
public:
    explicit ComponentObject(ComponentForm *form) : QObject(form), m_form(form) {}
    ComponentForm *form() const { return m_form; }
    template <typename F>
    F *formAs() const { return dynamic_cast<F *>(m_form.data()); }

private:
    QPointer<ComponentForm> m_form;
};

namespace ComponentForms {
// Registers a factory under the ProgID; see registerForm.
void registerFactory(const QString &progId, std::function<ComponentForm *()> make);
} // namespace ComponentForms

// Registers F under the ProgID: creating it makes an F (from copies of
// `args`, for a form that one frame serves with per-type data), calls start()
// and returns its ComponentObject (nullptr when the form closed inside
// start()).
template <typename F, typename... Args>
void registerForm(const QString &progId, Args... args)
{
    ComponentForms::registerFactory(progId, [args...] { return static_cast<ComponentForm *>(new F(args...)); });
}
