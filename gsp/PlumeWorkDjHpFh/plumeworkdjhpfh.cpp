/*
 * Offers the shared record form, set up for outbound review.
 */
#include "outboundspec.h"

#include "gsp/GspRecordFrame/gsprecordform.h"

void registerPlumeWorkDjHpFh()
{
    registerForm<Gsp::GspRecordForm>(QStringLiteral("PlumeWorkDjHpFh.clsWorkDjHpFh"), OutboundReview::spec());
}
