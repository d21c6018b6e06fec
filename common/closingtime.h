#pragma once
// The newest month-end closing of the own network: the one time from which
// the ledger's figures are read (the batch list, the stocktake's book stock)
// and before which no voucher may be posted (the month-end lock).

#include <QString>

class Connection;

namespace mOften {

// The newest `djrq` of a closing row (物流月结, 钱流月结 or 资产负债) whose `netid` is the
// hub's NetworkId (for a stand-alone unit, whose NetworkId is empty, also a
// row whose netid is Null), as "yyyy-mm-dd hh:mm:ss"; empty when the network
// has no closing (then nothing bounds the ledger). The period rules that
// start from it are ClosingPeriod's (closingperiod.h).
QString NewestClosingTime();
// The same for a given network identity.
QString NewestClosingTime(const QString &networkId);

} // namespace mOften
