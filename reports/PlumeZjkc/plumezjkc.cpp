/*
 * Registers the stock query form frmZj_kc2 under the id PlumeZJKC.clsZJKC.
 */
#include "reports/StockQueryForm/frmzjkc2.h"

void registerPlumeZjkc()
{
    registerForm<frmZj_kc2>(QStringLiteral("PlumeZJKC.clsZJKC"));
}
