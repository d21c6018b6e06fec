/*
 * Ties a hidden work window to the tray menu: start() joins the hub and builds the menu, each menu
 * choice becomes a Call message naming the component to open, and closing takes the icon away.
 */
#include "frmnotify.h"

#include "traymenu.h"

#include "core/PlumeMemory/hublabels.h"

frmNotify::frmNotify() : ComponentForm(Kind::Work)
{
    setObjectName(QStringLiteral("frmNotify"));
    setWindowTitle(QStringLiteral("Form1"));
}

void frmNotify::start()
{
    loadLink();
    m_tray = new TrayMenu(this, QStringLiteral("《岚溪叶》软件正在运行中..."), QStringLiteral("切换操作员或退出"),
                          QStringLiteral("mnuTrayExit"));
    connect(m_tray, &TrayMenu::aboutChosen, this, [this] { sayCall(QStringLiteral("PlumeSysAbout.clsSysAbout")); });
    connect(m_tray, &TrayMenu::loginChosen, this, [this] { sayCall(QStringLiteral("PlumeLogin.clsLogin")); });
}

frmNotify::~frmNotify() = default;

void frmNotify::sayCall(const QString &progId)
{
    say(QString::fromLatin1(HubLabel::Call), Variant(int(link()->hwnd())), Variant(progId), Variant(QString()));
}

void frmNotify::onClosing()
{
    // Still null if the window closes before start() has created the tray menu.
    if (m_tray)
        m_tray->remove();
}

void registerPlumeNotify()
{
    registerForm<frmNotify>(QStringLiteral("PlumeNotify.clsNotify"));
}
