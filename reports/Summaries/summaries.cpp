/*
 * Turns voucher lines of `warehouse` into the figures and row tables of the summary reports. Each
 * engine builds a Condition from its filter, runs a grouped or plain query with it and shapes the
 * rows in memory, rounding the sums of doubles to the cent before they are shown. PartnerBalances
 * does the reading in compute(), which keeps the rows that summary() and detail() later draw on.
 * Overview first collects sums by month and type, from the day sums or from the ledger rows, and
 * both ways end in fromMonths(), which fills the boxes and adds the stock value.
 */
#include "summaries.h"
#include "ledgerdays.h"

#include "common/stockbook.h"
#include "common/vouchertypes.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/vbhelpers.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace Summaries {

namespace {

using mOften::ClosingPeriod;

// The literals hold Chinese text in UTF-8; read as Latin-1 they would match no stored voucher
// type.
QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

VariantList words(std::initializer_list<const char *> list)
{
    VariantList out;
    for (const char *w : list)
        out << word(w);
    return out;
}

// Splits at the bare comma and trims nothing, so the list must be written without blanks, or later
// lookups by name miss.
QStringList fieldList(const char *fields)
{
    return QString::fromLatin1(fields).split(QLatin1Char(','));
}

// The rows of a query, each value as read.
Table read(Connection &cn, const char *fields, const QString &sql, const VariantList &params)
{
    // The names are put on the columns by position alone: `fields` must list them in the order of
    // the SELECT.
    Table t{fieldList(fields), {}};
    cn.forEachRow(sql, params, [&](const VariantList &row) {
        t.rows << row;
        return true;
    });
    return t;
}

// A text column compared trimmed, Null as the empty text.
Condition trimmedEquals(const char *column, const QString &text)
{
    // ifnull stands inside trim so that an empty text also finds the rows whose column is Null; a
    // plain comparison with Null would drop them.
    return Condition::sql(TextRule::sql(QStringLiteral("trim(ifnull(%1, ''))").arg(QString::fromLatin1(column)))
                              + QStringLiteral(" = ?"),
                          {text.trimmed()});
}

// The last second of the end day, so that a closing made during that day still lies within the
// range; an open end gives an empty text.
QString endMoment(const QDate &end)
{
    return end.isValid() ? end.toString(QStringLiteral("yyyy-MM-dd 23:59:59")) : QString();
}

qint64 cents(double x)
{
    // llround, not a cast: 1.15 * 100 is 114.99999999999999 in binary, which a cast would cut to
    // 114 cents.
    return qint64(std::llround(vb::roundHalfAway(x, 2) * 100));
}

// An amount to the cent: a sum of doubles carries binary noise
// ("972087.170000005") that none of the amounts it adds has, and the grids
// show a number with 15 significant digits.
double money(double x)
{
    return vb::roundHalfAway(x, 2);
}

// Each name must be a field of the table, since field() gives -1 for an unknown one and that is
// used as an index. Empty and Null values stay as they are and do not turn into 0.
void roundAmounts(Table &t, std::initializer_list<const char *> fields)
{
    for (const char *f : fields) {
        const int at = t.field(QString::fromLatin1(f));
        for (VariantList &r : t.rows)
            if (!r.at(at).isEmptyOrNull())
                r[at] = money(r.at(at).toNumber());
    }
}

} // namespace

// A blank text gives an invalid day, which the filters take as an open end.
QDate dayOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDate();
    return vb::parseDate(t).date();
}

Condition dateFilter(const QDate &start, const QDate &end)
{
    return Condition::dateRange(QStringLiteral("djrq"), start, end);
}

// ---- expense and general income ------------------------------------------

Table typeSummary(Connection &cn, const TypeFilter &f)
{
    Condition c = Condition::equals(QStringLiteral("djlx"), f.voucherType) && UnitScope::unit(f.netid).condition();
    // A blank type box adds no condition. Passing it to trimmedEquals would instead select the
    // lines that have no type.
    if (!f.type.trimmed().isEmpty())
        c &= trimmedEquals("fylx", f.type);
    c &= dateFilter(f.start, f.end);
    // Grouping by the ifnull expression puts Null and empty types in one row, and total() gives 0
    // where sum() would give Null for a group with Null amounts alone.
    Table t = read(cn, "fylx,djlx,hjfyje",
                   QStringLiteral("SELECT ifnull(fylx, ''), djlx, total(fyje) FROM warehouse WHERE %1 GROUP BY 1, 2")
                       .arg(c.sqlText()),
                   c.params());
    roundAmounts(t, {"hjfyje"});
    return t;
}

// Here a blank type is a real choice: it lists the lines without a type, the ones behind the
// summary's empty row, and not every type.
Table typeDetail(Connection &cn, const QString &voucherType, const QString &netid, const QString &type)
{
    const Condition c = Condition::equals(QStringLiteral("djlx"), voucherType.trimmed()) &&
                        UnitScope::unit(netid).condition() && trimmedEquals("fylx", type);
    return read(cn, "djrq,fylx,zymc,fyje,fkfs,fkje,djlx,djid,djbm,myid,netid,bz",
                QStringLiteral("SELECT djrq, fylx, zymc, fyje, fkfs, fkje, djlx, djid, djbm, myid, netid, bz "
                               "FROM warehouse WHERE %1 ORDER BY djrq")
                    .arg(c.sqlText()),
                c.params());
}

// ---- fixed assets ---------------------------------------------------------

Table assetSummary(Connection &cn, const AssetFilter &f)
{
    using namespace VoucherType;
    // The three kinds are read together; the query below then splits them into purchases and the
    // rest.
    Condition c = Condition::in(QStringLiteral("djlx"), words({AssetPurchase, AssetSale, Depreciation})) &&
                  UnitScope::unit(f.netid).condition();
    if (!f.asset.trimmed().isEmpty())
        c &= trimmedEquals("zcmc", f.asset);
    c &= dateFilter(f.start, f.end);
    // One name's sums on one side, either bought or gone out.
    struct Side
    {
        QString name;
        double qty = 0, amount = 0;
    };
    QList<Side> bought, out;
    // `djlx = ?` is 1 for purchases and 0 for sales and depreciation alike, so a name has at most
    // two groups: one bought, one out. Its parameter stands first in the list because its
    // placeholder comes before those of the WHERE clause.
    cn.forEachRow(QStringLiteral("SELECT ifnull(zcmc, ''), djlx = ?, total(hpsl), total(fyje) FROM warehouse "
                                 "WHERE %1 GROUP BY 1, 2")
                      .arg(c.sqlText()),
                  VariantList{word(AssetPurchase)} + c.params(), [&](const VariantList &r) {
                      Side s{r.at(0).toText(), r.at(2).toNumber(), r.at(3).toNumber()};
                      (r.at(1).toNumber() != 0 ? bought : out) << s;
                      return true;
                  });
    // Pair by name; an absent side counts 0.
    QHash<QString, int> outAt;
    for (int i = 0; i < out.size(); ++i)
        outAt.insert(out.at(i).name, i);
    // Marks the outgoing sides already set off against a purchase; those left over get rows of
    // their own below.
    QList<bool> paired(out.size(), false);
    Table t{fieldList("zcmc,hpsl,fyje"), {}};
    for (const Side &b : std::as_const(bought)) {
        double qty = b.qty, amount = b.amount;
        const auto it = outAt.constFind(b.name);
        if (it != outAt.constEnd()) {
            // For example 5 bought for 1000 and 2 gone out for 300 leave a quantity of 3 and an
            // amount of 700.
            qty -= out.at(*it).qty;
            amount -= out.at(*it).amount;
            paired[*it] = true;
        }
        t.rows << VariantList{b.name, qty, amount};
    }
    // Names without a purchase show as negative figures. The subtraction from 0.0 keeps a zero
    // plain, where a unary minus would make it -0.0.
    for (int i = 0; i < out.size(); ++i)
        if (!paired.at(i))
            t.rows << VariantList{out.at(i).name, 0.0 - out.at(i).qty, 0.0 - out.at(i).amount};
    // The amount alone is rounded; a quantity may have more than two decimals.
    roundAmounts(t, {"fyje"});
    return t;
}

Table assetDetail(Connection &cn, const QString &netid, const QString &asset)
{
    using namespace VoucherType;
    const Condition c = Condition::in(QStringLiteral("djlx"), words({AssetPurchase, AssetSale, Depreciation})) &&
                        UnitScope::unit(netid).condition() && trimmedEquals("zcmc", asset);
    return read(cn, "djrq,zcmc,djlx,hpsl,fyje,zymc,fkfs,hpxx,djbm,fkje,djid,myid,zybm,netid,dwmc,dwbm,bz",
                QStringLiteral("SELECT djrq, zcmc, djlx, hpsl, fyje, zymc, fkfs, hpxx, djbm, fkje, djid, myid, zybm, "
                               "netid, dwmc, dwbm, bz FROM warehouse WHERE %1 ORDER BY djrq")
                    .arg(c.sqlText()),
                c.params());
}

// ---- partners --------------------------------------------------------------

const char PartnerBalances::TotalRow[] = "  合 计  ";

// Walks the ordered groups once and keeps a running net for the current partner. The comparisons
// with the row before rest on the ORDER BY: change the one and the other must follow.
PartnerBalances PartnerBalances::compute(Connection &cn, const PartnerFilter &f)
{
    using namespace VoucherType;
    const QStringList goodsKinds = {word(Purchase), word(PurchaseReturn), word(Sale), word(SaleReturn)};
    QStringList moneyKinds = {word(Payment), word(Receipt), word(OpeningBalance)};
    // With a start date the range's rows count, the closing rows not;
    // without, each unit from its newest closing at or before the end on.
    if (!f.start.isValid())
        moneyKinds << word(MoneyClosing);
    VariantList kinds;
    for (const QString &k : goodsKinds + moneyKinds)
        kinds << k;
    Condition own = Condition::in(QStringLiteral("djlx"), kinds);
    if (!f.partner.trimmed().isEmpty())
        own &= trimmedEquals("dwmc", f.partner);
    // The end date binds in both cases below; with no start, the lower bound comes from the unit's
    // closing.
    own &= dateFilter(f.start, f.end);
    const Condition rows = f.start.isValid()
                               ? f.unit.condition() && own
                               : ClosingPeriod::newestWithin(cn, QString(), endMoment(f.end)).from(f.unit, own);

    // Grouped and ordered by partner, then by the detail's columns, the
    // unit last: the groups of one voucher are adjacent, and so are those
    // that differ only by their unit (one row of the detail). Read in one
    // pass: each partner's N, and its detail oldest first.
    const QSet<QString> negated = {word(PurchaseReturn), word(Sale), word(Receipt)};
    // Built after the closing kind may have been added, so closing rows, when they are read, count
    // as money rows.
    const QSet<QString> moneyTypes(moneyKinds.begin(), moneyKinds.end());
    PartnerBalances out;
    // The keys of the group before, from which a change of partner, voucher or detail row is seen.
    struct Before
    {
        QString partner, djrq, djlx, djbm, djid, ckmc, cklx;
        double fkje = 0;
    } before;
    // Needed because a partner's name may be empty: the first group would then equal the blank
    // `before` and no partner would be opened.
    bool first = true;
    // The payments seen in the current voucher (unit, amount).
    QList<std::pair<QString, double>> paid;
    double n = 0;
    // Stores the running net, to the cent, in the partner just finished. It runs at each change of
    // partner and once more after the last row, and does nothing while there is no partner yet.
    auto close = [&] {
        if (!out.m_partners.isEmpty())
            out.m_partners.last().net = double(cents(n)) / 100.0;
    };
    // fkje is a grouping key, so a group holds lines with the same payment and count(*) tells how
    // many. Three receipt lines of 50 with equal keys arrive as one group with 3 lines and count
    // 150.
    cn.forEachRow(QStringLiteral("SELECT ifnull(dwmc, ''), djrq, djlx, ifnull(djbm, ''), ifnull(djid, ''), "
                                 "ifnull(ckmc, ''), ifnull(fkje, 0), ifnull(cklx, ''), ifnull(netid, ''), total(hpje), "
                                 "count(*) FROM warehouse WHERE %1 GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9 "
                                 "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8, 9")
                      .arg(rows.sqlText()),
                  rows.params(), [&](const VariantList &r) {
                      const QString partner = r.at(0).toText(), djrq = r.at(1).toText(), djlx = r.at(2).toText(),
                                    djbm = r.at(3).toText(), djid = r.at(4).toText(), ckmc = r.at(5).toText(),
                                    cklx = r.at(7).toText(), netid = r.at(8).toText();
                      const double fkje = r.at(6).toNumber(), hpje = r.at(9).toNumber();
                      const int lines = int(r.at(10).toNumber());
                      const bool newPartner = first || before.partner != partner;
                      if (newPartner) {
                          // Closes the old partner before the new one is appended, since close()
                          // writes to the last in the list.
                          close();
                          out.m_partners << Partner{partner, 0.0, {}};
                          n = 0;
                      }
                      const bool newVoucher = newPartner || before.djrq != djrq || before.djlx != djlx ||
                                              before.djbm != djbm || before.djid != djid;
                      // Equal payments on two different vouchers both count, so the list must
                      // start empty for each voucher.
                      if (newVoucher)
                          paid.clear();
                      const double sign = negated.contains(djlx) ? -1.0 : 1.0;
                      // The goods amount enters against its sign. A sale of 100 with 30 paid has
                      // sign -1: the net rises by 100 here and falls by 30 below, leaving 70
                      // receivable; a later receipt of 70 brings it to 0.
                      n -= sign * hpje; // G
                      if (moneyTypes.contains(djlx)) {
                          n += sign * fkje * lines; // M: every line
                      } else if (!paid.contains(std::pair<QString, double>(netid, fkje))) {
                          // P: a goods voucher's payment stands on each of its lines.
                          paid << std::pair<QString, double>(netid, fkje);
                          n += sign * fkje;
                      }
                      // The detail: groups that differ only by their unit are one row.
                      QList<VariantList> &detail = out.m_partners.last().rows;
                      if (!newVoucher && before.ckmc == ckmc && before.fkje == fkje && before.cklx == cklx) {
                          VariantList &last = detail.last();
                          // Index 4 is the goods amount. The unit's groups are adjacent because
                          // netid is last in the order, so adding to the last row is enough.
                          last[4] = last.at(4).toNumber() + hpje;
                      } else {
                          // The order of these values is that of the field names in detail().
                          detail << VariantList{djrq, djlx, djbm, ckmc, hpje, djid, cklx, fkje};
                      }
                      before = Before{partner, djrq, djlx, djbm, djid, ckmc, cklx, fkje};
                      first = false;
                      return true;
                  });
    // The last partner has no successor to close it.
    close();
    // The goods amounts to the cent.
    for (Partner &p : out.m_partners)
        for (VariantList &row : p.rows)
            row[4] = money(row.at(4).toNumber());
    return out;
}

// The totals are added in whole cents, so the last row equals the sum of the rows shown above it.
// Nets of 70 and -20.5 give 70 receivable and 20.5 payable, not set off against each other.
// Without partners the total row still stands, with zeros.
Table PartnerBalances::summary() const
{
    Table t{fieldList("dwmc,ysje,yfje"), {}};
    qint64 receivable = 0, payable = 0;
    for (const Partner &p : m_partners) {
        const double ys = p.net > 0 ? p.net : 0.0, yf = p.net < 0 ? -p.net : 0.0;
        receivable += cents(ys);
        payable += cents(yf);
        t.rows << VariantList{p.name, ys, yf};
    }
    t.rows << VariantList{word(TotalRow), double(receivable) / 100.0, double(payable) / 100.0};
    return t;
}

Table PartnerBalances::detail(const QString &partner) const
{
    // Trimmed on both sides, so names that differ only by outer blanks give one detail.
    const QString wanted = partner.trimmed();
    Table t{fieldList("djrq,djlx,djbm,ckmc,hjhpje,djid,cklx,fkje"), {}};
    // Newest first: the partners' rows (a name may be stored with blanks
    // apart) in turn, then all of them reversed.
    for (const Partner &p : m_partners)
        if (p.name.trimmed() == wanted)
            t.rows += p.rows;
    std::reverse(t.rows.begin(), t.rows.end());
    return t;
}

// ---- company overview ------------------------------------------------------

// A row of type, month, hpje, fkje, fyje and the once-paid amount.
bool Overview::addMonthRow(MonthSums &into, const VariantList &r)
{
    // Creates the entry with zeros at its first use. The sums are added, not assigned, because one
    // type and month can arrive more than once, from both halves of the ledger query.
    TypeSums &s = into[r.at(1).toText()][r.at(0).toText()];
    s.hpje += r.at(2).toNumber();
    s.fkje += r.at(3).toNumber();
    s.fyje += r.at(4).toNumber();
    s.once += r.at(5).toNumber();
    return true;
}

// The overview's sums of the ledger rows of `range`, by type and month: one
// grouped pass, the paid amount of the once-kinds per distinct voucher.
void Overview::ledgerMonths(Connection &cn, const Condition &range, MonthSums &into)
{
    // The first half sums each line, the second the distinct payments, and each puts 0 in the
    // other's columns. A voucher of three lines that each carry a payment of 200 gives fkje 600
    // and once 200. The parameters follow in the order of the halves.
    const Condition c = Condition::in(QStringLiteral("djlx"), LedgerDays::kinds()) && range;
    const Condition c2 = Condition::in(QStringLiteral("djlx"), LedgerDays::onceKinds()) && range;
    cn.forEachRow(QStringLiteral("SELECT djlx, substr(djrq, 1, 7), total(hpje), total(fkje), total(fyje), 0 "
                                 "FROM warehouse WHERE %1 GROUP BY 1, 2 "
                                 "UNION ALL SELECT djlx, m, 0, 0, 0, total(fkje) FROM (SELECT DISTINCT djlx, "
                                 "substr(djrq, 1, 7) AS m, netid, djid, fkje FROM warehouse WHERE %2) GROUP BY 1, 2")
                      .arg(c.sqlText(), c2.sqlText()),
                  c.params() + c2.params(), [&](const VariantList &r) { return addMonthRow(into, r); });
}

// The same sums from the ledger's day sums of the days of `days`, the
// month `skipped` left out.
void Overview::dayMonths(Connection &cn, const Condition &days, const QString &skipped, MonthSums &into)
{
    // The skipped month is the one already summed from the ledger rows; without this it would
    // count twice.
    Condition c = days;
    if (!skipped.isEmpty())
        c &= Condition::sql(QStringLiteral("substr(day, 1, 7) <> ?"), {skipped});
    cn.forEachRow(QStringLiteral("SELECT djlx, substr(day, 1, 7), total(hpje), total(fkje), total(fyje), total(once) "
                                 "FROM Zj_LedgerDays WHERE %1 GROUP BY 1, 2")
                      .arg(c.sqlText()),
                  c.params(), [&](const VariantList &r) { return addMonthRow(into, r); });
}

Overview Overview::compute(Connection &cn, const OverviewFilter &f)
{
    // The days of the range from the day sums; the start's month, where a
    // voucher's lines may lie on both sides of the start, from the ledger
    // rows. Day sums that cannot be brought in step now (the database busy
    // with another writer) leave every sum to the ledger rows.
    try {
        // Must come before the first read of the day sums, as it may rebuild them.
        LedgerDays::ensure(cn);
    } catch (const DataError &) {
        return computeFromLedger(cn, f);
    }
    MonthSums byMonth;
    QString startMonth;
    // With a start on 10 March and an end on 31 May, the ledger rows give 10 to 31 March and the
    // day sums April and May. An open start cuts through no voucher, so startMonth stays empty and
    // no month is skipped.
    if (f.start.isValid()) {
        startMonth = f.start.toString(QStringLiteral("yyyy-MM"));
        ledgerMonths(cn,
                     f.unit.condition() && dateFilter(f.start, f.end) &&
                         Condition::sql(QStringLiteral("substr(djrq, 1, 7) = ?"), {startMonth}),
                     byMonth);
    }
    dayMonths(cn, f.unit.condition() && Condition::dateRange(QStringLiteral("day"), f.start, f.end), startMonth,
              byMonth);
    return fromMonths(cn, f, byMonth);
}

// Needs no split at the start's month: the distinct payments are taken from the rows of the range
// itself.
Overview Overview::computeFromLedger(Connection &cn, const OverviewFilter &f)
{
    MonthSums byMonth;
    ledgerMonths(cn, f.unit.condition() && dateFilter(f.start, f.end), byMonth);
    return fromMonths(cn, f, byMonth);
}

// The last step of both ways of computing, so that their figures can differ only by the month sums
// given in.
Overview Overview::fromMonths(Connection &cn, const OverviewFilter &f, const MonthSums &byMonth)
{
    using namespace VoucherType;
    Overview o;
    for (auto m = byMonth.cbegin(); m != byMonth.cend(); ++m) {
        // A type without rows in the month gives zeros, so the sums below need no test for it.
        const auto s = [&](const char *type) { return m->value(word(type)); };
        const double sales = s(Sale).hpje;
        // Goods, income and expense vouchers count `once`, as their payment is repeated on each
        // line; receipts and payments count fkje line by line.
        const double receipts = s(Sale).once + s(PurchaseReturn).once + s(Receipt).fkje + s(Income).once;
        const double payments = s(Purchase).once + s(SaleReturn).once + s(Payment).fkje + s(Expense).once;
        o.m_months.insert(m.key(), {sales, receipts});
        auto &t = o.m_totals;
        t[Sales] += sales;
        t[Purchases] += s(Purchase).hpje;
        t[Receipts] += receipts;
        t[Payments] += payments;
        t[Receivables] += s(Sale).hpje + s(PurchaseReturn).hpje + s(Payment).fkje + s(Income).fyje;
        t[Payables] += s(Purchase).hpje + s(SaleReturn).hpje + s(Receipt).fkje + s(Expense).fyje;
        t[Loss] += s(StocktakeLoss).hpje;
        t[Surplus] += s(StocktakeSurplus).hpje;
        // The qualifier is needed: inside the class the plain name is the box of the same name,
        // not the voucher type.
        t[TransferOut] += s(VoucherType::TransferOut).hpje;
        t[TransferIn] += s(VoucherType::TransferIn).hpje;
        t[SalesReturns] += s(SaleReturn).hpje;
        t[PurchaseReturns] += s(PurchaseReturn).hpje;
    }

    // The stock value: each unit from its newest closing within the range
    // on, its closing rows included; without one, the range's rows.
    const StockBook::StockVariant &variant = StockBook::stockValue();
    // Unlike the partner balances, the search for a closing has a lower bound here: one before the
    // start date is not used.
    const ClosingPeriod period = ClosingPeriod::newestWithin(
        cn, f.start.isValid() ? f.start.toString(QStringLiteral("yyyy-MM-dd")) : QString(), endMoment(f.end));
    const Condition stockRows = period.from(f.unit, StockBook::kinds(variant) && dateFilter(f.start, f.end));
    o.m_totals[StockValue] = StockBook::totalValue(StockBook::book(variant, StockBook::sums(cn, variant, stockRows)));
    return o;
}

// Works in whole numbers to avoid binary noise. For 1 / 3: 100 cents * 10000 / 300 gives 3333,
// shown as 33.33%. The product fits 64 bits while the amount stays below about 9.2e12.
QString Overview::rate(double a, double b)
{
    const qint64 bc = cents(b);
    // Tested after rounding, so a divisor such as 0.004 also gives the empty text and not a
    // division by zero.
    if (bc <= 0)
        return QString();
    const qint64 scaled = cents(a) * 10000;
    qint64 q = scaled / bc;
    // Integer division cuts towards zero, which is upwards for a negative rate: -1 / 3 gives -3333
    // and is taken down to -3334.
    if (scaled % bc != 0 && scaled < 0)
        --q; // rounded down
    return vb::generalNumberText(double(q) / 100.0) + QLatin1Char('%');
}

// The texts stand in the order of Box, so a box's value is its index. The two rates are worked out
// here from other totals; their own places in m_totals are not filled.
QStringList Overview::texts() const
{
    QStringList out;
    for (int b = 0; b < Boxes; ++b) {
        if (b == ReceiptRate)
            out << rate(total(Receipts), total(Receivables));
        else if (b == PaymentRate)
            out << rate(total(Payments), total(Payables));
        else
            out << vb::generalNumberText(money(m_totals.at(size_t(b))));
    }
    return out;
}

QStringList Overview::months(const QString &yearText, bool receipts) const
{
    QStringList out;
    const QString y = yearText.trimmed();
    bool isNumber = false;
    const int year = y.toInt(&isNumber);
    // A number alone is not enough: year 0, for one, has no valid first day.
    if (!isNumber || !QDate(year, 1, 1).isValid() || !vb::IsDate(y + QStringLiteral("-1-1"))) {
        // Still twelve texts, so a caller can fill twelve places without a test.
        for (int m = 0; m < 12; ++m)
            out << QString();
        return out;
    }
    for (int m = 1; m <= 12; ++m) {
        // The key must have the form of the first ten-character day cut to seven, "yyyy-mm", hence
        // the padding with zeros. A month without rows reads as a pair of zeros and shows as 0,
        // not as an empty text.
        const auto v = m_months.value(QStringLiteral("%1-%2").arg(year, 4, 10, QChar('0')).arg(m, 2, 10, QChar('0')));
        out << vb::generalNumberText(money(receipts ? v.second : v.first));
    }
    return out;
}

// Both years are included; an end year before the start year gives an empty list.
QStringList Overview::years(const QDate &start, const QDate &end)
{
    QStringList out;
    if (!start.isValid() || !end.isValid())
        return {QString::number(vb::now().date().year())};
    for (int y = start.year(); y <= end.year(); ++y)
        out << QString::number(y);
    return out;
}

// ---- salesman ---------------------------------------------------------------

namespace {
// Shared by the blank table and the month's table; the SELECT in salesmanMonth() must keep this
// order.
const char SalesFields[] = "djrq,djlx,djid,hpbm,hpmc,hpgg,hpdw,hpsl,hpdj,hpje,hpxx";
const char SalesTotalRow[] = "合  计";
} // namespace

Table salesmanBlank()
{
    Table t{fieldList(SalesFields), {}};
    t.rows << VariantList(t.fields.size());
    return t;
}

Table salesmanMonth(Connection &cn, int year, int month, const QString &salesman)
{
    // Year and month must form a real date. For December, addMonths(1) moves on to January of the
    // next year.
    const QDate first(year, month, 1);
    const Condition c = Condition::equals(QStringLiteral("djlx"), word(VoucherType::Sale)) &&
                        Condition::equals(QStringLiteral("zymc"), salesman) &&
                        Condition::sql(QStringLiteral("djrq >= ? AND djrq < ?"),
                                       {first.toString(QStringLiteral("yyyy-MM-dd")),
                                        first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))});
    Table t = read(cn, SalesFields,
                   QStringLiteral("SELECT djrq, djlx, djid, hpbm, hpmc, hpgg, hpdw, hpsl, hpdj, hpje, hpxx FROM warehouse "
                                  "WHERE %1 ORDER BY djrq")
                       .arg(c.sqlText()),
                   c.params());
    const int name = t.field(QStringLiteral("hpmc")), amount = t.field(QStringLiteral("hpje"));
    // Summed before the blank row and the total row are added, so it covers the sales lines alone.
    double total = 0;
    for (const VariantList &r : std::as_const(t.rows))
        total += r.at(amount).toNumber();
    // Builds both extra rows with empty texts in the other columns. The blank row shows 0 as
    // quantity and price, while the total row has Null there, since it gives no sum for either.
    auto row = [&](const QString &hpmc, double hpje, bool blank) {
        VariantList r(t.fields.size(), Variant(QString()));
        r[name] = hpmc;
        r[amount] = hpje;
        if (blank) {
            r[t.field(QStringLiteral("hpsl"))] = 0.0;
            r[t.field(QStringLiteral("hpdj"))] = 0.0;
        } else {
            for (const char *f : {"hpsl", "hpdj"})
                r[t.field(QString::fromLatin1(f))] = Variant::null();
        }
        return r;
    };
    // The blank row must go in before the total, which is appended in any case; a month without
    // sales thus has two rows.
    if (t.rows.isEmpty())
        t.rows << row(QString(), 0.0, true);
    t.rows << row(word(SalesTotalRow), money(total), false);
    return t;
}

} // namespace Summaries
