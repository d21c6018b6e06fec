/*
 * Gives the ProgID registry a factory that makes a parentless button and runs InitProperties
 * before handing it over.
 */
#include "kvtbutton.h"

#include "platform/progid.h"

void registerKVTbutton()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTbutton.Button"),
                                  [] {
                                      auto *b = new KVTbutton::Button;
                                      b->InitProperties();
                                      return b;
                                  });
}
