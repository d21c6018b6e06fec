// The sales return voucher component: the voucher frame with the sales return data.
#include "salesreturnspec.h"

#include "vouchers/frame/voucherform.h"

void registerPlumeWorkDjXsTh()
{
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("Plumeworkdjxsth.clsWORKDJXSTH"), SalesReturnVoucher::spec());
}
