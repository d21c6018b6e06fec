#pragma once
// The reads behind the month-end calculators (internal to the month-end
// library): each calculator of DealData takes its figure from one of them,
// and the balance sheet reads the rows of its period once for every account
// it shows.
//
// PeriodRows: the money side of a period's `since` rows of the given voucher
// types, in groups: per voucher (the payment kept apart: the goods and asset
// vouchers repeat their payment on every line, and a payment counts once
// per voucher, on each account it names) or per account only (the profit's
// sums). A payment is told apart as the ledger's DISTINCT does: texts
// without case, Null apart from the empty text. Read by one grouped query.
//
// GoodsRows: the goods side, row by row (the cost of sales prices each sale
// line at the running average of its item at its moment): the cost of sales
// and, when asked, the stock sums of StockBook's stock-value variant, whose
// per-row rules (side, quantity, cost) it reads from StockBook's SQL and adds
// up as StockBook::sums does. The stock needs every goods row of the `from`
// rule (each unit's goods closing rows at its bound and the rows after it);
// the cost alone needs the rows that enter the average or are priced, and
// the closings' carried totals only when something was sold.
//
// SheetRows: both sides from one pass over the period's rows (the balance
// sheet's): every row read once, the money side grouped in memory.

#include "common/closingperiod.h"
#include "common/textnumbers.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

class Connection;
struct sqlite3_stmt;

namespace DealData {

using mOften::ClosingPeriod;
using mOften::UnitScope;

class PeriodRows
{
public:
    enum class Detail { PerVoucher, PerAccount };
    PeriodRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, const VariantList &types,
               Detail detail);

    // The figures of the calculators (docs/ledger.md, "Calculators").
    double cashOrBank(const QString &account) const;
    double partnerNet() const;
    double prepaid() const;
    double fixedAssets() const;
    double openingCapital() const;
    // The journal lines of the account under the root, by the root's side.
    double journal(const QString &root, const QString &account) const;

    // The profit's sums by voucher type and account (folded, the key of
    // ProfitFigures): hpje, fyje, fkje; and the revenue.
    struct Sums
    {
        double hpje = 0, fyje = 0, fkje = 0;
    };
    QHash<QString, Sums> profitSums() const;
    double revenue() const;

private:
    friend class SheetRows;
    PeriodRows() = default;

    // The kind of a row: its place among the kinds this pass knows, -1 for
    // none (ELSE in `kinds`).
    static QString kindSql(VariantList &params);
    // The columns of a group (grouped), with or without the voucher's
    // payment. Accounts: kmzc and kmmc folded, zcbm and zckmmc as stored,
    // joined by char(31). Paid: the group's payment (grouped per voucher).
    enum Column { Kind, VoucherPayment, AccountPayment, Paid, Accounts, Hpje, Fyje, FkjeLines, Revenue };
    // The columns of one row as stored (RawColumnCount of them), for a pass
    // that reads the rows one by one (rawColumns, in this order).
    enum RawColumn { RawDjlx, RawNetid, RawDjrq, RawDjbm, RawDjid, RawFkje, RawFkfs, RawKmzc, RawKmmc, RawZcbm,
                     RawZckmmc, RawHpje, RawFyje, RawHpsl, RawColumnCount };
    static QString rawColumns();
    // A row of such a pass, its columns from `at`: grouped here by its
    // accounts and, for a goods or asset voucher, its payment and the
    // payment on its account, each told apart as DISTINCT does.
    void addRow(int kind, sqlite3_stmt *row, int at);

    struct Group
    {
        int kind = -1;               // index in the kinds this pass knows, -1 for none
        bool firstOfVoucher = false; // the first group of a goods or asset voucher's payment (PerVoucher)
        bool firstOfAccount = false; // the first of that payment on its account (fkfs, kmzc, kmmc)
        double fkje = 0;             // the voucher's payment (PerVoucher)
        double hpje = 0, fyje = 0, fkjeLines = 0, revenue = 0;
        // addRow: the next group of the same voucher payment (-1 none), and
        // the group's accounts and payment on its account (a place in
        // m_rests).
        int next = -1, rest = -1;
        // The Accounts column: kmzc and kmmc folded, zcbm and zckmmc as
        // stored (Null as "").
        void setAccounts(const QString &joined);
        QStringView kmzc() const { return part(0); }
        QStringView kmmc() const { return part(1); }
        QStringView zcbm() const { return part(2); }
        QStringView zckmmc() const { return part(3); }

    private:
        QStringView part(int i) const
        {
            return QStringView(accounts).mid(ends[i] - lengths[i], lengths[i]);
        }
        QString accounts;
        qsizetype ends[4] = {0, 0, 0, 0}, lengths[4] = {0, 0, 0, 0};
    };
    std::vector<Group> m_groups;
    // For addRow. A goods or asset voucher's groups: the first of each
    // voucher payment (m_vouchers numbers the payments, m_firstGroup holds
    // each one's first group), the others chained from it (a voucher has
    // few); each group's accounts and payment on its account are numbered
    // once (m_rests: the accounts' text, shared by the groups, and the
    // number of the payment on its account). Other groups by their kind and
    // accounts (m_kindAccounts, m_groupOf). The accounts' texts by their
    // bytes (m_accounts, m_accountTexts). m_key, m_rest: the row at hand's.
    TextNumbers m_vouchers, m_kindAccounts, m_restKeys, m_payments, m_accounts;
    std::vector<int> m_firstGroup, m_groupOf;
    struct Rest
    {
        QString accounts;
        int payment;
    };
    std::vector<Rest> m_rests;
    std::vector<QString> m_accountTexts;
    std::string m_key, m_rest;
    const QString &accountsText(std::string_view bytes);
};

class GoodsRows
{
public:
    GoodsRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period, bool withStock);
    double costOfSales() const { return m_cost; }
    // StockBook::totalValue of the stock-value variant's book.
    double stockValue() const { return m_stockValue; }

private:
    friend class SheetRows;
    GoodsRows(const ClosingPeriod &period, bool withStock);

    // The kind of a goods row: 1 a sale, 2 a sales return, 3 a goods
    // closing row, 0 another goods row, -1 no goods row.
    enum Kind { NoGoods = -1, OtherGoods = 0, SaleRow = 1, ReturnRow = 2, ClosingRow = 3 };
    static QList<std::pair<QString, int>> kinds();
    // The columns of a goods row: its item (the unit and the goods review's
    // key, as stored: m_keyColumns of them), then its moment, StockBook's
    // side, quantity and cost of the stock-value variant, and the carried
    // totals (Column, from the item's last column on).
    enum Column { Moment, Side, Quantity, CostQty, CostAmount, Shpsl, Shpdj };
    static QString columns(VariantList &params);
    // A goods row of the kind, its columns from `at`.
    void take(int kind, sqlite3_stmt *row, int at);
    // The cost and the stock value from what was taken.
    void finish();

    struct Event
    {
        int key;
        qint64 at;
        int phase; // 0 inbound, 1 priced, 2 a return entering
        double qty, amount;
    };
    struct Start
    {
        double qty = 0, amount = 0;
    };
    struct Stock
    {
        double inQty = 0, outQty = 0, costQty = 0, costAmount = 0;
        int inRows = 0, outRows = 0, costRows = 0;
    };
    ClosingPeriod m_period;
    bool m_withStock = false;
    bool m_sold = false;
    std::vector<Event> m_events;
    // The items (the key's texts folded as the ledger compares them, each
    // ended by char(31)), numbered as they come: an item's number is its
    // place in m_starts, m_stock, m_bound and m_valueOf.
    TextNumbers m_items;
    std::vector<Start> m_starts;
    std::vector<Stock> m_stock;  // per item; added up per stock-value key
    std::vector<std::string> m_bound; // the bound of the item's unit
    std::vector<int> m_valueOf;       // the item's stock-value key, a place in m_valueKeys
    TextNumbers m_values;     // the stock-value keys, numbered
    QStringList m_valueKeys; // their texts (folded, joined by char(31))
    QList<int> m_valueFields; // the stock-value key's fields among the item's
    std::string m_key, m_valueKey;
    int m_keyColumns = 0;
    double m_cost = 0;
    double m_stockValue = 0;
};

class SheetRows
{
public:
    SheetRows(Connection &cn, const UnitScope &unit, const ClosingPeriod &period);
    const PeriodRows &money() const { return m_money; }
    const GoodsRows &goods() const { return m_goods; }

private:
    PeriodRows m_money;
    GoodsRows m_goods;
};

// SQL's trim(): blanks (U+0020) off both ends.
QString trimBlanks(QStringView text);

} // namespace DealData
