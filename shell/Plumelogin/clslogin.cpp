/*
 * Binds the ProgID to frmLogin, so the component is the window.
 */
#include "clslogin.h"

#include "frmlogin.h"

void registerPlumelogin()
{
    registerForm<frmLogin>(QStringLiteral("Plumelogin.clsLogin"));
}
