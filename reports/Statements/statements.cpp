/*
 * Turns chart accounts and ledger figures into statement rows of four texts, and lists the
 * month-end closings that can bound them. The income statement takes two steps: build() lays out
 * classes and accounts, then fill() writes amounts into those same rows, finding its way by row
 * position and name indentation. The balance sheet is laid out anew on every call, and its three
 * entry points share layout(), differing in where the lines come from. Totals are read back from
 * the rounded cell texts, so they agree with what the grid shows. closings() feeds pick(), which
 * relies on its newest-first order.
 */
#include "statements.h"

#include "monthend/MonthEnd/dealdata.h"

#include "common/vouchertypes.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/vbhelpers.h"

#include <QDateTime>
#include <optional>

namespace Statements {

namespace {

using DealData::BalanceLine;
using mOften::foldCase;

QString word(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// More than decoration: fill() tells an account from its class by these leading blanks.
const QString Indent = QStringLiteral("     ");

// Amounts are shown to the cent: a sum of doubles carries binary noise
// ("972087.170000005") that none of the amounts it adds has.
double cents(double x)
{
    return vb::roundHalfAway(x, 2);
}

QString amountText(double x)
{
    return vb::generalNumberText(cents(x));
}

// A moment read from the ledger as "yyyy-mm-dd hh:mm:ss".
QString momentText(const Variant &v)
{
    // A null moment becomes an empty text. The column may hold a date or a text, and both end up
    // as text that can be compared and passed back as a bound.
    if (v.isEmptyOrNull())
        return QString();
    if (v.type() == Variant::Type::Date)
        return vb::dateTimeText(v.toDate());
    return v.toText();
}

} // namespace

// ---- income statement -------------------------------------------------

namespace IncomeStatement {

namespace {
// The two inner blanks survive trimming, so by its name the row would pass for a class. fill()
// therefore finds it by position, as the last row.
const char ProfitRow[] = "利  润";
} // namespace

Rows build(Connection &cn)
{
    using namespace DealData::Account;
    const QString incomeClass = word(IncomeRoot), expenseClass = word(ExpenseRoot);
    // The first root of each class name, in the chart's order.
    struct Class
    {
        QString id, code, name;
    };
    QList<Class> classes;
    // Roots are the accounts whose path Kmzl is null or empty. The binary comparison takes the
    // class names exactly as written.
    cn.forEachRow(QStringLiteral("SELECT ifnull(MyID, ''), ifnull(KmBm, ''), Kmmc FROM BaseHjkm "
                                 "WHERE ifnull(Kmzl, '') = '' AND Kmmc COLLATE BINARY IN (?, ?) ORDER BY rowid"),
                  {incomeClass, expenseClass}, [&](const VariantList &r) {
                      const QString name = r.at(2).toText();
                      // A second root of the same name is dropped together with its children, so a
                      // class appears at most once and fill() can match it by name.
                      for (const Class &c : std::as_const(classes))
                          if (c.name == name)
                              return true;
                      classes << Class{r.at(0).toText(), r.at(1).toText(), name};
                      return true;
                  });
    Rows rows;
    for (const Class &c : std::as_const(classes)) {
        rows << QStringList{c.code, c.name, QString(), QString()};
        // A class without identity has no children (an empty path is a
        // root's).
        if (c.id.isEmpty())
            continue;
        // A direct child's path is exactly the class's MyID. A deeper account has a longer path,
        // such as "I\I1" below "I", and is not listed.
        cn.forEachRow(QStringLiteral("SELECT ifnull(KmBm, ''), ifnull(Kmmc, '') FROM BaseHjkm WHERE Kmzl = ? "
                                     "COLLATE BINARY ORDER BY rowid"),
                      {c.id}, [&](const VariantList &r) {
                          rows << QStringList{r.at(0).toText(), Indent + r.at(1).toText(), QString(), QString()};
                          return true;
                      });
    }
    rows << QStringList{QString(), QString(), QString(), QString()};
    rows << QStringList{QString(), word(ProfitRow), QString(), QString()};
    return rows;
}

// Expects rows as build() made them, with the profit row last; both loops stop before it.
void fill(Connection &cn, Rows &rows, const UnitScope &unit, const StatementPeriod &period)
{
    if (rows.isEmpty())
        return;
    // Each figure up to a moment starts from the closings' checkpoints
    // (DealData::ProfitFigures::upTo). A period is the figures up to its end
    // less those up to its start.
    DealData::ProfitFigures toDate = DealData::ProfitFigures::upTo(cn, unit, QString());
    std::optional<DealData::ProfitFigures> upToEnd, upToStart;
    // An empty bound means no limit, which gives the figures to date. The bounded sets are
    // computed just when a closing is chosen, and the start set when there is an older closing to
    // subtract.
    if (!period.current()) {
        upToEnd.emplace(DealData::ProfitFigures::upTo(cn, unit, period.end));
        if (!period.start.isEmpty())
            upToStart.emplace(DealData::ProfitFigures::upTo(cn, unit, period.start));
    }
    QString currentClass;
    const int last = int(rows.size()) - 1;
    for (int i = 0; i < last; ++i) {
        QStringList &row = rows[i];
        const QString name = row.value(1);
        const QString t = name.trimmed();
        // An unindented name opens a class, and the accounts below are looked up under it. A child
        // named like a class, "     收入类", is still an account because of its blanks.
        if (t == name) {
            currentClass = name;
            continue;
        }
        const double whole = toDate.figure(currentClass, t);
        double inPeriod = whole;
        if (upToEnd) {
            // The subtraction uses unrounded figures and rounds once for display. With fees of 1
            // and 2 up to the January closing, 4 in February and 8 in March, the February period
            // is 7 - 3 = 4 and the amount to date is 15.
            inPeriod = upToEnd->figure(currentClass, t);
            if (upToStart)
                inPeriod -= upToStart->figure(currentClass, t);
        }
        row[2] = amountText(inPeriod);
        row[3] = amountText(whole);
    }

    // Class totals from the shown amounts; each stops at the other class.
    const QString incomeClass = word(DealData::Account::IncomeRoot),
                  expenseClass = word(DealData::Account::ExpenseRoot);
    // First index the class (0 income, 1 expense), second the column (0 period, 1 to date). A
    // class missing from the chart stays 0, so the profit still gets a number.
    double totals[2][2] = {{0, 0}, {0, 0}};
    for (int i = 0; i < last; ++i) {
        const QString name = rows.at(i).value(1);
        const int which = name == incomeClass ? 0 : name == expenseClass ? 1 : -1;
        if (which < 0)
            continue;
        const QString &other = which == 0 ? expenseClass : incomeClass;
        double sum[2] = {0, 0};
        // The names are compared with their indentation, so a child named like the other class
        // does not end the sum. The blank row before the profit counts as 0.
        for (int j = i + 1; j < last && rows.at(j).value(1) != other; ++j)
            for (int c = 0; c < 2; ++c)
                sum[c] += vb::Val(rows.at(j).value(2 + c));
        for (int c = 0; c < 2; ++c) {
            rows[i][2 + c] = amountText(sum[c]);
            // Rounded like the shown total, so the profit is the difference of the two visible
            // numbers: 81 - 79.5 = 1.5.
            totals[which][c] = cents(sum[c]);
        }
    }
    for (int c = 0; c < 2; ++c)
        rows[last][2 + c] = amountText(totals[0][c] - totals[1][c]);
}

} // namespace IncomeStatement

// ---- balance sheet ----------------------------------------------------

namespace BalanceSheet {

namespace {

// Lays a balance sheet out: the roots on row 1, the assets on the left and
// the liabilities, then the equity group, on the right from row 2, a blank
// row and the totals row. `labels`: the roots and the equity label even
// without accounts (a stored snapshot).
Rows layout(const QList<BalanceLine> &lines, bool values, bool labels)
{
    using namespace DealData::Account;
    const QString assetRoot = word(AssetRoot), liabilityRoot = word(LiabilityRoot), equity = word(EquityGroup);
    QList<QStringList> left, right;
    bool anyEquity = false;
    for (const BalanceLine &l : lines) {
        const QStringList cell{Indent + l.account, values ? amountText(l.amount) : QString()};
        if (l.group == assetRoot) {
            left << cell;
        } else if (l.group == liabilityRoot) {
            right << cell;
        }
    }
    // A second pass puts equity below the liabilities wherever its lines stand in the input.
    QList<QStringList> equityCells;
    for (const BalanceLine &l : lines)
        if (l.group == equity) {
            anyEquity = true;
            equityCells << QStringList{Indent + l.account, values ? amountText(l.amount) : QString()};
        }
    // Without liabilities, equity lines or forced labels, the right side keeps just its totals
    // caption.
    const bool hasRight = labels || !right.isEmpty() || anyEquity;
    if (hasRight) {
        right << QStringList{equity, QString()};
        right += equityCells;
    }

    Rows rows;
    rows << QStringList{labels || !lines.isEmpty() ? assetRoot : QString(), QString(),
                        hasRight ? liabilityRoot : QString(), QString()};
    // The shorter side is padded with empty cells. Four assets face two liabilities, the equity
    // label and two equity accounts, so the body has five rows.
    const int body = int(std::max(left.size(), right.size()));
    for (int i = 0; i < body; ++i) {
        QStringList row{QString(), QString(), QString(), QString()};
        if (i < left.size()) {
            row[0] = left.at(i).at(0);
            row[1] = left.at(i).at(1);
        }
        if (i < right.size()) {
            row[2] = right.at(i).at(0);
            row[3] = right.at(i).at(1);
        }
        rows << row;
    }
    rows << QStringList{QString(), QString(), QString(), QString()};
    // Totals from the shown values of rows 2 on.
    QString totals[2];
    // Starts below the roots; c picks column 1 or 3, and empty cells add 0. Totals keep two
    // decimals ("122.50") where cells use general text ("82.5"). A structure without values leaves
    // them empty.
    if (values || labels) {
        double sum[2] = {0, 0};
        for (int i = 1; i < rows.size(); ++i)
            for (int c = 0; c < 2; ++c)
                sum[c] += vb::Val(rows.at(i).at(1 + 2 * c));
        for (int c = 0; c < 2; ++c)
            totals[c] = vb::formatNumber(sum[c], QStringLiteral("0.00"));
    }
    rows << QStringList{QStringLiteral("资产总计:"), totals[0], QStringLiteral("负债及权益总计:"), totals[1]};
    return rows;
}

} // namespace

Rows build(Connection &cn)
{
    return layout(DealData::BalanceSheetAccounts(cn), false, false);
}

Rows current(Connection &cn, const UnitScope &unit)
{
    return layout(DealData::BalanceSheet(cn, unit, ClosingPeriod::newest(cn)), true, false);
}

Rows snapshot(Connection &cn, const QString &moment)
{
    using namespace DealData::Account;
    const QString equity = word(EquityGroup);
    QList<BalanceLine> assets, liabilities;
    std::optional<BalanceLine> capital, profit;
    // Selects by moment alone, not by unit, so the moment must match the stored text exactly.
    cn.forEachRow(QStringLiteral("SELECT ifnull(kmzc, ''), ifnull(kmmc, ''), fkje FROM warehouse "
                                 "WHERE djlx = ? AND djrq = ? ORDER BY rowid"),
                  {word(VoucherType::BalanceClosing), moment}, [&](const VariantList &r) {
                      const BalanceLine l{r.at(0).toText(), r.at(1).toText(), r.at(2).toNumber()};
                      if (l.group == word(AssetRoot))
                          assets << l;
                      else if (l.group == word(LiabilityRoot))
                          liabilities << l;
                      else if (l.group == equity && l.account == word(OpeningCapital) && !capital)
                          capital = l;
                      else if (l.group == equity && l.account == word(Profit) && !profit)
                          profit = l;
                      return true;
                  });
    // Fixes the order as assets, liabilities, opening capital, profit, whatever order the rows
    // were stored in.
    QList<BalanceLine> lines = assets + liabilities;
    if (capital)
        lines << *capital;
    if (profit)
        lines << *profit;
    // Labels are forced, so a moment without stored rows still gives the roots, the equity label
    // and totals of "0.00".
    return layout(lines, true, true);
}

} // namespace BalanceSheet

// ---- the month-end list ------------------------------------------------

QString Closing::shown() const
{
    const QDateTime at = QDateTime::fromString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A moment that does not parse is shown as it stands.
    return at.isValid() ? at.toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")) : moment;
}

QList<Closing> closings(Connection &cn)
{
    QList<Closing> out;
    // A closing writes many rows; DISTINCT folds those with the same moment, batch and unit into
    // one entry. A null netid reads as the empty one.
    cn.forEachRow(QStringLiteral("SELECT DISTINCT djrq, ifnull(djid, ''), ifnull(netid, '') FROM warehouse "
                                 "WHERE djlx IN (?, ?, ?) ORDER BY djrq DESC"),
                  ClosingPeriod::closingTypeValues(), [&](const VariantList &r) {
                      out << Closing{momentText(r.at(0)), r.at(1).toText(), r.at(2).toText()};
                      return true;
                  });
    return out;
}

Pick pick(const QList<Closing> &list, int index, bool withStart)
{
    Pick p;
    // An index outside the list, such as no selection, gives two empty moments.
    if (index < 0 || index >= list.size())
        return p;
    p.one = list.at(index).moment;
    if (withStart) {
        const QString unit = foldCase(list.at(index).netid);
        // The list runs from newest to oldest, so the first match further down is the unit's
        // previous closing. For N1 March, N2 February, N1 January, picking March gives January as
        // the start. Entries at the picked moment itself are skipped, since they would make an
        // empty period.
        for (int j = index + 1; j < list.size(); ++j)
            if (foldCase(list.at(j).netid) == unit && list.at(j).moment != p.one) {
                p.two = list.at(j).moment;
                break;
            }
    }
    return p;
}

} // namespace Statements
