#pragma once
// The month-end reviews of the own unit: goods (stock per goods,
// pack size, warehouse, batch and base unit, with its running average
// cost) and money (what every partner owes or is owed, per account), over
// the period from the unit's newest closing to the chosen end. A review is
// both the preview a user inspects and what the closing run writes.
//
// The period: the newest closing's own rows (which carry its balances and
// running totals) and the rows strictly after it, up to the end. Both
// reviews read it by grouped queries on the index warehouse(djlx, netid,
// djrq); the voucher lists behind a line read the same period bounded by
// the highest row the review saw, so they show what the review counted.

#include "common/closingperiod.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;

namespace MonthEnd {

// A running total a closing row carries: quantity and amount; absent when
// the item had no row of its kind.
struct RunningTotal
{
    double quantity = 0;
    double amount = 0;
};

struct GoodsBalance
{
    QStringList key;    // hpbm, hpmc, hpgg, ckmc, ph, hpmaindw
    double quantity = 0; // sshpsl: inbound − outbound
    double cost = 0;     // sshpdj: running average cost, 0.001
    double book = 0;     // hjhpje: inbound amounts − outbound amounts
    double value = 0;    // sshpje: quantity × cost when positive, 0.01
    bool outOnly = false;
    std::optional<RunningTotal> purchases, inbound, sales;
    double urgeDays = 0; // hpcxq of the batch's newest inbound row
    QString expiry;      // hpyxq, "yyyy-mm-dd", or empty

    QString code() const { return key.at(0); }
    QString name() const { return key.at(1); }
};

// One voucher line of a review's detail, columns by name.
struct DetailRows
{
    QStringList columns;
    QList<VariantList> rows;
};

class GoodsFlowReview
{
public:
    // The own unit's goods, from its newest closing (read now) to `end`.
    static GoodsFlowReview run(Connection &cn, const QString &netid, const QString &end);

    const QList<GoodsBalance> &balances() const { return m_balances; }
    QString lastClosing() const { return m_period.bound(m_netid); }
    QString end() const { return m_period.upper(); }

    // The vouchers of one item (its six key texts), one line per voucher,
    // warehouse, batch, unit and staff, newest first: djrq, djlx, djbm, ckmc,
    // hpmc, ph, shpsl (Σ hpsl), shpje (Σ hpje), hpdw, zymc, djid, netid,
    // cklx, dwmc. Stored quantities and amounts, without signs.
    DetailRows vouchers(Connection &cn, const QStringList &key) const;

private:
    QString m_netid;
    mOften::ClosingPeriod m_period;
    qint64 m_lastRow = 0;
    QList<GoodsBalance> m_balances;
};

struct PartnerBalance
{
    Variant dwmc, kmzc, kmmc; // Null stays Null: its own group
    double goods = 0;         // Y: the signed goods amounts
    double money = 0;         // money vouchers and carried balances
    double paid = 0;          // each goods voucher's payment once
    double receivable = 0;    // ysje
    double payable = 0;       // yfje
};

// One record of the money closing rows' source: fkje = ysje − yfje.
struct MoneyClosingLine
{
    Variant dwmc, kmzc, kmmc;
    QString fkfs; // "" for the goods part, "款项名称" for the money part
    double ysje = 0, yfje = 0;
};

class MoneyFlowReview
{
public:
    static MoneyFlowReview run(Connection &cn, const QString &netid, const QString &end);

    const QList<PartnerBalance> &balances() const { return m_balances; }
    QString lastClosing() const { return m_period.bound(m_netid); }
    // Per partner and account, the goods part (fkfs "", yfje = goods), then
    // per partner and account the money part (fkfs "款项名称", ysje =
    // paid + money); the two add up to the partner's balance.
    QList<MoneyClosingLine> closingSource() const;

    // Every voucher of the partner (an empty name: the vouchers without
    // one) over all accounts, newest first, amounts as stored: djrq, djlx,
    // dwmc, hjhpje (Σ hpje), fkje, djbm, djid, ckmc, zymc.
    DetailRows vouchers(Connection &cn, const QString &partner) const;

private:
    QString m_netid;
    mOften::ClosingPeriod m_period;
    qint64 m_lastRow = 0;
    QList<PartnerBalance> m_balances;
};

// The highest row of the ledger now (a review's snapshot bound).
qint64 lastLedgerRow(Connection &cn);

} // namespace MonthEnd
