#include "frmnotify.h"

#include "traymenu.h"

#include "platform/progid.h"
#include "shell/PlumeMemory/hubform.h"
#include "shell/PlumeMemory/hublabels.h"

frmNotify::frmNotify()
{
    setObjectName(QStringLiteral("frmNotify"));
    setWindowTitle(QStringLiteral("Form1"));
    m_link = new HubFormLink(this, false);
    connect(m_link->memo(), &clsMemory::Message, this, &frmNotify::Accept_Message);
    m_link->load();
    m_tray = new TrayMenu(this, QStringLiteral("《岚溪叶》软件正在运行中..."), QStringLiteral("切换操作员或退出"),
                          QStringLiteral("mnuTrayExit"));
    connect(m_tray, &TrayMenu::aboutChosen, this, [this] { sayCall(QStringLiteral("PlumeSysAbout.clsSysAbout")); });
    connect(m_tray, &TrayMenu::loginChosen, this, [this] { sayCall(QStringLiteral("PlumeLogin.clsLogin")); });
}

frmNotify::~frmNotify() = default;

void frmNotify::sayCall(const QString &progId)
{
    if (clsMemory *memo = m_link->memo())
        memo->Say(QString::fromLatin1(HubLabel::Call), Variant(int(m_link->hwnd())), Variant(progId),
                  Variant(QString()));
}

void frmNotify::Accept_Message(const QString &label, const Variant &, const Variant &, const Variant &)
{
    if (HubLabel::is(label, HubLabel::Exit))
        unload();
}

void frmNotify::unload()
{
    if (m_link->isClosing())
        return;
    m_tray->remove();
    m_link->closeLater();
}

QObject *clsNotify::create()
{
    auto *form = new frmNotify;
    if (form->link()->isClosing())
        return nullptr;
    return new clsNotify(form);
}

void registerPlumeNotify()
{
    ProgIdRegistry::registerClass(QStringLiteral("PlumeNotify.clsNotify"), &clsNotify::create);
}
