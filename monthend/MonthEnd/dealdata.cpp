/*
 * Computes a unit's account balances, profit and balance sheet over a closing period from the
 * warehouse rows. The single-figure functions each read the rows they need, while BalanceSheet
 * reads the period once and combines it with the amounts the previous closing stored. Profit goes
 * through ProfitFigures, which holds sums per voucher kind and account and turns them into one
 * figure per chart account. Those sums can be kept per closing in Zj_ClosingFigures; upTo resumes
 * from such a checkpoint instead of reading the whole ledger. Triggers on warehouse remove
 * checkpoints that a changed row makes stale, and RefreshClosingFigures rebuilds what is absent,
 * oldest first.
 */
#include "dealdata.h"
#include "words.h"

#include "closingrun.h"
#include "periodrows.h"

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
    return cn.firstValue(sql, params).toNumber();
}

// The expression becomes part of the statement's text and only the condition's values are bound,
// so pass column names or fixed SQL here, not data.
double sumOver(Connection &cn, const QString &expression, const Condition &rows)
{
    return single(cn, QStringLiteral("SELECT total(%1) FROM warehouse WHERE %2").arg(expression, rows.sqlText()),
                  rows.params());
}

// The roots' sides: assets and expenses grow by debits.
bool debitSide(const QString &root)
{
    return root == word(DealData::Account::AssetRoot) || root == word(DealData::Account::ExpenseRoot);
}

// The types of the profit's figures.
VariantList profitTypes()
{
    using namespace VoucherType;
    // Has to cover each kind that ProfitFigures::figure() looks up, plus the two sale kinds behind
    // the revenue. A kind left out would raise no error: sum() answers 0 for a key it does not
    // hold.
    return words({VoucherType::Journal, Income, Expense, Depreciation, PrepaidAmortised, StocktakeSurplus,
                  StocktakeLoss, Sale, SaleReturn});
}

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
    // If several roots carry the name, the one with the lowest rowid wins. The comparison is
    // binary, so a name that differs in case is another account.
    cn.forEachRow(QStringLiteral("SELECT ifnull(MyID, ''), Kmmc FROM BaseHjkm WHERE Kmmc = ? COLLATE BINARY "
                                 "AND ifnull(Kmzl, '') = '' ORDER BY rowid LIMIT 1"),
                  {name}, [&](const VariantList &r) {
                      root = ChartAccount{r.at(0).toText(), r.at(1).toText(), QString()};
                      found = true;
                      return false;
                  });
    // Callers reuse one list for several roots, so the previous root's children have to go even
    // when this root is not found.
    children.clear();
    // Stops before the second query when the root has no identity: searching for an empty Kmzl
    // would return accounts stored as roots themselves as its children.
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

} // namespace

namespace {

// Cash and bank are drawn from the same voucher kinds and differ just in the account asked for.
// The result is the movement of the period; BalanceSheet adds the carried amount and the journal
// postings itself.
double cashOrBank(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const char *account)
{
    using namespace VoucherType;
    return PeriodRows(cn, unit, period,
                      words({Purchase, PurchaseReturn, Sale, SaleReturn, AssetPurchase, AssetSale, Payment, Receipt,
                             Expense, Income, PrepaidIncurred}),
                      PeriodRows::Detail::PerVoucher)
        .cashOrBank(word(account));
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

// Values the stock in three steps: sums from the rows, a book from the sums, a total from the
// book. The kinds of rows read depend on the variant, so the same variant has to go through each
// step.
double GetStockValue(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    const StockBook::StockVariant &variant = StockBook::stockValue();
    const Condition rows = period.from(unit, StockBook::kinds(variant));
    return StockBook::totalValue(StockBook::book(variant, StockBook::sums(cn, variant, rows)));
}

double GetPrepaidBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    return PeriodRows(cn, unit, period, words({PrepaidIncurred, PrepaidAmortised}), PeriodRows::Detail::PerAccount)
        .prepaid();
}

double GetFixedAssetBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    return PeriodRows(cn, unit, period, words({AssetPurchase, AssetSale, Depreciation}), PeriodRows::Detail::PerAccount)
        .fixedAssets();
}

// Sums fyje, the credit column of journal rows; `further` narrows the journal rows and cannot
// widen the selection.
double SumJournalCredits(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const Condition &further)
{
    return sumOver(cn, QStringLiteral("fyje"), period.since(unit, type(VoucherType::Journal) && further));
}

// Positive when partners owe the unit on balance, negative when the unit owes them; BalanceSheet
// relies on this sign to choose between receivable and payable.
double GetPartnerNetBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    return PeriodRows(cn, unit, period,
                      words({Purchase, PurchaseReturn, Sale, SaleReturn, AssetPurchase, AssetSale, Payment, Receipt,
                             OpeningBalance}),
                      PeriodRows::Detail::PerVoucher)
        .partnerNet();
}

double GetOpeningCapital(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    using namespace VoucherType;
    return PeriodRows(cn, unit, period, words({OpeningStock, OpeningBalance}), PeriodRows::Detail::PerAccount)
        .openingCapital();
}

double SumGoodsAmountByType(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const QString &t)
{
    return sumOver(cn, QStringLiteral("hpje"), period.since(unit, Condition::equals(QStringLiteral("djlx"), t)));
}

// Matches the account in zckmmc, whereas SumAmortisationByAccount matches it in kmmc. The two are
// not interchangeable, since each would look in the wrong column for the other's rows.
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

// Takes the account before the root, while PeriodRows::journal() wants the root first. Both are
// QString, so a mix-up would compile.
double SumJournalByAccount(Connection &cn, const UnitScope &unit, const ClosingPeriod &period,
                           const QString &account, const QString &root)
{
    return PeriodRows(cn, unit, period, words({VoucherType::Journal}), PeriodRows::Detail::PerAccount)
        .journal(root, account);
}

// Signs each row by its kind and by its quantity. A sale of 50 with negative hpsl counts -50, a
// return of 30 counts -30, and a return of 30 with negative hpsl counts +30. Rows of other kinds
// yield NULL from the CASE, which total() ignores, so a wider selection does no harm.
double SumSalesRevenue(Connection &cn, const Condition &selection)
{
    using namespace VoucherType;
    // The two placeholders of the CASE come before those of the WHERE clause, so the kinds must
    // precede the selection's values in the parameter list.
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

// Reads the goods rows anew on each call. BalanceSheet therefore takes the cost from the goods
// rows it already holds and hands it to ProfitFigures.
double GetCostOfSales(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    return GoodsRows(cn, unit, period, false).costOfSales();
}

// Reads the profit's voucher kinds itself and leaves the cost of sales open until costOfSales() is
// asked for it.
ProfitFigures::ProfitFigures(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
    : ProfitFigures(cn, unit, period, PeriodRows(cn, unit, period, profitTypes(), PeriodRows::Detail::PerAccount))
{
}

// For callers that have already read the period. The rows must include the kinds in profitTypes(),
// and a given cost of sales is final: costOfSales() returns it as it is, with no further reading.
ProfitFigures::ProfitFigures(Connection &cn, const UnitScope &unit, const ClosingPeriod &period,
                             const PeriodRows &rows, std::optional<double> costOfSales)
    : m_cn(cn), m_unit(unit), m_period(period)
{
    // The array order hpje, fyje, fkje is relied on in three places: the column numbers in
    // figure(), the values written by store() and those read back by upTo().
    const QHash<QString, PeriodRows::Sums> sums = rows.profitSums();
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        m_sums.insert(it.key(), {it->hpje, it->fyje, it->fkje});
    m_revenue = rows.revenue();
    if (costOfSales) {
        m_cost = *costOfSales;
        m_costDone = true;
    }
}

// The key is the folded kind, a 0x1e separator and the folded account, so case does not matter to
// callers. A key without rows gives 0.
double ProfitFigures::sum(const QString &kind, const QString &key, int column) const
{
    const auto it = m_sums.constFind(foldCase(kind) + QChar(0x1e) + foldCase(key));
    return it == m_sums.constEnd() ? 0.0 : it.value()[size_t(column)];
}

// Reads the goods rows on the first call and keeps the answer. The cost carried from checkpoints
// is added here, so anything that changes m_carriedCost has to happen before the first call.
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
// Pseudo kinds that let revenue and cost share the table with the sums per voucher kind; both keep
// their number in hpje.
const QString RevenueKind = QStringLiteral("#revenue"), CostKind = QStringLiteral("#cost");

// Every ledger row written, changed or deleted removes the checkpoints of
// its unit at or after its moment (a row without a moment: all of them).
void ensureCheckpointTriggers(Connection &cn)
{
    // A checkpoint accumulates everything up to its moment, so a row dated 2024-02-10 spoils that
    // unit's checkpoint of 2024-02-29 but not the one of 2024-01-31. An empty djrq sorts before
    // any text, which makes a row without a moment clear them all.
    const QString drop = QStringLiteral("DELETE FROM Zj_ClosingFigures WHERE unit = ifnull(%1.netid, '') AND "
                                        "djrq >= ifnull(%1.djrq, '');");
    // IF NOT EXISTS leaves a trigger already in the database as it is, so editing this text alone
    // does not change existing databases.
    cn.Execute(QStringLiteral("CREATE TRIGGER IF NOT EXISTS zj_closingfigures_insert AFTER INSERT ON warehouse "
                              "BEGIN %1 END")
                   .arg(drop.arg(QStringLiteral("NEW"))));
    // An update can move a row to another unit or date, so both the old and the new place lose
    // their checkpoints.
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
    // Checkpoints of another version are passed over. When the way figures are computed changes,
    // CheckpointVersion has to change too, or old sums would be mixed with new ones.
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

// Gives the figures from the start of the ledger to `upper` by adding the rows after each unit's
// checkpoint to the sums stored there. With 1000 stored for January and 300 booked in February, a
// call for the end of February yields 1300. A unit without a checkpoint has no entry in the map
// and brings no stored sums.
ProfitFigures ProfitFigures::upTo(Connection &cn, const UnitScope &unit, const QString &upper)
{
    const QHash<QString, QString> from = checkpoints(cn, unit, upper);
    // The same map sets the lower bounds here and selects the stored sums below. If the two
    // differed, rows would be counted twice or left out.
    ProfitFigures f(cn, unit, ClosingPeriod::fromBounds(from, upper));
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        cn.forEachRow(QStringLiteral("SELECT kind, account, hpje, fyje, fkje FROM Zj_ClosingFigures "
                                     "WHERE unit = ? AND djrq = ? AND version = ?"),
                      {it.key(), it.value(), CheckpointVersion}, [&](const VariantList &r) {
                          const QString kind = r.at(0).toText();
                          if (kind == RevenueKind) {
                              f.m_revenue += r.at(2).toNumber();
                          } else if (kind == CostKind) {
                              // Kept apart from the period's own cost, which has not been read
                              // yet; costOfSales() joins the two.
                              f.m_carriedCost += r.at(2).toNumber();
                          } else {
                              // Kind and account were stored folded, so joining them rebuilds the
                              // key that sum() looks for. A key not seen in the period starts from
                              // zeros, and several units add up under one key.
                              std::array<double, 3> &t = f.m_sums[kind + QChar(0x1e) + r.at(1).toText()];
                              for (int i = 0; i < 3; ++i)
                                  t[size_t(i)] += r.at(2 + i).toNumber();
                          }
                          return true;
                      });
    return f;
}

// Keeps these figures as the checkpoint of that moment. They must be complete up to it, as upTo()
// delivers them, because later calls add to them without looking further back.
void ProfitFigures::store(const QString &netid, const QString &moment)
{
    QList<VariantList> rows;
    auto row = [&](const QString &kind, const QString &account, double a, double b, double c) {
        rows << VariantList{netid, moment, CheckpointVersion, kind, account, a, b, c};
    };
    for (auto it = m_sums.cbegin(); it != m_sums.cend(); ++it) {
        // Splits at the first 0x1e. A journal key also holds a 0x1f between root and account,
        // which stays inside the account part and comes back unchanged.
        const qsizetype at = it.key().indexOf(QChar(0x1e));
        row(it.key().left(at), it.key().mid(at + 1), it.value()[0], it.value()[1], it.value()[2]);
    }
    // This row and the next are written even if both amounts are 0. A closing without any sums
    // thus still has rows and is not reported as missing again.
    row(RevenueKind, QString(), m_revenue, 0, 0);
    row(CostKind, QString(), costOfSales(), 0, 0);
    // Clears the moment whatever the version, so storing again replaces the rows and leftovers of
    // another version go as well.
    m_cn.Execute(QStringLiteral("DELETE FROM Zj_ClosingFigures WHERE unit = ? AND djrq = ?"), {netid, moment});
    MonthEnd::insertRows(m_cn, CheckpointTable,
                         {"unit", "djrq", "version", "kind", "account", "hpje", "fyje", "fkje"}, rows);
}

namespace {

// The closings of the unit(s) without figures kept (of this version), oldest
// first: unit and moment.
QList<std::pair<QString, QString>> closingsWithoutFigures(Connection &cn, const UnitScope &unit)
{
    const Condition closings = Condition::in(QStringLiteral("djlx"), ClosingPeriod::closingTypeValues()) && unit.condition();
    QList<std::pair<QString, QString>> moments;
    // Rows of one closing collapse into one entry per unit and moment, with units that differ in
    // ASCII case taken as one. The order by djrq is what RefreshClosingFigures depends on.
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
    QList<std::pair<QString, QString>> out;
    // A closing without a moment is passed over, since a checkpoint is identified by its unit and
    // moment.
    for (const auto &[netid, moment] : moments)
        if (!moment.isEmpty() && !kept.contains(foldCase(netid) + QChar(0x1f) + moment))
            out << std::pair{netid, moment};
    return out;
}

} // namespace

bool ClosingFiguresMissing(Connection &cn)
{
    return !closingsWithoutFigures(cn, UnitScope::all()).isEmpty();
}

// Returns how many closings had figures computed, 0 if none was missing. The triggers come first,
// so a ledger change made after the figures are stored already removes what it spoils.
int RefreshClosingFigures(Connection &cn, const UnitScope &unit)
{
    ensureCheckpointTriggers(cn);
    const QList<std::pair<QString, QString>> missing = closingsWithoutFigures(cn, unit);
    // Oldest first pays off here: with January to March missing, January is stored before February
    // is computed, so February adds just its own rows, and March likewise. In the reverse order
    // each would read from further back.
    for (const auto &[netid, moment] : missing)
        ProfitFigures::upTo(cn, UnitScope::unit(netid), moment).store(netid, moment);
    return int(missing.size());
}

double ProfitFigures::figure(const QString &rootName, const QString &account)
{
    using namespace VoucherType;
    enum { Goods = 0, Fee = 1, Paid = 2 };
    const QString t = account.trimmed();
    const QString journalKey = rootName + QChar(0x1f) + t;
    const QString journal = word(VoucherType::Journal);
    // Journal rows hold debits in fkje and credits in fyje. With debits of 500 and credits of 80
    // an expense account stands at 420, while an account under the income root would show -420.
    const double debit = sum(journal, journalKey, Paid), credit = sum(journal, journalKey, Fee);
    double f = debitSide(rootName) ? debit - credit : credit - debit;
    // The account's name decides which amounts outside the journals belong to it; an account with
    // none of these names consists of its journal postings alone.
    if (t == word(Account::SalesRevenue)) {
        f += m_revenue;
    } else if (t == word(Account::OtherIncome)) {
        // Stocktake rows are looked up under an empty account, by goods amount; they reach an
        // account through this rule and not through a name of their own.
        f += sum(word(StocktakeSurplus), QString(), Goods) + sum(word(Income), t, Fee);
    } else if (t == word(Account::CostOfSales)) {
        f += costOfSales();
    } else if (t == word(Account::SellingExpense) || t == word(Account::AdminExpense) ||
               t == word(Account::FinanceExpense)) {
        // Journal 100, amortised 40, expense vouchers 300 and a stocktake loss of 25 make a
        // selling expense of 465. The loss is added for selling expense alone.
        f += sum(word(PrepaidAmortised), t, Fee) + sum(word(Expense), t, Fee);
        if (t == word(Account::SellingExpense))
            f += sum(word(StocktakeLoss), QString(), Goods);
        // Depreciation is filed under the fixed assets account, not under the expense it causes,
        // so it is looked up by that name and added to the administrative expense.
        if (t == word(Account::AdminExpense))
            f += sum(word(Depreciation), word(Account::FixedAssets), Fee);
    }
    return f;
}

namespace {

// Income minus expense over the chart's roots 收入类 and 支出类 and their
// direct children, from the figures.
double profitOf(Connection &cn, ProfitFigures &figures)
{
    double profit = 0;
    ChartAccount root;
    QList<ChartAccount> children;
    for (const char *name : {Account::IncomeRoot, Account::ExpenseRoot}) {
        const QString rootName = word(name);
        if (!chartRoot(cn, rootName, root, children))
            continue;
        // Income accounts add and expense accounts subtract: income of 1050 and expenses of 600
        // give 450. A root absent from the chart contributes nothing, and the cost of sales is
        // asked for only if the chart lists its account.
        const double sign = rootName == word(Account::IncomeRoot) ? 1 : -1;
        for (const ChartAccount &a : children)
            profit += sign * figures.figure(rootName, a.name);
    }
    return profit;
}

} // namespace

// The profit of the period by itself; the profit earlier closings stored is added in BalanceSheet.
double GetProfit(Connection &cn, const UnitScope &unit, const ClosingPeriod &period)
{
    ProfitFigures figures(cn, unit, period);
    return profitOf(cn, figures);
}

// Each line is what the previous closing stored plus the movement of the period, apart from stock,
// which is valued afresh, and receivable and payable, which are netted. The lines come as assets,
// liabilities, then opening capital and profit.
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
    // Index into `carried`, which keeps the order in which accounts were first stored; addGroup
    // lists leftover accounts in that order.
    QHash<QString, int> carriedAt;
    QSet<QString> seen;
    // The separator keeps a group "ab" with account "c" apart from a group "a" with account "bc".
    auto accountKey = [](const QString &group, const QString &account) {
        return group + QChar(0x1f) + account;
    };
    const Condition stored = period.closing(unit, type(VoucherType::BalanceClosing));
    cn.forEachRow(QStringLiteral("SELECT ifnull(netid, ''), ifnull(kmzc, ''), ifnull(kmmc, ''), fkje FROM warehouse "
                                 "WHERE %1 ORDER BY rowid")
                      .arg(stored.sqlText()),
                  stored.params(), [&](const VariantList &r) {
                      const QString k = accountKey(r.at(1).toText(), r.at(2).toText());
                      // Repeats are skipped per unit, and different units still add up: unit A
                      // storing cash of 100 twice and unit B storing 50 carry 150. Of repeated
                      // rows, the first by rowid counts.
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
    // Equity lines count here as well, so a previous closing that held just opening capital or
    // profit beside its assets still keeps the right side.
    for (const Carried &c : std::as_const(carried))
        carriedRight = carriedRight || c.group != assetRoot;
    if (carried.isEmpty() && !hasAssets)
        return {};
    const bool rightSide = hasLiabilities || carriedRight;

    // The period's rows, each read once: every money and journal figure,
    // the stock value and the cost of sales.
    const SheetRows read(cn, unit, period);
    const PeriodRows &rows = read.money();
    const GoodsRows &goods = read.goods();
    // Receivable and payable are two views of one net amount. Carried receivable 300, carried
    // payable 100, a partner movement of -250 and no journals give -50, so receivable shows 0 and
    // payable 50.
    const double net = carriedAmount(assetRoot, word(Account::Receivable)) -
                       carriedAmount(liabilityRoot, word(Account::Payable)) + rows.partnerNet() +
                       rows.journal(assetRoot, word(Account::Receivable)) -
                       rows.journal(liabilityRoot, word(Account::Payable));

    QList<BalanceLine> lines;
    auto add = [&](const QString &group, const QString &name) {
        double amount;
        if (group == assetRoot && name == word(Account::Stock)) {
            // The stock value is taken whole from the goods rows; adding the carried amount would
            // count the opening stock twice.
            amount = goods.stockValue();
        } else if (group == assetRoot && name == word(Account::Receivable)) {
            amount = net > 0 ? net : 0;
        } else if (group == liabilityRoot && name == word(Account::Payable)) {
            amount = net < 0 ? -net : 0;
        } else {
            // For cash, 1000 carried, 50 from journals and 200 from vouchers give 1250. The
            // voucher movements below are tied to the asset group, so a liability account of the
            // same name does not receive them.
            amount = carriedAmount(group, name) + rows.journal(group, name);
            if (group == assetRoot) {
                if (name == word(Account::Cash))
                    amount += rows.cashOrBank(name);
                else if (name == word(Account::Bank))
                    amount += rows.cashOrBank(name);
                else if (name == word(Account::FixedAssets))
                    amount += rows.fixedAssets();
                else if (name == word(Account::Prepaid))
                    amount += rows.prepaid();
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
                // Goes through add(), so an account no longer in the chart still receives this
                // period's journal postings on top of its carried amount.
                add(group, c.account);
                listed.insert(c.account);
            }
    };
    addGroup(assetRoot, assets);
    if (!rightSide)
        return lines;
    addGroup(liabilityRoot, liabilities);
    lines << BalanceLine{equity, word(Account::OpeningCapital),
                         carriedAmount(equity, word(Account::OpeningCapital)) + rows.openingCapital()};
    // Passing the rows and the cost already read spares a second pass over the period. The stored
    // line is cumulative: 800 carried and 150 earned in the period give 950.
    ProfitFigures profit(cn, unit, period, rows, goods.costOfSales());
    lines << BalanceLine{equity, word(Account::Profit),
                         carriedAmount(equity, word(Account::Profit)) + profitOf(cn, profit)};
    return lines;
}

// Lists the chart's accounts in the order BalanceSheet uses, with amounts of 0 and without reading
// the ledger. Accounts known just from an earlier closing do not appear. Without the asset root
// the list is empty; without the liability root it ends after the assets.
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
