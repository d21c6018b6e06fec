#pragma once
// The summary reports' engines (expense and general income by type, fixed
// assets, receivables and payables by partner, the company overview, the
// salesman's month): what the report windows show, from the posted voucher
// lines of `warehouse`, without widgets.
//
// Each computation is one grouped query over the rows of its filter; what it
// returns lives in memory (no work table): a window's rows are never replaced
// by another window's refill. Null texts read as the empty text and Null
// amounts as 0.
//
// Filters: dates are calendar days, the start from 00:00:00 and the end to
// 23:59:59 (a date-only voucher on the end day included); an invalid or empty
// day leaves its end open. The unit is one network identity ("" also takes
// the rows whose netid is Null) or every unit (mOften::UnitScope).

#include "common/closingperiod.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>

class Connection;

namespace Summaries {

using mOften::UnitScope;

// Rows in memory: the field names and each row's values in their order.
struct Table
{
    QStringList fields;
    QList<VariantList> rows;

    int field(const QString &name) const { return int(fields.indexOf(name)); }
    Variant value(int row, const QString &name) const { return rows.value(row).value(field(name)); }
};

// A date box's text as a day (invalid when it is not a date).
QDate dayOf(const QString &text);
// djrq from the start day 00:00:00 to the end day 23:59:59.
Condition dateFilter(const QDate &start, const QDate &end);

// ---- expense and general income summaries -------------------------------

struct TypeFilter
{
    QString voucherType; // "费用开支" or "一般收入"
    QString netid;       // the own unit
    QString type;        // trimmed type box; empty: every type
    QDate start, end;
};

// fylx, djlx, hjfyje: one row per type (Null the empty type), by type.
Table typeSummary(Connection &cn, const TypeFilter &filter);
// The lines of one type of the unit, every date: djrq, fylx, zymc, fyje,
// fkfs, fkje, djlx, djid, djbm, myid, netid, bz.
Table typeDetail(Connection &cn, const QString &voucherType, const QString &netid, const QString &type);

// ---- fixed assets -------------------------------------------------------

struct AssetFilter
{
    QString netid;
    QString asset; // trimmed asset box; empty: every asset
    QDate start, end;
};

// zcmc, hpsl, fyje per asset name: purchases (资产购置) less sales and
// depreciation (资产变卖, 资产折旧), an absent side counting 0; the names
// with purchases first in name order, then those with outgoing lines only.
Table assetSummary(Connection &cn, const AssetFilter &filter);
// Every asset voucher line of one asset of the unit: the 17 detail columns.
Table assetDetail(Connection &cn, const QString &netid, const QString &asset);

// ---- receivables and payables by partner ------------------------------

struct PartnerFilter
{
    UnitScope unit = UnitScope::all();
    QString partner; // trimmed partner box; empty: every partner
    QDate start, end;
};

// One grouped pass over the partner's goods and money rows; the summary and
// every partner's detail come from what it read.
//
// Per partner: G the goods amounts and M the money amounts by the kinds'
// signs (purchases, sales returns, payments, openings and money closing rows
// +, purchase returns, sales and receipts −), P the goods vouchers' payments
// once per voucher; N = P + M − G is one net figure (over every chosen unit),
// shown as receivable when positive, else as payable, in cents.
//
// Without a start date each unit's rows count from its newest closing at or
// before the end on, the closing's own rows included (they carry its
// balances); with a start date the rows of the range count and the closing
// rows do not (a closing changes no figure either way).
class PartnerBalances
{
public:
    static PartnerBalances compute(Connection &cn, const PartnerFilter &filter);

    // dwmc, ysje, yfje: one row per partner (by name), then "  合 计  ".
    Table summary() const;
    // The partner's (trimmed name) voucher groups, newest first: djrq, djlx,
    // djbm, ckmc, hjhpje (goods amount), djid, cklx, fkje.
    Table detail(const QString &partner) const;

    static const char TotalRow[];

private:
    struct Partner
    {
        QString name;           // as stored
        double net = 0;         // N, to the cent
        QList<VariantList> rows; // its detail, oldest first
    };
    QList<Partner> m_partners;
};

// ---- company overview -----------------------------------------------------

struct OverviewFilter
{
    UnitScope unit = UnitScope::all();
    QDate start, end;
};

class Overview
{
public:
    enum Box {
        Sales, Purchases, Receipts, Payments, ReceiptRate, PaymentRate, Receivables, Payables,
        Loss, Surplus, TransferOut, TransferIn, SalesReturns, PurchaseReturns, StockValue, Boxes
    };

    // The 15 totals, the months' sales and receipts, and the stock value
    // (StockBook's stock value: each unit from its newest closing within the
    // range on, closing rows included; no closing in the range: the range's
    // rows). The sums by type and month come from the ledger's day sums
    // (LedgerDays, rebuilt first when out of step), the start's month from
    // the ledger rows.
    static Overview compute(Connection &cn, const OverviewFilter &filter);
    // The same figures with every sum read from the ledger rows (what the
    // day sums must give).
    static Overview computeFromLedger(Connection &cn, const OverviewFilter &filter);

    double total(Box box) const { return m_totals.at(size_t(box)); }
    // The boxes' texts: amounts as general numbers, rates as "33.33%" or
    // empty when the divisor is not positive.
    QStringList texts() const;
    // The 12 monthly sales or receipts of a year ("" for a text that is no
    // year: twelve empty texts).
    QStringList months(const QString &yearText, bool receipts) const;

    // a / b in percent, rounded down to hundredths, computed on cents;
    // empty when b is not positive.
    static QString rate(double a, double b);
    // The years from the start's to the end's; the current year when either
    // is missing.
    static QStringList years(const QDate &start, const QDate &end);

private:
    // The sums of one voucher type in one month: the line sums and the paid
    // amount once per voucher.
    struct TypeSums
    {
        double hpje = 0, fkje = 0, fyje = 0, once = 0;
    };
    using MonthSums = QMap<QString, QHash<QString, TypeSums>>; // "yyyy-mm" -> type -> sums
    static bool addMonthRow(MonthSums &into, const VariantList &row);
    static void ledgerMonths(Connection &cn, const Condition &range, MonthSums &into);
    static void dayMonths(Connection &cn, const Condition &days, const QString &skipped, MonthSums &into);
    static Overview fromMonths(Connection &cn, const OverviewFilter &filter, const MonthSums &byMonth);

    std::array<double, Boxes> m_totals{};
    QHash<QString, std::pair<double, double>> m_months; // "yyyy-mm" -> sales, receipts
};

// ---- salesman performance ----------------------------------------------

// The 销售 lines of one salesman in [the month's 1st, the next month's 1st)
// of every unit: djrq, djlx, djid, hpbm, hpmc, hpgg, hpdw, hpsl, hpdj, hpje,
// hpxx; a blank row when there are none; then the total row ("合  计").
Table salesmanMonth(Connection &cn, int year, int month, const QString &salesman);
// The same columns with the one blank row (before the first query).
Table salesmanBlank();

} // namespace Summaries
