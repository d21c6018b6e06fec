#include "kvtnicebutton.h"

#include "platform/progid.h"

void registerKVTniceButton()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTniceButton.Button"),
                                  [] { return new KVTniceButton::Button; });
}
