/*
 * Offers the shared record form, set up for returned goods.
 */
#include "returnedgoodsspec.h"

#include "gsp/GspRecordFrame/gsprecordform.h"

void registerPlumeWorkDjSaleBack()
{
    registerForm<Gsp::GspRecordForm>(QStringLiteral("PlumeWorkDjSaleBack.clsWorkDjSaleBack"), ReturnedGoods::spec());
}
