/*
 * Keeps the result of a SELECT, or a set of fields defined by hand, in memory as editable rows
 * with a cursor, and writes changes back to SQLite. Opening a query reads all its rows at once
 * into `rows`; filter and sort then build `view`, a list of pointers into `rows` to which cursor,
 * positions and counts refer. Each row holds its values beside a copy of what was last read or
 * written, and UPDATE and DELETE compare that copy with the table to notice changes by others.
 * With batch locking, edits and deletions wait until UpdateBatch writes them in one transaction or
 * CancelBatch undoes them; with the other writable locks Update and Delete write at once. Filters
 * are expression trees evaluated here on the rows, not sent to the database.
 */
#include "recordset.h"

#include "schema.h"
#include "sqlutil.h"

#include "platform/vbhelpers.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

using namespace SqlUtil;

// ---------------------------------------------------------------- filters

struct RecordFilter::Node {
    enum class Op { Equals, NotEquals, StartsWith, Contains, IsNull, And, Or };
    Op op = Op::Equals;
    // Only leaf nodes use column and value; And and Or nodes leave both empty.
    QString column;
    Variant value;
    // Set on And and Or nodes only, and then both together. validate() relies on this to tell a
    // leaf by its two null children. The nodes are const, so combined filters can share subtrees.
    std::shared_ptr<const Node> left, right;
};

RecordFilter::RecordFilter() = default;

namespace {
std::shared_ptr<RecordFilter::Node> leaf(RecordFilter::Node::Op op, const QString &column, const Variant &value)
{
    auto n = std::make_shared<RecordFilter::Node>();
    n->op = op;
    n->column = column;
    n->value = value;
    return n;
}
} // namespace

// A null value turns into an IsNull node, because matchValue() treats a null in the row as equal
// to nothing and an Equals node would then match no row.
RecordFilter RecordFilter::equals(const QString &column, const Variant &value)
{
    RecordFilter f;
    f.m_node = leaf(value.isNull() ? Node::Op::IsNull : Node::Op::Equals, column, value);
    return f;
}

RecordFilter RecordFilter::notEquals(const QString &column, const Variant &value)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::NotEquals, column, value);
    return f;
}

RecordFilter RecordFilter::startsWith(const QString &column, const QString &text)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::StartsWith, column, text);
    return f;
}

RecordFilter RecordFilter::contains(const QString &column, const QString &text)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::Contains, column, text);
    return f;
}

RecordFilter RecordFilter::isNull(const QString &column)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::IsNull, column, Variant::null());
    return f;
}

// An empty filter matches everything, so it is the neutral element here and the other side is
// returned unchanged, without a new node.
RecordFilter RecordFilter::operator&&(const RecordFilter &other) const
{
    if (isNone())
        return other;
    if (other.isNone())
        return *this;
    RecordFilter f;
    f.m_node = std::shared_ptr<Node>(new Node{Node::Op::And, {}, {}, m_node, other.m_node});
    return f;
}

RecordFilter RecordFilter::operator||(const RecordFilter &other) const
{
    if (isNone() || other.isNone())
        return RecordFilter(); // "everything or x" is everything
    RecordFilter f;
    f.m_node = std::shared_ptr<Node>(new Node{Node::Op::Or, {}, {}, m_node, other.m_node});
    return f;
}

// No tree means no restriction: matches() accepts every row and toString() gives an empty text.
bool RecordFilter::isNone() const
{
    return !m_node;
}

// Writes a text as an SQL literal, doubling inner quotes: O'Brien becomes 'O''Brien'.
static QString quoted(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

static QString escapedPattern(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('*'), QStringLiteral("\\*"));
    return quoted(t);
}

// Renders the tree as text by recursion. And and Or put parentheses around themselves, so nested
// conditions keep their grouping whatever the precedence of the operators.
static QString describe(const RecordFilter::Node *n)
{
    using Op = RecordFilter::Node::Op;
    switch (n->op) {
    case Op::Equals:
        return n->column + QStringLiteral(" = ") + (n->value.isNumeric() ? n->value.toText() : quoted(n->value.toText()));
    case Op::NotEquals:
        return n->column + QStringLiteral(" <> ") + (n->value.isNumeric() ? n->value.toText() : quoted(n->value.toText()));
    case Op::StartsWith: {
        QString p = escapedPattern(n->value.toText());
        // The pattern already carries its quotes, so the star goes in just before the closing one:
        // 'ab' becomes 'ab*'.
        p.insert(p.size() - 1, QLatin1Char('*'));
        return n->column + QStringLiteral(" LIKE ") + p;
    }
    case Op::Contains: {
        QString p = escapedPattern(n->value.toText());
        p.insert(p.size() - 1, QLatin1Char('*'));
        // Position 1 is just after the opening quote; with the star added above, 'ab' ends up as
        // '*ab*'.
        p.insert(1, QLatin1Char('*'));
        return n->column + QStringLiteral(" LIKE ") + p;
    }
    case Op::IsNull:
        return n->column + QStringLiteral(" IS NULL");
    case Op::And:
        return QLatin1Char('(') + describe(n->left.get()) + QStringLiteral(" AND ") + describe(n->right.get()) + QLatin1Char(')');
    case Op::Or:
        return QLatin1Char('(') + describe(n->left.get()) + QStringLiteral(" OR ") + describe(n->right.get()) + QLatin1Char(')');
    }
    return QString();
}

QString RecordFilter::toString() const
{
    return m_node ? describe(m_node.get()) : QString();
}

// ---------------------------------------------------------------- data

namespace {

struct ColumnInfo {
    QString name;        // as the query names it
    int type = 0;        // field type number; 0 until known
    bool isDay = false;  // a DATE column (calendar day)
    // Set by Open() for columns that come straight from the base table, and taken back for all
    // columns if the query as a whole cannot be written back.
    bool writable = false;
    QString origin;      // the base table's column
};

struct Row {
    QList<Variant> values;   // as stored: Null, Integer, Double, Text; Empty = never set
    QList<Variant> original; // as read or last written
    qint64 rowid = -1;       // base table row; -1 for none
    enum class State { Unchanged, Modified, New } state = State::Unchanged;
    // Creation number of the row. CancelBatch() sorts by it to put restored deletions back where
    // they were.
    quint64 seq = 0;
};

// A text already in the stored form ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss")
// needs no parsing; anything else goes the long way.
bool normalisedDate(const QString &s, bool isDay, QString *out)
{
    auto digits = [&s](int from, int n) {
        for (int i = from; i < from + n; ++i)
            if (!s.at(i).isDigit())
                return false;
        return true;
    };
    // This length test comes first because the tests below read fixed positions with at(), which
    // must lie inside the text.
    if (s.size() != 10 && s.size() != 19)
        return false;
    if (!digits(0, 4) || s.at(4) != QLatin1Char('-') || !digits(5, 2) || s.at(7) != QLatin1Char('-') || !digits(8, 2))
        return false;
    // The digits alone are not enough: 2024-02-30 has the right shape but is no date, so it is
    // refused here and toStorage() goes on to vb::parseDate.
    if (!QDate(s.left(4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt()).isValid())
        return false;
    // The result takes the form the column needs. For a day column "2024-03-05 14:30:00" is cut to
    // "2024-03-05"; for any other date column "2024-03-05" gets " 00:00:00" appended.
    if (s.size() == 19) {
        if (s.at(10) != QLatin1Char(' ') || !digits(11, 2) || s.at(13) != QLatin1Char(':') || !digits(14, 2) ||
            s.at(16) != QLatin1Char(':') || !digits(17, 2))
            return false;
        if (!QTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt()).isValid())
            return false;
        *out = isDay ? s.left(10) : s;
    } else {
        *out = isDay ? s : s + QStringLiteral(" 00:00:00");
    }
    return true;
}

bool isNumericType(int t)
{
    // Relies on the FieldType numbers from SmallInt to Currency being numeric types without a gap
    // that matters; a non-numeric type numbered inside that range would be compared as a number by
    // matchValue().
    return (t >= FieldType::SmallInt && t <= FieldType::Currency) || t == FieldType::UnsignedTinyInt ||
           t == FieldType::Boolean;
}

// Minimal scan of a SELECT statement: where to add the row id and whether
// its rows map one to one onto rows of a single base table.
struct SelectShape {
    bool simple = false;
    // Offset just behind SELECT, or behind SELECT ALL, where Open() inserts the row id column.
    int insertAt = -1;
};

// Walks the statement once, skipping comments and quoted names, and looks at keywords only outside
// parentheses, so a subquery does not disturb the result. On anything that merges or combines rows
// it returns the default shape, which is not simple, and Open() then runs the query as given,
// without write-back.
SelectShape scanSelect(const QString &sql)
{
    SelectShape shape;
    int depth = 0;
    int n = sql.size();
    // expectModifier is true only between SELECT and the next token, the one place where DISTINCT
    // or ALL is a modifier.
    bool seenSelect = false, seenFrom = false, expectModifier = false;
    // The last word with nothing but spaces or comments after it. It tells at an opening
    // parenthesis which function is being called, so each other token clears it.
    QString prevWord;
    int i = 0;
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127; };
    while (i < n) {
        QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int e = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    // A doubled quote stands for one quote inside the text and does not end it.
                    // Square brackets have no such escape, so the first closing bracket ends the
                    // name.
                    if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            expectModifier = false;
            prevWord.clear();
            continue;
        }
        if (c == QLatin1Char('(')) {
            if (depth == 0 && seenSelect && !seenFrom) {
                static const QSet<QString> aggregates = {QStringLiteral("COUNT"), QStringLiteral("SUM"),
                                                         QStringLiteral("MIN"), QStringLiteral("MAX"),
                                                         QStringLiteral("AVG"), QStringLiteral("TOTAL"),
                                                         QStringLiteral("GROUP_CONCAT")};
                // An aggregate in the result list folds many rows into one, so no single row id
                // belongs to the result. MIN and MAX with several arguments are refused as well;
                // the query then merely stays without write-back.
                if (aggregates.contains(prevWord))
                    return SelectShape();
            }
            ++depth;
            ++i;
            prevWord.clear();
            continue;
        }
        if (c == QLatin1Char(')')) {
            --depth;
            ++i;
            prevWord.clear();
            continue;
        }
        if (isWordChar(c)) {
            int s = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            QString w = sql.mid(s, i - s).toUpper();
            if (depth == 0) {
                if (!seenSelect) {
                    if (w != QLatin1String("SELECT"))
                        return SelectShape();
                    seenSelect = true;
                    shape.insertAt = i;
                    expectModifier = true;
                    prevWord = w;
                    continue;
                }
                if (expectModifier) {
                    expectModifier = false;
                    if (w == QLatin1String("DISTINCT"))
                        return SelectShape();
                    // ALL has to stay directly behind SELECT, so the insertion point moves past
                    // it: for "SELECT ALL a FROM t" it goes from 6 to 10.
                    if (w == QLatin1String("ALL")) {
                        shape.insertAt = i;
                        prevWord = w;
                        continue;
                    }
                }
                if (w == QLatin1String("FROM"))
                    seenFrom = true;
                // Grouping and compound queries give rows that do not stand for one table row
                // each. A second SELECT outside parentheses can only belong to such a compound.
                if (w == QLatin1String("GROUP") || w == QLatin1String("UNION") || w == QLatin1String("INTERSECT") ||
                    w == QLatin1String("EXCEPT") || w == QLatin1String("HAVING") || w == QLatin1String("SELECT") ||
                    w == QLatin1String("VALUES"))
                    return SelectShape();
            }
            prevWord = w;
            continue;
        }
        expectModifier = false;
        prevWord.clear();
        ++i;
    }
    shape.simple = seenSelect && seenFrom;
    return shape;
}

} // namespace

class RecordsetData
{
public:
    explicit RecordsetData(Recordset *q) : q(q) {}

    // The owning recordset, used to emit its signals from rebuildView().
    Recordset *q;
    bool open = false;
    bool inMemory = false;
    LockType lock = LockType::Optimistic;
    std::shared_ptr<Connection> cn;
    QList<ColumnInfo> cols;
    QHash<QString, int> byName;      // lower-case names
    QHash<QString, int> byExactName; // names as given, the common case
    QString baseTable;
    // True when the rows can be written to baseTable. Editing is allowed without it; only saving
    // fails, in requireBaseTable().
    bool updatable = false;
    QHash<QString, bool> baseDefaults; // origin column (lower) -> has a default
    bool defaultsRead = false;
    QList<int> writable;
    // The list above is built on first use by writableColumns(); clear() only resets this flag,
    // which is enough to have it rebuilt.
    bool writableKnown = false;

    std::vector<std::unique_ptr<Row>> rows;    // live rows in order
    std::vector<std::unique_ptr<Row>> deleted; // deletions waiting for UpdateBatch
    // Rows that pass the filter, in sort order. The pointers do not own anything, so a row must
    // leave the view before it is removed from `rows` and destroyed.
    QList<Row *> view;
    // Index into view: -1 is before the first row and view.size() is after the last.
    int pos = -1;
    // Set when the current row was removed. pos then already points at the row that followed it,
    // but there is no current row until the cursor is moved.
    bool currentDeleted = false;
    // Not reset by clear(); only the order of the numbers matters.
    quint64 nextSeq = 0;

    RecordFilter filter;
    QString sortText;
    QList<QPair<int, bool>> sortKeys; // column, descending

    // ---- helpers
    void requireOpen() const
    {
        if (!open)
            throw DataError(DataError::Kind::Closed, QStringLiteral("记录集没有打开，不能进行此操作"));
    }

    int column(const QString &name) const
    {
        // The exact spelling is tried first to save lower-casing the name at each access.
        // Otherwise the case of the name is ignored, and -1 means that there is no such column.
        auto exact = byExactName.constFind(name);
        if (exact != byExactName.constEnd())
            return exact.value();
        auto it = byName.constFind(name.toLower());
        return it == byName.constEnd() ? -1 : it.value();
    }

    int requireColumn(const QString &name) const
    {
        int c = column(name);
        if (c < 0)
            throw DataError(DataError::Kind::NoSuchField, QStringLiteral("记录集中没有字段“%1”").arg(name));
        return c;
    }

    void requireIndex(int index) const
    {
        if (index < 0 || index >= cols.size())
            throw DataError(DataError::Kind::NoSuchField, QStringLiteral("记录集中没有第 %1 个字段").arg(index));
    }

    // Gate for all work on the current row. It also refuses the position left by a deletion, where
    // view.at(pos) would return the following row instead of the deleted one.
    Row *current() const
    {
        requireOpen();
        if (currentDeleted || pos < 0 || pos >= view.size())
            throw DataError(DataError::Kind::NoCurrentRow, QStringLiteral("没有当前记录（已到记录集的开头或结尾，或当前记录已删除）"));
        return view.at(pos);
    }

    void addColumn(const QString &name, int type)
    {
        ColumnInfo ci;
        ci.name = name;
        ci.type = type;
        if (!byName.contains(name.toLower())) { // a later duplicate name keeps the first
            byName.insert(name.toLower(), cols.size());
            byExactName.insert(name, cols.size());
        }
        cols.append(ci);
    }

    // Converts by the type SQLite reports for this very value, not by the declared column type, as
    // SQLite columns may mix types.
    static Variant readColumn(sqlite3_stmt *st, int i)
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
            return Variant::null();
        case SQLITE_INTEGER:
            return Variant(qint64(sqlite3_column_int64(st, i)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(st, i));
        default: {
            // The text has to be fetched before the byte count: sqlite3_column_text may convert
            // the value, and only then does sqlite3_column_bytes give the length of the UTF-8
            // form. Blobs take this path too.
            const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            int len = sqlite3_column_bytes(st, i);
            return Variant(QString::fromUtf8(t, len));
        }
        }
    }

    // Turns a stored value into what callers see: numbers of a Boolean column become Booleans and
    // date texts become dates. A date text that cannot be parsed is handed out as the text it is,
    // so odd data in the table stays visible.
    Variant present(int c, const Variant &stored) const
    {
        if (stored.isEmpty())
            return Variant::null(); // a field of a new row never set
        if (stored.isNull())
            return stored;
        int t = cols.at(c).type;
        if (t == FieldType::Boolean && stored.isNumeric())
            return Variant(stored.toNumber() != 0);
        if (t == FieldType::Date && stored.isText() && !stored.toText().isEmpty()) {
            QDateTime d = vb::parseDate(stored.toText());
            if (d.isValid())
                return Variant(d);
        }
        return stored;
    }

    [[noreturn]] void mismatch(int c, const Variant &v) const
    {
        throw DataError(DataError::Kind::TypeMismatch,
                        QStringLiteral("字段“%1”不能接受值“%2”（类型不符）").arg(cols.at(c).name, v.toText()));
    }

    // The counterpart of present(): brings a caller's value into the stored form, which is Null,
    // Integer, Double or Text. It throws TypeMismatch before anything is changed, so setValueAt()
    // leaves the row as it was on a bad value.
    Variant toStorage(int c, const Variant &v) const
    {
        if (v.isEmptyOrNull())
            return Variant::null();
        if (v.isObject())
            mismatch(c, v);
        const ColumnInfo &ci = cols.at(c);
        int t = ci.type;
        // Type 0 is a field whose type is not known and is treated as text. A date put into a text
        // column is written in the same layout a date column uses.
        if (t == FieldType::Text || t == FieldType::LongText || t == 0) {
            if (v.type() == Variant::Type::Date)
                return Variant(ci.isDay ? vb::dayText(v.toDate().date()) : vb::dateTimeText(v.toDate()));
            return Variant(v.toText());
        }
        if (t == FieldType::Date) {
            if (v.isText()) {
                QString norm;
                // Shortcut for text that already has the stored layout; it avoids the full date
                // parser.
                if (normalisedDate(v.toText(), ci.isDay, &norm))
                    return Variant(norm);
            }
            QDateTime d;
            if (v.type() == Variant::Type::Date) {
                d = v.toDate();
            } else if (v.isText()) {
                QString s = vb::Trim(v.toText());
                if (s.isEmpty())
                    return Variant(QString()); // "no date": kept as an empty text
                d = vb::parseDate(s);
            }
            // d is still invalid here for values that are neither date nor text, so a plain number
            // is refused for a date column.
            if (!d.isValid())
                mismatch(c, v);
            return Variant(ci.isDay ? vb::dayText(d.date()) : vb::dateTimeText(d));
        }
        // numbers and Booleans
        double x = 0;
        if (v.isNumeric()) {
            x = v.toNumber();
        } else if (v.isText()) {
            QString s = vb::Trim(v.toText());
            // Blank text means "no value" for numbers, unlike for dates, where it is kept as an
            // empty text.
            if (s.isEmpty())
                return Variant::null();
            if (t == FieldType::Boolean && s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return Variant(qint64(1));
            if (t == FieldType::Boolean && s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return Variant(qint64(0));
            if (!vb::parseDisplayedNumber(s, &x)) {
                if (!vb::IsNumeric(s))
                    mismatch(c, v);
                x = vb::Val(s);
            }
        } else {
            mismatch(c, v);
        }
        switch (t) {
        case FieldType::Boolean:
            return Variant(qint64(x != 0 ? 1 : 0));
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::UnsignedTinyInt: {
            // The range is tested after rounding, so for UnsignedTinyInt 255.4 is stored as 255,
            // while 255.5 rounds to 256 and is refused.
            double r = vb::roundHalfEven(x);
            double lo = t == FieldType::SmallInt ? -32768.0 : t == FieldType::Integer ? -2147483648.0 : 0.0;
            double hi = t == FieldType::SmallInt ? 32767.0 : t == FieldType::Integer ? 2147483647.0 : 255.0;
            if (r < lo || r > hi)
                throw DataError(DataError::Kind::TypeMismatch,
                                QStringLiteral("字段“%1”的值 %2 超出范围").arg(ci.name, v.toText()));
            return Variant(qint64(r));
        }
        case FieldType::Single:
            // Going through float drops the digits a Single cannot hold, so the row keeps the
            // value at that precision: 0.1 is kept as about 0.100000001.
            return Variant(double(float(x)));
        default:
            return Variant(x);
        }
    }

    // ---- filter evaluation
    bool matchValue(int c, const Variant &stored, const Variant &value) const
    {
        // As in SQL, a null equals nothing; only an IsNull node finds it.
        if (stored.isEmptyOrNull())
            return false;
        int t = cols.at(c).type;
        if (isNumericType(t)) {
            double want = 0;
            if (value.isNumeric() || value.type() == Variant::Type::Boolean) {
                want = value.toNumber();
            } else {
                QString s = vb::Trim(value.toText());
                if (t == FieldType::Boolean && (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0))
                    want = 1;
                else if (!vb::IsNumeric(s))
                    return false;
                else
                    want = vb::Val(s);
            }
            double have = stored.toNumber();
            // Any nonzero number counts as True, so 1 and -1 match each other here.
            if (t == FieldType::Boolean)
                return (have != 0) == (want != 0);
            return have == want;
        }
        if (t == FieldType::Date) {
            try {
                // The wanted value is normalised like a stored one and the texts are compared. For
                // a day column a date with the time 14:30 thus matches its whole day. A value that
                // is no date matches no row instead of failing the filter.
                Variant norm = toStorage(c, value);
                return stored.toText() == norm.toText();
            } catch (const DataError &) {
                return false;
            }
        }
        return stored.toText().compare(value.toText(), Qt::CaseInsensitive) == 0;
    }

    // Evaluates the tree for one row, with short-circuit for And and Or. Column names are looked
    // up again for each row, so filters go through validate() first, which reports an unknown
    // column even when the view is empty.
    bool matches(const RecordFilter::Node *n, const Row *r) const
    {
        using Op = RecordFilter::Node::Op;
        switch (n->op) {
        case Op::And:
            return matches(n->left.get(), r) && matches(n->right.get(), r);
        case Op::Or:
            return matches(n->left.get(), r) || matches(n->right.get(), r);
        default:
            break;
        }
        int c = requireColumn(n->column);
        const Variant &v = r->values.at(c);
        switch (n->op) {
        case Op::IsNull:
            return v.isEmptyOrNull();
        case Op::Equals:
            return matchValue(c, v, n->value);
        case Op::NotEquals:
            // A null row value fails this test as well, so a row with a null satisfies neither
            // Equals nor NotEquals, as in SQL.
            return !v.isEmptyOrNull() && !matchValue(c, v, n->value);
        case Op::StartsWith:
            return !v.isEmptyOrNull() && v.toText().startsWith(n->value.toText(), Qt::CaseInsensitive);
        case Op::Contains:
            return !v.isEmptyOrNull() && v.toText().contains(n->value.toText(), Qt::CaseInsensitive);
        default:
            return false;
        }
    }

    bool matches(const RecordFilter &f, const Row *r) const
    {
        return f.isNone() || matches(f.m_node.get(), r);
    }

    void validate(const RecordFilter::Node *n) const
    {
        if (!n)
            return;
        if (n->left || n->right) {
            validate(n->left.get());
            validate(n->right.get());
        } else {
            requireColumn(n->column);
        }
    }

    // ---- ordering
    int compareRows(const Row *a, const Row *b) const
    {
        // The first key that differs decides; later keys only break ties.
        for (const auto &key : sortKeys) {
            const Variant &x = a->values.at(key.first);
            const Variant &y = b->values.at(key.first);
            int r;
            bool xn = x.isEmptyOrNull(), yn = y.isEmptyOrNull();
            if (xn || yn) {
                // Nulls come before all values, and the negation below moves them to the end for a
                // descending key.
                r = xn == yn ? 0 : (xn ? -1 : 1);
            } else if (x.isNumeric() && y.isNumeric()) {
                double dx = x.toNumber(), dy = y.toNumber();
                r = dx < dy ? -1 : (dx > dy ? 1 : 0);
            } else {
                // Also reached when only one side is a number: the two are then compared as text.
                r = x.toText().compare(y.toText(), Qt::CaseInsensitive);
            }
            if (r != 0)
                return key.second ? -r : r;
        }
        return 0;
    }

    // Recomputes the view from `rows` and puts the cursor on `keep` if it is still visible,
    // otherwise on the first row. `keep` must be null or a live row. Emits rowsReset, so callers
    // need not.
    void rebuildView(Row *keep)
    {
        view.clear();
        view.reserve(int(rows.size()));
        for (const auto &r : rows)
            if (matches(filter, r.get()))
                view.append(r.get());
        // The stable sort leaves rows with equal keys in the order they have in `rows`.
        if (!sortKeys.isEmpty())
            std::stable_sort(view.begin(), view.end(),
                             [this](const Row *a, const Row *b) { return compareRows(a, b) < 0; });
        currentDeleted = false;
        int k = keep ? int(view.indexOf(keep)) : -1;
        pos = k >= 0 ? k : 0; // with no rows EOF and BOF are both true
        emit q->rowsReset();
    }

    // Removes the row from `rows` and hands its ownership to the caller; ignoring the result
    // destroys the row. Call removeFromView() first, as the view would otherwise keep a dangling
    // pointer.
    std::unique_ptr<Row> takeRow(Row *r)
    {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->get() == r) {
                std::unique_ptr<Row> owned = std::move(*it);
                rows.erase(it);
                return owned;
            }
        }
        return nullptr;
    }

    void removeFromView(Row *r)
    {
        int i = int(view.indexOf(r));
        if (i < 0)
            return;
        view.removeAt(i);
        // Keeps the cursor on the same row. If B is deleted from A, B, C with pos 1, pos stays 1,
        // which is now C, and the flag marks that B is gone. If A is deleted instead, pos drops to
        // 0 and still means B.
        if (i == pos)
            currentDeleted = true;
        else if (i < pos)
            --pos;
    }

    // Brings everything back to the closed state without emitting a signal, so the callers do
    // that. The lock type stays as it was.
    void clear()
    {
        rows.clear();
        deleted.clear();
        view.clear();
        cols.clear();
        byName.clear();
        byExactName.clear();
        baseTable.clear();
        baseDefaults.clear();
        defaultsRead = false;
        writableKnown = false;
        updatable = false;
        pos = -1;
        currentDeleted = false;
        filter = RecordFilter();
        sortText.clear();
        sortKeys.clear();
        cn.reset();
        open = false;
        inMemory = false;
    }

    // ---- writing back
    void requireWritable() const
    {
        if (inMemory)
            return;
        if (lock == LockType::ReadOnly)
            throw DataError(DataError::Kind::NotUpdatable, QStringLiteral("记录集是只读的，不能修改"));
    }

    // Ascending column indexes. The statement texts and their parameter lists both follow this
    // order, which is what makes the values land in the right columns.
    QList<int> writableColumns()
    {
        if (!writableKnown) {
            writable.clear();
            for (int i = 0; i < cols.size(); ++i)
                if (cols.at(i).writable)
                    writable.append(i);
            writableKnown = true;
        }
        return writable;
    }

    bool needsWrite(const Row *r) const
    {
        return r->state != Row::State::Unchanged;
    }

    void requireBaseTable() const
    {
        if (!updatable)
            throw DataError(DataError::Kind::NotUpdatable,
                            QStringLiteral("这个查询的记录没有可以写回的基本表，修改不能保存"));
    }

    void readDefaults()
    {
        if (defaultsRead)
            return;
        defaultsRead = true;
        Statement st(prepare(cn->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(baseTable)).toUtf8()));
        while (sqlite3_step(st.st) == SQLITE_ROW) {
            QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.st, 1))).toLower();
            baseDefaults.insert(name, sqlite3_column_type(st.st, 4) != SQLITE_NULL);
        }
    }

    // Statements prepared once per write run.
    struct StatementCache {
        // Owns its statements and finalizes them on destruction. The keys are either whole SQL
        // texts or the short insert keys built in writeRow().
        QHash<QString, sqlite3_stmt *> map;
        ~StatementCache()
        {
            for (sqlite3_stmt *s : std::as_const(map))
                sqlite3_finalize(s);
        }
        sqlite3_stmt *find(const QString &key)
        {
            auto it = map.constFind(key);
            if (it == map.constEnd())
                return nullptr;
            // A statement that has run must be reset before it takes new values, and clearing the
            // bindings keeps values of the previous row from leaking into this one.
            sqlite3_reset(it.value());
            sqlite3_clear_bindings(it.value());
            return it.value();
        }
        sqlite3_stmt *add(sqlite3 *db, const QString &key, const QString &sql)
        {
            sqlite3_stmt *s = prepare(db, sql.toUtf8());
            map.insert(key, s);
            return s;
        }
        sqlite3_stmt *get(sqlite3 *db, const QString &sql)
        {
            auto it = map.constFind(sql);
            if (it != map.constEnd()) {
                sqlite3_reset(it.value());
                sqlite3_clear_bindings(it.value());
                return it.value();
            }
            sqlite3_stmt *s = prepare(db, sql.toUtf8());
            map.insert(sql, s);
            return s;
        }
    };

    // The outcome of one row's write, applied only after the transaction
    // committed.
    struct Written {
        // Points into `rows`, so the row must stay alive until apply() has been called.
        Row *row;
        qint64 rowid;
        QList<Variant> values;
    };

    // Restricts a write to the row as it was last read: the row id must match and each writable
    // column must still hold its original value. If somebody changed or deleted the row, the
    // statement touches nothing. The parameters are appended after those already in the list, so
    // the SET part has to be built first.
    void appendCheck(QString &sql, QList<Variant> &params, const Row *r, const QList<int> &w)
    {
        sql += QStringLiteral(" WHERE _rowid_ = ?");
        params.append(Variant(r->rowid));
        for (int c : w) {
            // IS instead of = because = is not true for two nulls, and a row holding a null would
            // then look changed.
            sql += QStringLiteral(" AND %1 IS ?").arg(quoteName(cols.at(c).origin));
            params.append(r->original.at(c));
        }
    }

    [[noreturn]] void conflict()
    {
        throw DataError(DataError::Kind::Conflict,
                        QStringLiteral("记录已被其他用户修改或删除，保存失败。请重新打开后再修改"));
    }

    // SQLite counts parameters from 1, hence i + 1.
    void bindAll(sqlite3_stmt *st, const QList<Variant> &params)
    {
        for (int i = 0; i < params.size(); ++i) {
            const Variant &v = params.at(i);
            if (v.isEmpty()) // never set, compared through IS
                sqlite3_bind_null(st, i + 1);
            else
                bindOne(st, i + 1, v);
        }
    }

    void writeDelete(StatementCache &cache, const Row *r)
    {
        QList<int> w = writableColumns();
        QString sql = QStringLiteral("DELETE FROM %1").arg(quoteName(baseTable));
        QList<Variant> params;
        appendCheck(sql, params, r, w);
        sqlite3_stmt *st = cache.get(cn->handle(), sql);
        bindAll(st, params);
        runToEnd(cn->handle(), st);
        // A row id is unique, so the count is 1, or 0 when the check found no matching row.
        if (sqlite3_changes(cn->handle()) != 1)
            conflict();
    }

    // Writes one row but leaves the Row itself untouched. The outcome is returned for apply(), so
    // a failure or a rollback leaves the row still marked as pending.
    Written writeRow(StatementCache &cache, Row *r)
    {
        QList<int> w = writableColumns();
        sqlite3 *db = cn->handle();
        Written out{r, r->rowid, r->values};
        if (r->state == Row::State::Modified) {
            QString sql = QStringLiteral("UPDATE %1 SET ").arg(quoteName(baseTable));
            QList<Variant> params;
            bool any = false;
            for (int c : w) {
                // Only changed columns are set. The statement text therefore depends on which
                // columns changed, and rows with the same set of changes share a cached statement.
                if (r->values.at(c) == r->original.at(c))
                    continue;
                if (any)
                    sql += QStringLiteral(", ");
                sql += quoteName(cols.at(c).origin) + QStringLiteral(" = ?");
                params.append(r->values.at(c).isEmpty() ? Variant::null() : r->values.at(c));
                any = true;
            }
            // Happens when a value was set back to what it was, because setValueAt() does not
            // return the state to Unchanged, or when only columns outside the base table changed.
            if (!any) {
                // nothing of the base table changed: only check the row is still there
                sql = QStringLiteral("UPDATE %1 SET _rowid_ = _rowid_").arg(quoteName(baseTable));
            }
            appendCheck(sql, params, r, w);
            sqlite3_stmt *st = cache.get(db, sql);
            bindAll(st, params);
            runToEnd(db, st);
            if (sqlite3_changes(db) != 1)
                conflict();
            return out;
        }
        // a new row: one statement per set of columns given
        readDefaults();
        QString key(w.size() + 1, QLatin1Char('0'));
        key[0] = QLatin1Char('I');
        QList<Variant> params;
        params.reserve(w.size());
        bool needReread = false;
        for (int k = 0; k < w.size(); ++k) {
            int c = w.at(k);
            const Variant &v = r->values.at(c);
            if (v.isEmpty()) {
                // A column left out of the INSERT gets its default from SQLite. That may be an
                // expression such as CURRENT_TIMESTAMP, so the actual value has to be read back
                // afterwards.
                if (baseDefaults.value(cols.at(c).origin.toLower()))
                    needReread = true;
                else
                    out.values[c] = Variant::null();
                continue;
            }
            // An explicit Null also comes here and is written as Null; only a field that was never
            // set leaves the default to the database.
            key[k + 1] = QLatin1Char('1');
            params.append(v);
        }
        sqlite3_stmt *st = cache.find(key);
        if (!st) {
            QString names, marks;
            for (int k = 0; k < w.size(); ++k) {
                if (key.at(k + 1) != QLatin1Char('1'))
                    continue;
                if (!names.isEmpty()) {
                    names += QStringLiteral(", ");
                    marks += QStringLiteral(", ");
                }
                names += quoteName(cols.at(w.at(k)).origin);
                marks += QLatin1Char('?');
            }
            // An INSERT with an empty column list is not valid SQL, so a row with nothing set
            // needs the DEFAULT VALUES form.
            QString sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(baseTable))
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteName(baseTable), names, marks);
            st = cache.add(db, key, sql);
        }
        bindAll(st, params);
        runToEnd(db, st);
        // Must be read right after this insert, before another one on the same connection changes
        // it.
        out.rowid = sqlite3_last_insert_rowid(db);
        if (needReread) {
            QString cols2;
            for (int c : w) {
                if (!cols2.isEmpty())
                    cols2 += QStringLiteral(", ");
                cols2 += quoteName(cols.at(c).origin);
            }
            Statement rd(prepare(db, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ?").arg(cols2, quoteName(baseTable)).toUtf8()));
            sqlite3_bind_int64(rd.st, 1, out.rowid);
            if (sqlite3_step(rd.st) == SQLITE_ROW)
                for (int k = 0; k < w.size(); ++k)
                    out.values[w.at(k)] = readColumn(rd.st, k);
        }
        // columns that are not the base table's keep what the row holds
        return out;
    }

    // Takes over a successful write. The written values become the new original, so the next save
    // checks against them.
    void apply(const Written &wr)
    {
        Row *r = wr.row;
        r->rowid = wr.rowid;
        r->values = wr.values;
        r->original = wr.values;
        r->state = Row::State::Unchanged;
    }

    // Without a database, accepting a row only means making its current values the ones
    // CancelUpdate() and CancelBatch() go back to.
    void acceptInMemory(Row *r)
    {
        r->original = r->values;
        r->state = Row::State::Unchanged;
    }
};

// ---------------------------------------------------------------- Field

QString Field::Name() const
{
    return m_rs->FieldName(m_index);
}

int Field::Type() const
{
    return m_rs->FieldType(m_index);
}

// A Field holds only the recordset and a column index, so it reads whichever row is current at the
// time of the call, not the one that was current when it was created.
Variant Field::Value() const
{
    return m_rs->value(m_index);
}

void Field::setValue(const Variant &v) const
{
    m_rs->setValue(m_index, v);
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset() : d(std::make_unique<RecordsetData>(this)) {}

// Defined here because destroying the unique_ptr needs the complete RecordsetData, which is known
// only in this file.
Recordset::~Recordset() = default;

// Prepares the query, with the row id added if possible, works out which columns can be written
// back, then reads all rows. `open` is set only at the end, so a failure on the way leaves the
// recordset closed; a previously open one has been closed by then.
void Recordset::Open(const QString &sql, std::shared_ptr<Connection> cn, LockType lock, const VariantList &params)
{
    if (!cn)
        throw DataError(DataError::Kind::Closed, QStringLiteral("没有数据库连接"));
    if (d->open)
        Close();
    sqlite3 *db = cn->handle();

    SelectShape shape = scanSelect(sql);
    sqlite3_stmt *raw = nullptr;
    bool withRowid = false;
    if (shape.simple) {
        // "SELECT a FROM t" becomes "SELECT _rowid_,  a FROM t". The id is needed to address the
        // row when it is written back.
        QString patched = sql.left(shape.insertAt) + QStringLiteral(" _rowid_, ") + sql.mid(shape.insertAt);
        QByteArray text = patched.toUtf8();
        // The patched text may fail to compile, for instance on a WITHOUT ROWID table, or its
        // first column may not belong to a real table. Either way it is dropped and the original
        // text is used below, without write-back.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) == SQLITE_OK && raw &&
            sqlite3_column_table_name(raw, 0)) {
            withRowid = true;
        } else if (raw) {
            sqlite3_finalize(raw);
            raw = nullptr;
        }
    }
    if (!raw) {
        const char *tail = nullptr;
        raw = prepare(db, sql.toUtf8(), &tail);
        if (!raw)
            throw DataError(DataError::Kind::General, QStringLiteral("查询语句是空的"));
    }
    Statement st(raw);
    // Offset between the caller's columns and those of the statement, which has the row id in
    // front.
    int skip = withRowid ? 1 : 0;
    int count = sqlite3_column_count(raw) - skip;

    // Also drops fields added with appendField() that were not used for an in-memory recordset.
    d->clear();
    d->cn = cn;
    d->lock = lock;
    QString base = withRowid ? QString::fromUtf8(sqlite3_column_table_name(raw, 0)) : QString();
    bool single = withRowid;
    for (int i = 0; i < count; ++i) {
        int k = i + skip;
        const char *decl = sqlite3_column_decltype(raw, k);
        QString declared = decl ? QString::fromUtf8(decl) : QString();
        d->addColumn(QString::fromUtf8(sqlite3_column_name(raw, k)), Schema::fieldTypeOfDeclared(declared));
        ColumnInfo &ci = d->cols.last();
        ci.isDay = declared.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0;
        const char *table = sqlite3_column_table_name(raw, k);
        const char *origin = sqlite3_column_origin_name(raw, k);
        // A computed expression has no table or origin. It stays read-only but does not keep the
        // other columns from being written.
        if (table && origin) {
            if (QString::fromUtf8(table).compare(base, Qt::CaseInsensitive) == 0) {
                ci.writable = true;
                ci.origin = QString::fromUtf8(origin);
            } else {
                // One column from another table turns write-back off for the whole recordset.
                single = false;
            }
        }
    }
    if (single) {
        bool anyWritable = false;
        for (const ColumnInfo &ci : std::as_const(d->cols))
            anyWritable = anyWritable || ci.writable;
        single = anyWritable;
    }
    if (!single)
        for (ColumnInfo &ci : d->cols)
            ci.writable = false;
    d->updatable = single;
    d->baseTable = single ? base : QString();

    // Compared before binding, as SQLite would treat a parameter left unbound as null and the
    // query would silently find the wrong rows.
    if (sqlite3_bind_parameter_count(raw) != params.size()) {
        d->clear();
        throw DataError(DataError::Kind::General,
                        QStringLiteral("查询需要 %1 个参数，却给了 %2 个").arg(sqlite3_bind_parameter_count(raw)).arg(params.size()));
    }
    bind(raw, params, 0);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        auto r = std::make_unique<Row>();
        r->values.reserve(count);
        for (int i = 0; i < count; ++i)
            r->values.append(RecordsetData::readColumn(raw, i + skip));
        if (withRowid && sqlite3_column_type(raw, 0) == SQLITE_INTEGER)
            r->rowid = sqlite3_column_int64(raw, 0);
        r->original = r->values;
        r->seq = d->nextSeq++;
        d->rows.push_back(std::move(r));
    }
    // Any end other than SQLITE_DONE is an error in the middle of reading; the partial rows are
    // discarded before it is reported.
    if (rc != SQLITE_DONE) {
        d->clear();
        fail(db, rc);
    }
    // Types of computed columns follow their first value.
    for (int i = 0; i < count; ++i) {
        ColumnInfo &ci = d->cols[i];
        if (ci.type != 0)
            continue;
        // Text remains if all values are null or there are no rows. With the values Null, 3, 4.5
        // the column becomes Integer, as 3 is the first value that counts.
        ci.type = FieldType::Text;
        for (const auto &r : d->rows) {
            const Variant &v = r->values.at(i);
            if (v.isNull())
                continue;
            ci.type = v.type() == Variant::Type::Integer ? FieldType::Integer
                    : v.type() == Variant::Type::Double ? FieldType::Double
                                                        : FieldType::Text;
            break;
        }
    }
    d->open = true;
    d->rebuildView(nullptr);
}

void Recordset::appendField(const QString &name, int fieldType)
{
    if (d->open)
        throw DataError(DataError::Kind::General, QStringLiteral("记录集已打开，不能再添加字段"));
    if (d->column(name) >= 0)
        throw DataError(DataError::Kind::General, QStringLiteral("字段“%1”已经存在").arg(name));
    d->addColumn(name, fieldType);
}

// Opens with the fields given before by appendField(), so it must not call clear(), which would
// remove them. Closing a recordset that was open on a query does drop that query's columns.
void Recordset::openInMemory()
{
    if (d->open)
        Close();
    d->open = true;
    d->inMemory = true;
    d->lock = LockType::BatchOptimistic;
    d->rebuildView(nullptr);
}

void Recordset::Close()
{
    if (!d->open)
        return;
    bool memory = d->inMemory;
    // Copied before clear() empties the list. Pending changes are discarded along with the rows.
    QList<ColumnInfo> keepCols = d->cols;
    d->clear();
    if (memory) {
        // the field definitions of an in-memory recordset survive closing
        for (const ColumnInfo &ci : keepCols)
            d->addColumn(ci.name, ci.type);
    }
    emit rowsReset();
}

int Recordset::State() const
{
    return d->open ? adStateOpen : adStateClosed;
}

LockType Recordset::lockType() const
{
    return d->lock;
}

std::shared_ptr<Connection> Recordset::ActiveConnection() const
{
    return d->cn;
}

// With an empty view both Eof and Bof are true, whatever pos holds.
bool Recordset::Eof() const
{
    d->requireOpen();
    return d->view.isEmpty() || d->pos >= d->view.size();
}

bool Recordset::Bof() const
{
    d->requireOpen();
    return d->view.isEmpty() || d->pos < 0;
}

void Recordset::MoveFirst()
{
    d->requireOpen();
    d->currentDeleted = false;
    d->pos = 0;
    emit currentRowChanged();
}

void Recordset::MoveLast()
{
    d->requireOpen();
    d->currentDeleted = false;
    d->pos = d->view.isEmpty() ? 0 : d->view.size() - 1;
    emit currentRowChanged();
}

void Recordset::MoveNext()
{
    d->requireOpen();
    // Advancing here would skip a row: after C is deleted from A, B, C, D, pos already points at
    // D.
    if (d->currentDeleted)
        d->currentDeleted = false; // the row after the deleted one is already here
    else if (d->pos < d->view.size())
        ++d->pos;
    emit currentRowChanged();
}

// Works after a deletion without a special case, since the row before the deleted one is at pos -
// 1 anyway.
void Recordset::MovePrevious()
{
    d->requireOpen();
    d->currentDeleted = false;
    if (d->pos >= 0)
        --d->pos;
    if (d->view.isEmpty())
        d->pos = 0;
    emit currentRowChanged();
}

void Recordset::Move(int rows)
{
    d->requireOpen();
    // The first step forward is already done by the deletion. With C deleted from A to E, pos
    // points at D; Move(2) then adds 1 and lands on E, two rows after C.
    if (d->currentDeleted && rows > 0)
        --rows;
    d->currentDeleted = false;
    // The ends are one step outside the rows on either side, so a large step stops at BOF or EOF
    // instead of failing.
    d->pos = std::clamp(d->pos + rows, -1, int(d->view.size()));
    emit currentRowChanged();
}

// Counts the rows that pass the filter, including new rows not yet saved.
int Recordset::RecordCount() const
{
    d->requireOpen();
    return d->view.size();
}

// Positions are counted from 1 for callers, while pos counts from 0; BOF, EOF and an empty view
// have constants of their own.
int Recordset::AbsolutePosition() const
{
    d->requireOpen();
    if (d->view.isEmpty())
        return adPosUnknown;
    if (d->pos < 0)
        return adPosBOF;
    if (d->pos >= d->view.size())
        return adPosEOF;
    return d->pos + 1;
}

void Recordset::setAbsolutePosition(int position)
{
    d->requireOpen();
    if (position < 1 || position > d->view.size())
        throw DataError(DataError::Kind::NoCurrentRow, QStringLiteral("记录位置 %1 超出范围").arg(position));
    d->currentDeleted = false;
    d->pos = position - 1;
    emit currentRowChanged();
}

int Recordset::FieldCount() const
{
    return d->cols.size();
}

QString Recordset::FieldName(int index) const
{
    d->requireIndex(index);
    return d->cols.at(index).name;
}

int Recordset::FieldType(int index) const
{
    d->requireIndex(index);
    return d->cols.at(index).type;
}

int Recordset::FieldIndex(const QString &name) const
{
    return d->column(name);
}

Field Recordset::Fields(const QString &name)
{
    return Field(this, d->requireColumn(name));
}

Field Recordset::Fields(int index)
{
    d->requireIndex(index);
    return Field(this, index);
}

Variant Recordset::value(const QString &name) const
{
    return value(d->requireColumn(name));
}

Variant Recordset::value(int index) const
{
    d->requireIndex(index);
    return d->present(index, d->current()->values.at(index));
}

void Recordset::setValue(const QString &name, const Variant &v)
{
    setValue(d->requireColumn(name), v);
}

void Recordset::setValue(int index, const Variant &v)
{
    d->requireIndex(index);
    d->current(); // throws without a current row
    setValueAt(d->pos, index, v);
}

Variant Recordset::valueAt(int row, int index) const
{
    d->requireOpen();
    d->requireIndex(index);
    if (row < 0 || row >= d->view.size())
        throw DataError(DataError::Kind::NoCurrentRow, QStringLiteral("记录位置 %1 超出范围").arg(row + 1));
    return d->present(index, d->view.at(row)->values.at(index));
}

// Changes the row in memory only. A query without a base table can be edited too; saving it then
// fails in Update() or UpdateBatch(). `row` is an index into the filtered and sorted view, and the
// row keeps its place there until the next rebuild even if the new value no longer fits.
void Recordset::setValueAt(int row, int index, const Variant &v)
{
    d->requireOpen();
    d->requireIndex(index);
    d->requireWritable();
    if (row < 0 || row >= d->view.size())
        throw DataError(DataError::Kind::NoCurrentRow, QStringLiteral("记录位置 %1 超出范围").arg(row + 1));
    Row *r = d->view.at(row);
    r->values[index] = d->toStorage(index, v);
    // A new row stays New, whatever is set in it, so that it is saved by an INSERT and not by an
    // UPDATE.
    if (r->state == Row::State::Unchanged && r->values != r->original)
        r->state = Row::State::Modified;
    emit valueChanged(row, index);
}

void Recordset::AddNew()
{
    d->requireOpen();
    d->requireWritable();
    auto r = std::make_unique<Row>();
    // The new values are Empty, not Null, which lets writeRow() tell fields never set from those
    // set to Null.
    r->values.resize(d->cols.size());
    r->original = r->values;
    r->state = Row::State::New;
    r->seq = d->nextSeq++;
    Row *raw = r.get();
    d->rows.push_back(std::move(r));
    d->view.append(raw); // shown at the end until the next filter or sort
    d->pos = d->view.size() - 1;
    d->currentDeleted = false;
    emit rowsReset();
    emit currentRowChanged();
}

// In batch mode the row stays pending; in memory it is accepted at once. Otherwise it is written
// now, and if that throws, the row keeps its edits and its state, so saving can be tried again or
// cancelled.
void Recordset::Update()
{
    Row *r = d->current();
    d->requireWritable();
    if (!d->needsWrite(r))
        return;
    if (d->inMemory || d->lock == LockType::BatchOptimistic) {
        if (d->inMemory)
            d->acceptInMemory(r);
        return; // the batch keeps it until UpdateBatch
    }
    d->requireBaseTable();
    RecordsetData::StatementCache cache;
    d->apply(d->writeRow(cache, r));
}

void Recordset::CancelUpdate()
{
    Row *r = d->current();
    if (r->state == Row::State::New) {
        // A new row has nothing to go back to, so it is dropped. It then counts as deleted: there
        // is no current row until the cursor moves.
        d->removeFromView(r);
        d->takeRow(r);
        emit rowsReset();
    } else if (r->state == Row::State::Modified) {
        r->values = r->original;
        r->state = Row::State::Unchanged;
        emit rowsReset();
    }
}

// A new row is unknown to the database and is just dropped, as are rows in memory. Batch mode sets
// the row aside for UpdateBatch(), and the other locks delete it in the table first, so a conflict
// leaves it in the view.
void Recordset::Delete()
{
    Row *r = d->current();
    d->requireWritable();
    if (r->state == Row::State::New || d->inMemory) {
        d->removeFromView(r);
        d->takeRow(r);
    } else if (d->lock == LockType::BatchOptimistic) {
        d->removeFromView(r);
        // The Row object is moved, not copied, and keeps its original values, which the later
        // DELETE needs for its check and CancelBatch() for restoring it.
        d->deleted.push_back(d->takeRow(r));
    } else {
        d->requireBaseTable();
        RecordsetData::StatementCache cache;
        d->writeDelete(cache, r);
        d->removeFromView(r);
        d->takeRow(r);
    }
    emit rowsReset();
}

// Writes all pending changes or none. The rows change only after the commit, so if one write
// throws, all edits and deletions are still pending.
void Recordset::UpdateBatch()
{
    d->requireOpen();
    d->requireWritable();
    if (d->inMemory) {
        d->deleted.clear();
        for (auto &r : d->rows)
            d->acceptInMemory(r.get());
        return;
    }
    if (!hasPendingChanges())
        return;
    d->requireBaseTable();
    QList<RecordsetData::Written> done;
    {
        Transaction tx(*d->cn);
        // Declared after the transaction and so destroyed before it, which finalizes the cached
        // statements first.
        RecordsetData::StatementCache cache;
        // Deletions go first, so a new row may reuse a unique value that a deleted row still
        // occupies in the table.
        for (const auto &r : d->deleted)
            d->writeDelete(cache, r.get());
        for (const auto &r : d->rows)
            if (d->needsWrite(r.get()))
                done.append(d->writeRow(cache, r.get()));
        tx.commit();
    }
    d->deleted.clear();
    for (const auto &w : std::as_const(done))
        d->apply(w);
    emit rowsReset();
}

// Brings back deleted rows, drops new ones and restores the original values of the rest. Rows
// already saved keep their saved values, because saving made those the original.
void Recordset::CancelBatch()
{
    d->requireOpen();
    Row *keep = (d->pos >= 0 && d->pos < d->view.size() && !d->currentDeleted) ? d->view.at(d->pos) : nullptr;
    for (auto &r : d->deleted)
        d->rows.push_back(std::move(r));
    d->deleted.clear();
    std::vector<std::unique_ptr<Row>> kept;
    for (auto &r : d->rows) {
        if (r->state == Row::State::New) {
            // The new row is destroyed when `rows` is replaced below, so it must not be passed to
            // rebuildView().
            if (r.get() == keep)
                keep = nullptr;
            continue;
        }
        r->values = r->original;
        r->state = Row::State::Unchanged;
        kept.push_back(std::move(r));
    }
    // Restored deletions were appended at the end; sorting by seq returns them to their old
    // places.
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a->seq < b->seq; });
    d->rows = std::move(kept);
    d->rebuildView(keep);
}

bool Recordset::hasPendingChanges() const
{
    if (!d->deleted.empty())
        return true;
    for (const auto &r : d->rows)
        if (d->needsWrite(r.get()))
            return true;
    return false;
}

// Checks the column names before storing the filter, so an unknown name throws and leaves the old
// filter in force. Afterwards the first matching row is current.
void Recordset::setFilter(const RecordFilter &filter)
{
    d->requireOpen();
    d->validate(filter.m_node.get());
    d->filter = filter;
    d->rebuildView(nullptr);
}

RecordFilter Recordset::Filter() const
{
    return d->filter;
}

void Recordset::clearFilter()
{
    setFilter(RecordFilter());
}

// Takes a list such as "Name DESC, [Due Date]", giving Name descending and Due Date ascending. An
// empty text removes the sorting. The keys are collected first and stored only if all columns
// exist, and the current row stays current.
void Recordset::setSort(const QString &sort)
{
    d->requireOpen();
    QList<QPair<int, bool>> keys;
    const QStringList parts = sort.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool desc = false;
        // A single word is taken as a name, so a column called Desc can be sorted by.
        if (words.size() > 1) {
            QString dir = words.last().toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("ASC")) {
                desc = dir == QLatin1String("DESC");
                words.removeLast();
            }
        }
        // Joining the remaining words again lets a name with spaces pass, with or without
        // brackets.
        QString name = words.join(QLatin1Char(' '));
        if (name.size() > 1 && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) ||
                                (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
            name = name.mid(1, name.size() - 2);
        keys.append({d->requireColumn(name), desc});
    }
    Row *keep = (d->pos >= 0 && d->pos < d->view.size() && !d->currentDeleted) ? d->view.at(d->pos) : nullptr;
    d->sortKeys = keys;
    d->sortText = sort;
    d->rebuildView(keep);
}

QString Recordset::Sort() const
{
    return d->sortText;
}

// Searches the view from `skip` rows away from the current one: 0 tests the current row too, 1
// starts at its neighbour. A miss leaves the cursor at EOF when searching forward and at BOF when
// searching backward, so the old position is lost.
bool Recordset::Find(const RecordFilter &criteria, int skip, SearchDirection direction)
{
    d->requireOpen();
    d->validate(criteria.m_node.get());
    int step = direction == SearchDirection::Forward ? 1 : -1;
    int i = d->pos + step * skip;
    if (d->currentDeleted && step > 0 && skip > 0)
        i -= 1; // the row after the deleted one already sits at pos
    d->currentDeleted = false;
    // From BOF, pos is -1; a forward search has to start at the first row instead of ending at
    // once.
    if (step > 0 && i < 0)
        i = 0;
    for (; i >= 0 && i < d->view.size(); i += step) {
        if (d->matches(criteria, d->view.at(i))) {
            d->pos = i;
            emit currentRowChanged();
            return true;
        }
    }
    d->pos = step > 0 ? int(d->view.size()) : -1;
    emit currentRowChanged();
    return false;
}
