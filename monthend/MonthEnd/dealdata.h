#pragma once
// DealData: the ledger's balance, profit, sales-revenue and cost-of-sales
// calculators. GUI-less: each takes a connection, whose units count
// (UnitScope: one network identity or all) and a period (ClosingPeriod:
// each unit's closing bound and an optional end), and returns one double, 0
// for no rows.
//
// How a calculator reads its period:
// - the sums (cash, bank, prepaid, fixed assets, journal, partners, opening
//   capital, revenue, the profit's sums) take the rows strictly after each
//   unit's bound: a closing's own rows carry its figures, and whoever carries
//   them (the balance sheet below) adds them itself;
// - the stock value takes the closing rows at the bound and the rows after
//   it: stock is a state, the closing rows carry it;
// - the cost of sales reads the closing rows' running inbound totals to start
//   each item's average cost, and prices the period's sales.
// Every calculator is additive over consecutive periods except the stock
// value, so a closing changes no figure: carried + period = the whole.
//
// Rules (the ledger's one set, docs/ledger.md):
// - journal lines (记帐凭证) count on their own account (`zcbm` the root,
//   `zckmmc` the account) by side: assets and expenses debit `fkje` − credit
//   `fyje`, liabilities and income the reverse;
// - cost of sales prices each sale (销售) at the running average cost of its
//   item (goods, pack size, warehouse, batch, base unit, per unit) at the
//   sale's moment, to the cent per line; a sales return (销售退货) takes its
//   cost back at the average before it re-enters; rows of one moment: other
//   inbound rows first, then the pricing, then the returns' own entry;
// - revenue is 销售 less 销售退货 of the period, by their amounts.

#include "common/closingperiod.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class Connection;

namespace DealData {

class PeriodRows;

using mOften::ClosingPeriod;
using mOften::UnitScope;

double GetCashBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
double GetBankBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
// Stock × running average cost (StockBook's stock-value variant), as at the
// period's end; without a period, from each unit's newest closing.
double GetStockValue(Connection &cn, const UnitScope &unit);
double GetStockValue(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
double GetPrepaidBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
double GetFixedAssetBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
// The credit total (fyje) of the accounting-voucher lines, narrowed by
// `further`.
double SumJournalCredits(Connection &cn, const UnitScope &unit, const ClosingPeriod &period,
                         const Condition &further = Condition());
// What partners owe the unit minus what it owes them (positive a
// receivable); each voucher's payment once.
double GetPartnerNetBalance(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
double GetOpeningCapital(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);

// The profit's figure of each account, read in one grouped pass over the
// period's rows (the cost of sales once, when an account asks for it). An
// account's figure is its journal lines by its class's side plus, by its
// name whichever class lists it: 主营业务收入 the revenue; 营业外收入 the
// stocktake surplus and the general income booked to it; 主营业务成本 the
// cost of sales; 营业费用, 管理费用, 财务费用 the amortisation charged to it
// and the expenses booked to it, 营业费用 also the stocktake loss, 管理费用
// also the depreciation of 固定资产. GetProfit and the income statement
// both read their figures here, so there is one profit.
//
// Checkpoints: the figures of every row of a unit up to one of its closings
// are kept with the closing (table Zj_ClosingFigures, written by the closing
// run and by RefreshClosingFigures). `upTo` starts each unit from its newest
// checkpoint at or before the moment and reads only the rows after it (the
// cost of sales from the closing rows' carried running totals), so its cost
// follows the rows since that closing, not the length of history. A
// checkpoint is exact: it is the whole history's figure, and triggers on
// the ledger delete every checkpoint of a unit at or after the moment of
// any of its rows written, changed or deleted; a unit without one counts
// its whole history.
class ProfitFigures
{
public:
    ProfitFigures(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
    // From a grouped pass over the period that read the profit's types (the
    // balance sheet's), and the period's cost of sales when it is known.
    ProfitFigures(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const PeriodRows &rows,
                  std::optional<double> costOfSales = {});
    // The figures of every row up to `upper` (inclusive; "" for every row).
    static ProfitFigures upTo(Connection &cn, const UnitScope &unit, const QString &upper);
    // Keeps these figures as the checkpoint of the unit's closing at
    // `moment` (they must be upTo(unit, moment)'s).
    void store(const QString &netid, const QString &moment);
    // The version of the figures' rules kept in the table: checkpoints of
    // another version are ignored and rebuilt.
    static constexpr int CheckpointVersion = 1;
    // The account (trimmed) listed under the class 收入类 or 支出类.
    double figure(const QString &rootName, const QString &account);
    double salesRevenue() const { return m_revenue; }
    double costOfSales();

private:
    double sum(const QString &kind, const QString &key, int column) const;
    Connection &m_cn;
    UnitScope m_unit;
    ClosingPeriod m_period;
    // By voucher type and account (folded): hpje, fyje, fkje.
    QHash<QString, std::array<double, 3>> m_sums;
    double m_revenue = 0;
    double m_cost = 0;
    double m_carriedCost = 0; // the checkpoints' cost of sales
    bool m_costDone = false;
};

// Stores the missing checkpoints of every closing of the unit ("" the
// stand-alone unit; every unit when `all`), oldest first, each from the one
// before it, in the caller's transaction, and makes sure the triggers that
// keep them exact are there. Returns how many it stored.
int RefreshClosingFigures(Connection &cn, const UnitScope &unit);
// Some closing has no figures kept (a read: whether a refresh would store
// any).
bool ClosingFiguresMissing(Connection &cn);

// Income minus expense over the chart's roots 收入类 and 支出类 and their
// direct children.
double GetProfit(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
double SumGoodsAmountByType(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const QString &type);
double SumExpenseByAccount(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const QString &type,
                           const QString &account);
double SumAmortisationByAccount(Connection &cn, const UnitScope &unit, const ClosingPeriod &period,
                                const QString &account);
// The journal lines of the account under the root (资产合计, 负债合计,
// 收入类, 支出类), by the root's side.
double SumJournalByAccount(Connection &cn, const UnitScope &unit, const ClosingPeriod &period,
                           const QString &account, const QString &root);
// Revenue and cost of sales; without a period, since each unit's newest
// closing.
double GetSalesRevenue(Connection &cn, const UnitScope &unit);
double GetSalesRevenue(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
double GetCostOfSales(Connection &cn, const UnitScope &unit);
double GetCostOfSales(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
// The signed sales amounts over the rows of `selection` (which also names
// the unit).
double SumSalesRevenue(Connection &cn, const Condition &selection);

// One line of the balance sheet.
struct BalanceLine
{
    QString group;   // "资产合计", "负债合计" or "权益合计"
    QString account; // the account's name, or "期初资本" / "利润"
    double amount = 0;
};

// The balance sheet at the period's end: the direct children of the roots
// 资产合计 and 负债合计 in chart order, then 期初资本 and 利润 under
// 权益合计. Each unit's closing at its bound carries its stored 资产负债
// rows: an account's amount is the carried amount plus the period's figure;
// 应收账款 and 应付账款 split one net figure N (carried 应收账款 −
// 应付账款 + the period's N); 库存商品 is the stock value at the end. An
// account the carried rows hold and the chart lacks is still carried. With
// nothing carried, a chart without 资产合计 gives no line, and one without
// 负债合计 only the asset lines.
QList<BalanceLine> BalanceSheet(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);

// The balance sheet's accounts as the chart lists them, without amounts:
// nothing without the root 资产合计; its direct children; then, when the
// chart has the root 负债合计, its direct children, 期初资本 and 利润.
QList<BalanceLine> BalanceSheetAccounts(Connection &cn);

// The names the balance sheet and the profit know.
namespace Account {
inline constexpr char AssetRoot[] = "资产合计";
inline constexpr char LiabilityRoot[] = "负债合计";
inline constexpr char EquityGroup[] = "权益合计";
inline constexpr char IncomeRoot[] = "收入类";
inline constexpr char ExpenseRoot[] = "支出类";
inline constexpr char Cash[] = "现金";
inline constexpr char Bank[] = "银行存款";
inline constexpr char Stock[] = "库存商品";
inline constexpr char FixedAssets[] = "固定资产";
inline constexpr char Prepaid[] = "待摊费用";
inline constexpr char Receivable[] = "应收账款";
inline constexpr char Payable[] = "应付账款";
inline constexpr char OpeningCapital[] = "期初资本";
inline constexpr char Profit[] = "利润";
inline constexpr char SalesRevenue[] = "主营业务收入";
inline constexpr char OtherIncome[] = "营业外收入";
inline constexpr char CostOfSales[] = "主营业务成本";
inline constexpr char SellingExpense[] = "营业费用";
inline constexpr char AdminExpense[] = "管理费用";
inline constexpr char FinanceExpense[] = "财务费用";
} // namespace Account

} // namespace DealData
