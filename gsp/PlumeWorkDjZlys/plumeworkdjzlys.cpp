/*
 * Registers the general record form under this program id, set up by the acceptance spec.
 */
#include "acceptancespec.h"

#include "gsp/GspRecordFrame/gsprecordform.h"

void registerPlumeWorkDjZlys()
{
    registerForm<Gsp::GspRecordForm>(QStringLiteral("PlumeWorkDjZlys.clsWorkDjZlys"), QualityAcceptance::spec());
}
