#include "stocktakeengine.h"

#include "common/closingperiod.h"
#include "common/stockbatch.h"
#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <algorithm>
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

// The company's rows of the variant's kinds from the closing moment on, one
// branch per unit holding such rows (an index range each).
QList<Condition> companyRows(Connection &cn, const StockBook::StockVariant &variant, const QString &companyId,
                             const QString &since)
{
    const Condition kinds = StockBook::kinds(variant);
    Condition rows = kinds && Condition::equals(QStringLiteral("unitid"), companyId);
    if (!since.isEmpty())
        rows = rows && mOften::SinceClosing(since);
    return mOften::ClosingPeriod::everyUnit(cn, rows, kinds.params());
}

struct Price
{
    QString expiry;
    double weight = 0, amount = 0;
};

// The one pass of a plan: the price variant's kinds and key, with the book's
// outbound kinds beside them, so that every row either figure reads is in
// one grouped query; the book stock of the counted warehouse and the price
// figures are its extras.
const StockBook::StockVariant &planPass()
{
    static const StockBook::StockVariant v = [] {
        StockBook::StockVariant p = StockBook::stocktakePrice();
        p.name = "stocktakePlan";
        auto priced = [&](const char *type) {
            return std::any_of(p.kinds.cbegin(), p.kinds.cend(),
                               [&](const StockBook::Kind &k) { return qstrcmp(k.type, type) == 0; });
        };
        for (const StockBook::Kind &k : StockBook::stocktakeBook().kinds)
            if (k.side == StockBook::Side::Out && !priced(k.type))
                p.kinds << k;
        return p;
    }();
    return v;
}

struct Read
{
    QHash<QString, double> book;   // per goods code, name and batch: the counted warehouse's stock
    QHash<QString, Price> prices;  // per goods code, name and batch: the inbound group of the earliest expiry
};

// The pass's extra sums: the book stock of the counted warehouse, and the
// price's weight and amount.
QList<StockBook::Extra> planExtras(const QString &warehouse)
{
    // Book stock: in − out by the book variant, in the counted warehouse.
    const StockBook::StockVariant &b = StockBook::stocktakeBook();
    VariantList bookParams{warehouse};
    const QString bookSide = StockBook::sideSql(b, bookParams);
    const QString bookQuantity = StockBook::quantitySql(b, bookParams);
    // Prices: the price variant's inbound rows of every warehouse.
    const StockBook::StockVariant &v = StockBook::stocktakePrice();
    const QString closing = QString::fromUtf8(VoucherType::GoodsClosing);
    VariantList inboundParams;
    const QString inbound = QStringLiteral("(%1) > 0").arg(StockBook::sideSql(v, inboundParams));
    // Every inbound row weighs its base quantity with its sign (a negative
    // opening line and a purchase return lower both sums; the opening voucher
    // stores the base quantity unsigned, the sign is the quantity's), and
    // brings its amount shpsl × shpdj (the line's hpsl × hpdj); a closing row
    // brings its running inbound quantity shpsl and amount shpdj, which count
    // the purchase returns alike, so a closing leaves the price as it was.
    VariantList weightParams = inboundParams;
    weightParams << closing;
    const QString weight = StockBook::quantitySql(v, weightParams);
    VariantList amountParams = inboundParams;
    amountParams << closing << QString::fromUtf8(VoucherType::PurchaseReturn);
    return {
        {QStringLiteral("(CASE WHEN %3 = trim(?) THEN (%1) * (%2) END)")
             .arg(bookSide, bookQuantity, TextRule::sql(QStringLiteral("trim(ifnull(ckmc, ''))"))),
         bookParams},
        {QStringLiteral("(CASE WHEN %1 THEN (CASE WHEN djlx = ? THEN ifnull(shpsl, 0) ELSE ifnull(%2, 0) END) END)")
             .arg(inbound, weight),
         weightParams},
        {QStringLiteral("(CASE WHEN %1 THEN (CASE djlx WHEN ? THEN ifnull(shpdj, 0) "
                        "WHEN ? THEN -ifnull(shpsl, 0) * ifnull(shpdj, 0) "
                        "ELSE ifnull(shpsl, 0) * ifnull(shpdj, 0) END) END)")
             .arg(inbound),
         amountParams},
    };
}

Read readLedger(Connection &cn, const QString &companyId, const QString &warehouse, const QString &since)
{
    const StockBook::StockVariant &pass = planPass();
    Read read;
    for (const StockBook::Sums &s :
         StockBook::sums(cn, pass, companyRows(cn, pass, companyId, since), planExtras(warehouse))) {
        const QString key = keyOf({s.key.value(0), s.key.value(1), s.key.value(2)});
        read.book[key] += s.extras.at(0);
        // The pass's inbound rows are the price variant's.
        if (s.inRows == 0)
            continue;
        const QString expiry = s.key.value(3);
        auto it = read.prices.find(key);
        const bool better = it == read.prices.end() || (!expiry.isEmpty() && (it->expiry.isEmpty() || expiry < it->expiry));
        if (better)
            read.prices[key] = Price{expiry, s.extras.at(1), s.extras.at(2)};
    }
    return read;
}

QString dayText(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    const QDateTime d = vb::parseDate(stored);
    return d.isValid() ? vb::dayText(d.date()) : stored;
}

} // namespace

QString planSql(Connection &cn, const QString &companyId, const QString &warehouse, const QString &since,
                VariantList &params)
{
    return StockBook::passSql(planPass(), companyRows(cn, planPass(), companyId, since), planExtras(warehouse),
                              QStringLiteral("warehouse"), params);
}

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

    // Book stock and prices in one grouped pass over the company's rows.
    const Read read = readLedger(cn, companyId, warehouse, since);

    Plan p;
    for (int i = 0; i < lines.size(); ++i) {
        const CountedLine &l = lines.at(i);
        const QString key = keyOf({l.code, l.name, l.batch});
        if (first.value(key) != i)
            continue;
        const double difference = vb::roundHalfAway(counted.at(i) - read.book.value(key), 6);
        if (difference == 0)
            continue;
        const auto price = read.prices.constFind(key);
        if (price == read.prices.constEnd()) {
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
