#pragma once
// The main window: the desktop of the suite. It covers the screen, adopts
// every work window as a child window, carries the command bar (start
// button, window list, configured buttons) and the status bar, builds the
// start menu one second after it opens and closes itself when the system is
// left.

#include "core/PlumeMemory/componentform.h"

#include <QPointer>
#include <QTimer>

class ComponentList;
class KVTeyes;
class PickText;
class QLabel;
class QLineEdit;
class QMdiArea;
class QToolBar;
class QToolButton;
class StartMenu;

class frmMain : public ComponentForm
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // Runs the load steps (hub, layout, StartBack, toolbar, status, GetProg)
    // and shows the window maximised.
    void start() override;

    bool HasMenuRight(const QString &caption);
    void BuildToolbar();
    void ShowStatusTexts();
    void FillWindowList();
    void ActivateWindow(qint32 hwnd);
    void RunMenuCommand(const QString &key);

    // Controls, for the tests and the scenario runner.
    StartMenu *ButStart() const { return m_butStart; }
    PickText *Combo1() const { return m_combo; }
    QString comboTag() const { return m_comboTag; }
    QToolBar *Toolbar1() const { return m_toolbar1; }
    // The configured buttons of Toolbar1 in order (the first, fixed one left out).
    QList<QToolButton *> toolbarButtons() const;
    QMdiArea *mdiArea() const { return m_mdi; }
    KVTeyes *Eyes1() const { return m_eyes; }
    QTimer *TimerExit() { return &m_timerExit; }
    QString phaseTag() const { return m_tag; }

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override { m_timerExit.stop(); }

private:
    void onTimerExit();
    void onSendProg(const Variant &list);
    void layoutBackground();
    QString operatorRights();
    Variant sysValue(int number);
    void restoreIfMinimised();

    QPointer<ComponentList> m_list;
    QString m_tag;            // "One" during load, "1" until the first tick, then ""
    bool m_leaving = false;   // an Exit "Exit" arrived

    QMdiArea *m_mdi = nullptr;
    QLabel *m_image1 = nullptr;
    KVTeyes *m_eyes = nullptr;
    QTimer m_timerExit;
    QToolBar *m_toolbar1 = nullptr;
    QWidget *m_firstButton = nullptr;
    StartMenu *m_butStart = nullptr;
    PickText *m_combo = nullptr;
    QString m_comboTag;
    QWidget *m_toolbar2 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QLineEdit *m_text3 = nullptr;
};

// Registers PlumeMainMenu.clsmainMenu: creating it creates and shows the
// main window.
void registerPlumeMainMenu();
