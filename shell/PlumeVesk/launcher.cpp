#include "launcher.h"

#include "platform/helpwindow.h"
#include "launchercommand.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "platform/messagebox.h"
#include "common/rightsstring.h"
#include "platform/installation.h"
#include "platform/progid.h"
#include "platform/startup.h"
#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"
#include "core/MenuTable/menutable.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "shell/PlumeNotify/traymenu.h"
#include "admin/PlumeSysDataBackUp/backupengine.h"
#include "core/PlumeSuperData/connection.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const QString Launcher::ReadyProgId = QStringLiteral("PlumeReady.clsReady");
const QString Launcher::StartUpProgId = QStringLiteral("PlumeStartUp.clsStartUp");
const QString Launcher::LoginProgId = QStringLiteral("PlumeLogin.clsLogin");
const QString Launcher::MainMenuProgId = QStringLiteral("PlumeMainMenu.clsMainMenu");
const QString Launcher::AboutProgId = QStringLiteral("PlumeSysAbout.clsSysAbout");

namespace {

const QString NotFoundText = QStringLiteral("组件未找到！请联系软件供应商");
const QString UnknownErrorText = QStringLiteral("发生未知的错误！请与软件供应商联系");
const QString NoRightText = QStringLiteral("请确定你是否有此权限");

// The previous-instance test: an exclusive lock on a file in the program
// folder. The kernel drops it when the process ends, however it ends, so a
// crashed launcher leaves nothing behind. Returns the descriptor, or -1 when
// another launcher holds the lock.
int takeInstanceLock()
{
    const QByteArray path = Installation::programFile(QStringLiteral("PlumeVesk.lock")).toLocal8Bit();
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -2; // no lock file possible: run as the only instance
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// ---------------------------------------------------------------------------

LauncherWindow::LauncherWindow(Launcher *launcher) : m_launcher(launcher)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("企业平台"));
    setWindowState(Qt::WindowMinimized);

    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(QStringLiteral("企业支持平台正在运行，关闭本窗口将终止系统"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(15);
    m_label->setFont(f);
    m_label->setStyleSheet(QStringLiteral("color: rgb(0, 128, 0);"));
    layout->addWidget(m_label);

    m_text1 = new QLineEdit(QStringLiteral("PlumeLogin.clsLogin"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->installEventFilter(this);
    layout->addWidget(m_text1);
    m_command1 = new QPushButton(this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(m_command1);
    auto startHidden = [this] {
        m_launcher->CallComponent(vb::Trim(m_text1->text()), Variant(0), 0, QStringLiteral("窗体调用"));
    };
    connect(m_command1, &QPushButton::clicked, this, startHidden);

    m_tray = new TrayMenu(this, QStringLiteral("《岚溪叶》系统正在运行中..."), QStringLiteral("切换操作员或退出系统"),
                          QStringLiteral("mnuTrayClose"));
    auto sayCall = [this](const QString &progId) {
        if (clsMemory *memo = m_launcher->memo())
            memo->Say(QString::fromLatin1(HubLabel::Call), Variant(int(WindowHandles::handleOf(this))),
                      Variant(progId), Variant(QString()));
    };
    connect(m_tray, &TrayMenu::aboutChosen, this, [sayCall] { sayCall(Launcher::AboutProgId); });
    connect(m_tray, &TrayMenu::loginChosen, this, [sayCall] { sayCall(Launcher::LoginProgId); });
}

bool LauncherWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_text1 && e->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            m_command1->click();
    }
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------

Launcher::Launcher() = default;

Launcher::~Launcher()
{
    if (m_window)
        delete m_window.data();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString Launcher::helpFolder()
{
    return HelpWindow::folder();
}

bool Launcher::start(const QString &commandLine)
{
    m_lockFd = takeInstanceLock();
    if (m_lockFd == -1) {
        if (!m_memo)
            m_memo = std::make_unique<clsMemory>();
        m_memo->Say(QString::fromLatin1(HubLabel::Run), Variant(commandLine), Variant(QString()), Variant(QString()));
        return false;
    }
    // No other launcher runs on this installation, so no backup does: the
    // part files of backups killed half way go.
    Backup::removeLeftoverParts(ProcessConnection::databasePath());
    // The hidden window is built while the hub started at the beginning of
    // main gets ready; joining the hub waits for it.
    m_window = new LauncherWindow(this);
    if (!m_memo)
        m_memo = std::make_unique<clsMemory>();
    // The loss was reported already (HubWatch).
    connect(HubWatch::instance(), &HubWatch::lost, this, [this] {
        if (m_exitCode == 0)
            m_exitCode = Startup::ExitHubLost;
        if (!m_unloaded)
            unloadWindow();
    });
    // The shared rights value mirrors the operator this process knows
    // (nobody yet); its first writer is the one the hub lets write it.
    m_memo->setSys(HubSys::OperatorRights, LoggedInOperator::rights());
    // Loading the window: the hub handler and the tray icon.
    connect(m_memo.get(), &clsMemory::Message, this, &Launcher::Accept_Message);
    m_pendingCommand = commandLine;
    CallComponent(ReadyProgId, Variant(0), 0, QString());
    return true;
}

bool Launcher::loggedIn()
{
    // The operator as this process knows it: any program of the user may
    // write the hub's LoggedIn.
    return LoggedInOperator::isLoggedIn();
}

bool Launcher::creationAllowed(const QString &progId, const QString &tag) const
{
    // The login asks for a password itself: it is how an operator logs in,
    // another takes over and the user leaves the system.
    if (progId.compare(LoginProgId, Qt::CaseInsensitive) == 0)
        return true;
    const QString code = LauncherCommands::rightCodeFor(progId, tag);
    if (code.isEmpty())
        return true;
    // A picker opened to pick edits nothing; its Add asks the editor's
    // right itself.
    if (Pickers::isPicker(progId) && !Pickers::opensToEdit(tag))
        return LoggedInOperator::isLoggedIn();
    return LoggedInOperator::allows(code);
}

void Launcher::sendProg()
{
    if (m_memo)
        m_memo->Say(QString::fromLatin1(HubLabel::SENDPROG), Variant(static_cast<QObject *>(&m_list)),
                    Variant(QString()), Variant(QString()));
}

void Launcher::addToOpenWindowCount(int delta)
{
    if (!m_memo)
        return;
    const Variant v = m_memo->Sys(HubSys::OpenWindowCount);
    const double count = v.isEmptyOrNull() ? 0 : v.toNumber();
    m_memo->setSys(HubSys::OpenWindowCount, Variant(count + delta));
}

bool Launcher::CallComponent(const QString &requestedProgId, const Variant &startType, qint32 callerHwnd,
                             const QString &tag)
{
    if (!m_memo || !LauncherCommands::isStartTypeNumber(startType))
        return false;
    // Every request is held to the operator's rights, whoever asked (a
    // command line, a menu, a component, another program on the hub) and
    // whether it makes a new instance or points a running one at a new tag.
    if (!creationAllowed(requestedProgId, tag)) {
        mOften::ShowMessageBox(NoRightText, 10, MsgStyle::Information, QStringLiteral("提示"));
        return false;
    }
    const QString progId = requestedProgId.toUpper();
    const double type = startType.toNumber();

    int found = -1;
    if (type == 0)
        found = m_list.FindEntryByProgID(progId);
    else if (type == 2)
        found = m_list.FindEntryByProgIDAndTag(progId, tag);

    if (found > 0) {
        ComponentEntry e = m_list.entry(found);
        e.progId = progId;
        e.tag = tag;
        e.callerHwnd = callerHwnd;
        m_list.ReplaceAt(found, e);
        m_memo->SetStore(Variant(int(e.myIndex)), Variant(int(callerHwnd)), Variant(tag));
        m_memo->Say(QString::fromLatin1(HubLabel::Active), Variant(int(e.windowHwnd)), Variant(QString()),
                    Variant(QString()));
        if (progId == MainMenuProgId.toUpper()) {
            const int pos = m_list.FindEntryByIndex(e.myIndex);
            QWidget *w = WindowHandles::widgetOf(pos > 0 ? m_list.entry(pos).windowHwnd : e.windowHwnd);
            if (w) {
                w->showNormal();
                w->raise();
                w->activateWindow();
            }
        }
        return false;
    }

    ComponentEntry e;
    e.myIndex = m_list.NextFreeIndex();
    e.progId = progId;
    e.tag = tag;
    e.callerHwnd = callerHwnd;
    m_list.Append(e);
    m_memo->SetStore(Variant(int(e.myIndex)), Variant(int(callerHwnd)), Variant(tag));
    try {
        ProgIdRegistry::create(requestedProgId);
        return true;
    } catch (const FatalComponentError &) {
        // Reported by the component; the launcher cannot go on.
        m_list.RemoveEntry(e.myIndex);
        if (m_exitCode == 0)
            m_exitCode = Startup::ExitDatabase;
        if (!m_unloaded)
            unloadWindow();
    } catch (const ComponentNotFound &) {
        m_list.RemoveEntry(e.myIndex);
        mOften::ShowMessageBox(NotFoundText, 10, MsgStyle::Information, QStringLiteral("请注意"));
    } catch (...) {
        // A component that failed before it reported a window would block
        // its ProgID for the session: its entry goes, so it can be opened
        // again. One that did report keeps its entry until its Bye.
        const int pos = m_list.FindEntryByIndex(e.myIndex);
        if (pos > 0 && m_list.entry(pos).windowHwnd == 0)
            m_list.RemoveEntry(e.myIndex);
        mOften::ShowMessageBox(UnknownErrorText, 10, MsgStyle::Information, QStringLiteral("请注意"));
    }
    return false;
}

void Launcher::RunCommand(const QString &text)
{
    if (text.isEmpty() || !m_memo)
        return;
    const LauncherCommand c = LauncherCommands::parseCommandLine(text);
    if (!loggedIn()) {
        m_pendingCommand = text;
    } else if (LauncherCommands::isHelpCommand(c)) {
        HelpSet(c.progId);
        return;
    } else {
        if (!commandAllowed(c))
            mOften::ShowMessageBox(NoRightText, 10, MsgStyle::Information, QStringLiteral("提示"));
        else
            CallComponent(c.progId, Variant(c.startType), c.callerHwnd, c.tag);
    }
    if (m_memo)
        m_memo->Say(QString::fromLatin1(HubLabel::READY_ACTIVE), Variant(QString()), Variant(QString()),
                    Variant(QString()));
}

bool Launcher::commandAllowed(const LauncherCommand &c) const
{
    // A command is held to the right code of the start-menu entry that
    // opens its ProgID, whatever code it names itself: a command line cannot
    // vouch for itself. A code it names must be a real right code, and is
    // checked too.
    if (!c.rightCode.isEmpty() && (!RightsString::isCode(c.rightCode) || !LoggedInOperator::allows(c.rightCode)))
        return false;
    return LoggedInOperator::allows(MenuTable::RightCodeForProgId(c.progId, c.tag));
}

void Launcher::HelpSet(const QString &command)
{
    HelpWindow::Page page;
    const QString c = command.toLower();
    if (c == QLatin1String("plumehelp_heart"))
        page = HelpWindow::Page::Contents;
    else if (c == QLatin1String("plumehelp_index"))
        page = HelpWindow::Page::Index;
    else if (c == QLatin1String("plumehelp_find"))
        page = HelpWindow::Page::HelpOnHelp;
    else
        return;
    const QString file = HelpWindow::pageFile(helpFolder(), page);
    if (!QFileInfo(file).isFile())
        return;
    if (!m_help)
        m_help = new HelpWindow(helpFolder(), m_window);
    m_help->showPage(page);
}

void Launcher::Accept_Message(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    const QString &l = label;
    if (HubLabel::is(l, HubLabel::Run)) {
        RunCommand(one.toText());
    } else if (HubLabel::is(l, HubLabel::StartupReady)) {
        RunCommand(m_pendingCommand);
    } else if (HubLabel::is(l, HubLabel::Login)) {
        const double n = one.toNumber();
        // Only a login this process made counts: another program may say
        // Login too.
        if (n == 1 && loggedIn()) {
            if (m_pendingCommand.toUpper() != LoginProgId.toUpper())
                RunCommand(m_pendingCommand);
            m_pendingCommand.clear();
            CallComponent(StartUpProgId, Variant(0), 0, QString());
        }
        if (n == 2 && !m_unloaded) {
            if (m_memo)
                m_memo->Say(QString::fromLatin1(HubLabel::Exit), Variant(QStringLiteral("2")),
                            Variant(QStringLiteral("Exit")), Variant(QString()));
            unloadWindow();
        }
    } else if (HubLabel::is(l, HubLabel::Bye)) {
        addToOpenWindowCount(-1);
        m_list.RemoveEntry(one.toInt32());
        sendProg();
    } else if (HubLabel::is(l, HubLabel::ByeBack)) {
        m_list.RemoveEntry(one.toInt32());
        if (two.toText().toUpper() == QLatin1String("UNLOAD"))
            unloadWindow();
    } else if (HubLabel::is(l, HubLabel::Start) || HubLabel::is(l, HubLabel::StartBack)) {
        const bool counted = HubLabel::is(l, HubLabel::Start);
        const bool listed = m_list.UpdateEntryOnStart(one.toInt32(), two.toInt32(),
                                                      three.toText(),
                                                      counted ? QStringLiteral("START") : QStringLiteral("STARTBACK"));
        if (listed && counted) {
            addToOpenWindowCount(1);
            sendProg();
        }
    } else if (HubLabel::is(l, HubLabel::Call)) {
        const auto target = LauncherCommands::parseCallTarget(two.toText());
        CallComponent(target.progId, Variant(target.startType), LauncherCommands::toWindowHandle(one.toText()),
                      three.toText());
    } else if (HubLabel::is(l, HubLabel::GetProg)) {
        sendProg();
    } else if (HubLabel::is(l, HubLabel::MENU_CALL)) {
        CallComponent(one.toText(), two, 0, three.toText());
    }
}

void Launcher::unloadWindow()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_memo && !HubWatch::instance()->isLost())
        m_memo->Say(QString::fromLatin1(HubLabel::Exit), Variant(QString()), Variant(QString()), Variant(QString()));
    if (m_window && m_window->tray())
        m_window->tray()->remove();
    if (m_memo) {
        // This may run inside the hub's own signal: the object goes once the
        // running handlers have returned.
        disconnect(m_memo.get(), nullptr, this, nullptr);
        m_memo.release()->deleteLater();
    }
    // A following start must not find this one still holding the program
    // folder while the process winds down.
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    QTimer::singleShot(0, this, &Launcher::finished);
}
