/*
 * Turns the filter into a list of steps and uses each step either in the SQL or on rows already in
 * memory. A refresh asks whether the query or the table changed, reads if so, and then narrows the
 * held rows to those shown. The shown list holds only indexes into the held rows, so the two must
 * change together: after new rows are taken, narrow has to run before anything is shown. Both
 * forms of a step must decide alike, or the list would depend on whether it was read or narrowed.
 */
#include "voucherlistquery.h"

#include "drafts/VoucherTypeTable/vouchertypetable.h"
#include "tablechanges.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include <algorithm>

namespace VoucherList {

namespace {

// LIKE folds the ASCII letters, as the text rule does.
bool startsNoCase(QStringView text, QStringView prefix)
{
    // The length is tested first because first(n) requires at least n characters.
    return text.size() >= prefix.size() && TextRule::same(text.first(prefix.size()), prefix);
}

// SQL's trim(): blanks only.
QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.sliced(b, e - b);
}

} // namespace

Condition Step::toCondition() const
{
    const QString v = values.value(0);
    switch (op) {
    case NotEqual:
        return Condition::notEquals(column, v);
    case Equal:
        return Condition::equals(column, v);
    case StartsWith:
        return Condition::startsWith(column, v);
    case AtOrAfter:
        return Condition::compare(column, QStringLiteral(">="), v);
    case Before:
        return Condition::compare(column, QStringLiteral("<"), v);
    // Each name gets its own bound mark: two names give trim(column) IN (?,?).
    case TrimmedIn: {
        VariantList params;
        QStringList marks;
        for (const QString &p : values) {
            params << p;
            marks << QStringLiteral("?");
        }
        return Condition::sql(TextRule::sql(QStringLiteral("trim(%1)").arg(Condition::columnSql(column)))
                                  + QStringLiteral(" IN (%1)").arg(marks.join(QLatin1Char(','))),
                              params);
    }
    case NonZero:
        return Condition::sql(Condition::columnSql(column) + QStringLiteral(" <> 0"));
    case Zero:
        return Condition::sql(Condition::columnSql(column) + QStringLiteral(" = 0"));
    }
    // An operation outside the enum matches nothing, the same result as in holds.
    return Condition::never();
}

bool Step::holds(const Variant &stored) const
{
    // Null fails even NotEqual, because in SQL a comparison with Null is not true.
    if (stored.isEmptyOrNull())
        return false;
    // Settled before the texts, since these two steps carry no value. For a stored 150, NonZero
    // gives true and Zero gives false.
    if (op == NonZero || op == Zero)
        return (stored.toNumber() != 0) == (op == NonZero);
    const QString text = stored.toText();
    const QString &v = values.isEmpty() ? QString() : values.first();
    switch (op) {
    case NotEqual:
        return !TextRule::same(text, v);
    case Equal:
        return TextRule::same(text, v);
    case StartsWith:
        return startsNoCase(text, v);
    case AtOrAfter:
        return TextRule::compare(text, v) >= 0;
    case Before:
        return TextRule::compare(text, v) < 0;
    case TrimmedIn: {
        const QStringView t = trimBlanks(text);
        return std::any_of(values.begin(), values.end(), [&](const QString &p) { return TextRule::same(t, p); });
    }
    default:
        return false;
    }
}

QList<Step> steps(const Filter &f)
{
    QList<Step> out;
    out << Step{QStringLiteral("djlx"), Step::NotEqual, {QStringLiteral("物流结帐")}, true};
    const QString type = vb::Trim(f.type);
    if (!type.isEmpty() && type != QString::fromUtf8(VoucherTypeTable::AllTypes)) {
        // The transfer type is a prefix, so it also finds 调拨调出; other types must match whole.
        if (type == QString::fromUtf8(VoucherTypeTable::Transfer))
            out << Step{QStringLiteral("djlx"), Step::StartsWith, {type}};
        else
            out << Step{QStringLiteral("djlx"), Step::Equal, {type}};
    }
    const QString number = vb::Trim(f.number);
    if (!number.isEmpty())
        out << Step{QStringLiteral("djbm"), Step::StartsWith, {number}};
    const QString first = vb::Trim(f.firstDate), last = vb::Trim(f.lastDate);
    if (vb::IsDate(first))
        out << Step{QStringLiteral("djrq"), Step::AtOrAfter, {vb::dayText(vb::parseDate(first).date())}};
    // The bound is the start of the following day. A last date of 2023-06-01 becomes djrq before
    // 2023-06-02, so a row of 2023-06-01 08:00:00 passes.
    if (vb::IsDate(last))
        out << Step{QStringLiteral("djrq"), Step::Before, {vb::dayText(vb::parseDate(last).date().addDays(1))}};
    const QString warehouses = vb::Trim(f.warehouses);
    if (!warehouses.isEmpty())
        out << Step{QStringLiteral("ckmc"), Step::TrimmedIn, warehouses.split(QLatin1Char('~'))};
    const QString handler = vb::Trim(f.handler);
    if (!handler.isEmpty())
        out << Step{QStringLiteral("zymc"), Step::Equal, {handler}};
    if (f.payment == Payment::Paid)
        out << Step{QStringLiteral("fkje"), Step::NonZero, {}};
    else if (f.payment == Payment::Unpaid)
        out << Step{QStringLiteral("fkje"), Step::Zero, {}};
    return out;
}

Condition condition(const QList<Step> &steps)
{
    Condition c;
    for (const Step &s : steps)
        c &= s.toCondition();
    return c;
}

Rows::Rows(QString table, QStringList columns, Condition fixed)
    : m_table(std::move(table)), m_columns(std::move(columns)), m_fixed(std::move(fixed))
{
}

bool Rows::inQuery(const Step &s) const
{
    return s.fixed || !m_columns.contains(s.column, Qt::CaseInsensitive);
}

QString Rows::sql(const Filter &filter, VariantList &params) const
{
    QList<Step> query;
    for (const Step &s : steps(filter)) {
        // Steps on held columns stay out of the query, so changing them leaves the SQL and its key
        // as they were and causes no read.
        if (inQuery(s))
            query << s;
    }
    const Condition c = Condition::sql(QStringLiteral("myid IS NOT NULL AND myid <> '*'")) && m_fixed && condition(query);
    params = c.params();
    return QStringLiteral("SELECT DISTINCT %1 FROM %2%3 ORDER BY djrq DESC")
        .arg(m_columns.join(QStringLiteral(", ")), m_table, c.where());
}

std::optional<Rows::Read> Rows::readNeeded(const Filter &filter) const
{
    Read read;
    read.sql = sql(filter, read.params);
    read.key = read.sql;
    // The separator keeps neighbouring values apart: "a","bc" and "ab","c" would otherwise give
    // the same key.
    for (const Variant &p : std::as_const(read.params))
        read.key += QChar(0x1f) + p.toText();
    // Counted before the read starts, so a change counted while the read runs makes the next
    // comparison differ and the table is read again.
    read.changes = TableChanges::count(*ProcessConnection::get(), m_table);
    if (read.key == m_readKey && read.changes == m_readChanges)
        return std::nullopt;
    return read;
}

// Uses no member of the list, so a worker can run it while the painting thread goes on using the
// rows held.
QList<VariantList> Rows::fetch(Connection &cn, const Read &read, const std::function<void(qint64 rows)> &each)
{
    QList<VariantList> rows;
    cn.forEachRow(read.sql, read.params, [&](const VariantList &row) {
        rows.append(row);
        if (each && rows.size() % 10000 == 0)
            each(rows.size());
        return true;
    });
    return rows;
}

void Rows::take(const Read &read, QList<VariantList> rows)
{
    m_held = std::move(rows);
    // The old indexes point into rows that are gone; until narrow runs, the list counts as empty.
    m_shown.clear();
    m_readKey = read.key;
    m_readChanges = read.changes;
    ++m_reads;
}

bool Rows::refresh(const Filter &filter)
{
    const std::optional<Read> read = readNeeded(filter);
    if (read) {
        // Cleared before the fetch: if that throws, no old rows remain and the empty key makes the
        // next refresh read again.
        m_readKey.clear();
        m_held.clear();
        m_shown.clear();
        take(*read, fetch(*ProcessConnection::get(), *read));
    }
    narrow(filter);
    return read.has_value();
}

void Rows::narrow(const Filter &filter)
{
    struct Narrowing
    {
        int column;
        Step step;
    };
    QList<Narrowing> narrow;
    for (const Step &s : steps(filter)) {
        if (!inQuery(s))
            narrow.append({int(m_columns.indexOf(s.column)), s});
    }
    m_shown.clear();
    for (int i = 0; i < m_held.size(); ++i) {
        const VariantList &row = m_held.at(i);
        // With no steps left to check, all_of is true and every held row is shown. Going through
        // the rows in order keeps the query's newest-first sorting.
        if (std::all_of(narrow.begin(), narrow.end(), [&](const Narrowing &n) { return n.step.holds(row.value(n.column)); }))
            m_shown.append(i);
    }
}

Variant Rows::value(int row, const QString &column) const
{
    const int c = int(m_columns.indexOf(column));
    // An unknown column or a row out of range gives an empty value; the overload by column number
    // does not check the row.
    return c < 0 || row < 0 || row >= m_shown.size() ? Variant() : m_held.at(m_shown.at(row)).value(c);
}

std::shared_ptr<Recordset> Rows::recordset() const
{
    auto rs = std::make_shared<Recordset>();
    for (const QString &c : m_columns)
        rs->appendField(c, FieldType::Text);
    rs->openInMemory();
    for (int i : m_shown) {
        rs->AddNew();
        const VariantList &row = m_held.at(i);
        // The fields are all texts, so values are converted, while missing ones stay Null instead
        // of becoming empty texts.
        for (int c = 0; c < m_columns.size(); ++c)
            rs->setValue(c, row.value(c).isEmptyOrNull() ? Variant::null() : Variant(row.value(c).toText()));
        rs->Update();
    }
    // After the filling, the last row added would be the current one; the reader should begin at
    // the newest.
    if (!m_shown.isEmpty())
        rs->MoveFirst();
    return rs;
}

} // namespace VoucherList
