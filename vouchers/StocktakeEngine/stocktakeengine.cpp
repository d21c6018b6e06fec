#include "stocktakeengine.h"

#include "common/stockbatch.h"
#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "shell/PlumeSuperData/condition.h"
#include "shell/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <cmath>

namespace Stocktake {

namespace {

// Keys as the grouped queries compare them: blanks around removed, ASCII
// letters without regard to case.
QString keyOf(const QStringList &parts)
{
    QStringList k;
    for (const QString &p : parts)
        k << vb::Trim(p).toLower();
    return k.join(QChar(0x1f));
}

Condition companyRows(const StockBook::StockVariant &variant, const QString &companyId, const QString &since)
{
    Condition rows = StockBook::kinds(variant) && Condition::equals(QStringLiteral("unitid"), companyId);
    if (!since.isEmpty())
        rows = rows && mOften::SinceClosing(since);
    return rows;
}

struct Price
{
    QString expiry;
    double weight = 0, amount = 0;
};

// Per goods code, name and batch: the inbound group of the earliest expiry.
QHash<QString, Price> inboundPrices(Connection &cn, const QString &companyId, const QString &since)
{
    const StockBook::StockVariant &v = StockBook::stocktakePrice();
    const QString closing = QString::fromUtf8(VoucherType::GoodsClosing);
    VariantList weightParams, amountParams;
    const QString inbound = QStringLiteral("(%1) > 0").arg(StockBook::sideSql(v, weightParams));
    amountParams = weightParams;
    const QString weight = QStringLiteral("abs(%1)").arg(StockBook::quantitySql(v, weightParams));
    VariantList quantityParams;
    const QString amountWeight = QStringLiteral("abs(%1)").arg(StockBook::quantitySql(v, quantityParams));
    amountParams += quantityParams;
    amountParams << closing;
    const QList<StockBook::Extra> extras{
        {QStringLiteral("(CASE WHEN %1 THEN %2 END)").arg(inbound, weight), weightParams},
        {QStringLiteral("(CASE WHEN %1 THEN %2 * (CASE WHEN djlx = ? THEN ifnull(shpdj, 0) / nullif(shpsl, 0) "
                        "ELSE ifnull(shpdj, 0) END) END)")
             .arg(inbound, amountWeight),
         amountParams},
    };
    QHash<QString, Price> prices;
    for (const StockBook::Sums &s : StockBook::sums(cn, v, companyRows(v, companyId, since), extras)) {
        if (s.inRows == 0)
            continue;
        const QString key = keyOf(s.key.mid(0, 3));
        const QString expiry = s.key.at(3);
        auto it = prices.find(key);
        const bool better = it == prices.end() || (!expiry.isEmpty() && (it->expiry.isEmpty() || expiry < it->expiry));
        if (better)
            prices[key] = Price{expiry, s.extras.at(0), s.extras.at(1)};
    }
    return prices;
}

QString dayText(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    const QDateTime d = vb::parseDate(stored);
    return d.isValid() ? vb::dayText(d.date()) : stored;
}

} // namespace

Plan plan(Connection &cn, const QList<CountedLine> &lines, const QString &companyId, const QString &warehouse,
          const QString &since)
{
    // The counts per key, on the key's first line.
    QHash<QString, int> first;
    QList<double> counted;
    for (int i = 0; i < lines.size(); ++i) {
        const CountedLine &l = lines.at(i);
        const QString key = keyOf({l.code, l.name, l.batch});
        counted << l.baseQuantity;
        if (first.contains(key))
            counted[first.value(key)] += l.baseQuantity;
        else
            first.insert(key, i);
    }

    const StockBook::StockVariant &v = StockBook::stocktakeBook();
    const Condition rows = companyRows(v, companyId, since) &&
                           Condition::sql(QStringLiteral("trim(ifnull(ckmc, '')) = trim(?)"), {warehouse});
    QHash<QString, double> book;
    for (const StockBook::Sums &s : StockBook::sums(cn, v, rows))
        book.insert(keyOf(s.key.mid(1)), s.inQty - s.outQty);

    Plan p;
    QHash<QString, Price> prices;
    bool pricesRead = false;
    for (int i = 0; i < lines.size(); ++i) {
        const CountedLine &l = lines.at(i);
        const QString key = keyOf({l.code, l.name, l.batch});
        if (first.value(key) != i)
            continue;
        const double difference = vb::roundHalfAway(counted.at(i) - book.value(key), 6);
        if (difference == 0)
            continue;
        if (!pricesRead) {
            prices = inboundPrices(cn, companyId, since);
            pricesRead = true;
        }
        const auto price = prices.constFind(key);
        if (price == prices.constEnd()) {
            p.unpriced << i;
            continue;
        }
        Difference d;
        d.line = i;
        d.quantity = std::fabs(difference);
        d.price = price->weight == 0 ? 0.0 : vb::roundHalfAway(price->amount / price->weight, 3);
        d.expiry = dayText(price->expiry);
        (difference < 0 ? p.loss : p.surplus) << d;
    }
    return p;
}

} // namespace Stocktake
