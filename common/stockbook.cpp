/*
 * Turns ledger rows into stock, cost and value figures per group of key columns, under variants
 * that say for each voucher type on which side, with which quantity and with what cost a row
 * counts. The rules exist twice: as SQL CASE expressions that sumsInSql lets the database add up,
 * and as RowRule, which sumsOfPass applies to the rows it reads. A change to one form has to be
 * made in the other, or the two give different sums. sums builds its statement with passSql and
 * hands it to sumsOfPass; book then turns the resulting Sums into lines, and totalValue adds their
 * values. Placeholders are positional, so values must be appended in the order their question
 * marks stand in the text.
 */
#include "stockbook.h"

#include "textnumbers.h"
#include "vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <vector>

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
    // The closing row's quantity comes from hpsl, the balance, because its shpsl holds the running
    // inbound total that Cost::Carried reads. Taking shpsl as the quantity here would count
    // earlier receipts as present stock.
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
    // Unlike in ledgerKinds, a purchase return stands on the out side with its plain quantity. 10
    // bought and 2 returned give in 10 and out 2 here, but in 8 and out 0 there; the difference is
    // the same, the two sums are not.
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

// Gives the SQL for a row's side: 1 for in, -1 for out, 0 for a row that counts on neither. Values
// for its placeholders go to `params` in the order they appear in the returned text. RowRule::side
// must give the same answer for the same row.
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
        // Product first, then material, as the two question marks below stand. Swapped, assembled
        // goods would leave the stock and their materials would enter it. Another role, or a Null
        // one, gives 0.
        params << word(LineRole::Product) << word(LineRole::Material);
        return QStringLiteral("(CASE trim(cklx) WHEN ? THEN 1 WHEN ? THEN -1 ELSE 0 END)");
    case Side::ByMaterial:
        // A line of any other role, a Null one included, counts as inbound, where ByRole would
        // give it side 0.
        params << word(LineRole::Material);
        return QStringLiteral("(CASE WHEN trim(cklx) = ? THEN -1 ELSE 1 END)");
    case Side::Closing:
        // The tie decides only closing rows whose hpsl is 0 or Null; a balance above or below 0
        // settles the side by itself in each form below.
        switch (v.tie) {
        case ClosingTie::ByAmount:
            // A Null amount reads as 0 and so counts as inbound: hpsl 0 with hpje -20 gives -1,
            // hpsl 0 with hpje 0 or Null gives 1.
            return QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 "
                                  "WHEN ifnull(hpje, 0) >= 0 THEN 1 ELSE -1 END)");
        case ClosingTie::ByNonZeroAmount:
            // A comparison with Null is not true in SQL, so a Null amount falls through to ELSE
            // and gives 0, as an amount of 0 does.
            return QStringLiteral("(CASE WHEN hpsl > 0 THEN 1 WHEN hpsl < 0 THEN -1 "
                                  "WHEN hpje > 0 THEN 1 WHEN hpje < 0 THEN -1 ELSE 0 END)");
        case ClosingTie::ByInbound:
            // A zero balance stays inbound when the row stores a running total in either column,
            // even a total of 0, since the test is for Null and not for the number.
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

// The column expression for a kind's quantity, before any negation; negatedIf or costOf applies
// the sign of InNegated afterwards. RowRule::quantity is its counterpart for one row.
QString quantityOf(const Kind &k)
{
    switch (k.quantity) {
    case Quantity::Base: return QStringLiteral("shpsl");
    case Quantity::AbsBase: return QStringLiteral("abs(shpsl)");
    case Quantity::AbsLine: return QStringLiteral("abs(hpsl)");
    case Quantity::Line: return QStringLiteral("hpsl");
    // The size comes from shpsl and the sign from hpsl: hpsl -2 with shpsl 20 gives -20. A Null
    // shpsl stays Null on both paths.
    case Quantity::LineSign: return QStringLiteral("(CASE WHEN hpsl < 0 THEN -abs(shpsl) ELSE abs(shpsl) END)");
    }
    return QStringLiteral("shpsl");
}

// InNegated rows have side 1, so their minus has to be in the quantity and the amount: a purchase
// return of 2 adds -2 to the inbound sum. The inner brackets keep the minus applying to the whole
// expression.
QString negatedIf(const Kind &k, const QString &expr)
{
    return k.side == Side::InNegated ? QStringLiteral("(-(%1))").arg(expr) : expr;
}

// The cost part of a kind: `counted` is the row's counted quantity or
// amount, `carried` the closing row's stored running total.
QString costOf(const Kind &k, const QString &counted, const QString &carried, VariantList &params)
{
    // An empty string means that the kind has no cost; byKind then leaves the type out, so its
    // rows give Null and are not counted among the cost rows.
    switch (k.cost) {
    case Cost::None:
        return QString();
    case Cost::Carried:
        // Null when the row holds neither running total, so that it is no cost row. When one of
        // the two is present, the missing one reads as 0 and the row does count.
        return QStringLiteral("(CASE WHEN shpsl IS NOT NULL OR shpdj IS NOT NULL THEN ifnull(%1, 0) END)")
            .arg(carried);
    case Cost::Counted:
        switch (k.side) {
        case Side::In:
        case Side::InNegated:
            return negatedIf(k, counted);
        case Side::BySign:
            // Without an ELSE the expression is Null for a negative or zero opening line, which
            // keeps it out of both the cost sums and the count of cost rows.
            return QStringLiteral("(CASE WHEN hpsl > 0 THEN %1 END)").arg(counted);
        case Side::ByRole:
            params << word(LineRole::Product);
            // Only the product's line brings cost in; a material's line gives Null here, though
            // sideOf counts it as outbound.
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
    // A kind that `expr` answers with an empty string falls to `otherwise`, so callers list only
    // the types that differ from the usual case. The first WHEN that matches wins, which is why
    // RowRule keeps the first kind of a type word.
    QString sql = QStringLiteral("(CASE djlx");
    bool any = false;
    for (const Kind &k : v.kinds) {
        // Collected apart because the type's own question mark stands before those of the
        // expression; the type word must reach `params` first.
        VariantList own;
        const QString e = expr(k, own);
        if (e.isEmpty())
            continue;
        sql += QStringLiteral(" WHEN ? THEN ") + e;
        params << word(k.type);
        params += own;
        any = true;
    }
    // A CASE without a WHEN is not valid SQL, so when no kind has an expression the fallback
    // stands alone, or NULL where there is none.
    if (!any)
        return otherwise.isEmpty() ? QStringLiteral("NULL") : otherwise;
    if (!otherwise.isEmpty())
        sql += QStringLiteral(" ELSE ") + otherwise;
    return sql + QStringLiteral(" END)");
}

} // namespace

// The variants are function-local statics: built at the first call and kept until the program
// ends. RowRule relies on that, as it holds a reference to the variant and pointers into its
// kinds. The order of the key columns is both the sort order of the sums and the index that
// Key::part takes.
const StockVariant &goodsReview()
{
    static const StockVariant v{"goodsReview", ledgerKinds(), {"hpbm", "hpmc", "hpgg", "ckmc", "ph", "hpmaindw"},
                                ClosingTie::ByAmount, false, true};
    return v;
}

// The same kinds as goodsReview, but the key lacks ckmc and ph, so rows that differ only in those
// two are added into one group.
const StockVariant &stockValue()
{
    static const StockVariant v{"stockValue", ledgerKinds(), {"hpbm", "hpmc", "hpgg", "hpmaindw"},
                                ClosingTie::ByAmount, true, false};
    return v;
}

// Transfers are listed with Side::Neither, which makes `kinds` leave their type words out and
// gives their rows side 0 if they are read all the same. 10 received and 10 transferred out
// therefore still leave 10 in the batch.
const StockVariant &batchList()
{
    using namespace VoucherType;
    // The closing row carries the balance at its moment, so summing from a closing on needs no
    // earlier rows: a carried 60 and a later sale of 60 leave 0. With ClosingTie::Neither a
    // closing of quantity 0 counts on neither side. Since no kind has a cost, costRows stays 0.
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

// Rows net against each other only where all four key columns agree, so a batch has its own stock
// for each ckmc.
const StockVariant &stocktakeBook()
{
    static const StockVariant v{"stocktakeBook", stockKinds(), {"ckmc", "hpbm", "hpmc", "ph"}, ClosingTie::Neither,
                                false, false, true};
    return v;
}

// Sale, TransferOut and StocktakeLoss are not listed, so `kinds` does not select them. What
// reaches the out side comes from material lines and from closing rows with a negative quantity.
const StockVariant &stocktakePrice()
{
    using namespace VoucherType;
    // Opening stock stands on the in side with the sign of its line, so a negative opening lowers
    // the inbound sum and amount rows of it stay counted as inbound, where BySign would move them
    // to the out side.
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

// Differs from stockValue in its tie: a closing row of quantity 0 is placed by whether it stores a
// running total, not by the sign of its amount.
const StockVariant &stockQuery()
{
    static const StockVariant v{"stockQuery", ledgerKinds(), {"hpbm", "hpmc", "hpgg", "hpmaindw"},
                                ClosingTie::ByInbound, true, true};
    return v;
}

// Type by type the rules equal those of ledgerKinds, only listed in another order, which changes
// no result as each type occurs once. The key lacks hpgg, so goods that differ only in hpgg are
// one group here and several in stockQuery.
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

// Closing rows go in with their signed hpsl, so a deficit lowers the inbound sum instead of
// forming an outbound one: a closing of -3 and a purchase of 4 give in 1, out 0. The key includes
// netid, which keeps networks apart.
const StockVariant &alarm()
{
    using namespace VoucherType;
    // Assembly and splitting go by ByMaterial, so a line without a role raises the stock here,
    // while in the ByRole variants it counts nowhere.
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


// djrq is part of the key, so an incoming and an outgoing row offset each other only when they
// share that value as well as the other columns.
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

// Without djrq in the key, rows of different dates add up to one lot. A closing row with quantity
// 0 and amount 0 or Null counts on neither side, where maintenanceLots would count it as inbound.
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

// The condition that narrows a read to the types that can count. It leaves out Side::Neither, just
// as RowRule::counted does, so rows may be filtered in the statement or during the pass with the
// same outcome.
Condition kinds(const StockVariant &variant)
{
    VariantList types;
    for (const Kind &k : variant.kinds)
        if (k.side != Side::Neither)
            types << word(k.type);
    return Condition::in(QStringLiteral("djlx"), types);
}

// A type the variant does not list gets side 0 from the ELSE, so a stray row of such a type adds
// nothing to in or out.
QString sideSql(const StockVariant &variant, VariantList &params)
{
    return byKind(variant, params, QStringLiteral("0"),
                  [&](const Kind &k, VariantList &own) { return sideOf(variant, k, own); });
}

// Puts the values into the text in place of the question marks, for statements that take no
// parameters. Each question mark counts as a placeholder, even one inside a literal, so the
// fragment must hold none of its own. The values must be texts, one for each mark, in order; the
// asserts check this in debug builds only.
QString writtenSql(const QString &fragment, const VariantList &values)
{
    QString written;
    qsizetype next = 0;
    for (const QChar c : fragment) {
        if (c != QLatin1Char('?')) {
            written += c;
            continue;
        }
        Q_ASSERT(next < values.size() && values.at(next).isText());
        // A quote within a value is doubled, as SQL text literals require: a'b becomes 'a''b'.
        written += QLatin1Char('\'') + values.at(next++).toText().replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
    }
    Q_ASSERT(next == values.size());
    return written;
}

// `text` needs a %1 where the side expression belongs. The type and role words are written into
// it, so the caller has no parameters to bind for the rule.
QString sideStatement(const StockVariant &variant, const QString &text)
{
    VariantList params;
    const QString rule = sideSql(variant, params);
    return text.arg(writtenSql(rule, params));
}

QString quantitySql(const StockVariant &variant, VariantList &params)
{
    return byKind(variant, params, QStringLiteral("shpsl"), [](const Kind &k, VariantList &) {
        // A kind that takes shpsl unchanged needs no WHEN, since the ELSE already gives it. A
        // purchase return uses shpsl too, but must be listed for its minus.
        return k.quantity == Quantity::Base && k.side != Side::InNegated ? QString() : negatedIf(k, quantityOf(k));
    });
}

QString signedAmountSql()
{
    // Gives the amount the sign that makes it positive for its side: a line of -2 with hpje -30
    // gives 30. Where hpsl is 0 or Null there is no sign to go by, and the ELSE takes the
    // magnitude.
    return QStringLiteral("(CASE WHEN hpsl > 0 THEN hpje WHEN hpsl < 0 THEN -hpje ELSE abs(hpje) END)");
}

// Only InNegated kinds are listed; the rest take the plain signed amount from the ELSE.
static QString amountSql(const StockVariant &variant, VariantList &params)
{
    return byKind(variant, params, signedAmountSql(), [](const Kind &k, VariantList &) {
        return k.side == Side::InNegated ? negatedIf(k, signedAmountSql()) : QString();
    });
}

QString costQuantitySql(const StockVariant &variant, VariantList &params)
{
    // The quantity is passed without its minus, because costOf negates an InNegated kind itself;
    // handing it quantitySql's expression would negate twice. There is no ELSE, so types without
    // cost give Null.
    return byKind(variant, params, QString(), [](const Kind &k, VariantList &own) {
        return costOf(k, quantityOf(k), QStringLiteral("shpsl"), own);
    });
}

QString costAmountSql(const StockVariant &variant, VariantList &params)
{
    // With costAtPostedAmount the cost takes hpje as stored, sign included, while the in and out
    // amounts of the same variant still go through signedAmountSql.
    const QString counted = variant.costAtPostedAmount ? QStringLiteral("hpje") : signedAmountSql();
    return byKind(variant, params, QString(), [&](const Kind &k, VariantList &own) {
        return costOf(k, counted, QStringLiteral("shpdj"), own);
    });
}

// Stores the texts one after another, each closed by a zero byte, the same layout that sumsOfPass
// writes into its shared store. The texts "A" and "" become A, 0, 0. A text holding a zero byte
// itself would shift the parts behind it.
Key::Key(const QStringList &texts) : m_count(int(texts.size()))
{
    for (const QString &t : texts) {
        m_store += t.toUtf8();
        m_store += '\0';
    }
    m_size = m_store.size();
}

// Skips i closing bytes and returns what lies before the next one. For "A", "B" (A, 0, B, 0) part
// 1 starts at 2 and ends at 3. An index outside the key gives an empty view. The view points into
// the store, so it must not outlive it.
QByteArrayView Key::part(int i) const
{
    if (i < 0 || i >= m_count)
        return {};
    const QByteArrayView all = bytes();
    qsizetype from = 0;
    for (; i > 0; --i)
        from = all.indexOf('\0', from) + 1;
    return all.sliced(from, all.indexOf('\0', from) - from);
}

// One walk over the store for all parts, where calling part(i) in a loop would start from the
// beginning each time. The views have the same lifetime limit as part's.
Key::Parts Key::parts() const
{
    Parts out;
    const QByteArrayView all = bytes();
    qsizetype from = 0;
    for (int i = 0; i < m_count; ++i) {
        const qsizetype end = all.indexOf('\0', from);
        out.append(all.sliced(from, end - from));
        from = end + 1;
    }
    return out;
}

QStringList Key::texts() const
{
    QStringList out;
    out.reserve(m_count);
    for (const QByteArrayView p : parts())
        out << QString::fromUtf8(p);
    return out;
}

// Lets the database group and add. An inner select gives each row its keys, side s, quantity q,
// amount a and costs cq and ca; the outer one splits q and a by the sign of s. total() gives 0
// rather than Null when a group has nothing to add.
QList<Sums> sumsInSql(Connection &cn, const StockVariant &variant, const Condition &rows, const QList<Extra> &extras,
                      const QString &source)
{
    VariantList params;
    QStringList keys, keyNames;
    for (int i = 0; i < variant.key.size(); ++i) {
        // Null and the empty text become one key value, so a receipt with an empty batch and a
        // sale without one meet in the same group. The NOCASE collation attached to the alias
        // carries over to the grouping and the ordering.
        const QString column = QStringLiteral("ifnull(%1, '')").arg(Condition::columnSql(variant.key.at(i)));
        keys << QStringLiteral("%1 COLLATE NOCASE AS k%2")
                    .arg(variant.trimKeys ? QStringLiteral("trim(%1)").arg(column) : column)
                    .arg(i);
        keyNames << QStringLiteral("k%1").arg(i);
    }
    // The five expressions append to `params` as they are built, so their order here must remain
    // the order in the text, with the extras next and the row condition last.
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

    // A result row holds the n keys, then nine aggregates at n to n + 8, then the extras from n +
    // 9. With 4 keys, inQty is column 4 and the first extra column 13.
    const int n = variant.key.size();
    QList<Sums> out;
    cn.forEachRow(sql, params, [&](const VariantList &r) {
        Sums s;
        QStringList key;
        for (int i = 0; i < n; ++i)
            key << r.at(i).toText();
        s.key = Key(key);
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
        // Drops groups whose rows counted neither on a side nor for cost, even if their extras are
        // not 0; sumsOfPass does the same before it sorts.
        if (s.inRows || s.outRows || s.costRows)
            out << s;
        return true;
    });
    return out;
}

namespace {

// A row's values that the kinds read, as stored (Null apart).
struct RowValues
{
    double hpsl = 0, shpsl = 0, hpje = 0, shpdj = 0;
    // These start as Null so that a column the pass does not read counts as Null, matching the
    // NULL that passSql selects in its place.
    bool hpslNull = true, shpslNull = true, hpjeNull = true, shpdjNull = true;
    QByteArrayView role; // cklx without surrounding blanks (Null as the empty text)
};

// A number as SQL reads it, or nothing for Null.
struct Value
{
    double v = 0;
    bool null = true;
};

Value valueOf(double v, bool null)
{
    // A Null carries the number 0, so it can be added to a sum without a test; the flag matters
    // only where rows are counted.
    return Value{null ? 0.0 : v, null};
}

Value negated(Value x)
{
    x.v = -x.v;
    return x;
}

// The text without surrounding blanks, as SQL's trim() reads it.
QByteArrayView trimmed(QByteArrayView text)
{
    // Only the blank character is removed, so tabs and line breaks stay, as with SQL's
    // one-argument trim().
    qsizetype from = 0, to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    return text.sliced(from, to - from);
}

// A column's text as SQL gives it (Null as the empty text), valid until the
// next step.
QByteArrayView columnText(sqlite3_stmt *st, int i)
{
    // The text is fetched before its length, since fetching it may convert the value and the
    // length has to be that of the converted text. The view also keeps the length for texts with a
    // zero byte inside.
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    return text ? QByteArrayView(text, sqlite3_column_bytes(st, i)) : QByteArrayView();
}

// The rules of sideOf, quantityOf, signedAmountSql and costOf, on one row.
class RowRule
{
public:
    // Indexes the variant's kinds by type word. It keeps the reference and pointers into v.kinds,
    // so the variant must outlive the rule and stay unchanged.
    explicit RowRule(const StockVariant &v) : m_variant(v)
    {
        // The type words are the program's constants: viewed, not copied.
        for (const Kind &k : v.kinds) {
            const QByteArrayView type(k.type);
            if (std::none_of(m_kinds.cbegin(), m_kinds.cend(), [&](const auto &t) { return t.first == type; }))
                m_kinds.emplace_back(type, &k);
            // Types of Side::Neither remain in m_kinds, so `kind` still finds them, but not in
            // m_counted, matching the condition that `kinds` builds.
            if (k.side != Side::Neither)
                m_counted.append(type);
        }
    }

    // Whether `kinds` selects a row of this type word.
    bool counted(QByteArrayView type) const
    {
        return std::find(m_counted.cbegin(), m_counted.cend(), type) != m_counted.cend();
    }

    // The kind of a type word (the first of the variant's kinds of it). A
    // pass reads the rows of one type after another (the index begins with
    // the type): the word before is tried first.
    const Kind *kind(QByteArrayView type) const
    {
        // The pointer stays valid because m_kinds is not changed after the constructor. It is
        // written from a const method, so one rule must not be shared between threads; sumsOfPass
        // makes its own for each pass.
        if (m_last && m_last->first == type)
            return m_last->second;
        for (const auto &entry : m_kinds)
            if (entry.first == type) {
                m_last = &entry;
                return entry.second;
            }
        return nullptr;
    }

    // The counterpart of sideOf, case for case. Tests on a number also check for Null, because in
    // SQL a comparison with Null is not true and falls to the ELSE.
    int side(const Kind &k, const RowValues &r) const
    {
        switch (k.side) {
        case Side::In:
        case Side::InNegated:
            return 1;
        case Side::Out:
            return -1;
        case Side::BySign:
            return r.hpslNull ? 0 : r.hpsl > 0 ? 1 : r.hpsl < 0 ? -1 : 0;
        case Side::ByRole:
            return r.role == m_product ? 1 : r.role == m_material ? -1 : 0;
        case Side::ByMaterial:
            return r.role == m_material ? -1 : 1;
        case Side::Closing:
            if (!r.hpslNull && r.hpsl > 0)
                return 1;
            if (!r.hpslNull && r.hpsl < 0)
                return -1;
            // Reached with hpsl 0 or Null. For a row with hpje Null, ByAmount gives 1 and
            // ByNonZeroAmount gives 0; ByInbound looks at shpsl and shpdj instead.
            switch (m_variant.tie) {
            case ClosingTie::ByAmount:
                return (r.hpjeNull ? 0.0 : r.hpje) >= 0 ? 1 : -1;
            case ClosingTie::ByNonZeroAmount:
                return r.hpjeNull ? 0 : r.hpje > 0 ? 1 : r.hpje < 0 ? -1 : 0;
            case ClosingTie::ByInbound:
                return !r.shpslNull || !r.shpdjNull ? 1 : -1;
            case ClosingTie::Neither:
                return 0;
            }
            return 0;
        case Side::Neither:
            return 0;
        }
        return 0;
    }

    // Includes the minus of an InNegated kind, as quantitySql does. The absolute values leave the
    // Null flag alone, so a Null quantity stays Null instead of becoming a counted 0.
    static Value quantity(const Kind &k, const RowValues &r)
    {
        Value q;
        switch (k.quantity) {
        case Quantity::Base: q = valueOf(r.shpsl, r.shpslNull); break;
        case Quantity::AbsBase: q = valueOf(std::fabs(r.shpsl), r.shpslNull); break;
        case Quantity::AbsLine: q = valueOf(std::fabs(r.hpsl), r.hpslNull); break;
        case Quantity::Line: q = valueOf(r.hpsl, r.hpslNull); break;
        case Quantity::LineSign:
            q = valueOf(!r.hpslNull && r.hpsl < 0 ? -std::fabs(r.shpsl) : std::fabs(r.shpsl), r.shpslNull);
            break;
        }
        return k.side == Side::InNegated ? negated(q) : q;
    }

    // hpsl 0 and hpsl Null both end at the magnitude, the ELSE of signedAmountSql: hpje -5 then
    // gives 5.
    static Value signedAmount(const RowValues &r)
    {
        if (r.hpjeNull)
            return {};
        if (!r.hpslNull && r.hpsl > 0)
            return valueOf(r.hpje, false);
        if (!r.hpslNull && r.hpsl < 0)
            return valueOf(-r.hpje, false);
        return valueOf(std::fabs(r.hpje), false);
    }

    static Value amount(const Kind &k, const RowValues &r)
    {
        const Value a = signedAmount(r);
        return k.side == Side::InNegated ? negated(a) : a;
    }

    // The cost part of a kind: the counted quantity or amount, or the
    // closing row's stored running total.
    Value cost(const Kind &k, const RowValues &r, bool ofAmount) const
    {
        // Depends on the kind and the row, not on the result of `side`: a closing row with a
        // negative balance goes to the out side and still brings its running totals into the cost.
        switch (k.cost) {
        case Cost::None:
            return {};
        case Cost::Carried:
            if (r.shpslNull && r.shpdjNull)
                return {};
            // Once either total is present the result is not Null, so the row counts as a cost row
            // even when its quantity total is missing and reads as 0.
            return ofAmount ? valueOf(r.shpdjNull ? 0.0 : r.shpdj, false) : valueOf(r.shpslNull ? 0.0 : r.shpsl, false);
        case Cost::Counted: {
            // The quantity is asked for with Side::In so that it comes back without a minus; the
            // switch below negates an InNegated kind once. With the kind's own side, a return of 2
            // would come out as +2 and raise the cost quantity.
            Value counted = ofAmount ? (m_variant.costAtPostedAmount ? valueOf(r.hpje, r.hpjeNull) : signedAmount(r))
                                     : quantity(Kind{k.type, Side::In, k.quantity, k.cost}, r);
            switch (k.side) {
            case Side::In:
                return counted;
            case Side::InNegated:
                return negated(counted);
            case Side::BySign:
                return !r.hpslNull && r.hpsl > 0 ? counted : Value{};
            case Side::ByRole:
                return r.role == m_product ? counted : Value{};
            default:
                return {};
            }
        }
        }
        return {};
    }

private:
    const StockVariant &m_variant;
    QVarLengthArray<std::pair<QByteArrayView, const Kind *>, 16> m_kinds;
    QVarLengthArray<QByteArrayView, 16> m_counted;
    mutable const std::pair<QByteArrayView, const Kind *> *m_last = nullptr;
    const QByteArrayView m_product{LineRole::Product}, m_material{LineRole::Material};
};

// The connection's own lock (SQLite's, re-entrant), held by a pass that
// reads many columns of many rows.
class HeldConnection
{
public:
    // The lock is taken here and given back in the destructor, so it is released on each way out
    // of the pass. Copying is ruled out below because a copy would release it a second time.
    explicit HeldConnection(Connection &cn) : m_lock(sqlite3_db_mutex(cn.handle())) { sqlite3_mutex_enter(m_lock); }
    ~HeldConnection() { sqlite3_mutex_leave(m_lock); }
    HeldConnection(const HeldConnection &) = delete;
    HeldConnection &operator=(const HeldConnection &) = delete;

private:
    sqlite3_mutex *m_lock;
};

// Appends a text as the ledger compares it (NOCASE: ASCII letters folded).
void appendFolded(std::string &to, QByteArrayView text)
{
    // Written through a pointer, so that the compiler folds many bytes at once.
    const size_t at = to.size(), n = size_t(text.size());
    // Grown before the pointers are taken, because resizing can move the string's storage. `text`
    // must not point into `to` for the same reason.
    to.resize(at + n);
    char *out = to.data() + at;
    const char *in = text.data();
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        // Subtracting 'A' as an unsigned number folds both range checks into one: A to Z give 0 to
        // 25, smaller bytes wrap to huge numbers, and '[' gives 26. Bytes of multi-byte UTF-8
        // characters lie above the range and pass unchanged.
        out[i] = char(unsigned(c - 'A') < 26u ? c + ('a' - 'A') : c);
    }
}

// Whether a rule of the variant reads a closing row's carried amount shpdj
// (else the pass reads Null in its place).
bool readsCarried(const StockVariant &variant)
{
    // passSql and sumsOfPass both ask this, so the column that is selected and the column that is
    // read cannot disagree. A new rule that uses shpdj has to be added here, or it would see Null.
    return variant.tie == ClosingTie::ByInbound || std::any_of(variant.kinds.cbegin(), variant.kinds.cend(),
                                                               [](const Kind &k) { return k.cost == Cost::Carried; });
}

// Whether the pass reads a row's amount hpje: for the amounts, or where the
// variant tells a closing row's side by it (else it reads Null in its place).
bool readsAmount(const StockVariant &variant, Reads reads)
{
    // Under a tie by amount hpje is needed even for a pass after quantities alone, since the side
    // of a zero closing hangs on it. Give passSql and sumsOfPass the same `reads`; a statement
    // made without amounts yields amounts of 0.
    return reads == Reads::QuantitiesAndAmounts || variant.tie == ClosingTie::ByAmount ||
           variant.tie == ClosingTie::ByNonZeroAmount;
}

// A pass's group: where its key's texts as read start in the pass's store
// (the texts handed out), and its sums (its extras apart). Its folded key
// (as keys compare and sort) is the text of its number, the group's index.
// Plain numbers, so that the groups move cheaply as they grow.
struct Group
{
    // An offset and not a pointer, because the store is a growing string whose storage moves.
    size_t readFrom = 0;
    uint32_t readSize = 0;
    int inRows = 0, outRows = 0, costRows = 0;
    double inQty = 0, inAmount = 0;
    double outQty = 0, outAmount = 0;
    double costQty = 0, costAmount = 0;
};

} // namespace

// Joins one select per branch with UNION ALL, which keeps duplicates: a row that meets two
// branches is counted twice, so the branches must not overlap. The first six columns have fixed
// places that sumsOfPass reads by number. Without a branch the text is empty.
QString passSql(const StockVariant &variant, const QList<Condition> &branches, const QList<Extra> &extras,
                const QString &source, VariantList &params, Reads reads)
{
    // Each branch reads the columns the kinds need, the key columns and the
    // extras, through its own index range. The carried amount only where a
    // rule reads it, so that an index without it (the goods index of the
    // batch list) still covers the pass.
    QStringList columns = {QStringLiteral("djlx"), QStringLiteral("hpsl"),
                           QStringLiteral("shpsl"), readsAmount(variant, reads) ? QStringLiteral("hpje") : QStringLiteral("NULL"),
                           readsCarried(variant) ? QStringLiteral("shpdj") : QStringLiteral("NULL"),
                           QStringLiteral("cklx")};
    for (const QString &k : variant.key)
        columns << Condition::columnSql(k);
    VariantList extraParams;
    for (const Extra &e : extras) {
        // The brackets keep an expression with its own operators together as one column of the
        // list.
        columns << QStringLiteral("(%1)").arg(e.expression);
        extraParams += e.params;
    }
    QStringList selects;
    for (const Condition &b : branches) {
        selects << QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns.join(QStringLiteral(", ")), source, b.sqlText());
        // The extras' values are repeated for each branch and go before the branch's own, because
        // the column list stands ahead of the WHERE.
        params += extraParams;
        params += b.params();
    }
    return selects.join(QStringLiteral(" UNION ALL "));
}

QList<Sums> sums(Connection &cn, const StockVariant &variant, const Condition &rows, const QList<Extra> &extras,
                 const QString &source)
{
    return sums(cn, variant, QList<Condition>{rows}, extras, source);
}

QList<Sums> sums(Connection &cn, const StockVariant &variant, const QList<Condition> &branches,
                 const QList<Extra> &extras, const QString &source)
{
    VariantList params;
    const QString sql = passSql(variant, branches, extras, source, params);
    // An empty statement comes from an empty list of branches; there is nothing to read then, and
    // the database is not asked.
    return sql.isEmpty() ? QList<Sums>{} : sumsOfPass(cn, variant, sql, params, extras);
}

// Runs a statement with passSql's column layout and adds its rows up in memory, group by group,
// then sorts the groups. `variant`, `extras` and `reads` must be those the statement was made
// with, as columns are found by position. The result matches sumsInSql, with the key spelled as in
// the first row read of each group.
QList<Sums> sumsOfPass(Connection &cn, const StockVariant &variant, const QString &sql, const VariantList &params,
                       const QList<Extra> &extras, Types types, Reads reads)
{
    // Must equal the number of fixed columns that passSql lists before the key columns; a column
    // added there moves the keys and the extras behind them.
    constexpr int FirstKey = 6; // djlx, hpsl, shpsl, hpje, shpdj, cklx, then the keys
    const RowRule rule(variant);
    const bool carried = readsCarried(variant);
    const bool amount = readsAmount(variant, reads);
    const int keys = int(variant.key.size());
    const int firstExtra = FirstKey + keys;
    // The number byKey gives a key is also the index of its group and of its block in extraSums,
    // so the three have to grow together.
    TextNumbers byKey; // the groups' folded keys
    std::vector<Group> groups;
    std::vector<double> extraSums; // the groups' extras, group by group
    std::string read; // the groups' texts as read, each followed by a zero byte
    std::string hashKey;
    std::vector<QByteArrayView> texts(static_cast<size_t>(keys)); // the row's key texts, valid until the next step
    // The connection's lock held over the whole pass: each column read
    // below then only re-enters it, instead of taking and leaving it anew.
    const HeldConnection held(cn);
    cn.forEachRawRow(sql, params, [&](sqlite3_stmt *st) {
        // A number and whether it is Null: only a 0 can be a Null.
        auto number = [st](int i, double &v, bool &null) {
            // SQLite reads a Null as 0.0, so the type is asked for only when the number is 0,
            // which saves a call on most filled columns.
            v = sqlite3_column_double(st, i);
            null = v == 0 && sqlite3_column_type(st, i) == SQLITE_NULL;
        };
        auto isNull = [st](int i) { return sqlite3_column_type(st, i) == SQLITE_NULL; };
        // A row `kinds` leaves out (it compares texts only), when the pass
        // holds the rows to the types. A Null type reads as the empty text,
        // which is no type.
        if (types == Types::InPass && sqlite3_column_type(st, 0) != SQLITE_TEXT)
            return true;
        const QByteArrayView type = columnText(st, 0);
        if (types == Types::InPass && !rule.counted(type))
            return true;
        // The key first: its group's slot is fetched from memory while the
        // row's numbers are read and counted.
        hashKey.clear();
        // The closing zero byte keeps the parts apart: "ab", "c" and "a", "bc" would otherwise
        // give the same key. Folding makes "a1" and "A1" one group, as NOCASE does in sumsInSql,
        // while `texts` keeps the spelling as read.
        for (int i = 0; i < keys; ++i) {
            const QByteArrayView part = columnText(st, FirstKey + i);
            texts[size_t(i)] = variant.trimKeys ? trimmed(part) : part;
            appendFolded(hashKey, texts[size_t(i)]);
            hashKey.push_back('\0');
        }
        // Computed once and used for the prefetch, the search and the insertion.
        const size_t hash = TextNumbers::hashOf(hashKey);
        byKey.prefetch(hash);

        RowValues r;
        number(1, r.hpsl, r.hpslNull);
        number(2, r.shpsl, r.shpslNull);
        if (amount)
            number(3, r.hpje, r.hpjeNull); // else Null, as RowValues starts
        if (carried)
            number(4, r.shpdj, r.shpdjNull); // else Null, as RowValues starts
        // A Null role reads as the empty text, which is no role.
        r.role = trimmed(columnText(st, 5));
        const Kind *k = rule.kind(type);
        // What the row adds: its side's quantity and amount, and its cost.
        int side = 0;
        // These start as Null, so a row of side 0, or of a type without a kind, leaves them adding
        // nothing below.
        Value q, a, cq, ca;
        if (k) {
            side = rule.side(*k, r);
            if (side != 0) {
                q = RowRule::quantity(*k, r);
                a = RowRule::amount(*k, r);
            }
            // Outside the test of the side, because cost does not depend on it.
            cq = rule.cost(*k, r, false);
            ca = rule.cost(*k, r, true);
        }

        int at = byKey.find(hashKey, hash);
        if (at < 0) {
            // The number returned must be the size of `groups` at this moment, which holds as each
            // new key pushes exactly one group.
            at = byKey.add(hashKey, hash);
            Group g;
            // The texts as this first row of the item gives them.
            g.readFrom = read.size();
            // Stores the texts unfolded, so the caller sees the ledger's own spelling. Later rows
            // of the group that differ in case do not change it.
            for (const QByteArrayView text : texts) {
                read.append(text.data(), size_t(text.size()));
                read.push_back('\0');
            }
            g.readSize = uint32_t(read.size() - g.readFrom);
            groups.push_back(g);
            // Adds a block of zeros for the new group. With 2 extras, the second extra of group 3
            // lies at 3 * 2 + 1 = 7.
            extraSums.resize(extraSums.size() + size_t(extras.size()));
        }
        // Taken after the insertion, since push_back may move the groups and would leave an
        // earlier reference dangling.
        Group &s = groups[size_t(at)];
        if (k) {
            if (side > 0) {
                s.inQty += q.v;
                s.inAmount += a.v;
                ++s.inRows;
            } else if (side < 0) {
                s.outQty += q.v;
                s.outAmount += a.v;
                ++s.outRows;
            }
            if (!cq.null) {
                // A cost of 0 still counts as a cost row as long as it is not Null, which is what
                // count(cq) does in sumsInSql; book uses that count to choose the kind of line.
                s.costQty += cq.v;
                ++s.costRows;
            }
            s.costAmount += ca.v;
        }
        for (int i = 0; i < extras.size(); ++i)
            if (!isNull(firstExtra + i))
                extraSums[size_t(at) * size_t(extras.size()) + size_t(i)] += sqlite3_column_double(st, firstExtra + i);
        return true;
    });

    // In key order, as the ledger sorts its texts. Each text ends in a zero
    // byte, below every byte of a text: comparing the whole keys compares
    // them text by text. The first sixteen bytes of each key, as two
    // numbers, decide most comparisons without reading the keys.
    struct Sorted
    {
        uint64_t head[2];
        int group;
    };
    std::vector<Sorted> order;
    order.reserve(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        const Group &s = groups[i];
        // Rows with side 0 and no cost still create a group, which is dropped here, before
        // sorting, with its extras.
        if (!s.inRows && !s.outRows && !s.costRows)
            continue;
        const std::string_view folded = byKey.text(int(i));
        // The index is kept along with the head, because after sorting it is the only way back to
        // the group, its extras and its full key.
        Sorted o{{0, 0}, int(i)};
        // The first byte ends up highest, so comparing the numbers compares the bytes in order:
        // the key "ab" begins 0x61, 0x62, 0, and sorts before "b", which begins 0x62. Keys shorter
        // than 16 bytes are filled with zeros.
        for (size_t b = 0; b < 16; ++b)
            o.head[b / 8] = (o.head[b / 8] << 8) | (b < folded.size() ? static_cast<unsigned char>(folded[b]) : 0u);
        order.push_back(o);
    }
    std::sort(order.begin(), order.end(), [&](const Sorted &a, const Sorted &b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        // Reached when the first 16 bytes agree, as with long names sharing a beginning. The keys
        // are distinct, so the full comparison settles the order.
        return byKey.text(a.group) < byKey.text(b.group);
    });
    // One store of the texts, shared by every item handed out.
    const QByteArray store(read.data(), qsizetype(read.size()));
    QList<Sums> out;
    out.reserve(qsizetype(order.size()));
    for (const Sorted &o : order) {
        const Group &g = groups[size_t(o.group)];
        Sums s;
        // The key refers to its stretch of the shared store instead of copying its texts; the
        // stretch has the layout that Key::part expects.
        s.key = Key(store, qsizetype(g.readFrom), qsizetype(g.readSize), keys);
        s.inQty = g.inQty;
        s.inAmount = g.inAmount;
        s.outQty = g.outQty;
        s.outAmount = g.outAmount;
        s.costQty = g.costQty;
        s.costAmount = g.costAmount;
        s.inRows = g.inRows;
        s.outRows = g.outRows;
        s.costRows = g.costRows;
        if (!extras.isEmpty()) {
            // The group's block in extraSums, found by the group's index and not by its place in
            // the sorted order.
            const auto from = extraSums.cbegin() + qsizetype(o.group) * extras.size();
            s.extras = QList<double>(from, from + extras.size());
        }
        out << std::move(s);
    }
    return out;
}

// Makes one line per group. Groups with inbound or cost rows come first, those with outbound rows
// alone after them, and each part keeps the order of `sums`. Example: 10 in for 25.00 and 4 out
// for 12.00 give cost 2.5, stock 6, book 13 and value 15.
QList<Line> book(const StockVariant &variant, const QList<Sums> &sums)
{
    QList<Line> lines, outOnly;
    for (const Sums &s : sums) {
        Line l;
        l.key = s.key;
        l.sums = s;
        // A closing row with a deficit has cost rows but no inbound ones; testing costRows as well
        // keeps its group here, where the carried cost is used.
        if (s.inRows > 0 || s.costRows > 0) {
            // The average cost, to 3 decimals. The quantity can be 0 with cost rows present, for
            // instance when a return cancels a purchase, so the division is guarded.
            l.cost = s.costQty == 0 ? 0.0 : vb::roundHalfAway(s.costAmount / s.costQty, 3);
            l.stock = s.inQty;
            l.book = vb::roundHalfAway(s.inAmount, 3);
            if (s.outRows > 0) {
                // Rounded only when something went out; a stock made of inbound rows alone keeps
                // the sum as added. The outbound amount is likewise taken off the book amount
                // after that was rounded, without a second rounding.
                l.stock = s.inQty - s.outQty;
                if (variant.roundPairedStock)
                    l.stock = vb::roundHalfAway(l.stock, 2);
                l.book -= s.outAmount;
            }
            // A stock of 0 or below gets no value here, so a deficit does not lower the total. The
            // cost used is the rounded one, not the exact quotient.
            if (l.stock > 0)
                l.value = variant.roundValue ? vb::roundHalfAway(l.stock * l.cost, 2) : l.stock * l.cost;
            lines << l;
        } else {
            l.outOnly = true;
            // Outbound rows alone make a negative stock: 3 sold for 12.00 give stock -3, cost 4
            // and book -12. No value is set.
            l.stock = vb::roundHalfAway(-s.outQty, 2);
            // Tests the rounded stock, which covers a quantity of exactly 0 and also one that
            // rounds to it: 0.004 out gives stock 0 and so cost 0.
            l.cost = l.stock == 0 ? 0.0 : vb::roundHalfAway(s.outAmount / s.outQty, 3);
            l.book = -s.outAmount;
            outOnly << l;
        }
    }
    return lines + outOnly;
}

double totalValue(const QList<Line> &lines)
{
    // Adds the values as book left them, rounded or not according to the variant, without rounding
    // the total. An empty list gives 0.
    double total = 0;
    for (const Line &l : lines)
        total += l.value;
    return total;
}

} // namespace StockBook
