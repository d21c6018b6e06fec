/*
 * Both lookups end in ClosingPeriod::newestClosing on the process's connection; the one without an
 * argument first takes the network identity from the hub.
 */
#include "closingtime.h"

#include "closingperiod.h"
#include "internal.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

namespace mOften {

QString NewestClosingTime(const QString &networkId)
{
    return ClosingPeriod::newestClosing(*ProcessConnection::get(), networkId);
}

QString NewestClosingTime()
{
    return NewestClosingTime(detail::sharedText(HubSys::NetworkId));
}

} // namespace mOften
