// The draft browser: the list frame with its own spec, the template of the
// other voucher lists (VoucherList::draftBrowser).

#include "drafts/VoucherListFrame/voucherlistform.h"

void registerPlumeWORKCG()
{
    registerForm<VoucherListForm>(QStringLiteral("PlumeWorkCG.clsWORKCG"), VoucherList::draftBrowser());
}
