#pragma once
// The default start programs: an invisible form that starts, after a login,
// every program the operator chose in TSDZ_SetActive and may use, in Index
// order, and closes itself a tenth of a second later.

#include "platform/variant.h"

#include <QTimer>
#include <QWidget>

class HubFormLink;

class FrmStartUp : public QWidget
{
    Q_OBJECT
public:
    explicit FrmStartUp(QWidget *parent = nullptr);

    void load();
    void SetInitProgram();
    // The right code of a start-menu caption ("" when it has none).
    static QString GetMenuTag(const QString &caption);
    // Opens a help command: "plumehelp_heart", "plumehelp_index", "plumehelp_find".
    void HelpSet(const QString &command);
    static bool FileExists(const QString &path);
    static QString MyPath();

    QTimer *TimerExit() { return &m_timerExit; }

private:
    void onMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three);
    void unloadForm();

    HubFormLink *m_link = nullptr;
    QTimer m_timerExit;
    bool m_unloaded = false;
};

class clsStartUp : public QObject
{
    Q_OBJECT
public:
    explicit clsStartUp(QObject *parent = nullptr) : QObject(parent) {}
};

void registerPlumeStartUp();
