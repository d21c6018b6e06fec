/*
 * Ties a ClientNet to a background form. The start method creates and prepares it and then starts
 * its transport, hub messages reach it by label, and closing the form stops it. Before start there
 * is no client, so both handlers test the pointer.
 */
#include "frmnetmain.h"

#include "clientnet.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNetClient)

FrmNetMain::FrmNetMain() : ComponentForm(Kind::Background)
{
    setObjectName(QStringLiteral("FrmNetMain"));
    setWindowTitle(QStringLiteral("客户端通讯器"));
}

FrmNetMain::~FrmNetMain() = default;

void FrmNetMain::start()
{
    m_client = new ClientNet(memo(), this);
    // A DataError here is only logged: the link is still loaded and the transport still started.
    try {
        m_client->prepare();
    } catch (const DataError &e) {
        qCWarning(lcNetClient) << "the network client cannot start:" << e.message();
    }
    loadLink();
    m_client->startTransport();
}

void FrmNetMain::onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    if (HubLabel::is(label, HubLabel::Exit)) {
        if (two.toText().compare(QLatin1String("Exit"), Qt::CaseInsensitive) == 0)
            closeForm();
        // An Exit message ends here whatever its Two says.
        return;
    }
    if (HubLabel::is(label, HubLabel::Net) && m_client)
        m_client->onNet(one, two, three);
}

void FrmNetMain::onClosing()
{
    if (m_client)
        m_client->stop();
}

void registerPlumeClientNet()
{
    registerForm<FrmNetMain>(QStringLiteral("PlumeClientNet.clsClientNet"));
}
