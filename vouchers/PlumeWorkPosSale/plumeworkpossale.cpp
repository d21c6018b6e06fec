// The point-of-sale screen component.
#include "possaleform.h"

void registerPlumeWorkPosSale()
{
    registerForm<PosSaleForm>(QStringLiteral("PlumeWorkPosSale.clsWorkPosSale"));
}
