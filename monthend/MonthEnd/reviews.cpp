/*
 * Works out what one unit holds in stock and what its partners owe or are owed, from its newest
 * closing up to a chosen end, and lists the vouchers behind a line. A run fixes the period and
 * notes the highest ledger row, reads warehouse with grouped queries, then joins the results in
 * memory by text keys. The period, unit and row bound stay in the review object, and the voucher
 * lists reuse them, so run() has to come first. Placeholders are positional throughout: parameter
 * lists must follow the order in which their conditions appear in the SQL text.
 */
#include "reviews.h"
#include "words.h"

#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/vbhelpers.h"

#include <QHash>

namespace MonthEnd {

namespace {

using mOften::ClosingPeriod;
using mOften::foldCase;
using mOften::UnitScope;

using MonthEnd::Words::word;
using MonthEnd::Words::words;

// The parts must come in the same order and number when a key is stored and when it is looked up.
QString foldedKey(const QStringList &parts)
{
    // Ending every part with 0x1f keeps the boundaries apart: without it, "ab","c" and "a","bc"
    // would both give "abc".
    QString k;
    for (const QString &p : parts)
        k += foldCase(p) + QChar(0x1f);
    return k;
}

// A group key that keeps Null apart from the empty text.
QString groupKey(const VariantList &parts)
{
    // The conditional binds looser than +, so the 0x1f belongs to the text branch. A Null part is
    // the single mark 0x01, an empty text is 0x02 followed by 0x1f, and the two never meet in one
    // key.
    QString k;
    for (const Variant &p : parts)
        k += p.isNull() ? QStringLiteral("\x01") : QStringLiteral("\x02") + foldCase(p.toText()) + QChar(0x1f);
    return k;
}

// The select text must hold no placeholders, because just the condition's parameters are bound.
// The names in columns are matched to the select list by position.
DetailRows detail(Connection &cn, const QStringList &columns, const QString &select, const Condition &rows,
                  const QString &groupAndOrder)
{
    DetailRows out;
    out.columns = columns;
    // The three texts go into one arg() call, which replaces in a single pass, so a percent sign
    // inside the condition is not taken for a marker.
    cn.forEachRow(QStringLiteral("SELECT %1 FROM warehouse WHERE %2 %3").arg(select, rows.sqlText(), groupAndOrder),
                  rows.params(), [&](const VariantList &r) {
                      out.rows << r;
                      return true;
                  });
    return out;
}

// A Null column counts as empty text here, because the review's key texts no longer tell the two
// apart. Without ifnull, a line with no batch would find none of its Null rows.
Condition textEquals(const QString &column, const QString &value)
{
    return Condition::sql(TextRule::sql(QStringLiteral("ifnull(%1, '')").arg(Condition::columnSql(column))) + QStringLiteral(" = ?"),
                          {value});
}

// The goods kinds each running total of a closing row counts, beside the
// inbound total (the average cost's rows): purchases and sales.
struct Tally
{
    Condition rows;
};

// An opening stock row counts as a purchase when hpsl is above zero and as a sale when it is
// below; a zero row is in neither tally. Assembly and splitting vouchers are divided by the role
// in cklx: the product here, the material in salesTally().
Tally purchaseTally()
{
    using namespace VoucherType;
    return {Condition::sql(QStringLiteral("(djlx IN (?, ?) OR (djlx = ? AND hpsl > 0) OR (djlx IN (?, ?) AND trim(cklx) = ?))"),
                           words({Purchase, SaleReturn, OpeningStock, Assembly, Splitting, LineRole::Product}))};
}

Tally salesTally()
{
    using namespace VoucherType;
    return {Condition::sql(QStringLiteral("(djlx IN (?, ?) OR (djlx = ? AND hpsl < 0) OR (djlx IN (?, ?) AND trim(cklx) = ?))"),
                           words({Sale, PurchaseReturn, OpeningStock, Assembly, Splitting, LineRole::Material}))};
}

// Gives three columns for a tally, in the order quantity, amount and row marker; run() reads them
// by index. The CASE has no ELSE, so a row outside the tally yields Null, which SQL aggregates
// skip.
QList<StockBook::Extra> tallyExtras(const Tally &t)
{
    // Opening stock is counted by size, so a row of -5 adds 5 to the sales quantity.
    const QString quantity =
        QStringLiteral("(CASE WHEN djlx = ? THEN abs(shpsl) ELSE shpsl END)");
    const VariantList qp = words({VoucherType::OpeningStock});
    auto extra = [&](const QString &value, const VariantList &valueParams) {
        // The condition's placeholders stand before those of the value in the text, so its
        // parameters go first.
        return StockBook::Extra{QStringLiteral("(CASE WHEN %1 THEN %2 END)").arg(t.rows.sqlText(), value),
                                t.rows.params() + valueParams};
    };
    return {extra(quantity, qp), extra(StockBook::signedAmountSql(), {}), extra(QStringLiteral("1"), {})};
}

} // namespace

// An aggregate without GROUP BY returns a single row even from an empty table, so the callback
// stops after the first.
qint64 lastLedgerRow(Connection &cn)
{
    qint64 last = 0;
    cn.forEachRow(QStringLiteral("SELECT max(rowid) FROM warehouse"), {}, [&](const VariantList &r) {
        last = qint64(r.at(0).toNumber());
        return false;
    });
    return last;
}

GoodsFlowReview GoodsFlowReview::run(Connection &cn, const QString &netid, const QString &end)
{
    GoodsFlowReview r;
    r.m_netid = netid;
    r.m_period = ClosingPeriod::review(cn, netid, end);
    r.m_lastRow = lastLedgerRow(cn);
    const UnitScope unit = UnitScope::unit(netid);
    const StockBook::StockVariant &variant = StockBook::goodsReview();

    // One grouped pass: the stock sums, and the period's purchase and sales
    // tallies (closing rows are in neither tally: their carried totals are
    // read below).
    const QList<StockBook::Extra> extras = tallyExtras(purchaseTally()) + tallyExtras(salesTally());
    const QList<StockBook::Sums> sums =
        StockBook::sums(cn, variant, r.m_period.from(unit, StockBook::kinds(variant)), extras);

    // The running totals the previous closing's rows carry.
    struct Carried
    {
        RunningTotal purchases, sales;
        // The flags tell a total that adds up to zero, say +5 and -5, from one that was not there
        // at all.
        bool hasPurchases = false, hasSales = false;
    };
    QHash<QString, Carried> carried;
    const Condition closingRows =
        r.m_period.closing(unit, Condition::equals(QStringLiteral("djlx"), word(VoucherType::GoodsClosing)));
    cn.forEachRow(QStringLiteral("SELECT ifnull(hpbm, ''), ifnull(hpmc, ''), ifnull(hpgg, ''), ifnull(ckmc, ''), "
                                 "ifnull(ph, ''), ifnull(hpmaindw, ''), fkfs, fkje, fylx, fyje FROM warehouse WHERE %1")
                      .arg(closingRows.sqlText()),
                  closingRows.params(), [&](const VariantList &row) {
                      QStringList key;
                      // The first six columns stand in the order of GoodsBalance::key, so folding
                      // a balance's key finds its carried totals.
                      for (int i = 0; i < 6; ++i)
                          key << row.at(i).toText();
                      Carried &c = carried[foldedKey(key)];
                      // The carried quantities are read as text, from fkfs for purchases and fylx
                      // for sales, and their amounts as numbers, from fkje and fyje.
                      const double pq = vb::Val(row.at(6).toText()), pa = row.at(7).toNumber();
                      const double sq = vb::Val(row.at(8).toText()), sa = row.at(9).toNumber();
                      // A pair of zeros counts as no carried total. Rows whose keys differ in case
                      // alone fold to one entry and are added up there.
                      if (pq != 0 || pa != 0) {
                          c.hasPurchases = true;
                          c.purchases.quantity += pq;
                          c.purchases.amount += pa;
                      }
                      if (sq != 0 || sa != 0) {
                          c.hasSales = true;
                          c.sales.quantity += sq;
                          c.sales.amount += sa;
                      }
                      return true;
                  });

    // The expiry of each batch: its newest inbound row of the period (the
    // previous closing's rows, the oldest, carry the one they found).
    struct Expiry
    {
        double days = 0;
        QString day;
    };
    QHash<QString, Expiry> expiries;
    {
        using namespace VoucherType;
        // The first condition picks the inbound kinds; the second narrows three of them, keeping
        // opening stock with hpsl above zero and, of assembly and splitting, just the product
        // rows.
        const Condition inbound =
            Condition::in(QStringLiteral("djlx"), words({Purchase, SaleReturn, TransferIn, StocktakeSurplus, GoodsClosing,
                                                         OpeningStock, Assembly, Splitting})) &&
            Condition::sql(QStringLiteral("(djlx NOT IN (?, ?, ?) OR (djlx = ? AND hpsl > 0) OR "
                                          "(djlx <> ? AND trim(cklx) = ?))"),
                           words({OpeningStock, Assembly, Splitting, OpeningStock, OpeningStock, LineRole::Product}));
        const Condition rows = r.m_period.from(unit, inbound);
        // SQLite takes the bare columns hpcxq and hpyxq from the row that holds max(djrq). This
        // holds because max() is the sole aggregate; adding a min() or a second max() would leave
        // their source row undefined.
        cn.forEachRow(QStringLiteral("SELECT ifnull(hpbm, '') COLLATE NOCASE AS a, ifnull(hpmc, '') COLLATE NOCASE AS b, "
                                     "ifnull(ph, '') COLLATE NOCASE AS c, max(djrq), hpcxq, hpyxq FROM warehouse "
                                     "WHERE %1 GROUP BY a, b, c")
                          .arg(rows.sqlText()),
                      rows.params(), [&](const VariantList &row) {
                          Expiry e;
                          e.days = row.at(4).toNumber();
                          const Variant day = row.at(5);
                          // The day may be stored as a date or as text. Text that is no date gives
                          // an empty expiry, the same as Null.
                          if (day.type() == Variant::Type::Date)
                              e.day = vb::dayText(day.toDate().date());
                          else if (!day.isEmptyOrNull())
                              e.day = vb::IsDate(day.toText()) ? vb::dayText(vb::parseDate(day.toText()).date())
                                                              : QString();
                          expiries.insert(foldedKey({row.at(0).toText(), row.at(1).toText(), row.at(2).toText()}), e);
                          return true;
                      });
    }

    for (const StockBook::Line &l : StockBook::book(variant, sums)) {
        GoodsBalance b;
        b.key = l.key.texts();
        b.quantity = l.stock;
        b.cost = l.cost;
        b.book = l.book;
        b.value = l.value;
        b.outOnly = l.outOnly;
        // value() returns a default entry for an item the previous closing did not carry: zero
        // totals and both flags false.
        const Carried c = carried.value(foldedKey(b.key));
        const QList<double> &e = l.sums.extras;
        // The row count decides whether a total exists, not its size. With 10 carried and 5 bought
        // in the period the total is 15; with neither, the optional stays empty.
        if (e.at(2) > 0 || c.hasPurchases)
            b.purchases = RunningTotal{c.purchases.quantity + e.at(0), c.purchases.amount + e.at(1)};
        // Unlike purchases and sales, the inbound total comes whole from the cost sums and nothing
        // from carried is added.
        if (l.sums.costRows > 0)
            b.inbound = RunningTotal{l.sums.costQty, l.sums.costAmount};
        if (e.at(5) > 0 || c.hasSales)
            b.sales = RunningTotal{c.sales.quantity + e.at(3), c.sales.amount + e.at(4)};
        // Expiries are kept per code, name and batch, which are parts 0, 1 and 4 of the six-part
        // key, so lines of one batch in different warehouses share an entry.
        const Expiry x = expiries.value(foldedKey({b.key.at(0), b.key.at(1), b.key.at(4)}));
        b.urgeDays = x.days;
        b.expiry = x.day;
        r.m_balances << b;
    }
    return r;
}

DetailRows GoodsFlowReview::vouchers(Connection &cn, const QStringList &key) const
{
    const StockBook::StockVariant &variant = StockBook::goodsReview();
    Condition own = StockBook::kinds(variant);
    // A key shorter than the variant's drops the conditions for its missing parts, and an empty
    // key would match every item. Callers must keep an empty key away.
    for (int i = 0; i < variant.key.size() && i < key.size(); ++i)
        own = own && textEquals(variant.key.at(i), key.at(i));
    // With a bound of 500, a voucher row entered later as 501 stays out of the list, although its
    // date may lie in the period.
    own = own && Condition::sql(QStringLiteral("rowid <= ?"), {m_lastRow});
    return detail(cn,
                  {"djrq", "djlx", "djbm", "ckmc", "hpmc", "ph", "shpsl", "shpje", "hpdw", "zymc", "djid", "netid", "cklx",
                   "dwmc"},
                  QStringLiteral("djrq, djlx, djbm, ckmc, hpmc, ph, total(hpsl), total(hpje), hpdw, zymc, djid, '', "
                                 "cklx, dwmc"),
                  m_period.from(UnitScope::unit(m_netid), own),
                  QStringLiteral("GROUP BY djrq, djlx, djbm, ckmc, hpmc, ph, hpdw, zymc, djid, cklx, dwmc "
                                 "ORDER BY djrq DESC"));
}

MoneyFlowReview MoneyFlowReview::run(Connection &cn, const QString &netid, const QString &end)
{
    using namespace VoucherType;
    MoneyFlowReview r;
    r.m_netid = netid;
    r.m_period = ClosingPeriod::review(cn, netid, end);
    r.m_lastRow = lastLedgerRow(cn);
    const UnitScope unit = UnitScope::unit(netid);

    // Partners' side: purchases and payments positive; purchase returns,
    // sales and receipts negative; opening balances and carried balances as
    // stored.
    const QString negated = QStringLiteral("djlx IN (?, ?, ?)");
    const VariantList negatedTypes = words({PurchaseReturn, Sale, Receipt});
    const Condition all = r.m_period.from(
        unit, Condition::in(QStringLiteral("djlx"), words({Purchase, PurchaseReturn, Sale, SaleReturn, MoneyClosing,
                                                           Payment, Receipt, OpeningBalance})));
    // The order is that of the query text: the goods sign, the four money kinds, the money sign,
    // then the WHERE clause.
    VariantList params = negatedTypes + words({Payment, Receipt, OpeningBalance, MoneyClosing}) + negatedTypes;
    params += all.params();
    QHash<QString, int> at;
    cn.forEachRow(QStringLiteral("SELECT dwmc, kmzc, kmmc, total(CASE WHEN %1 THEN -hpje ELSE hpje END), "
                                 "total(CASE WHEN djlx IN (?, ?, ?, ?) THEN (CASE WHEN %1 THEN -fkje ELSE fkje END) END) "
                                 "FROM warehouse WHERE %2 GROUP BY kmzc, kmmc, dwmc ORDER BY kmzc, kmmc, dwmc")
                      .arg(negated, all.sqlText()),
                  params, [&](const VariantList &row) {
                      PartnerBalance b;
                      b.dwmc = row.at(0);
                      b.kmzc = row.at(1);
                      b.kmmc = row.at(2);
                      b.goods = row.at(3).toNumber();
                      b.money = row.at(4).toNumber();
                      // The index is taken before the balance is appended, so it is the place the
                      // balance is about to get.
                      at.insert(groupKey({b.dwmc, b.kmzc, b.kmmc}), int(r.m_balances.size()));
                      r.m_balances << b;
                      return true;
                  });

    // Each goods voucher's payment once.
    const Condition goods =
        r.m_period.from(unit, Condition::in(QStringLiteral("djlx"), words({Purchase, PurchaseReturn, Sale, SaleReturn})));
    // A payment stands on every line of its voucher: three lines with fkje 50 must count 50, not
    // 150. DISTINCT removes the repeats, while djid keeps two vouchers with equal payments apart.
    cn.forEachRow(QStringLiteral("SELECT dwmc, kmzc, kmmc, total(p) FROM (SELECT DISTINCT dwmc, kmzc, kmmc, djid, "
                                 "CASE WHEN %1 THEN -fkje ELSE fkje END AS p FROM warehouse WHERE %2) "
                                 "GROUP BY kmzc, kmmc, dwmc")
                      .arg(negated, goods.sqlText()),
                  negatedTypes + goods.params(), [&](const VariantList &row) {
                      const auto it = at.constFind(groupKey({row.at(0), row.at(1), row.at(2)}));
                      if (it != at.constEnd())
                          r.m_balances[it.value()].paid = row.at(3).toNumber();
                      return true;
                  });

    for (PartnerBalance &b : r.m_balances) {
        const double a = b.paid + b.money;
        // Compared in cents.
        if (vb::roundHalfAway(b.goods, 2) >= vb::roundHalfAway(a, 2)) {
            b.payable = b.goods - b.money - b.paid;
            b.receivable = 0;
        } else {
            b.receivable = a - b.goods;
            b.payable = 0;
        }
    }
    return r;
}

// Two passes put the goods lines of all partners before the money lines. With goods 100 and paid
// plus money 30, the two lines give -100 and 30 as ysje minus yfje, together -70, an amount
// payable.
QList<MoneyClosingLine> MoneyFlowReview::closingSource() const
{
    QList<MoneyClosingLine> out;
    for (const PartnerBalance &b : m_balances)
        out << MoneyClosingLine{b.dwmc, b.kmzc, b.kmmc, QString(), 0, b.goods};
    for (const PartnerBalance &b : m_balances)
        out << MoneyClosingLine{b.dwmc, b.kmzc, b.kmmc, QStringLiteral("款项名称"), b.paid + b.money, 0};
    return out;
}

DetailRows MoneyFlowReview::vouchers(Connection &cn, const QString &partner) const
{
    using namespace VoucherType;
    // The kinds must stay the same as those run() reads, or the list would no longer explain the
    // balance.
    Condition own = Condition::in(QStringLiteral("djlx"), words({Purchase, PurchaseReturn, Sale, SaleReturn, MoneyClosing,
                                                                 Payment, Receipt, OpeningBalance}));
    own = own && (partner.isEmpty() ? Condition::isEmpty(QStringLiteral("dwmc"))
                                    : Condition::equals(QStringLiteral("dwmc"), partner)) &&
          Condition::sql(QStringLiteral("rowid <= ?"), {m_lastRow});
    // hpje is summed over a voucher's lines, while fkje is a grouping column, so a payment
    // repeated on those lines shows once.
    return detail(cn, {"djrq", "djlx", "dwmc", "hjhpje", "fkje", "djbm", "djid", "ckmc", "zymc"},
                  QStringLiteral("djrq, djlx, dwmc, total(hpje), fkje, djbm, djid, ckmc, zymc"),
                  m_period.from(UnitScope::unit(m_netid), own),
                  QStringLiteral("GROUP BY djrq, djlx, dwmc, fkje, zymc, djbm, djid, ckmc ORDER BY djrq DESC"));
}

} // namespace MonthEnd
