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
    // belongs to the closed period. The closing types are the program's
    // own: written into the text, made once.
    static const QString text = [] {
        VariantList types;
        for (const QString &t : ClosingPeriod::closingTypes())
            types << t;
        return QStringLiteral("djrq >= ? AND (djrq > ? OR %1)")
            .arg(StockBook::writtenSql(QStringLiteral("djlx IN (?, ?, ?)"), types));
    }();
    return Condition::sql(text, {since, since});
}

namespace {

// The text of the batch list's pass for the unit, with or without the rows
// since a closing; the goods code, name and closing moment are placed by
// their marks (values no caller passes) so that the positions follow the
// text whatever order it gives its values in.
StockBatchList::Pass batchPass(const QString &unitId, bool sinceClosing)
{
    const Variant code(QStringLiteral("\u0001code")), name(QStringLiteral("\u0001name")),
        since(QStringLiteral("\u0001since"));
    const StockBook::StockVariant &variant = StockBook::batchList();
    // The goods item's rows of the unit; the pass keeps those of the
    // variant's types (StockBook::Types::InPass).
    Condition rows = Condition::equals(QStringLiteral("hpbm"), code) &&
                     Condition::equals(QStringLiteral("hpmc"), name) &&
                     Condition::equals(QStringLiteral("unitid"), unitId);
    if (sinceClosing)
        rows = rows && SinceClosing(since.toText());
    StockBatchList::Pass p;
    p.sql = StockBook::passSql(variant, {rows}, {}, QStringLiteral("warehouse"), p.params, StockBook::Reads::Quantities);
    for (int i = 0; i < p.params.size(); ++i) {
        const Variant &v = p.params.at(i);
        if (!v.isText())
            continue;
        if (v.toText() == code.toText())
            p.code = i;
        else if (v.toText() == name.toText())
            p.name = i;
        else if (v.toText() == since.toText())
            p.since << i;
    }
    Q_ASSERT(p.code >= 0 && p.name >= 0 && p.since.isEmpty() != sinceClosing);
    return p;
}

QStringList listed(const StockBatchList::Pass &pass, const QString &goodsCode, const QString &goodsName,
                   const QString &since)
{
    VariantList params = pass.params;
    params[pass.code] = goodsCode;
    params[pass.name] = goodsName;
    for (int i : pass.since)
        params[i] = since;
    QStringList batches;
    for (const StockBook::Sums &s :
         StockBook::sumsOfPass(*ProcessConnection::get(), StockBook::batchList(), pass.sql, params, {},
                               StockBook::Types::InPass, StockBook::Reads::Quantities)) {
        const double stock = vb::roundHalfAway(s.inQty - s.outQty, 6);
        if (s.inRows > 0 && stock > 0)
            batches << s.key.value(0);
    }
    return batches;
}

} // namespace

QStringList StockBatches(const QString &goodsCode, const QString &goodsName, const QString &unitId,
                         const QString &since)
{
    return listed(batchPass(unitId, !since.isEmpty()), goodsCode, goodsName, since);
}

StockBatchList::StockBatchList() = default;

StockBatchList::StockBatchList(const QString &unitId, const QString &networkId)
{
    prepare(unitId, networkId);
}

void StockBatchList::prepare(const QString &unitId, const QString &networkId)
{
    m_networkId = networkId;
    m_all = batchPass(unitId, false);
    m_since = batchPass(unitId, true);
    m_ready = true;
}

QStringList StockBatchList::batches(const QString &goodsCode, const QString &goodsName)
{
    if (!m_ready)
        prepare(detail::sharedText(HubSys::CompanyId), detail::sharedText(HubSys::NetworkId));
    const QString since = NewestClosingTime(m_networkId);
    return listed(since.isEmpty() ? m_all : m_since, goodsCode, goodsName, since);
}

void StockBatchList::fill(QComboBox *combo, const QString &goodsCode, const QString &goodsName,
                          const QString &wantedBatch)
{
    if (!combo)
        return;
    combo->clear();
    const QStringList found = batches(goodsCode, goodsName);
    combo->addItems(found);
    const QString shown = !wantedBatch.isEmpty() ? wantedBatch : found.value(0);
    // A list just filled already shows its first batch.
    if (!combo->isEditable() || combo->currentText() != shown)
        detail::showComboText(combo, shown);
}

void FillStockBatchList(QComboBox *combo, const QString &goodsCode, const QString &goodsName,
                        const QString &wantedBatch)
{
    if (combo)
        StockBatchList().fill(combo, goodsCode, goodsName, wantedBatch);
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
