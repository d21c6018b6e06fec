/*
 * Builds the CASE and IN fragments that classify ledger rows from one table of voucher kinds. Each
 * builder walks the kinds in list order and appends its values as it writes the question marks, so
 * a statement must place the fragments in the order they were built.
 */
#include "stockrule.h"

#include "vouchertypes.h"

namespace StockRule {

namespace {
QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

const Rule &batchList()
{
    using namespace VoucherType;
    // Built on the first call and kept, so the returned reference stays valid.
    static const Rule rule{{
        {Purchase, Side::In, Quantity::Base},
        {SaleReturn, Side::In, Quantity::Base},
        {StocktakeSurplus, Side::In, Quantity::Base},
        {Sale, Side::Out, Quantity::Base},
        {PurchaseReturn, Side::Out, Quantity::Base},
        {StocktakeLoss, Side::Out, Quantity::Base},
        {OpeningStock, Side::BySign, Quantity::AbsBase},
        {GoodsClosing, Side::BySign, Quantity::AbsLineUnit},
        {Assembly, Side::ByRole, Quantity::Base},
        {Splitting, Side::ByRole, Quantity::Base},
        {TransferIn, Side::Neither, Quantity::Base},
        {TransferOut, Side::Neither, Quantity::Base},
    }};
    return rule;
}

QString sideSql(const Rule &rule, VariantList &params)
{
    QString sql = QStringLiteral("(CASE djlx");
    // A row with hpsl -2 of a BySign kind gives -1; a Null hpsl fails both tests and gives 0.
    for (const Kind &k : rule.kinds) {
        QString side;
        switch (k.side) {
        case Side::In: side = QStringLiteral("1"); break;
        case Side::Out: side = QStringLiteral("-1"); break;
        case Side::BySign: side = QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 ELSE 0 END)"); break;
        case Side::ByRole: side = QStringLiteral("(CASE cklx WHEN ? THEN 1 WHEN ? THEN -1 ELSE 0 END)"); break;
        // Continues the loop over the kinds, adding neither text nor parameter; such a type falls
        // to the final ELSE 0, as an unlisted one does.
        case Side::Neither: continue;
        }
        sql += QStringLiteral(" WHEN ? THEN ") + side;
        params << word(k.type);
        // The role marks stand after the type's mark, so their values must follow it, product
        // before material.
        if (k.side == Side::ByRole)
            params << word(LineRole::Product) << word(LineRole::Material);
    }
    return sql + QStringLiteral(" ELSE 0 END)");
}

QString quantitySql(const Rule &rule, VariantList &params)
{
    QString sql = QStringLiteral("(CASE djlx");
    for (const Kind &k : rule.kinds) {
        // Base kinds are left to the ELSE. For the batch list only opening stock and the closing
        // row get a branch, hence two parameters.
        if (k.quantity == Quantity::Base)
            continue;
        sql += k.quantity == Quantity::AbsBase ? QStringLiteral(" WHEN ? THEN abs(shpsl)")
                                               : QStringLiteral(" WHEN ? THEN abs(hpsl)");
        params << word(k.type);
    }
    return sql + QStringLiteral(" ELSE shpsl END)");
}

QString countedTypesSql(const Rule &rule, VariantList &params)
{
    QStringList marks;
    for (const Kind &k : rule.kinds) {
        // Leaves out both transfers, so the batch list's twelve kinds give ten marks.
        if (k.side == Side::Neither)
            continue;
        marks << QStringLiteral("?");
        params << word(k.type);
    }
    return QStringLiteral("djlx IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace StockRule
