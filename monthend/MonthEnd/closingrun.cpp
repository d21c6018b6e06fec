/*
 * Closes a unit's period by turning review results into warehouse rows, and lists or deletes such
 * closings again. RunClosing computes the goods and money reviews and the balance sheet first,
 * writes their rows through one Writer and insertRows, then has the profit figures stored, all in
 * one transaction. Computing before the first insert keeps the new rows out of the figures they
 * are made from. ListClosings and DeleteClosing find rows by the same closing types and unit.
 */
#include "closingrun.h"
#include "words.h"

#include "reports/AnalysisFrame/profitcarry.h"

#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"

#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"

#include <QSet>

namespace MonthEnd {

namespace {

using mOften::ClosingPeriod;
using mOften::UnitScope;

using MonthEnd::Words::word;

// The header columns, in this order, before each kind's own columns.
const QStringList headerColumns = {"djlx", "djid", "myid", "netid", "netmc", "unit", "unitid", "zymc", "djrq", "djbm"};

// Builds the ten leading values of each closing row, in the order of headerColumns. It keeps a
// reference to the header, so the ClosingHeader must outlive it.
class Writer
{
public:
    explicit Writer(const ClosingHeader &h) : m_header(h) {}
    VariantList header(const char *type)
    {
        // The ids handed out so far go into the draw and the new one is added at once; otherwise
        // two rows of a run could get the same myid.
        const QString myid = RowIdentity::next(m_taken, RowIdentity::DateForm::Unpadded);
        m_taken.insert(myid);
        return {word(type), m_header.batchId, myid, m_header.netid, m_header.netmc, m_header.unit, m_header.unitid,
                m_header.operatorName, m_header.end, QString()};
    }

private:
    const ClosingHeader &m_header;
    QSet<QString> m_taken;
};

Variant optionalNumber(const std::optional<RunningTotal> &t, bool quantity, bool asText)
{
    // A missing total is stored as NULL, which keeps it apart from a total of 0.
    if (!t)
        return Variant::null();
    const double v = quantity ? t->quantity : t->amount;
    return asText ? Variant(vb::generalNumberText(v)) : Variant(v);
}

} // namespace

// The columns must not be empty, since their number divides 999 below, and each row needs one
// value per column. No transaction is opened here; a caller that needs all or nothing brings its
// own.
void insertRows(Connection &cn, const QString &table, const QStringList &columns, const QList<VariantList> &rows)
{
    if (rows.isEmpty())
        return;
    QStringList quoted;
    for (const QString &c : columns)
        quoted << Condition::columnSql(c);
    const QString one = QStringLiteral("(") + QStringLiteral("?, ").repeated(columns.size() - 1) + QStringLiteral("?)");
    // At most 999 bound values per statement: the 29 goods columns give 34 rows (986 values), so
    // 80 rows go out as 34, 34 and 12.
    const int perStatement = qMax(1, 999 / int(columns.size()));
    for (int start = 0; start < rows.size(); start += perStatement) {
        const int n = qMin(perStatement, int(rows.size()) - start);
        QStringList values;
        VariantList params;
        for (int i = 0; i < n; ++i) {
            values << one;
            params += rows.at(start + i);
        }
        cn.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                       .arg(Condition::columnSql(table), quoted.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                   params);
    }
}

QList<DealData::BalanceLine> ZcFz(Connection &cn, const QString &netid, const QString &end)
{
    return DealData::BalanceSheet(cn, UnitScope::unit(netid), ClosingPeriod::review(cn, netid, end));
}

ClosingResult RunClosing(Connection &cn, const ClosingHeader &h, const std::function<void()> &afterCommit,
                         const std::function<void(ClosingStep)> &progress)
{
    auto step = [&](ClosingStep s) {
        if (progress)
            progress(s);
    };
    // Opened before the newest closing is read, so the check and the rows it permits share one
    // transaction.
    Transaction tx(cn);
    // Texts of the form yyyy-mm-dd hh:mm:ss sort by time, so a string comparison is enough. An end
    // equal to the newest closing is refused too; an empty text means there is no closing to
    // compare with.
    const QString last = ClosingPeriod::newestClosing(cn, h.netid);
    if (!last.isEmpty() && h.end <= last)
        throw ClosingRefused(last);

    step(ClosingStep::Goods);
    const GoodsFlowReview goods = GoodsFlowReview::run(cn, h.netid, h.end);
    step(ClosingStep::Money);
    const MoneyFlowReview money = MoneyFlowReview::run(cn, h.netid, h.end);
    step(ClosingStep::BalanceSheet);
    const QList<DealData::BalanceLine> sheet = ZcFz(cn, h.netid, h.end);

    step(ClosingStep::Writing);
    // One Writer serves all three blocks, because myid has to be distinct across the batch and not
    // just within one kind.
    Writer w(h);
    ClosingResult result;
    {
        QList<VariantList> rows;
        for (const DealData::BalanceLine &l : sheet)
            rows << w.header(VoucherType::BalanceClosing) + VariantList{l.group, l.account, l.amount};
        insertRows(cn, QStringLiteral("warehouse"), headerColumns + QStringList{"kmzc", "kmmc", "fkje"}, rows);
        result.balanceRows = int(rows.size());
    }
    {
        QList<VariantList> rows;
        for (const GoodsBalance &b : goods.balances()) {
            const QString unit = b.key.at(5);
            // Values match the column list below by position. Purchase and sale quantities go as
            // text into fkfs and fylx, their amounts into fkje and fyje. A unit "kg" gives "kg" in
            // hpmaindw and hpdw and "1kg" in hpsubdw.
            rows << w.header(VoucherType::GoodsClosing) +
                        VariantList{b.key.at(0), b.key.at(1), b.key.at(2), b.key.at(3), b.key.at(4), unit, unit,
                                    QStringLiteral("1") + vb::Trim(unit), b.quantity, b.cost, b.book,
                                    b.urgeDays, b.expiry.isEmpty() ? Variant::null() : Variant(b.expiry),
                                    optionalNumber(b.inbound, true, false), optionalNumber(b.inbound, false, false),
                                    optionalNumber(b.purchases, true, true), optionalNumber(b.purchases, false, false),
                                    optionalNumber(b.sales, true, true), optionalNumber(b.sales, false, false)};
        }
        insertRows(cn, QStringLiteral("warehouse"),
                   headerColumns + QStringList{"hpbm", "hpmc", "hpgg", "ckmc", "ph", "hpmaindw", "hpdw", "hpsubdw",
                                               "hpsl", "hpdj", "hpje", "hpcxq", "hpyxq", "shpsl", "shpdj", "fkfs",
                                               "fkje", "fylx", "fyje"},
                   rows);
        result.goodsRows = int(rows.size());
    }
    {
        QList<VariantList> rows;
        // Two money fields become one signed amount: ysje 500 and yfje 120 are stored as fkje 380.
        for (const MoneyClosingLine &l : money.closingSource())
            rows << w.header(VoucherType::MoneyClosing) +
                        VariantList{l.dwmc, l.kmzc, l.kmmc, l.fkfs, l.ysje - l.yfje};
        insertRows(cn, QStringLiteral("warehouse"), headerColumns + QStringList{"dwmc", "kmzc", "kmmc", "fkfs", "fkje"},
                   rows);
        result.moneyRows = int(rows.size());
    }
    // The profit figures to this closing (and to any earlier one without
    // them), kept with it; and what it carries for the profit analysis, from
    // the rows before it.
    DealData::RefreshClosingFigures(cn, UnitScope::unit(h.netid));
    // The refresh above has to follow the inserts: it finds closings by their warehouse rows, and
    // inserting such a row removes the unit's checkpoints at or after its moment.
    Analysis::ProfitCarry::record(cn, h.netid, h.end);
    if (afterCommit)
        tx.afterCommit(afterCommit);
    tx.commit();
    step(ClosingStep::Done);
    return result;
}

QList<ClosingEntry> ListClosings(Connection &cn, const QString &netid)
{
    const Condition rows =
        Condition::in(QStringLiteral("djlx"), ClosingPeriod::closingTypeValues()) && UnitScope::unit(netid).condition();
    QList<ClosingEntry> out;
    cn.forEachRow(QStringLiteral("SELECT DISTINCT djrq, djid FROM warehouse WHERE %1 ORDER BY djrq DESC")
                      .arg(rows.sqlText()),
                  rows.params(), [&](const VariantList &r) {
                      const Variant m = r.at(0);
                      out << ClosingEntry{m.type() == Variant::Type::Date ? vb::dateTimeText(m.toDate()) : m.toText(),
                                          r.at(1).toText()};
                      return true;
                  });
    return out;
}

int DeleteClosing(Connection &cn, const QString &netid, const QString &moment,
                  const std::function<void(const QString &myid)> &deleted)
{
    const Condition rows = Condition::in(QStringLiteral("djlx"), ClosingPeriod::closingTypeValues()) &&
                           UnitScope::unit(netid).condition() && Condition::equals(QStringLiteral("djrq"), moment);
    Transaction tx(cn);
    // Collected before the DELETE and with the same condition, because the ids are gone from the
    // table afterwards.
    QStringList ids;
    cn.forEachRow(QStringLiteral("SELECT myid FROM warehouse WHERE %1 ORDER BY rowid").arg(rows.sqlText()), rows.params(),
                  [&](const VariantList &r) {
                      ids << r.at(0).toText();
                      return true;
                  });
    const int n = cn.Execute(QStringLiteral("DELETE FROM warehouse WHERE %1").arg(rows.sqlText()), rows.params());
    if (deleted)
        tx.afterCommit([ids, deleted] {
            for (const QString &id : ids)
                deleted(id);
        });
    tx.commit();
    return n;
}

} // namespace MonthEnd
