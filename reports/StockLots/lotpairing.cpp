#include "lotpairing.h"

#include "common/closingperiod.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <map>

namespace StockLots {

QString batchKey(const QStringList &key, const BatchColumns &columns)
{
    QStringList parts;
    for (int i : columns.batch)
        parts << mOften::foldCase(key.value(i).trimmed());
    return parts.join(QChar(0x1f));
}

QString producerKey(const QStringList &key, const BatchColumns &columns)
{
    return mOften::foldCase(key.value(columns.producer).trimmed());
}

QList<Lot> pair(const QList<StockBook::Sums> &sums, const BatchColumns &columns)
{
    // The outbound of each batch by producer (ordered, so a lot without
    // producer takes the producers in one fixed order).
    QHash<QString, std::map<QString, double>> outbound;
    QList<Lot> lots;
    for (const StockBook::Sums &s : sums) {
        if (s.outRows > 0)
            outbound[batchKey(s.key, columns)][producerKey(s.key, columns)] += s.outQty;
        if (s.inRows > 0)
            lots << Lot{s.key, s.inQty, s.inQty};
    }
    for (Lot &lot : lots) {
        auto batch = outbound.find(batchKey(lot.key, columns));
        if (batch == outbound.end())
            continue;
        const QString producer = producerKey(lot.key, columns);
        auto take = [&lot](double &pool) {
            if (lot.quantity <= 0 || pool <= 0)
                return;
            const double t = std::min(lot.quantity, pool);
            lot.quantity = vb::roundHalfAway(lot.quantity - t, 2);
            pool -= t;
        };
        if (producer.isEmpty()) {
            for (auto &[p, pool] : *batch)
                take(pool);
        } else {
            for (const QString &p : {producer, QString()}) {
                auto pool = batch->find(p);
                if (pool != batch->end())
                    take(pool->second);
            }
        }
    }
    return lots;
}

} // namespace StockLots
