#pragma once
// The default start programs: an invisible form that starts, after a login,
// every program the operator chose in TSDZ_SetActive and may use, in Index
// order, and closes itself a tenth of a second later.

#include "core/PlumeMemory/componentform.h"

#include <QTimer>

class FrmStartUp : public ComponentForm
{
    Q_OBJECT
public:
    FrmStartUp();

    // Never shown: loads the link, starts the chosen programs and closes by
    // the exit timer.
    void start() override;
    void SetInitProgram();
    // The right code of a start-menu caption ("" when it has none).
    static QString GetMenuTag(const QString &caption);
    // Opens a help command: "plumehelp_heart", "plumehelp_index", "plumehelp_find".
    void HelpSet(const QString &command);
    static bool FileExists(const QString &path);
    static QString MyPath();

    QTimer *TimerExit() { return &m_timerExit; }

protected:
    void onClosing() override { m_timerExit.stop(); }

private:
    QTimer m_timerExit;
};

void registerPlumeStartUp();
