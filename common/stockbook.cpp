#include "stockbook.h"

#include "vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

namespace StockBook {

namespace {

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The kinds every month-end variant shares (the goods review, the stock
// value): purchase returns lower the inbound side and the cost, opening
// stock counts by its sign, closing rows by their balance and carry their
// running inbound totals into the cost.
QList<Kind> ledgerKinds()
{
    using namespace VoucherType;
    return {
        {Purchase, Side::In, Quantity::Base, Cost::Counted},
        {PurchaseReturn, Side::InNegated, Quantity::Base, Cost::Counted},
        {SaleReturn, Side::In, Quantity::Base, Cost::Counted},
        {TransferIn, Side::In, Quantity::Base, Cost::Counted},
        {StocktakeSurplus, Side::In, Quantity::Base, Cost::Counted},
        {OpeningStock, Side::BySign, Quantity::AbsBase, Cost::Counted},
        {Assembly, Side::ByRole, Quantity::Base, Cost::Counted},
        {Splitting, Side::ByRole, Quantity::Base, Cost::Counted},
        {GoodsClosing, Side::Closing, Quantity::AbsLine, Cost::Carried},
        {Sale, Side::Out, Quantity::Base, Cost::None},
        {TransferOut, Side::Out, Quantity::Base, Cost::None},
        {StocktakeLoss, Side::Out, Quantity::Base, Cost::None},
    };
}

// Every stock kind on its side, without cost: purchase returns go out,
// transfers count, opening stock and closing rows by their sign with their
// magnitude (the stocktake's book stock, the GSP lists' lots).
QList<Kind> stockKinds()
{
    using namespace VoucherType;
    return {
        {Purchase, Side::In, Quantity::Base, Cost::None},
        {SaleReturn, Side::In, Quantity::Base, Cost::None},
        {TransferIn, Side::In, Quantity::Base, Cost::None},
        {StocktakeSurplus, Side::In, Quantity::Base, Cost::None},
        {OpeningStock, Side::BySign, Quantity::AbsBase, Cost::None},
        {Assembly, Side::ByRole, Quantity::Base, Cost::None},
        {Splitting, Side::ByRole, Quantity::Base, Cost::None},
        {GoodsClosing, Side::Closing, Quantity::AbsLine, Cost::None},
        {PurchaseReturn, Side::Out, Quantity::Base, Cost::None},
        {Sale, Side::Out, Quantity::Base, Cost::None},
        {TransferOut, Side::Out, Quantity::Base, Cost::None},
        {StocktakeLoss, Side::Out, Quantity::Base, Cost::None},
    };
}

QString sideOf(const StockVariant &v, const Kind &k, VariantList &params)
{
    switch (k.side) {
    case Side::In:
    case Side::InNegated:
        return QStringLiteral("1");
    case Side::Out:
        return QStringLiteral("-1");
    case Side::BySign:
        return QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 ELSE 0 END)");
    case Side::ByRole:
        params << word(LineRole::Product) << word(LineRole::Material);
        return QStringLiteral("(CASE trim(cklx) WHEN ? THEN 1 WHEN ? THEN -1 ELSE 0 END)");
    case Side::ByMaterial:
        params << word(LineRole::Material);
        return QStringLiteral("(CASE WHEN trim(cklx) = ? THEN -1 ELSE 1 END)");
    case Side::Closing:
        switch (v.tie) {
        case ClosingTie::ByAmount:
            return QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 "
                                  "WHEN ifnull(hpje, 0) >= 0 THEN 1 ELSE -1 END)");
        case ClosingTie::ByNonZeroAmount:
            return QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 "
                                  "WHEN hpje > 0 THEN 1 WHEN hpje < 0 THEN -1 ELSE 0 END)");
        case ClosingTie::ByInbound:
            return QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 "
                                  "WHEN shpsl IS NOT NULL OR shpdj IS NOT NULL THEN 1 ELSE -1 END)");
        case ClosingTie::Neither:
            break;
        }
        return QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 ELSE 0 END)");
    case Side::Neither:
        return QStringLiteral("0");
    }
    return QStringLiteral("0");
}

QString quantityOf(const Kind &k)
{
    switch (k.quantity) {
    case Quantity::Base: return QStringLiteral("shpsl");
    case Quantity::AbsBase: return QStringLiteral("abs(shpsl)");
    case Quantity::AbsLine: return QStringLiteral("abs(hpsl)");
    case Quantity::Line: return QStringLiteral("hpsl");
    case Quantity::LineSign: return QStringLiteral("(CASE WHEN hpsl < 0 THEN -abs(shpsl) ELSE abs(shpsl) END)");
    }
    return QStringLiteral("shpsl");
}

QString negatedIf(const Kind &k, const QString &expr)
{
    return k.side == Side::InNegated ? QStringLiteral("(-(%1))").arg(expr) : expr;
}

// The cost part of a kind: `counted` is the row's counted quantity or
// amount, `carried` the closing row's stored running total.
QString costOf(const Kind &k, const QString &counted, const QString &carried, VariantList &params)
{
    switch (k.cost) {
    case Cost::None:
        return QString();
    case Cost::Carried:
        return QStringLiteral("(CASE WHEN shpsl IS NOT NULL OR shpdj IS NOT NULL THEN ifnull(%1, 0) END)")
            .arg(carried);
    case Cost::Counted:
        switch (k.side) {
        case Side::In:
        case Side::InNegated:
            return negatedIf(k, counted);
        case Side::BySign:
            return QStringLiteral("(CASE WHEN hpsl > 0 THEN %1 END)").arg(counted);
        case Side::ByRole:
            params << word(LineRole::Product);
            return QStringLiteral("(CASE WHEN trim(cklx) = ? THEN %1 END)").arg(counted);
        default:
            return QString();
        }
    }
    return QString();
}

// CASE djlx WHEN <type> THEN <expr of the kind> ... ELSE <otherwise> END,
// leaving out kinds without an expression.
template <typename Fn>
QString byKind(const StockVariant &v, VariantList &params, const QString &otherwise, Fn expr)
{
    QString sql = QStringLiteral("(CASE djlx");
    bool any = false;
    for (const Kind &k : v.kinds) {
        VariantList own;
        const QString e = expr(k, own);
        if (e.isEmpty())
            continue;
        sql += QStringLiteral(" WHEN ? THEN ") + e;
        params << word(k.type);
        params += own;
        any = true;
    }
    if (!any)
        return otherwise.isEmpty() ? QStringLiteral("NULL") : otherwise;
    if (!otherwise.isEmpty())
        sql += QStringLiteral(" ELSE ") + otherwise;
    return sql + QStringLiteral(" END)");
}

} // namespace

const StockVariant &goodsReview()
{
    static const StockVariant v{"goodsReview", ledgerKinds(), {"hpbm", "hpmc", "hpgg", "ckmc", "ph", "hpmaindw"},
                                ClosingTie::ByAmount, false, true};
    return v;
}

const StockVariant &stockValue()
{
    static const StockVariant v{"stockValue", ledgerKinds(), {"hpbm", "hpmc", "hpgg", "hpmaindw"},
                                ClosingTie::ByAmount, true, false};
    return v;
}

const StockVariant &batchList()
{
    using namespace VoucherType;
    static const StockVariant v{"batchList",
                                {
                                    {Purchase, Side::In, Quantity::Base, Cost::None},
                                    {SaleReturn, Side::In, Quantity::Base, Cost::None},
                                    {StocktakeSurplus, Side::In, Quantity::Base, Cost::None},
                                    {Sale, Side::Out, Quantity::Base, Cost::None},
                                    {PurchaseReturn, Side::Out, Quantity::Base, Cost::None},
                                    {StocktakeLoss, Side::Out, Quantity::Base, Cost::None},
                                    {OpeningStock, Side::BySign, Quantity::AbsBase, Cost::None},
                                    {GoodsClosing, Side::Closing, Quantity::AbsLine, Cost::None},
                                    {Assembly, Side::ByRole, Quantity::Base, Cost::None},
                                    {Splitting, Side::ByRole, Quantity::Base, Cost::None},
                                    {TransferIn, Side::Neither, Quantity::Base, Cost::None},
                                    {TransferOut, Side::Neither, Quantity::Base, Cost::None},
                                },
                                {"ph"},
                                ClosingTie::Neither,
                                false,
                                false};
    return v;
}

const StockVariant &stocktakeBook()
{
    static const StockVariant v{"stocktakeBook", stockKinds(), {"ckmc", "hpbm", "hpmc", "ph"}, ClosingTie::Neither,
                                false, false, true};
    return v;
}

const StockVariant &stocktakePrice()
{
    using namespace VoucherType;
    static const StockVariant v{"stocktakePrice",
                                {
                                    {Purchase, Side::In, Quantity::Base, Cost::None},
                                    {PurchaseReturn, Side::InNegated, Quantity::Base, Cost::None},
                                    {SaleReturn, Side::In, Quantity::Base, Cost::None},
                                    {OpeningStock, Side::In, Quantity::LineSign, Cost::None},
                                    {StocktakeSurplus, Side::In, Quantity::Base, Cost::None},
                                    {TransferIn, Side::In, Quantity::Base, Cost::None},
                                    {Assembly, Side::ByRole, Quantity::Base, Cost::None},
                                    {Splitting, Side::ByRole, Quantity::Base, Cost::None},
                                    {GoodsClosing, Side::Closing, Quantity::AbsLine, Cost::None},
                                },
                                {"hpbm", "hpmc", "ph", "hpyxq"},
                                ClosingTie::Neither,
                                false,
                                false,
                                true};
    return v;
}

const StockVariant &stockQuery()
{
    static const StockVariant v{"stockQuery", ledgerKinds(), {"hpbm", "hpmc", "hpgg", "hpmaindw"},
                                ClosingTie::ByInbound, true, true};
    return v;
}

const StockVariant &olderStockQuery()
{
    using namespace VoucherType;
    static const StockVariant v{"olderStockQuery",
                                {
                                    {Purchase, Side::In, Quantity::Base, Cost::Counted},
                                    {SaleReturn, Side::In, Quantity::Base, Cost::Counted},
                                    {TransferIn, Side::In, Quantity::Base, Cost::Counted},
                                    {StocktakeSurplus, Side::In, Quantity::Base, Cost::Counted},
                                    {OpeningStock, Side::BySign, Quantity::AbsBase, Cost::Counted},
                                    {Assembly, Side::ByRole, Quantity::Base, Cost::Counted},
                                    {Splitting, Side::ByRole, Quantity::Base, Cost::Counted},
                                    {GoodsClosing, Side::Closing, Quantity::AbsLine, Cost::Carried},
                                    {PurchaseReturn, Side::InNegated, Quantity::Base, Cost::Counted},
                                    {Sale, Side::Out, Quantity::Base, Cost::None},
                                    {TransferOut, Side::Out, Quantity::Base, Cost::None},
                                    {StocktakeLoss, Side::Out, Quantity::Base, Cost::None},
                                },
                                {"hpbm", "hpmc", "hpmaindw"},
                                ClosingTie::ByInbound,
                                true,
                                true,
                                false,
                                true};
    return v;
}

const StockVariant &alarm()
{
    using namespace VoucherType;
    static const StockVariant v{"alarm",
                                {
                                    {Purchase, Side::In, Quantity::Base, Cost::None},
                                    {SaleReturn, Side::In, Quantity::Base, Cost::None},
                                    {TransferIn, Side::In, Quantity::Base, Cost::None},
                                    {StocktakeSurplus, Side::In, Quantity::Base, Cost::None},
                                    {OpeningStock, Side::BySign, Quantity::AbsBase, Cost::None},
                                    {Assembly, Side::ByMaterial, Quantity::Base, Cost::None},
                                    {Splitting, Side::ByMaterial, Quantity::Base, Cost::None},
                                    {GoodsClosing, Side::In, Quantity::Line, Cost::None},
                                    {PurchaseReturn, Side::Out, Quantity::Base, Cost::None},
                                    {Sale, Side::Out, Quantity::Base, Cost::None},
                                    {TransferOut, Side::Out, Quantity::Base, Cost::None},
                                    {StocktakeLoss, Side::Out, Quantity::Base, Cost::None},
                                },
                                {"netid", "ckmc", "hpbm", "hpmaindw"},
                                ClosingTie::Neither,
                                false,
                                false};
    return v;
}


const StockVariant &maintenanceLots()
{
    static const StockVariant v{"maintenanceLots",
                                stockKinds(),
                                {"djrq", "hpmc", "hpgg", "hpcd", "hpyxq", "ckdd", "hpxx", "info", "hpmaindw", "ph", "bz"},
                                ClosingTie::ByAmount,
                                false,
                                false,
                                true};
    return v;
}

const StockVariant &urgingLots()
{
    static const StockVariant v{"urgingLots",
                                stockKinds(),
                                {"hpmc", "hpgg", "hpmaindw", "ckdd", "hpyxq", "hpcd", "ph", "hpcxq", "bz"},
                                ClosingTie::ByNonZeroAmount,
                                false,
                                false,
                                true};
    return v;
}

Condition kinds(const StockVariant &variant)
{
    VariantList types;
    for (const Kind &k : variant.kinds)
        if (k.side != Side::Neither)
            types << word(k.type);
    return Condition::in(QStringLiteral("djlx"), types);
}

QString sideSql(const StockVariant &variant, VariantList &params)
{
    return byKind(variant, params, QStringLiteral("0"),
                  [&](const Kind &k, VariantList &own) { return sideOf(variant, k, own); });
}

QString quantitySql(const StockVariant &variant, VariantList &params)
{
    return byKind(variant, params, QStringLiteral("shpsl"), [](const Kind &k, VariantList &) {
        return k.quantity == Quantity::Base && k.side != Side::InNegated ? QString() : negatedIf(k, quantityOf(k));
    });
}

QString signedAmountSql()
{
    return QStringLiteral("(CASE WHEN hpsl > 0 THEN hpje WHEN hpsl < 0 THEN -hpje ELSE abs(hpje) END)");
}

static QString amountSql(const StockVariant &variant, VariantList &params)
{
    return byKind(variant, params, signedAmountSql(), [](const Kind &k, VariantList &) {
        return k.side == Side::InNegated ? negatedIf(k, signedAmountSql()) : QString();
    });
}

QString costQuantitySql(const StockVariant &variant, VariantList &params)
{
    return byKind(variant, params, QString(), [](const Kind &k, VariantList &own) {
        return costOf(k, quantityOf(k), QStringLiteral("shpsl"), own);
    });
}

QString costAmountSql(const StockVariant &variant, VariantList &params)
{
    const QString counted = variant.costAtPostedAmount ? QStringLiteral("hpje") : signedAmountSql();
    return byKind(variant, params, QString(), [&](const Kind &k, VariantList &own) {
        return costOf(k, counted, QStringLiteral("shpdj"), own);
    });
}

QList<Sums> sums(Connection &cn, const StockVariant &variant, const Condition &rows, const QList<Extra> &extras,
                 const QString &source)
{
    VariantList params;
    QStringList keys, keyNames;
    for (int i = 0; i < variant.key.size(); ++i) {
        const QString column = QStringLiteral("ifnull(%1, '')").arg(Condition::columnSql(variant.key.at(i)));
        keys << QStringLiteral("%1 COLLATE NOCASE AS k%2")
                    .arg(variant.trimKeys ? QStringLiteral("trim(%1)").arg(column) : column)
                    .arg(i);
        keyNames << QStringLiteral("k%1").arg(i);
    }
    QString inner = keys.join(QStringLiteral(", "));
    inner += QStringLiteral(", ") + sideSql(variant, params) + QStringLiteral(" AS s");
    inner += QStringLiteral(", ") + quantitySql(variant, params) + QStringLiteral(" AS q");
    inner += QStringLiteral(", ") + amountSql(variant, params) + QStringLiteral(" AS a");
    inner += QStringLiteral(", ") + costQuantitySql(variant, params) + QStringLiteral(" AS cq");
    inner += QStringLiteral(", ") + costAmountSql(variant, params) + QStringLiteral(" AS ca");
    QString outerExtras;
    for (int i = 0; i < extras.size(); ++i) {
        inner += QStringLiteral(", %1 AS e%2").arg(extras.at(i).expression).arg(i);
        params += extras.at(i).params;
        outerExtras += QStringLiteral(", total(e%1)").arg(i);
    }
    params += rows.params();
    const QString keyList = keyNames.join(QStringLiteral(", "));
    const QString sql =
        QStringLiteral("SELECT %1, total(CASE WHEN s > 0 THEN q END), total(CASE WHEN s > 0 THEN a END), "
                       "total(CASE WHEN s < 0 THEN q END), total(CASE WHEN s < 0 THEN a END), total(cq), total(ca), "
                       "sum(s > 0), sum(s < 0), count(cq)%2 FROM (SELECT %3 FROM %4 WHERE %5) "
                       "GROUP BY %1 ORDER BY %1")
            .arg(keyList, outerExtras, inner, source, rows.sqlText());

    const int n = variant.key.size();
    QList<Sums> out;
    cn.forEachRow(sql, params, [&](const VariantList &r) {
        Sums s;
        for (int i = 0; i < n; ++i)
            s.key << r.at(i).toText();
        s.inQty = r.at(n).toNumber();
        s.inAmount = r.at(n + 1).toNumber();
        s.outQty = r.at(n + 2).toNumber();
        s.outAmount = r.at(n + 3).toNumber();
        s.costQty = r.at(n + 4).toNumber();
        s.costAmount = r.at(n + 5).toNumber();
        s.inRows = int(r.at(n + 6).toNumber());
        s.outRows = int(r.at(n + 7).toNumber());
        s.costRows = int(r.at(n + 8).toNumber());
        for (int i = 0; i < extras.size(); ++i)
            s.extras << r.at(n + 9 + i).toNumber();
        if (s.inRows || s.outRows || s.costRows)
            out << s;
        return true;
    });
    return out;
}

QList<Line> book(const StockVariant &variant, const QList<Sums> &sums)
{
    QList<Line> lines, outOnly;
    for (const Sums &s : sums) {
        Line l;
        l.key = s.key;
        l.sums = s;
        if (s.inRows > 0 || s.costRows > 0) {
            l.cost = s.costQty == 0 ? 0.0 : vb::roundHalfAway(s.costAmount / s.costQty, 3);
            l.stock = s.inQty;
            l.book = vb::roundHalfAway(s.inAmount, 3);
            if (s.outRows > 0) {
                l.stock = s.inQty - s.outQty;
                if (variant.roundPairedStock)
                    l.stock = vb::roundHalfAway(l.stock, 2);
                l.book -= s.outAmount;
            }
            if (l.stock > 0)
                l.value = variant.roundValue ? vb::roundHalfAway(l.stock * l.cost, 2) : l.stock * l.cost;
            lines << l;
        } else {
            l.outOnly = true;
            l.stock = vb::roundHalfAway(-s.outQty, 2);
            l.cost = l.stock == 0 ? 0.0 : vb::roundHalfAway(s.outAmount / s.outQty, 3);
            l.book = -s.outAmount;
            outOnly << l;
        }
    }
    return lines + outOnly;
}

double totalValue(const QList<Line> &lines)
{
    double total = 0;
    for (const Line &l : lines)
        total += l.value;
    return total;
}

} // namespace StockBook
