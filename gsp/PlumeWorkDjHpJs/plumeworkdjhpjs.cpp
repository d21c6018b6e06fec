/*
 * Offers the shared record form, set up for goods rejection.
 */
#include "rejectionspec.h"

#include "gsp/GspRecordFrame/gsprecordform.h"

void registerPlumeWorkDjHpJs()
{
    registerForm<Gsp::GspRecordForm>(QStringLiteral("PlumeWorkDjHpJs.clsWorkDjHpJs"), RejectionReport::spec());
}
