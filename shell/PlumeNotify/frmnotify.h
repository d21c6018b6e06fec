#pragma once
// The tray notify component: a never-shown window that puts the suite's icon
// in the tray with the same small menu as the launcher's, counted as an open
// work window until the first Exit of any kind.

#include "platform/variant.h"

#include <QWidget>

class HubFormLink;
class TrayMenu;

class frmNotify : public QWidget
{
    Q_OBJECT
public:
    frmNotify();
    ~frmNotify() override;

    HubFormLink *link() const { return m_link; }
    TrayMenu *tray() const { return m_tray; }

    // Takes the icon away, says Bye and closes the window once the running
    // handlers have returned.
    void unload();

private:
    void Accept_Message(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    void sayCall(const QString &progId);

    HubFormLink *m_link = nullptr;
    TrayMenu *m_tray = nullptr;
};

// The public class: creating it opens (hidden) the window.
class clsNotify : public QObject
{
    Q_OBJECT
public:
    explicit clsNotify(frmNotify *form) : QObject(form) {}
    static QObject *create();
};

void registerPlumeNotify();
