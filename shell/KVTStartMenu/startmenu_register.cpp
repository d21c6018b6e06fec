#include "startmenu.h"

#include "platform/progid.h"

// The control is hosted by the main window; its ProgID creates a bare
// control for hosts that place it by name.
void registerKVTStartMenu()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTstartMenu.StartMenu"),
                                  [] { return new StartMenu; });
}
