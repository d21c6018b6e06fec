#pragma once
// Plumelogin.clsLogin: creating the class opens the login window (not modal).
// The object created is the window's ComponentObject; it lives as long as
// the window.

// Registers "Plumelogin.clsLogin".
void registerPlumelogin();
