#pragma once
// The voucher lists without widgets: the filter the list's boxes hold, the
// one condition built from it, and the rows of a list kept up to date with
// as little reading as the table's changes allow.
//
//   VoucherList::Filter f;  f.type = "调拨";  f.number = "DB2023";
//   VoucherList::Rows rows("warehouse_cg", {"unit", "djlx", …}, Condition());
//   rows.refresh(f);                         // reads the table the first time
//   f.number = "DB20230";  rows.refresh(f);  // narrows what it holds: no read
//
// The condition is one list of steps. Each step renders as SQL (with bound
// values) and is evaluated on a held row the way SQLite evaluates it on the
// suite's text columns (ASCII letters without case, LIKE taken literally,
// Null never matching), so narrowing in memory gives the rows the query
// would. Steps on columns the list does not hold (the payment) and the
// fixed ones go into the query; the rest narrow the held rows.

#include "platform/variant.h"
#include "core/PlumeSuperData/condition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Connection;
class Recordset;

namespace VoucherList {

enum class Payment { Any, Paid, Unpaid };

// What the filter boxes hold.
struct Filter
{
    QString type;       // the type list's text; "全部单据" or empty: every type
    QString number;     // box 0: the number prefix
    QString firstDate;  // box 1, counts only when it is a date
    QString lastDate;   // box 2, counts only when it is a date
    QString warehouses; // box 3: warehouse names joined by "~"
    QString handler;    // box 4: the handler's name
    Payment payment = Payment::Any;
};

// One step of the condition.
struct Step
{
    enum Op {
        NotEqual,   // column <> value
        Equal,      // column = value
        StartsWith, // column begins with value (literally)
        AtOrAfter,  // column >= value (texts)
        Before,     // column < value (texts)
        TrimmedIn,  // the column without blanks at either end equals one of the values
        NonZero,    // column <> 0
        Zero,       // column = 0
    };
    QString column;
    Op op;
    QStringList values;
    bool fixed = false; // the same for every filter

    Condition toCondition() const;
    // Whether a stored value passes, as the SQL would decide.
    bool holds(const Variant &stored) const;
};

// The steps of the filter, in order: the closing rows "物流结帐" left out,
// the type ("调拨": both transfer words), the number prefix, the dates (from
// the first day at 00:00:00 to the last at 23:59:59; a first date after the
// last gives nothing), the warehouses, the handler, the payment.
QList<Step> steps(const Filter &filter);
// All steps as one condition.
Condition condition(const QList<Step> &steps);

// Rows of one list: the distinct combinations of `columns` of `table` whose
// `myid` is neither Null nor "*", under the fixed condition and the filter,
// newest `djrq` first.
class Rows
{
public:
    Rows(QString table, QStringList columns, Condition fixed = Condition());

    // Brings the rows up to the filter. Reads the table only when the part of
    // the condition that the query carries changed or the table may have
    // changed since the last read (TableChanges::count); otherwise
    // narrows the rows held. Returns whether it read.
    bool refresh(const Filter &filter);

    // The same in three steps, so that the read can run on a worker (a list
    // of 100,000 drafts takes seconds): readNeeded on the painting thread
    // says whether and what to read, fetch reads it on any connection (the
    // job's), take keeps what was read, narrow shows the held rows that
    // pass the filter.
    struct Read
    {
        QString sql;
        VariantList params;
        QString key;            // the query and its values
        quint64 changes = 0;    // TableChanges::count when it was asked for
    };
    std::optional<Read> readNeeded(const Filter &filter) const;
    // `each` is called every 10,000 rows with the count so far (a job's
    // progress, which also stops a cancelled one).
    static QList<VariantList> fetch(Connection &cn, const Read &read,
                                    const std::function<void(qint64 rows)> &each = {});
    void take(const Read &read, QList<VariantList> rows);
    void narrow(const Filter &filter);
    // Forgets what was read: the next refresh reads.
    void invalidate() { m_readKey.clear(); }

    int count() const { return int(m_shown.size()); }
    // The value of a column of a shown row (stored form: dates are texts).
    Variant value(int row, const QString &column) const;
    Variant value(int row, int column) const { return m_held.at(m_shown.at(row)).value(column); }
    const QStringList &columns() const { return m_columns; }
    // How often the table was read (for tests).
    int reads() const { return m_reads; }
    // An in-memory recordset of the shown rows, for printing.
    std::shared_ptr<Recordset> recordset() const;

    // The query and its values for a filter (what the list reads).
    QString sql(const Filter &filter, VariantList &params) const;

private:
    bool inQuery(const Step &s) const;

    QString m_table;
    QStringList m_columns;
    Condition m_fixed;
    QString m_readKey;
    quint64 m_readChanges = 0;
    QList<VariantList> m_held;
    QList<int> m_shown;
    int m_reads = 0;
};

} // namespace VoucherList
