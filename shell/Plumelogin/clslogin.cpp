#include "clslogin.h"

#include "frmlogin.h"

#include "platform/progid.h"

clsLogin::clsLogin()
{
    m_form = new frmLogin;
    setParent(m_form);
    m_form->Form_Load();
    m_form->show();
}

void registerPlumelogin()
{
    ProgIdRegistry::registerClass(QStringLiteral("Plumelogin.clsLogin"), [] {
        return static_cast<QObject *>(new clsLogin);
    });
}
