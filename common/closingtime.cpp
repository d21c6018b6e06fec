#include "closingtime.h"

#include "internal.h"
#include "vouchertypes.h"

#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/clssuperdata.h"

#include "platform/vbhelpers.h"

namespace mOften {

QString NewestClosingTime(const QString &networkId)
{
    // Each type's newest row straight from the (djlx, djrq) index, read
    // backwards until a row of the network turns up.
    static const QString sql = QStringLiteral(
        "SELECT max(d) FROM ("
        "SELECT * FROM (SELECT djrq AS d FROM warehouse WHERE djlx = ? AND netid = ? AND djrq IS NOT NULL "
        "ORDER BY djrq DESC LIMIT 1) UNION ALL "
        "SELECT * FROM (SELECT djrq AS d FROM warehouse WHERE djlx = ? AND netid = ? AND djrq IS NOT NULL "
        "ORDER BY djrq DESC LIMIT 1))");
    clsSuperData sd;
    sd.SetData(sql, {QString::fromUtf8(VoucherType::GoodsClosing), networkId,
                     QString::fromUtf8(VoucherType::MoneyClosing), networkId});
    const Variant newest = sd.Rs()->value(0);
    if (newest.isEmptyOrNull())
        return QString();
    if (newest.type() == Variant::Type::Date)
        return vb::dateTimeText(newest.toDate());
    return newest.toText();
}

QString NewestClosingTime()
{
    return NewestClosingTime(detail::sharedText(HubSys::NetworkId));
}

} // namespace mOften
