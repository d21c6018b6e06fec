#include "periodrows.h"
#include "dealdata.h"
#include "words.h"

#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"


#include <algorithm>

namespace DealData {

namespace {

using mOften::foldCase;
using MonthEnd::Words::word;
using MonthEnd::Words::words;

// The voucher types a grouped pass tells apart, by their place here.
namespace K {
enum {
    Purchase, PurchaseReturn, Sale, SaleReturn, AssetPurchase, AssetSale, Payment, Receipt, OpeningBalance, Expense,
    Income, PrepaidIncurred, PrepaidAmortised, Depreciation, OpeningStock, Journal, StocktakeSurplus, StocktakeLoss,
    Count
};
} // namespace K

const char *const KindWords[K::Count] = {
    VoucherType::Purchase,         VoucherType::PurchaseReturn, VoucherType::Sale,
    VoucherType::SaleReturn,       VoucherType::AssetPurchase,  VoucherType::AssetSale,
    VoucherType::Payment,          VoucherType::Receipt,        VoucherType::OpeningBalance,
    VoucherType::Expense,          VoucherType::Income,         VoucherType::PrepaidIncurred,
    VoucherType::PrepaidAmortised, VoucherType::Depreciation,   VoucherType::OpeningStock,
    VoucherType::Journal,          VoucherType::StocktakeSurplus, VoucherType::StocktakeLoss};

bool oneOf(int kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The goods and asset vouchers, whose lines repeat their payment.
bool paysPerVoucher(int kind)
{
    return oneOf(kind, {K::Purchase, K::PurchaseReturn, K::Sale, K::SaleReturn, K::AssetPurchase, K::AssetSale});
}

} // namespace

QString trimBlanks(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from).toString();
}

QString PeriodRows::kindSql(VariantList &params)
{
    QString kind = QStringLiteral("CASE djlx");
    for (int i = 0; i < K::Count; ++i) {
        kind += QStringLiteral(" WHEN ? THEN %1").arg(i);
        params << word(KindWords[i]);
    }
    return kind + QStringLiteral(" ELSE -1 END");
}

namespace {

// A goods or asset voucher's payment as the ledger's DISTINCT tells it apart
// (quote() keeps Null apart from the empty text, lower() folds the letters
// as the texts compare), and the same on its account.
const char VoucherPaymentSql[] = "lower(quote(djlx) || ',' || quote(netid) || ',' || quote(djrq) || ',' || "
                                 "quote(djbm) || ',' || quote(djid) || ',' || quote(fkje))";
const char AccountPaymentSql[] = "lower(quote(fkfs) || ',' || quote(kmzc) || ',' || quote(kmmc))";
const char AccountsSql[] = "lower(ifnull(kmzc, '')) || char(31) || lower(ifnull(kmmc, '')) || char(31) || "
                           "ifnull(zcbm, '') || char(31) || ifnull(zckmmc, '')";
const char RevenueSql[] = "CASE WHEN hpsl < 0 THEN -hpje ELSE hpje END";

VariantList payingTypes()
{
    return words({VoucherType::Purchase, VoucherType::PurchaseReturn, VoucherType::Sale, VoucherType::SaleReturn,
                  VoucherType::AssetPurchase, VoucherType::AssetSale});
}

} // namespace

QString PeriodRows::rowColumns(VariantList &params)
{
    const VariantList paying = payingTypes();
    params += paying + paying;
    return QStringLiteral("CASE WHEN djlx IN (?, ?, ?, ?, ?, ?) THEN %1 END, %3 || char(30) || CASE WHEN djlx IN "
                          "(?, ?, ?, ?, ?, ?) THEN %1 || char(30) || %2 ELSE '' END, hpje, fyje, fkje, %4")
        .arg(QLatin1String(VoucherPaymentSql), QLatin1String(AccountPaymentSql), QLatin1String(AccountsSql),
             QLatin1String(RevenueSql));
}

PeriodRows::PeriodRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const VariantList &types,
                       Detail detail)
{
    const Condition rows = period.since(unit, Condition::in(QStringLiteral("djlx"), types));
    const bool perVoucher = detail == Detail::PerVoucher;
    VariantList params;
    QString select = kindSql(params);
    if (perVoucher) {
        const VariantList paying = payingTypes();
        params += paying + paying;
        select += QStringLiteral(", CASE WHEN djlx IN (?, ?, ?, ?, ?, ?) THEN %1 END, CASE WHEN djlx IN "
                                 "(?, ?, ?, ?, ?, ?) THEN %2 END, fkje")
                      .arg(QLatin1String(VoucherPaymentSql), QLatin1String(AccountPaymentSql));
    } else {
        select += QStringLiteral(", NULL, NULL, NULL");
    }
    select += QStringLiteral(", %1, total(hpje), total(fyje), total(fkje), total(%2)")
                  .arg(QLatin1String(AccountsSql), QLatin1String(RevenueSql));
    // Per voucher, the groups come ordered by the voucher's columns, its
    // payment and then its account: the groups of one payment are adjacent,
    // and so are those of one payment on one account.
    QString grouped = perVoucher ? QStringLiteral("djlx, netid, djrq, djbm, djid, fkje, fkfs") : QStringLiteral("djlx");
    grouped += QStringLiteral(", kmzc, kmmc, zcbm, zckmmc");
    QString voucherBefore, accountBefore;
    cn.forEachRow(QStringLiteral("SELECT %1 FROM warehouse WHERE %2 GROUP BY %3 ORDER BY %3")
                      .arg(select, rows.sqlText(), grouped),
                  params + rows.params(), [&](const VariantList &r) {
                      Group g;
                      g.kind = int(r.at(Kind).toNumber());
                      if (!r.at(VoucherPayment).isNull()) {
                          const QString payment = r.at(VoucherPayment).toText(),
                                        account = r.at(AccountPayment).toText();
                          g.firstOfVoucher = payment != voucherBefore;
                          g.firstOfAccount = g.firstOfVoucher || account != accountBefore;
                          voucherBefore = payment;
                          accountBefore = account;
                          g.fkje = r.at(Paid).toNumber();
                      }
                      g.setAccounts(r.at(Accounts).toText());
                      g.hpje = r.at(Hpje).toNumber();
                      g.fyje = r.at(Fyje).toNumber();
                      g.fkjeLines = r.at(FkjeLines).toNumber();
                      g.revenue = r.at(Revenue).toNumber();
                      m_groups.push_back(std::move(g));
                      return true;
                  });
}

void PeriodRows::Group::setAccounts(const QString &joined)
{
    accounts = joined;
    qsizetype from = 0;
    for (int i = 0; i < 4; ++i) {
        qsizetype to = i < 3 ? joined.indexOf(QChar(0x1f), from) : joined.size();
        if (to < 0)
            to = joined.size();
        ends[i] = to;
        lengths[i] = to - from;
        from = qMin(to + 1, joined.size());
    }
}

void PeriodRows::addRow(int kind, const VariantList &r, int at)
{
    if (kind < 0)
        return;
    if (m_groupAt.empty())
        m_groupAt.resize(K::Count);
    const QString key = r.at(at + RowGroup).toText();
    QHash<QString, int> &groups = m_groupAt[size_t(kind)];
    auto it = groups.find(key);
    if (it == groups.end()) {
        Group g;
        g.kind = kind;
        const qsizetype accountsEnd = key.indexOf(QChar(0x1e));
        const Variant &voucher = r.at(at + RowVoucher);
        if (!voucher.isNull()) {
            const qsizetype vouchers = m_vouchers.size(), accounts = m_accounts.size();
            m_vouchers.insert(voucher.toText());
            m_accounts.insert(key.mid(accountsEnd + 1));
            g.firstOfVoucher = m_vouchers.size() != vouchers;
            g.firstOfAccount = m_accounts.size() != accounts;
            g.fkje = r.at(at + RowFkje).toNumber(); // each row of the group pays it
        }
        g.setAccounts(key.left(accountsEnd));
        it = groups.insert(key, int(m_groups.size()));
        m_groups.push_back(std::move(g));
    }
    Group &g = m_groups[size_t(*it)];
    g.hpje += r.at(at + RowHpje).toNumber();
    g.fyje += r.at(at + RowFyje).toNumber();
    g.fkjeLines += r.at(at + RowFkje).toNumber();
    g.revenue += r.at(at + RowRevenue).toNumber();
}

double PeriodRows::cashOrBank(const QString &account) const
{
    const QString a = foldCase(account), assets = foldCase(word(Account::AssetRoot)),
                  expenses = foldCase(word(Account::ExpenseRoot));
    double total = 0;
    for (const Group &g : m_groups) {
        if (g.kmmc() != a)
            continue;
        if (paysPerVoucher(g.kind)) {
            // Once per distinct payment of a voucher on the account.
            if ((g.kmzc() == assets || g.kmzc() == expenses) && g.firstOfAccount)
                total += oneOf(g.kind, {K::Purchase, K::SaleReturn, K::AssetPurchase}) ? -g.fkje : g.fkje;
        } else if (g.kind == K::PrepaidIncurred) {
            if (g.kmzc() == expenses)
                total -= g.fkjeLines;
        } else if (g.kmzc() == assets) {
            switch (g.kind) {
            case K::Payment: total -= g.fkjeLines; break;
            case K::Receipt: total += g.fkjeLines; break;
            case K::Expense: total -= g.fyje; break;
            case K::Income: total += g.fyje; break;
            default: break;
            }
        }
    }
    return total;
}

double PeriodRows::partnerNet() const
{
    double total = 0;
    for (const Group &g : m_groups) {
        if (paysPerVoucher(g.kind)) {
            const bool towardsUs = oneOf(g.kind, {K::PurchaseReturn, K::Sale, K::AssetSale});
            // The voucher's payment once, the value of every line (assets
            // at fyje); the partner's side negated for what goes to it.
            if (g.firstOfVoucher)
                total += towardsUs ? -g.fkje : g.fkje;
            const double value = oneOf(g.kind, {K::AssetPurchase, K::AssetSale}) ? g.fyje : g.hpje;
            total -= towardsUs ? -value : value;
        } else if (oneOf(g.kind, {K::Payment, K::Receipt, K::OpeningBalance})) {
            total += g.kind == K::Receipt ? -g.fkjeLines : g.fkjeLines;
        }
    }
    return total;
}

double PeriodRows::prepaid() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (oneOf(g.kind, {K::PrepaidIncurred, K::PrepaidAmortised}))
            total += g.fkjeLines - g.fyje;
    return total;
}

double PeriodRows::fixedAssets() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (oneOf(g.kind, {K::AssetPurchase, K::AssetSale, K::Depreciation}))
            total += g.kind == K::AssetPurchase ? g.fyje : -g.fyje;
    return total;
}

double PeriodRows::openingCapital() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (oneOf(g.kind, {K::OpeningStock, K::OpeningBalance}))
            total += g.hpje + g.fkjeLines;
    return total;
}

double PeriodRows::journal(const QString &root, const QString &account) const
{
    const QString r = foldCase(root), a = foldCase(account.trimmed());
    double debit = 0, credit = 0;
    for (const Group &g : m_groups)
        if (g.kind == K::Journal && foldCase(g.zcbm().toString()) == r && foldCase(trimBlanks(g.zckmmc())) == a) {
            debit += g.fkjeLines;
            credit += g.fyje;
        }
    const bool debitSide = r == foldCase(word(Account::AssetRoot)) || r == foldCase(word(Account::ExpenseRoot));
    return debitSide ? debit - credit : credit - debit;
}

QHash<QString, PeriodRows::Sums> PeriodRows::profitSums() const
{
    QHash<QString, Sums> out;
    for (const Group &g : m_groups) {
        // The account a type's sums go by: amortisation by the account
        // charged, journal lines by class and account, the stocktake and
        // sales whole, the fees by their line's account.
        QString account;
        switch (g.kind) {
        case K::PrepaidAmortised: account = g.kmmc().toString(); break;
        case K::Journal: account = g.zcbm().toString() + QChar(0x1f) + trimBlanks(g.zckmmc()); break;
        case K::StocktakeSurplus:
        case K::StocktakeLoss:
        case K::Sale:
        case K::SaleReturn: break;
        case K::Income:
        case K::Expense:
        case K::Depreciation: account = g.zckmmc().toString(); break;
        default: continue;
        }
        Sums &s = out[foldCase(word(KindWords[g.kind])) + QChar(0x1e) + foldCase(account)];
        s.hpje += g.hpje;
        s.fyje += g.fyje;
        s.fkje += g.fkjeLines;
    }
    return out;
}

double PeriodRows::revenue() const
{
    double total = 0;
    for (const Group &g : m_groups)
        if (g.kind == K::Sale)
            total += g.revenue;
        else if (g.kind == K::SaleReturn)
            total -= g.revenue;
    return total;
}

QList<std::pair<QString, int>> GoodsRows::kinds()
{
    QList<std::pair<QString, int>> out = {{word(VoucherType::Sale), SaleRow},
                                          {word(VoucherType::SaleReturn), ReturnRow},
                                          {word(VoucherType::GoodsClosing), ClosingRow}};
    for (const StockBook::Kind &k : StockBook::stockValue().kinds)
        if (qstrcmp(k.type, VoucherType::Sale) && qstrcmp(k.type, VoucherType::SaleReturn) &&
            qstrcmp(k.type, VoucherType::GoodsClosing))
            out.append({word(k.type), OtherGoods});
    return out;
}

QString GoodsRows::columns(VariantList &params)
{
    // The rows that enter the average are the stock value's (the goods
    // review's are the same ledger kinds).
    const StockBook::StockVariant &review = StockBook::goodsReview(), &stock = StockBook::stockValue();
    QStringList parts;
    for (const QString &c : QStringList{QStringLiteral("netid")} + review.key)
        parts << QStringLiteral("ifnull(%1, '')").arg(Condition::columnSql(c));
    QStringList select = {QStringLiteral("lower(%1)").arg(parts.join(QStringLiteral(" || char(31) || "))),
                          QStringLiteral("djrq")};
    // (The sides' amounts, which the value does not read, are left out.)
    select << StockBook::sideSql(stock, params) << StockBook::quantitySql(stock, params)
           << StockBook::costQuantitySql(stock, params) << StockBook::costAmountSql(stock, params);
    select << QStringLiteral("shpsl") << QStringLiteral("shpdj");
    return select.join(QStringLiteral(", "));
}

GoodsRows::GoodsRows(const ClosingPeriod &period, bool withStock) : m_period(period), m_withStock(withStock) {}

GoodsRows::GoodsRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, bool withStock)
    : GoodsRows(period, withStock)
{
    VariantList params;
    QString kind = QStringLiteral("CASE djlx");
    for (const auto &[type, code] : kinds()) {
        kind += QStringLiteral(" WHEN ? THEN %1").arg(code);
        params << type;
    }
    kind += QStringLiteral(" ELSE -1 END");
    const QString sql = QStringLiteral("SELECT %1, %2 FROM warehouse WHERE %3").arg(kind, columns(params));
    auto read = [&](const Condition &rows) {
        cn.forEachRow(sql.arg(rows.sqlText()), params + rows.params(), [&](const VariantList &r) {
            take(int(r.at(0).toNumber()), r, 1);
            return true;
        });
    };
    const StockBook::StockVariant &stock = StockBook::stockValue();
    if (withStock) {
        read(period.from(unit, StockBook::kinds(stock)));
    } else {
        VariantList costed = words({VoucherType::Sale, VoucherType::SaleReturn});
        for (const StockBook::Kind &k : stock.kinds)
            if (k.cost == StockBook::Cost::Counted && !costed.contains(Variant(word(k.type))))
                costed << word(k.type);
        read(period.since(unit, Condition::in(QStringLiteral("djlx"), costed)));
        if (m_sold)
            read(period.closing(unit, Condition::equals(QStringLiteral("djlx"), word(VoucherType::GoodsClosing))));
    }
    finish();
}

namespace {

// A moment's digits (the first fourteen, padded), for ordering.
qint64 momentOf(const QString &text)
{
    qint64 v = 0;
    int digits = 0;
    for (QChar c : text)
        if (c.isDigit() && digits < 14) {
            v = v * 10 + c.digitValue();
            ++digits;
        }
    for (; digits < 14; ++digits)
        v *= 10;
    return v;
}

} // namespace

void GoodsRows::take(int kind, const VariantList &r, int at)
{
    if (kind < 0)
        return;
    const QString item = r.at(at + CostKey).toText();
    auto it = m_items.find(item);
    if (it == m_items.end()) {
        it = m_items.insert(item, int(m_starts.size()));
        m_starts.push_back(Start{});
        m_stock.push_back(Stock{});
    }
    const size_t at0 = size_t(*it);
    if (m_withStock) {
        const double side = r.at(at + Side).toNumber(), q = r.at(at + Quantity).toNumber();
        Stock &s = m_stock[at0];
        if (side > 0) {
            s.inQty += q;
            ++s.inRows;
        } else if (side < 0) {
            s.outQty += q;
            ++s.outRows;
        }
        const Variant &cq = r.at(at + CostQty);
        if (!cq.isNull()) {
            s.costQty += cq.toNumber();
            s.costAmount += r.at(at + CostAmount).toNumber();
            ++s.costRows;
        }
    }
    const QString when = r.at(at + Moment).toText();
    if (kind == ClosingRow) {
        // A goods closing row: the start of its item when it is its unit's
        // closing at the bound (the item's first field is its unit).
        if (when == m_period.bound(item.left(item.indexOf(QChar(0x1f))))) {
            m_starts[at0].qty += r.at(at + Shpsl).toNumber();
            m_starts[at0].amount += r.at(at + Shpdj).toNumber();
        }
        return;
    }
    const qint64 moment = momentOf(when);
    if (kind == SaleRow || kind == ReturnRow) {
        const double shpsl = r.at(at + Shpsl).toNumber();
        m_events.push_back(Event{*it, moment, 1, kind == SaleRow ? shpsl : -shpsl, 0});
        m_sold = true;
    }
    const Variant &costQty = r.at(at + CostQty);
    if (!costQty.isNull())
        m_events.push_back(
            Event{*it, moment, kind == ReturnRow ? 2 : 0, costQty.toNumber(), r.at(at + CostAmount).toNumber()});
}

void GoodsRows::finish()
{
    if (m_withStock) {
        // Each item's sums added up per stock-value key (its fields among
        // the item's), in the key's order, as StockBook's grouped sums come.
        const StockBook::StockVariant &review = StockBook::goodsReview(), &stock = StockBook::stockValue();
        const QStringList itemColumns = QStringList{QStringLiteral("netid")} + review.key;
        QList<int> fields;
        for (const QString &c : stock.key)
            fields << int(itemColumns.indexOf(c));
        QHash<QString, Stock> byKey;
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
            const QStringList item = it.key().split(QChar(0x1f));
            QStringList key;
            for (int f : std::as_const(fields))
                key << item.value(f);
            Stock &to = byKey[key.join(QChar(0x1f))];
            const Stock &from = m_stock[size_t(*it)];
            to.inQty += from.inQty;
            to.outQty += from.outQty;
            to.costQty += from.costQty;
            to.costAmount += from.costAmount;
            to.inRows += from.inRows;
            to.outRows += from.outRows;
            to.costRows += from.costRows;
        }
        QStringList keys = byKey.keys();
        std::sort(keys.begin(), keys.end());
        QList<StockBook::Sums> list;
        for (const QString &k : std::as_const(keys)) {
            const Stock &s = byKey[k];
            if (!s.inRows && !s.outRows && !s.costRows)
                continue;
            StockBook::Sums sums;
            sums.key = StockBook::Key(k.split(QChar(0x1f)));
            sums.inQty = s.inQty;
            sums.outQty = s.outQty;
            sums.costQty = s.costQty;
            sums.costAmount = s.costAmount;
            sums.inRows = s.inRows;
            sums.outRows = s.outRows;
            sums.costRows = s.costRows;
            list << sums;
        }
        m_stockValue = StockBook::totalValue(StockBook::book(stock, list));
    }
    if (!m_sold)
        return;
    std::sort(m_events.begin(), m_events.end(), [](const Event &a, const Event &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.at != b.at)
            return a.at < b.at;
        return a.phase < b.phase;
    });
    int current = -1;
    double qty = 0, amount = 0;
    for (const Event &e : m_events) {
        if (e.key != current) {
            current = e.key;
            qty = m_starts[size_t(e.key)].qty;
            amount = m_starts[size_t(e.key)].amount;
        }
        if (e.phase == 1) {
            const double average = qty == 0 ? 0.0 : amount / qty;
            m_cost += vb::roundHalfAway(e.qty * average, 2);
        } else {
            qty += e.qty;
            amount += e.amount;
        }
    }
}

SheetRows::SheetRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
    : m_goods(period, true)
{
    // Every row of the period once: the money side's types (rows after the
    // bound) and the goods (the `from` rule, the closing's goods rows with
    // them); a row counts on the side(s) of its type. Its kind on each side
    // in one number: money kind + 1, times 8, plus goods kind + 1.
    using namespace VoucherType;
    QHash<QString, int> packed;
    QStringList order;
    for (int i = 0; i < K::Count; ++i) {
        order << word(KindWords[i]);
        packed[word(KindWords[i])] = (i + 1) * 8;
    }
    for (const auto &[type, code] : GoodsRows::kinds()) {
        if (!packed.contains(type)) {
            order << type;
            packed[type] = 0;
        }
        packed[type] += code + 1;
    }
    VariantList params, types;
    QString kind = QStringLiteral("CASE djlx");
    for (const QString &type : std::as_const(order)) {
        kind += QStringLiteral(" WHEN ? THEN %1").arg(packed.value(type));
        params << type;
        types << type;
    }
    kind += QStringLiteral(" ELSE 0 END");
    const QString money = PeriodRows::rowColumns(params);
    const QString goods = GoodsRows::columns(params);
    const Condition rows = period.from(unit, Condition::in(QStringLiteral("djlx"), types));
    const int moneyAt = 1, goodsAt = 1 + int(PeriodRows::RowColumnCount);
    cn.forEachRow(QStringLiteral("SELECT %1, %2, %3 FROM warehouse WHERE %4").arg(kind, money, goods, rows.sqlText()),
                  params + rows.params(), [&](const VariantList &r) {
                      const int k = int(r.at(0).toNumber());
                      m_money.addRow(k / 8 - 1, r, moneyAt);
                      m_goods.take(k % 8 - 1, r, goodsAt);
                      return true;
                  });
    m_goods.finish();
}

} // namespace DealData
