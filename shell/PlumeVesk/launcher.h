#pragma once
// The launcher: the process in which every component runs. It keeps the list
// of running components, starts and re-activates components by ProgID, runs
// command lines (its own, a second instance's, and the one it keeps until
// somebody has logged in), answers the components' hub messages, opens the
// help pages and shows the tray icon. Its window frmMain is never shown.

#include "core/ComponentList/componentlist.h"
#include "launchercommand.h"
#include "platform/helpwindow.h"
#include "platform/variant.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class clsMemory;
class QLabel;
class QLineEdit;
class QPushButton;
class TrayMenu;

class Launcher;

// The launcher's hidden window: a label, the tray menu and the hidden
// starter (Text1, Command1).
class LauncherWindow : public QWidget
{
    Q_OBJECT
public:
    explicit LauncherWindow(Launcher *launcher);
    QLineEdit *starterText() const { return m_text1; }
    QPushButton *starterButton() const { return m_command1; }
    TrayMenu *tray() const { return m_tray; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    Launcher *m_launcher;
    QLabel *m_label = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command1 = nullptr;
    TrayMenu *m_tray = nullptr;
};

class Launcher : public QObject
{
    Q_OBJECT
public:
    // The ProgIDs the launcher starts itself.
    static const QString ReadyProgId;      // the start-up component
    static const QString StartUpProgId;    // the default start programs
    static const QString LoginProgId;
    static const QString MainMenuProgId;
    static const QString AboutProgId;

    Launcher();
    ~Launcher() override;

    // The start routine: connects to the hub (starting it when none runs);
    // when another launcher runs on this installation, hands it the command
    // line with Run and returns false. Otherwise loads the hidden window,
    // keeps the command line and starts the start-up component.
    bool start(const QString &commandLine);

    // Starts or re-activates a component; true when a new instance was
    // created.
    bool CallComponent(const QString &progId, const Variant &startType, qint32 callerHwnd, const QString &tag);
    // Runs a command line, or keeps it while nobody is logged in.
    void RunCommand(const QString &text);
    // Opens a help page: "plumehelp_heart", "plumehelp_index", "plumehelp_find".
    void HelpSet(const QString &command);

    ComponentList *componentList() { return &m_list; }
    QString PendingCommand() const { return m_pendingCommand; }
    void setPendingCommand(const QString &c) { m_pendingCommand = c; }
    LauncherWindow *window() const { return m_window; }
    HelpWindow *helpWindow() const { return m_help; }
    clsMemory *memo() const { return m_memo.get(); }
    // True once the launcher window has unloaded.
    bool hasUnloaded() const { return m_unloaded; }
    // The program's exit code: 0, or a Startup::ExitCode when the launcher
    // ended because it could not go on (database, hub).
    int exitCode() const { return m_exitCode; }

    // The hub handler.
    void Accept_Message(const QString &label, const Variant &one, const Variant &two, const Variant &three);

    // Unloads the launcher window: says Exit with empty values, takes the
    // tray icon away and releases the hub; then `finished` is emitted once
    // the running handlers have returned.
    void unloadWindow();

    // The help pages' folder in the program folder.
    static QString helpFolder();

signals:
    void finished();

private:
    bool loggedIn();
    // Whether the operator may open the ProgID with this tag.
    bool creationAllowed(const QString &progId, const QString &tag) const;
    // Whether the operator's rights let the command open its window.
    bool commandAllowed(const LauncherCommand &c) const;
    void sendProg();
    void addToOpenWindowCount(int delta);

    std::unique_ptr<clsMemory> m_memo;
    ComponentList m_list;
    QString m_pendingCommand;
    QPointer<LauncherWindow> m_window;
    QPointer<HelpWindow> m_help;
    bool m_unloaded = false;
    int m_lockFd = -1;
    int m_exitCode = 0;
};
