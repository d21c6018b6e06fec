#include "kvtbutton.h"

#include "platform/progid.h"

void registerKVTbutton()
{
    ProgIdRegistry::registerClass(QStringLiteral("KVTbutton.Button"),
                                  [] { return new KVTbutton::Button; });
}
