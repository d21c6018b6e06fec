/*
 * Reads the rows of TSDZ_SetActive whose Tag is 1 and starts those the operator's rights allow, by
 * saying a Call message on the hub or by opening a help window directly. start() drives the whole
 * run: the link, then the programs, then the single-shot timer that closes the form. The form is
 * created through the program-id registry under the id registered at the end.
 */
#include "frmstartup.h"

#include "common/rightsstring.h"
#include "platform/installation.h"
#include "core/MenuTable/menuhelp.h"
#include "core/MenuTable/menutable.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QFileInfo>

FrmStartUp::FrmStartUp() : ComponentForm(Kind::Background, nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmStartUp"));
    setWindowTitle(QStringLiteral("启动默认启动程序"));
    m_timerExit.setInterval(100);
    m_timerExit.setSingleShot(true);
    connect(&m_timerExit, &QTimer::timeout, this, [this] { closeForm(); });
    resize(0, 0);
}

void FrmStartUp::start()
{
    loadLink();
    SetInitProgram();
    // A program started above may already have closed this form, and onClosing() has then stopped
    // the timer, so it must not be armed again.
    if (!isClosing())
        m_timerExit.start();
}

QString FrmStartUp::GetMenuTag(const QString &caption)
{
    return MenuTable::GetMenuTag(caption);
}

QString FrmStartUp::MyPath()
{
    return Installation::programFolderWithSeparator();
}

bool FrmStartUp::FileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

void FrmStartUp::HelpSet(const QString &command)
{
    const QString c = command.toLower();
    MenuTable::HelpCommand help = MenuTable::HelpCommand::None;
    if (c == QLatin1String("plumehelp_heart"))
        help = MenuTable::HelpCommand::Contents;
    else if (c == QLatin1String("plumehelp_index"))
        help = MenuTable::HelpCommand::Index;
    else if (c == QLatin1String("plumehelp_find"))
        help = MenuTable::HelpCommand::HelpOnHelp;
    // The help window outlives this form, which closes 100 ms from now.
    MenuHelp::open(help, nullptr);
}

void FrmStartUp::SetInitProgram()
{
    // The keys are copied out first, so the recordset is gone before the first program starts.
    QStringList keys;
    try {
        clsSuperData data;
        data.SetData(QStringLiteral("SELECT \"Key\" FROM TSDZ_SetActive WHERE Tag = 1 ORDER BY \"Index\""));
        for (auto rs = data.Rs(); !rs->Eof(); rs->MoveNext())
            keys.append(rs->value(QStringLiteral("Key")).toText());
    } catch (const std::exception &e) {
        // A failed read costs only the default programs: start() still goes on to arm the exit
        // timer.
        qWarning("default start programs not read: %s", e.what());
        return;
    }
    for (const QString &key : keys) {
        if (isClosing())
            return;
        const QString rights = memo()->Sys(HubSys::OperatorRights).toText();
        if (!RightsString::allows(rights, GetMenuTag(key)))
            continue;
        // Null means the caption has no default-start action, as with 本单位信息.
        const MenuTable::MenuItem *item = MenuTable::defaultStartItem(key);
        if (!item)
            continue;
        const QString call = QString::fromLatin1(HubLabel::Call).toUpper();
        switch (item->action) {
        case MenuTable::Action::Component:
            // The program id and start type travel as one text: 进货 gives
            // "PlumeWORKDJWLJH.clsworkdjwljh~2".
            say(call, 0, item->progId + QLatin1Char('~') + QString::number(item->startType),
                MenuTable::defaultStartTag(*item));
            break;
        case MenuTable::Action::Page:
            say(call, 0, MenuTable::browserProgId() + QStringLiteral("~0"), MenuTable::findPage(MyPath(), item->page));
            break;
        case MenuTable::Action::Help:
            MenuHelp::open(item->help, nullptr);
            break;
        default:
            break;
        }
    }
}

void registerPlumeStartUp()
{
    registerForm<FrmStartUp>(QStringLiteral("PlumeStartUp.clsStartUp"));
}
