#pragma once
// The hub conventions of a component form, written once:
//   - load(): creates nothing new (the clsMemory exists from construction),
//     reads the hand-over record with GetStore and says Start (work window)
//     or StartBack (background window) with MyIndex, the form's window handle
//     and its caption;
//   - unload(): says Bye or ByeBack with MyIndex and releases the clsMemory;
//     done at most once;
//   - closeLater(): for a form that must close while one of its own handlers,
//     a nested Say, a modal box or a wait is still running: does the unload
//     work at once and destroys the form only after the running code has
//     returned (waiting Says are known; wrap a modal box or a wait in a
//     BusyScope); a second call does nothing.
//
// The form connects memo()'s Message signal to its own handler and uses
// memo() for its own Say and Sys.

#include "clsmemory.h"

#include <QObject>
#include <QPointer>

class QWidget;

class HubFormLink : public QObject
{
    Q_OBJECT
public:
    // background: the form is a background or auxiliary window (StartBack /
    // ByeBack) rather than a counted work window (Start / Bye). The link is a
    // child of the form (a member of the form works as well).
    HubFormLink(QWidget *form, bool background);
    // A loaded form that never unloaded says Bye/ByeBack here, without
    // waiting for it to go round.
    ~HubFormLink() override;

    // The form's hub object; nullptr after unload().
    clsMemory *memo() const { return m_memo; }

    // Reads the hand-over record (unless readStore() already did) and says
    // Start or StartBack with it.
    void load();
    // Reads the hand-over record again (editors and pickers on `Active`).
    void readStore();
    // Says Bye or ByeBack (MyIndex, two) and releases the hub object. Only the
    // first call does anything.
    void unload(const Variant &two = Variant(QString()));

    // Unloads now (Bye's second value `two`); destroys the form once no
    // handler or wait is running.
    void closeLater(const Variant &two = Variant(QString()));
    // True once unload() or closeLater() ran.
    bool isClosing() const { return m_unloaded; }

    qint32 MyIndex() const { return m_myIndex; }
    qint32 Call_Hwnd() const { return m_callHwnd; }
    QString CallTag() const { return m_callTag; }
    // The form's window handle.
    qint32 hwnd() const;
    bool background() const { return m_background; }

    // Marks code that must not see its form destroyed under it (a modal box,
    // a wait, a long handler): forms closed by closeLater() meanwhile are
    // destroyed only after the outermost BusyScope (and every waiting Say)
    // has ended.
    class BusyScope
    {
    public:
        BusyScope();
        ~BusyScope();
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;
    };

private:
    QPointer<QWidget> m_form;
    clsMemory *m_memo = nullptr;
    bool m_background = false;
    bool m_storeRead = false;
    bool m_loaded = false;
    bool m_unloaded = false;
    qint32 m_myIndex = 0;
    qint32 m_callHwnd = 0;
    QString m_callTag;
};
