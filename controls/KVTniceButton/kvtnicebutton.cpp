/*
 * Registers a maker for the ProgID "KVTniceButton.Button" that returns a new button without a
 * parent, its InitProperties already called.
 */
#include "kvtnicebutton.h"

#include "platform/progid.h"

void registerKVTniceButton()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTniceButton.Button"),
                                  [] {
                                      auto *b = new KVTniceButton::Button;
                                      b->InitProperties();
                                      return b;
                                  });
}
