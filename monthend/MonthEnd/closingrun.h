#pragma once
// The closing run: closes the own unit's period from its newest closing to
// the chosen end, writing the closing rows (goods, money and balance sheet)
// in one transaction. Its rows carry every balance and running total into
// the next period and start it (docs/ledger.md, "Closing rows").

#include "reviews.h"

#include "monthend/MonthEnd/dealdata.h"

#include <QString>
#include <functional>
#include <stdexcept>

class Connection;

namespace MonthEnd {

// What every closing row of one run carries.
struct ClosingHeader
{
    QString batchId; // djid of every row (drawn when the month-end window opens)
    QString end;     // djrq of every row, "yyyy-mm-dd hh:mm:ss": the period's end
    QString netid, netmc, unit, unitid, operatorName;
};

// The run was refused: the end is not later than the unit's newest closing
// (one may have been replicated since the end was picked).
class ClosingRefused : public std::runtime_error
{
public:
    explicit ClosingRefused(const QString &lastClosing)
        : std::runtime_error("closing refused"), m_last(lastClosing) {}
    QString lastClosing() const { return m_last; }

private:
    QString m_last;
};

struct ClosingResult
{
    int goodsRows = 0, moneyRows = 0, balanceRows = 0;
};

// The steps of a run, for a progress bar.
enum class ClosingStep { Goods = 1, Money, BalanceSheet, Writing, Done };
constexpr int ClosingSteps = 5;

// Runs the closing in one transaction on `cn`: re-reads the unit's newest
// closing (ClosingRefused when the end is not later), runs both reviews and
// the balance sheet, writes the 资产负债, 物流月结 and 钱流月结 rows, each
// with its own myid (the run's day unpadded, distinct within the batch).
// `afterCommit` runs once the rows are committed (the form says Net there);
// on any error nothing is written, it does not run and the error reaches the
// caller.
ClosingResult RunClosing(Connection &cn, const ClosingHeader &header, const std::function<void()> &afterCommit,
                         const std::function<void(ClosingStep)> &progress = {});

// The closing's 资产负债 lines (the own unit's balance sheet carried from its
// previous closing over the period to the end).
QList<DealData::BalanceLine> ZcFz(Connection &cn, const QString &netid, const QString &end);

// Reverse closing: the own unit's closings, newest first (one per moment and
// batch), and the deletion of every closing row of one moment in one
// transaction; `deleted` is called after the commit with each deleted row's
// myid.
struct ClosingEntry
{
    QString moment; // "yyyy-mm-dd hh:mm:ss"
    QString batchId;
};
QList<ClosingEntry> ListClosings(Connection &cn, const QString &netid);
int DeleteClosing(Connection &cn, const QString &netid, const QString &moment,
                  const std::function<void(const QString &myid)> &deleted);

// Inserts rows (values in the order of `columns`) with multi-row inserts.
void insertRows(Connection &cn, const QString &table, const QStringList &columns, const QList<VariantList> &rows);

} // namespace MonthEnd
