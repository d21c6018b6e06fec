#pragma once
// Plumelogin.clsLogin: creating the class opens the login window (not modal).
// The class lives as long as its window.

#include <QObject>

class frmLogin;

class clsLogin : public QObject
{
    Q_OBJECT
public:
    // Creates and shows the window; the class becomes the window's child.
    clsLogin();
    frmLogin *form() const { return m_form; }

private:
    frmLogin *m_form = nullptr;
};

// Registers "Plumelogin.clsLogin".
void registerPlumelogin();
