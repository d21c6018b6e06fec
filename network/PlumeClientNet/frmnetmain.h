#pragma once
// The network client's hidden form ("客户端通讯器"): it says StartBack once,
// hands every hub `Net` message to the client and stops it when the system
// is left (`Exit` with Two "Exit" in any case). A change of operator leaves
// it running.

#include "core/PlumeMemory/componentform.h"

class ClientNet;

class FrmNetMain : public ComponentForm
{
    Q_OBJECT
public:
    FrmNetMain();
    ~FrmNetMain() override;
    void start() override;
    ClientNet *client() const { return m_client; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;

private:
    ClientNet *m_client = nullptr;
};

void registerPlumeClientNet();
