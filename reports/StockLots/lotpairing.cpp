#include "lotpairing.h"

#include "common/closingperiod.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <map>

namespace StockLots {

QString batchKey(const QStringList &key, const BatchColumns &columns)
{
    QString out;
    for (int n = 0; n < columns.batch.size(); ++n) {
        if (n > 0)
            out += QChar(0x1f);
        out += mOften::foldCase(key.value(columns.batch.at(n)).trimmed());
    }
    return out;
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
        if (s.outRows == 0 && s.inRows == 0)
            continue;
        const QString batch = batchKey(s.key, columns), producer = producerKey(s.key, columns);
        if (s.outRows > 0)
            outbound[batch][producer] += s.outQty;
        if (s.inRows > 0)
            lots << Lot{s.key, s.inQty, s.inQty, batch, producer};
    }
    for (Lot &lot : lots) {
        auto batch = outbound.find(lot.batch);
        if (batch == outbound.end())
            continue;
        const QString &producer = lot.producer;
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
