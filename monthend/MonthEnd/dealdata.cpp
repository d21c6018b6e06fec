#include "dealdata.h"
#include "words.h"

#include "closingrun.h"

#include "common/stockbook.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

namespace DealData {

namespace {

using mOften::foldCase;

using MonthEnd::Words::word;
using MonthEnd::Words::words;

Condition types(std::initializer_list<const char *> list)
{
    return Condition::in(QStringLiteral("djlx"), words(list));
}

Condition type(const char *t)
{
    return Condition::equals(QStringLiteral("djlx"), word(t));
}

// The one number of a query that sums (total() gives 0 for no rows).
double single(Connection &cn, const QString &sql, const VariantList &params)
{
    double value = 0;
    cn.forEachRow(sql, params, [&](const VariantList &row) {
        value = row.value(0).toNumber();
        return false;
    });
    return value;
}

double sumOver(Connection &cn, const QString &expression, const Condition &rows)
{
    return single(cn, QStringLiteral("SELECT total(%1) FROM warehouse WHERE %2").arg(expression, rows.sqlText()),
                  rows.params());
}

double cashOrBank(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const char *account)
{
    using namespace VoucherType;
    const QString a = word(account);
    // Goods and asset vouchers repeat their payment on every line: once per
    // distinct payment.
    const Condition paid = period.since(
        unit, types({Purchase, PurchaseReturn, Sale, SaleReturn, AssetPurchase, AssetSale}) &&
                  Condition::equals(QStringLiteral("kmmc"), a) &&
                  Condition::in(QStringLiteral("kmzc"), words({DealData::Account::AssetRoot, DealData::Account::ExpenseRoot})));
    const Condition money = period.since(
        unit, types({Payment, Receipt, Expense, Income, PrepaidIncurred}) && Condition::equals(QStringLiteral("kmmc"), a) &&
                  Condition::sql(QStringLiteral("((djlx <> ? AND kmzc = ?) OR (djlx = ? AND kmzc = ?))"),
                                 {word(PrepaidIncurred), word(DealData::Account::AssetRoot), word(PrepaidIncurred),
                                  word(DealData::Account::ExpenseRoot)}));
    VariantList params = words({Purchase, SaleReturn, AssetPurchase});
    params += paid.params();
    params += words({Payment, Receipt, Expense, Income, PrepaidIncurred});
    params += money.params();
    return single(cn,
                  QStringLiteral("SELECT total(s) FROM ("
                                 "SELECT s FROM (SELECT DISTINCT netid, djrq, djbm, djlx, djid, fkfs, fkje, kmzc, kmmc, "
                                 "CASE WHEN djlx IN (?, ?, ?) THEN -fkje ELSE fkje END AS s FROM warehouse WHERE %1) "
                                 "UNION ALL SELECT CASE djlx WHEN ? THEN -fkje WHEN ? THEN fkje WHEN ? THEN -fyje "
                                 "WHEN ? THEN fyje WHEN ? THEN -fkje END FROM warehouse WHERE %2)")
                      .arg(paid.sqlText(), money.sqlText()),
                  params);
}

// The roots' sides: assets and expenses grow by debits.
bool debitSide(const QString &root)
{
    return root == word(DealData::Account::AssetRoot) || root == word(DealData::Account::ExpenseRoot);
}

// The journal lines of a period, per root and account (trimmed), read once.
class Journal
{
public:
    Journal(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
    {
        const Condition rows = period.since(unit, type(VoucherType::Journal));
        cn.forEachRow(QStringLiteral("SELECT ifnull(zcbm, ''), trim(ifnull(zckmmc, '')), total(fkje), total(fyje) "
                                     "FROM warehouse WHERE %1 GROUP BY 1, 2")
                          .arg(rows.sqlText()),
                      rows.params(), [&](const VariantList &r) {
                          Totals &t = m_totals[key(r.at(0).toText(), r.at(1).toText())];
                          t.debit += r.at(2).toNumber();
                          t.credit += r.at(3).toNumber();
                          return true;
                      });
    }
    // The account's figure by its root's side.
    double figure(const QString &root, const QString &account) const
    {
        const Totals t = m_totals.value(key(root, account.trimmed()));
        return debitSide(root) ? t.debit - t.credit : t.credit - t.debit;
    }

private:
    struct Totals
    {
        double debit = 0, credit = 0;
    };
    static QString key(const QString &root, const QString &account)
    {
        return foldCase(root) + QChar(0x1f) + foldCase(account);
    }
    QHash<QString, Totals> m_totals;
};

// A chart account: its identity, name and path.
struct ChartAccount
{
    QString id, name, path;
};

// The first root of that exact name (an empty path), and its direct
// children in the order of the chart. A root without identity has none.
bool chartRoot(Connection &cn, const QString &name, ChartAccount &root, QList<ChartAccount> &children)
{
    bool found = false;
    cn.forEachRow(QStringLiteral("SELECT ifnull(MyID, ''), Kmmc FROM BaseHjkm WHERE Kmmc = ? COLLATE BINARY "
                                 "AND ifnull(Kmzl, '') = '' ORDER BY rowid LIMIT 1"),
                  {name}, [&](const VariantList &r) {
                      root = ChartAccount{r.at(0).toText(), r.at(1).toText(), QString()};
                      found = true;
                      return false;
                  });
    children.clear();
    if (!found || root.id.isEmpty())
        return found;
    cn.forEachRow(QStringLiteral("SELECT ifnull(MyID, ''), ifnull(Kmmc, ''), Kmzl FROM BaseHjkm WHERE Kmzl = ? "
                                 "COLLATE BINARY ORDER BY rowid"),
                  {root.id}, [&](const VariantList &r) {
                      children << ChartAccount{r.at(0).toText(), r.at(1).toText(), r.at(2).toText()};
                      return true;
                  });
    return true;
}

// Cost of sales: each item's running average cost through the period.
double costOfSales(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    const StockBook::StockVariant &variant = StockBook::goodsReview();
    const QStringList keyColumns = variant.key;
    QHash<QString, int> index;
    struct Start
    {
        double qty = 0, amount = 0;
    };
    std::vector<Start> start;
    auto keyOf = [&](const VariantList &r) {
        QString k = foldCase(r.at(0).toText());
        for (int i = 1; i <= keyColumns.size(); ++i)
            k += QChar(0x1f) + foldCase(r.at(i).toText());
        auto it = index.find(k);
        if (it != index.end())
            return it.value();
        const int n = int(start.size());
        index.insert(k, n);
        start.push_back(Start{});
        return n;
    };
    QStringList keys = {QStringLiteral("ifnull(netid, '')")};
    for (const QString &c : keyColumns)
        keys << QStringLiteral("ifnull(%1, '')").arg(Condition::columnSql(c));
    const QString keyList = keys.join(QStringLiteral(", "));

    // The period's rows as events: inbound rows enter the average, sales
    // and returns are priced at it.
    struct Event
    {
        int key;
        qint64 at;
        int phase; // 0 inbound, 1 priced, 2 a return entering
        double qty, amount;
    };
    std::vector<Event> events;
    auto moment = [](const QString &text) {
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
    };
    Condition own = StockBook::kinds(variant) && !type(VoucherType::GoodsClosing);
    const Condition rows = period.since(unit, own);
    VariantList params;
    const QString cq = StockBook::costQuantitySql(variant, params);
    const QString ca = StockBook::costAmountSql(variant, params);
    params += words({VoucherType::Sale, VoucherType::SaleReturn});
    params += rows.params();
    const int n = keyColumns.size() + 1;
    cn.forEachRow(QStringLiteral("SELECT %1, djrq, %2, %3, CASE djlx WHEN ? THEN 1 WHEN ? THEN 2 ELSE 0 END, shpsl "
                                 "FROM warehouse WHERE %4")
                      .arg(keyList, cq, ca, rows.sqlText()),
                  params, [&](const VariantList &r) {
                      const int k = keyOf(r);
                      const qint64 at = moment(r.at(n).toText());
                      const int kind = int(r.at(n + 3).toNumber());
                      const bool isCost = !r.at(n + 1).isNull();
                      if (kind == 1 || kind == 2) {
                          const double q = r.at(n + 4).toNumber();
                          events.push_back(Event{k, at, 1, kind == 1 ? q : -q, 0});
                      }
                      if (isCost)
                          events.push_back(Event{k, at, kind == 2 ? 2 : 0, r.at(n + 1).toNumber(),
                                                 r.at(n + 2).toNumber()});
                      return true;
                  });
    // Nothing sold or returned: no cost, and the closing rows need not be
    // read.
    if (std::none_of(events.begin(), events.end(), [](const Event &e) { return e.phase == 1; }))
        return 0.0;
    // The running inbound totals each bound's closing rows carry.
    const Condition carried = period.closing(unit, type(VoucherType::GoodsClosing));
    cn.forEachRow(QStringLiteral("SELECT %1, shpsl, shpdj FROM warehouse WHERE %2").arg(keyList, carried.sqlText()),
                  carried.params(), [&](const VariantList &r) {
                      Start &s = start[size_t(keyOf(r))];
                      s.qty += r.at(keyColumns.size() + 1).toNumber();
                      s.amount += r.at(keyColumns.size() + 2).toNumber();
                      return true;
                  });

    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        if (a.key != b.key)
            return a.key < b.key;
        if (a.at != b.at)
            return a.at < b.at;
        return a.phase < b.phase;
    });

    double total = 0;
    int current = -1;
    double qty = 0, amount = 0;
    for (const Event &e : events) {
        if (e.key != current) {
            current = e.key;
            qty = start[size_t(e.key)].qty;
            amount = start[size_t(e.key)].amount;
        }
        if (e.phase == 1) {
            const double average = qty == 0 ? 0.0 : amount / qty;
            total += vb::roundHalfAway(e.qty * average, 2);
        } else {
            qty += e.qty;
            amount += e.amount;
        }
    }
    return total;
}

} // namespace

double GetCashBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    return cashOrBank(cn, unit, period, Account::Cash);
}

double GetBankBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    return cashOrBank(cn, unit, period, Account::Bank);
}

double GetStockValue(Connection &cn, const UnitScope &unit)
{
    return GetStockValue(cn, unit, ClosingPeriod::newest(cn));
}

double GetStockValue(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    const StockBook::StockVariant &variant = StockBook::stockValue();
    const Condition rows = period.from(unit, StockBook::kinds(variant));
    return StockBook::totalValue(StockBook::book(variant, StockBook::sums(cn, variant, rows)));
}

double GetPrepaidBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    return sumOver(cn, QStringLiteral("ifnull(fkje, 0) - ifnull(fyje, 0)"),
                   period.since(unit, types({PrepaidIncurred, PrepaidAmortised})));
}

double GetFixedAssetBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    const Condition rows = period.since(unit, types({AssetPurchase, AssetSale, Depreciation}));
    return single(cn,
                  QStringLiteral("SELECT total(CASE djlx WHEN ? THEN fyje ELSE -fyje END) FROM warehouse WHERE %1")
                      .arg(rows.sqlText()),
                  VariantList{word(AssetPurchase)} + rows.params());
}

double SumJournalCredits(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const Condition &further)
{
    return sumOver(cn, QStringLiteral("fyje"), period.since(unit, type(VoucherType::Journal) && further));
}

double GetPartnerNetBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    const Condition goods =
        period.since(unit, types({Purchase, PurchaseReturn, Sale, SaleReturn, AssetPurchase, AssetSale}));
    const Condition money = period.since(unit, types({Payment, Receipt, OpeningBalance}));
    // A voucher's payment once (per voucher), the value of every line
    // (assets at fyje), the money vouchers by line; the partner's side of
    // each negated for purchase returns, sales, receipts and asset sales.
    VariantList params = words({PurchaseReturn, Sale, AssetSale});
    params += goods.params();
    params += words({AssetPurchase, AssetSale, PurchaseReturn, Sale, AssetSale});
    params += goods.params();
    params += words({Receipt});
    params += money.params();
    return single(cn,
                  QStringLiteral("SELECT total(s) FROM ("
                                 "SELECT s FROM (SELECT DISTINCT netid, djrq, djbm, djlx, djid, fkje, "
                                 "CASE WHEN djlx IN (?, ?, ?) THEN -fkje ELSE fkje END AS s FROM warehouse WHERE %1) "
                                 "UNION ALL SELECT -(CASE WHEN djlx IN (?, ?) THEN fyje ELSE hpje END) * "
                                 "(CASE WHEN djlx IN (?, ?, ?) THEN -1 ELSE 1 END) FROM warehouse WHERE %1 "
                                 "UNION ALL SELECT CASE djlx WHEN ? THEN -fkje ELSE fkje END FROM warehouse WHERE %2)")
                      .arg(goods.sqlText(), money.sqlText()),
                  params);
}

double GetOpeningCapital(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    return sumOver(cn, QStringLiteral("ifnull(hpje, 0) + ifnull(fkje, 0)"),
                   period.since(unit, types({OpeningStock, OpeningBalance})));
}

double SumGoodsAmountByType(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const QString &t)
{
    return sumOver(cn, QStringLiteral("hpje"), period.since(unit, Condition::equals(QStringLiteral("djlx"), t)));
}

double SumExpenseByAccount(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const QString &t,
                           const QString &account)
{
    return sumOver(cn, QStringLiteral("fyje"),
                   period.since(unit, Condition::equals(QStringLiteral("djlx"), t) &&
                                          Condition::equals(QStringLiteral("zckmmc"), account)));
}

double SumAmortisationByAccount(Connection &cn, const UnitScope &unit, const ClosingPeriod &period,
                                const QString &account)
{
    return sumOver(cn, QStringLiteral("fyje"),
                   period.since(unit, type(VoucherType::PrepaidAmortised) &&
                                          Condition::equals(QStringLiteral("kmmc"), account)));
}

double SumJournalByAccount(Connection &cn, const UnitScope &unit, const ClosingPeriod &period,
                           const QString &account, const QString &root)
{
    return Journal(cn, unit, period).figure(root, account);
}

double SumSalesRevenue(Connection &cn, const Condition &selection)
{
    using namespace VoucherType;
    return single(cn,
                  QStringLiteral("SELECT total(CASE djlx WHEN ? THEN (CASE WHEN hpsl < 0 THEN -hpje ELSE hpje END) "
                                 "WHEN ? THEN (CASE WHEN hpsl < 0 THEN hpje ELSE -hpje END) END) FROM warehouse WHERE %1")
                      .arg(selection.sqlText()),
                  words({Sale, SaleReturn}) + selection.params());
}

double GetSalesRevenue(Connection &cn, const UnitScope &unit)
{
    return GetSalesRevenue(cn, unit, ClosingPeriod::newest(cn));
}

double GetSalesRevenue(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    return SumSalesRevenue(cn, period.since(unit, types({VoucherType::Sale, VoucherType::SaleReturn})));
}

double GetCostOfSales(Connection &cn, const UnitScope &unit)
{
    return GetCostOfSales(cn, unit, ClosingPeriod::newest(cn));
}

double GetCostOfSales(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    return costOfSales(cn, unit, period);
}

ProfitFigures::ProfitFigures(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
    : m_cn(cn), m_unit(unit), m_period(period)
{
    using namespace VoucherType;
    // One row per voucher type and account: amortisation by the account
    // charged (kmmc), journal lines by class and account, the goods kinds
    // whole, the fees by their line's account (zckmmc).
    const Condition rows = period.since(unit, types({VoucherType::Journal, Income, Expense, Depreciation, PrepaidAmortised,
                                                     StocktakeSurplus, StocktakeLoss, Sale, SaleReturn}));
    VariantList params = words({PrepaidAmortised, VoucherType::Journal, StocktakeSurplus, StocktakeLoss, Sale, SaleReturn});
    params += rows.params();
    const QString sale = foldCase(word(Sale)), saleReturn = foldCase(word(SaleReturn));
    cn.forEachRow(QStringLiteral("SELECT djlx, CASE djlx WHEN ? THEN ifnull(kmmc, '') "
                                 "WHEN ? THEN ifnull(zcbm, '') || char(31) || trim(ifnull(zckmmc, '')) "
                                 "WHEN ? THEN '' WHEN ? THEN '' WHEN ? THEN '' WHEN ? THEN '' "
                                 "ELSE ifnull(zckmmc, '') END, total(hpje), total(fyje), total(fkje), "
                                 "total(CASE WHEN hpsl < 0 THEN -hpje ELSE hpje END) FROM warehouse WHERE %1 "
                                 "GROUP BY 1, 2")
                      .arg(rows.sqlText()),
                  params, [&](const VariantList &r) {
                      const QString kind = foldCase(r.at(0).toText());
                      std::array<double, 3> &t = m_sums[kind + QChar(0x1e) + foldCase(r.at(1).toText())];
                      for (int i = 0; i < 3; ++i)
                          t[size_t(i)] += r.at(2 + i).toNumber();
                      if (kind == sale)
                          m_revenue += r.at(5).toNumber();
                      else if (kind == saleReturn)
                          m_revenue -= r.at(5).toNumber();
                      return true;
                  });
}

double ProfitFigures::sum(const QString &kind, const QString &key, int column) const
{
    const auto it = m_sums.constFind(foldCase(kind) + QChar(0x1e) + foldCase(key));
    return it == m_sums.constEnd() ? 0.0 : it.value()[size_t(column)];
}

double ProfitFigures::costOfSales()
{
    if (!m_costDone) {
        m_cost = m_carriedCost + GetCostOfSales(m_cn, m_unit, m_period);
        m_costDone = true;
    }
    return m_cost;
}

namespace {

const QString CheckpointTable = QStringLiteral("Zj_ClosingFigures");
const QString RevenueKind = QStringLiteral("#revenue"), CostKind = QStringLiteral("#cost");

// Every ledger row written, changed or deleted removes the checkpoints of
// its unit at or after its moment (a row without a moment: all of them).
void ensureCheckpointTriggers(Connection &cn)
{
    const QString drop = QStringLiteral("DELETE FROM Zj_ClosingFigures WHERE unit = ifnull(%1.netid, '') AND "
                                        "djrq >= ifnull(%1.djrq, '');");
    cn.Execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS zj_closingfigures_insert AFTER INSERT ON warehouse "
                              "BEGIN %1 END")
                   .arg(drop.arg(QStringLiteral("NEW"))));
    cn.Execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS zj_closingfigures_update AFTER UPDATE ON warehouse "
                              "BEGIN %1 %2 END")
                   .arg(drop.arg(QStringLiteral("OLD")), drop.arg(QStringLiteral("NEW"))));
    cn.Execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS zj_closingfigures_delete AFTER DELETE ON warehouse "
                              "BEGIN %1 END")
                   .arg(drop.arg(QStringLiteral("OLD"))));
}

// Each unit's newest checkpoint at or before `upper` ("" no bound), as
// stored (unit as written).
QHash<QString, QString> checkpoints(Connection &cn, const UnitScope &unit, const QString &upper)
{
    Condition c = Condition::sql(QStringLiteral("version = ?"), {ProfitFigures::CheckpointVersion});
    if (!upper.isEmpty())
        c &= Condition::sql(QStringLiteral("djrq <= ?"), {upper});
    if (!unit.isAll())
        c &= Condition::equals(QStringLiteral("unit"), unit.netid());
    QHash<QString, QString> out;
    cn.forEachRow(QStringLiteral("SELECT unit, max(djrq) FROM Zj_ClosingFigures WHERE %1 GROUP BY unit").arg(c.sqlText()),
                  c.params(), [&](const VariantList &r) {
                      const Variant m = r.at(1);
                      out.insert(r.at(0).toText(),
                                 m.type() == Variant::Type::Date ? vb::dateTimeText(m.toDate()) : m.toText());
                      return true;
                  });
    return out;
}

} // namespace

ProfitFigures ProfitFigures::upTo(Connection &cn, const UnitScope &unit, const QString &upper)
{
    const QHash<QString, QString> from = checkpoints(cn, unit, upper);
    ProfitFigures f(cn, unit, ClosingPeriod::fromBounds(from, upper));
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        cn.forEachRow(QStringLiteral("SELECT kind, account, hpje, fyje, fkje FROM Zj_ClosingFigures "
                                     "WHERE unit = ? AND djrq = ? AND version = ?"),
                      {it.key(), it.value(), CheckpointVersion}, [&](const VariantList &r) {
                          const QString kind = r.at(0).toText();
                          if (kind == RevenueKind) {
                              f.m_revenue += r.at(2).toNumber();
                          } else if (kind == CostKind) {
                              f.m_carriedCost += r.at(2).toNumber();
                          } else {
                              std::array<double, 3> &t = f.m_sums[kind + QChar(0x1e) + r.at(1).toText()];
                              for (int i = 0; i < 3; ++i)
                                  t[size_t(i)] += r.at(2 + i).toNumber();
                          }
                          return true;
                      });
    return f;
}

void ProfitFigures::store(const QString &netid, const QString &moment)
{
    QList<VariantList> rows;
    auto row = [&](const QString &kind, const QString &account, double a, double b, double c) {
        rows << VariantList{netid, moment, CheckpointVersion, kind, account, a, b, c};
    };
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it) {
        const qsizetype at = it.key().indexOf(QChar(0x1e));
        row(it.key().left(at), it.key().mid(at + 1), it.value()[0], it.value()[1], it.value()[2]);
    }
    row(RevenueKind, QString(), m_revenue, 0, 0);
    row(CostKind, QString(), costOfSales(), 0, 0);
    m_cn.Execute(QStringLiteral("DELETE FROM Zj_ClosingFigures WHERE unit = ? AND djrq = ?"), {netid, moment});
    MonthEnd::insertRows(m_cn, CheckpointTable,
                         {"unit", "djrq", "version", "kind", "account", "hpje", "fyje", "fkje"}, rows);
}

int RefreshClosingFigures(Connection &cn, const UnitScope &unit)
{
    ensureCheckpointTriggers(cn);
    // Every closing moment of the unit(s), oldest first.
    const Condition closings = Condition::in(QStringLiteral("djlx"), ClosingPeriod::closingTypeValues()) && unit.condition();
    QList<std::pair<QString, QString>> moments;
    cn.forEachRow(QStringLiteral("SELECT DISTINCT ifnull(netid, '') COLLATE NOCASE, djrq FROM warehouse WHERE %1 "
                                 "ORDER BY djrq")
                      .arg(closings.sqlText()),
                  closings.params(), [&](const VariantList &r) {
                      const Variant m = r.at(1);
                      moments << std::pair{r.at(0).toText(),
                                           m.type() == Variant::Type::Date ? vb::dateTimeText(m.toDate()) : m.toText()};
                      return true;
                  });
    QSet<QString> kept;
    cn.forEachRow(QStringLiteral("SELECT DISTINCT unit, djrq FROM Zj_ClosingFigures WHERE version = ?"),
                  {ProfitFigures::CheckpointVersion}, [&](const VariantList &r) {
                      kept.insert(foldCase(r.at(0).toText()) + QChar(0x1f) + r.at(1).toText());
                      return true;
                  });
    int stored = 0;
    for (const auto &[netid, moment] : moments) {
        if (moment.isEmpty() || kept.contains(foldCase(netid) + QChar(0x1f) + moment))
            continue;
        ProfitFigures::upTo(cn, UnitScope::unit(netid), moment).store(netid, moment);
        ++stored;
    }
    return stored;
}

double ProfitFigures::figure(const QString &rootName, const QString &account)
{
    using namespace VoucherType;
    enum { Goods = 0, Fee = 1, Paid = 2 };
    const QString t = account.trimmed();
    const QString journalKey = rootName + QChar(0x1f) + t;
    const QString journal = word(VoucherType::Journal);
    const double debit = sum(journal, journalKey, Paid), credit = sum(journal, journalKey, Fee);
    double f = debitSide(rootName) ? debit - credit : credit - debit;
    if (t == word(Account::SalesRevenue)) {
        f += m_revenue;
    } else if (t == word(Account::OtherIncome)) {
        f += sum(word(StocktakeSurplus), QString(), Goods) + sum(word(Income), t, Fee);
    } else if (t == word(Account::CostOfSales)) {
        f += costOfSales();
    } else if (t == word(Account::SellingExpense) || t == word(Account::AdminExpense) ||
               t == word(Account::FinanceExpense)) {
        f += sum(word(PrepaidAmortised), t, Fee) + sum(word(Expense), t, Fee);
        if (t == word(Account::SellingExpense))
            f += sum(word(StocktakeLoss), QString(), Goods);
        if (t == word(Account::AdminExpense))
            f += sum(word(Depreciation), word(Account::FixedAssets), Fee);
    }
    return f;
}

double GetProfit(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    ProfitFigures figures(cn, unit, period);
    double profit = 0;
    ChartAccount root;
    QList<ChartAccount> children;
    for (const char *name : {Account::IncomeRoot, Account::ExpenseRoot}) {
        const QString rootName = word(name);
        if (!chartRoot(cn, rootName, root, children))
            continue;
        const double sign = rootName == word(Account::IncomeRoot) ? 1 : -1;
        for (const ChartAccount &a : children)
            profit += sign * figures.figure(rootName, a.name);
    }
    return profit;
}

QList<BalanceLine> BalanceSheet(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    const QString assetRoot = word(Account::AssetRoot), liabilityRoot = word(Account::LiabilityRoot),
                  equity = word(Account::EquityGroup);

    // What each unit's closing at its bound stored, per group and account
    // (a closing that listed one name twice stored it twice: counted once).
    struct Carried
    {
        QString group, account;
        double amount = 0;
    };
    QList<Carried> carried;
    QHash<QString, int> carriedAt;
    QSet<QString> seen;
    auto accountKey = [](const QString &group, const QString &account) {
        return group + QChar(0x1f) + account;
    };
    const Condition stored = period.closing(unit, type(VoucherType::BalanceClosing));
    cn.forEachRow(QStringLiteral("SELECT ifnull(netid, ''), ifnull(kmzc, ''), ifnull(kmmc, ''), fkje FROM warehouse "
                                 "WHERE %1 ORDER BY rowid")
                      .arg(stored.sqlText()),
                  stored.params(), [&](const VariantList &r) {
                      const QString k = accountKey(r.at(1).toText(), r.at(2).toText());
                      if (seen.contains(foldCase(r.at(0).toText()) + QChar(0x1e) + k))
                          return true;
                      seen.insert(foldCase(r.at(0).toText()) + QChar(0x1e) + k);
                      auto it = carriedAt.find(k);
                      if (it == carriedAt.end()) {
                          it = carriedAt.insert(k, int(carried.size()));
                          carried << Carried{r.at(1).toText(), r.at(2).toText(), 0};
                      }
                      carried[it.value()].amount += r.at(3).toNumber();
                      return true;
                  });
    auto carriedAmount = [&](const QString &group, const QString &account) {
        const auto it = carriedAt.constFind(accountKey(group, account));
        return it == carriedAt.constEnd() ? 0.0 : carried.at(it.value()).amount;
    };

    ChartAccount assetRow, liabilityRow;
    QList<ChartAccount> assets, liabilities;
    const bool hasAssets = chartRoot(cn, assetRoot, assetRow, assets);
    const bool hasLiabilities = chartRoot(cn, liabilityRoot, liabilityRow, liabilities);
    // Without the root 资产合计 the sheet has no rows; without 负债合计 it
    // keeps its asset side and has no right side (nor equity).
    bool carriedRight = false;
    for (const Carried &c : std::as_const(carried))
        carriedRight = carriedRight || c.group != assetRoot;
    if (carried.isEmpty() && !hasAssets)
        return {};
    const bool rightSide = hasLiabilities || carriedRight;

    const Journal journal(cn, unit, period);
    const double net = carriedAmount(assetRoot, word(Account::Receivable)) -
                       carriedAmount(liabilityRoot, word(Account::Payable)) +
                       GetPartnerNetBalance(cn, unit, period) +
                       journal.figure(assetRoot, word(Account::Receivable)) -
                       journal.figure(liabilityRoot, word(Account::Payable));

    QList<BalanceLine> lines;
    auto add = [&](const QString &group, const QString &name) {
        double amount;
        if (group == assetRoot && name == word(Account::Stock)) {
            amount = GetStockValue(cn, unit, period);
        } else if (group == assetRoot && name == word(Account::Receivable)) {
            amount = net > 0 ? net : 0;
        } else if (group == liabilityRoot && name == word(Account::Payable)) {
            amount = net < 0 ? -net : 0;
        } else {
            amount = carriedAmount(group, name) + journal.figure(group, name);
            if (group == assetRoot) {
                if (name == word(Account::Cash))
                    amount += GetCashBalance(cn, unit, period);
                else if (name == word(Account::Bank))
                    amount += GetBankBalance(cn, unit, period);
                else if (name == word(Account::FixedAssets))
                    amount += GetFixedAssetBalance(cn, unit, period);
                else if (name == word(Account::Prepaid))
                    amount += GetPrepaidBalance(cn, unit, period);
            }
        }
        lines << BalanceLine{group, name, amount};
    };
    auto addGroup = [&](const QString &group, const QList<ChartAccount> &chart) {
        QSet<QString> listed;
        for (const ChartAccount &a : chart) {
            add(group, a.name);
            listed.insert(a.name);
        }
        // Carrying never breaks: an account the previous closing held stays.
        for (const Carried &c : carried)
            if (c.group == group && !listed.contains(c.account)) {
                add(group, c.account);
                listed.insert(c.account);
            }
    };
    addGroup(assetRoot, assets);
    if (!rightSide)
        return lines;
    addGroup(liabilityRoot, liabilities);
    lines << BalanceLine{equity, word(Account::OpeningCapital),
                         carriedAmount(equity, word(Account::OpeningCapital)) + GetOpeningCapital(cn, unit, period)};
    lines << BalanceLine{equity, word(Account::Profit),
                         carriedAmount(equity, word(Account::Profit)) + GetProfit(cn, unit, period)};
    return lines;
}

QList<BalanceLine> BalanceSheetAccounts(Connection &cn)
{
    QList<BalanceLine> lines;
    ChartAccount root;
    QList<ChartAccount> children;
    if (!chartRoot(cn, word(Account::AssetRoot), root, children))
        return lines;
    for (const ChartAccount &a : children)
        lines << BalanceLine{word(Account::AssetRoot), a.name, 0};
    if (!chartRoot(cn, word(Account::LiabilityRoot), root, children))
        return lines;
    for (const ChartAccount &a : children)
        lines << BalanceLine{word(Account::LiabilityRoot), a.name, 0};
    lines << BalanceLine{word(Account::EquityGroup), word(Account::OpeningCapital), 0};
    lines << BalanceLine{word(Account::EquityGroup), word(Account::Profit), 0};
    return lines;
}

} // namespace DealData
