#include "stockbatch.h"

#include "closingperiod.h"
#include "closingtime.h"
#include "goodsrecord.h"
#include "internal.h"
#include "stockbook.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QComboBox>
#include <cmath>

namespace mOften {

Condition SinceClosing(const QString &since)
{
    // The closing's own rows carry the stock; any other row of its moment
    // belongs to the closed period.
    VariantList params{since, since};
    for (const QString &t : ClosingPeriod::closingTypes())
        params << t;
    return Condition::sql(QStringLiteral("djrq >= ? AND (djrq > ? OR djlx IN (?, ?, ?))"), params);
}

QStringList StockBatches(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                         const QString &since)
{
    const StockBook::StockVariant &variant = StockBook::batchList();
    Condition rows = StockBook::kinds(variant) && Condition::equals(QStringLiteral("hpbm"), goodsCode) &&
                     Condition::equals(QStringLiteral("hpmc"), goodsName) &&
                     Condition::equals(QStringLiteral("unitid"), unitId);
    if (!since.isEmpty())
        rows = rows && SinceClosing(since);
    QStringList batches;
    for (const StockBook::Sums &s : StockBook::sums(*ProcessConnection::get(), variant, rows)) {
        const double stock = vb::roundHalfAway(s.inQty - s.outQty, 6);
        if (s.inRows > 0 && stock > 0)
            batches << s.key.value(0);
    }
    return batches;
}

void FillStockBatchList(QComboBox *combo, const QString &goodsCode, const QString &goodsName,
                        const QString &wantedBatch)
{
    if (!combo)
        return;
    combo->clear();
    const QStringList batches =
        StockBatches(goodsCode, goodsName, detail::sharedText(HubSys::CompanyId), NewestClosingTime());
    combo->addItems(batches);
    detail::showComboText(combo, !wantedBatch.isEmpty() ? wantedBatch
                                 : batches.isEmpty()    ? QString()
                                                        : batches.first());
}

double ToBaseQuantity(const QString &conversion, const QString &unit, double quantity)
{
    for (const GoodsRecord::UnitPart &part : GoodsRecord::conversionParts(conversion)) {
        if (part.unit != unit)
            continue;
        const double factor = part.factor.isEmpty() ? 1.0 : vb::Val(part.factor);
        return factor == 0 ? 0.0 : std::fabs(quantity) / factor;
    }
    return 0;
}

} // namespace mOften
