#include "stockbatch.h"

#include "closingtime.h"
#include "internal.h"
#include "stockrule.h"

#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/clssuperdata.h"

#include "platform/vbhelpers.h"

#include <QComboBox>
#include <cmath>

namespace mOften {

QStringList StockBatches(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                         const QString &since)
{
    const StockRule::Rule &rule = StockRule::batchList();
    VariantList params;
    const QString side = StockRule::sideSql(rule, params);
    const QString quantity = StockRule::quantitySql(rule, params);
    params << goodsCode << goodsName << unitId;
    QString where = QStringLiteral("hpbm = ? AND hpmc = ? AND unitid = ? AND ");
    if (!since.isEmpty()) {
        where += QStringLiteral("djrq >= ? AND ");
        params << since;
    }
    where += StockRule::countedTypesSql(rule, params);

    // Per batch: whether it has inbound rows, and its stock.
    const QString sql =
        QStringLiteral("SELECT batch, sum(side > 0), total(side * quantity) FROM ("
                       "SELECT ifnull(ph, '') COLLATE NOCASE AS batch, %1 AS side, %2 AS quantity "
                       "FROM warehouse WHERE %3) GROUP BY batch ORDER BY batch")
            .arg(side, quantity, where);
    clsSuperData sd;
    sd.SetData(sql, params);
    QStringList batches;
    for (auto rs = sd.Rs(); !rs->Eof(); rs->MoveNext()) {
        const bool received = rs->value(1).toNumber() > 0;
        const double stock = vb::roundHalfAway(rs->value(2).toNumber(), 6);
        if (received && stock > 0)
            batches << rs->value(0).toText();
    }
    return batches;
}

void FillStockBatchList(QComboBox *combo, const QString &goodsCode, const QString &goodsName,
                        const QString &wantedBatch)
{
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
    if (conversion.isEmpty())
        return 0;
    const QStringList parts = conversion.split(QLatin1Char('='));
    for (const QString &part : parts) {
        // The leading run of decimal digits and points is the number.
        int n = 0;
        while (n < part.size() && ((part.at(n) >= QLatin1Char('0') && part.at(n) <= QLatin1Char('9')) ||
                                   part.at(n) == QLatin1Char('.')))
            ++n;
        if (part.mid(n) != unit)
            continue;
        const double factor = n == 0 ? 1.0 : vb::Val(part.left(n));
        return factor == 0 ? 0.0 : std::fabs(quantity) / factor;
    }
    return 0;
}

} // namespace mOften
