#pragma once
// The tray notify component: a never-shown window that puts the suite's icon
// in the tray with the same small menu as the launcher's, counted as an open
// work window until the first Exit of any kind.

#include "core/PlumeMemory/componentform.h"

class TrayMenu;

// Creating PlumeNotify.clsNotify opens the window, hidden. Closing it
// (closeForm) takes the icon away and says Bye.
class frmNotify : public ComponentForm
{
    Q_OBJECT
public:
    frmNotify();
    ~frmNotify() override;

    void start() override;
    TrayMenu *tray() const { return m_tray; }

protected:
    void onClosing() override;

private:
    void sayCall(const QString &progId);

    TrayMenu *m_tray = nullptr;
};

void registerPlumeNotify();
