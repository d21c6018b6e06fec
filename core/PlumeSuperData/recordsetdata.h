#pragma once
// The inside of Recordset, shared by the files of the recordset layer:
// recordset.cpp (opening, moving, fields, sorting), recordsetconvert.cpp
// (values to and from the stored forms, filter matching),
// recordsetwrite.cpp (writing changes back), recordfilter.cpp (the filter
// type) and sqlscan.cpp (the shape of a SELECT). Not for use outside the
// data layer.

#include "recordset.h"
#include "sqlutil.h"

#include <QHash>
#include <memory>
#include <vector>

struct RecordFilter::Node {
    enum class Op { Equals, NotEquals, StartsWith, Contains, IsNull, And, Or };
    Op op = Op::Equals;
    QString column;
    Variant value;
    std::shared_ptr<const Node> left, right;
};

namespace RecordsetDetail {

struct ColumnInfo {
    QString name;        // as the query names it
    int type = 0;        // field type number; 0 until known
    bool isDay = false;  // a DATE column (calendar day)
    bool writable = false;
    QString origin;      // the base table's column
};

struct Row {
    QList<Variant> values;   // as stored: Null, Integer, Double, Text; Empty = never set
    QList<Variant> original; // as read or last written
    qint64 rowid = -1;       // base table row; -1 for none
    enum class State { Unchanged, Modified, New } state = State::Unchanged;
    quint64 seq = 0;
};

// A text already in the stored form ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss")
// is kept as it is; anything else is parsed. False when it is no date.
bool normalisedDate(const QString &s, bool isDay, QString *out);
bool isNumericType(int t);

// Minimal scan of a SELECT statement: where to add the row id and whether
// its rows map one to one onto rows of a single base table.
struct SelectShape {
    bool simple = false;
    int insertAt = -1;
};

SelectShape scanSelect(const QString &sql);

} // namespace RecordsetDetail

class RecordsetData
{
public:
    using ColumnInfo = RecordsetDetail::ColumnInfo;
    using Row = RecordsetDetail::Row;

    explicit RecordsetData(Recordset *q) : q(q) {}

    Recordset *q;
    bool open = false;
    bool inMemory = false;
    LockType lock = LockType::Optimistic;
    std::shared_ptr<Connection> cn;
    QList<ColumnInfo> cols;
    QHash<QString, int> byName;      // lower-case names
    QHash<QString, int> byExactName; // names as given, the common case
    QString baseTable;
    bool updatable = false;
    QHash<QString, bool> baseDefaults; // origin column (lower) -> has a default
    bool defaultsRead = false;
    QList<int> writable;
    bool writableKnown = false;

    std::vector<std::unique_ptr<Row>> rows;    // live rows in order
    std::vector<std::unique_ptr<Row>> deleted; // deletions waiting for UpdateBatch
    QList<Row *> view;
    int pos = -1;
    bool currentDeleted = false;
    quint64 nextSeq = 0;

    // Values set while a RecordsetValueBatch is alive: the visible rows
    // they were set on, announced by announceHeld.
    int holding = 0;
    int heldFirst = -1, heldLast = -1;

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

    Variant present(int c, const Variant &stored) const;

    [[noreturn]] void mismatch(int c, const Variant &v) const;

    Variant toStorage(int c, const Variant &v) const;

    // ---- filter evaluation
    bool matchValue(int c, const Variant &stored, const Variant &value) const;

    bool matches(const RecordFilter::Node *n, const Row *r) const;

    bool matches(const RecordFilter &f, const Row *r) const;

    void validate(const RecordFilter::Node *n) const;

    // ---- ordering
    int compareRows(const Row *a, const Row *b) const;

    // Announces the rows whose values were held, before any other
    // announcement (while their positions still hold).
    void announceHeld()
    {
        if (heldFirst < 0)
            return;
        const int first = heldFirst, last = heldLast;
        heldFirst = heldLast = -1;
        emit q->rowsChanged(first, last);
    }

    void rebuildView(Row *keep)
    {
        announceHeld();
        view.clear();
        view.reserve(int(rows.size()));
        for (const auto &r : rows)
            if (matches(filter, r.get()))
                view.append(r.get());
        if (!sortKeys.isEmpty())
            std::stable_sort(view.begin(), view.end(),
                             [this](const Row *a, const Row *b) { return compareRows(a, b) < 0; });
        currentDeleted = false;
        int k = keep ? int(view.indexOf(keep)) : -1;
        pos = k >= 0 ? k : 0; // with no rows EOF and BOF are both true
        emit q->rowsReset();
    }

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

    // Removes the row from the view and announces it.
    void removeFromView(Row *r)
    {
        int i = int(view.indexOf(r));
        if (i < 0)
            return;
        announceHeld();
        view.removeAt(i);
        if (i == pos)
            currentDeleted = true;
        else if (i < pos)
            --pos;
        emit q->rowRemoved(i);
    }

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
    void requireWritable() const;

    QList<int> writableColumns();

    bool needsWrite(const Row *r) const;

    void requireBaseTable() const;

    void readDefaults();

    // Statements prepared once per write run.
    struct StatementCache {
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
            sqlite3_reset(it.value());
            sqlite3_clear_bindings(it.value());
            return it.value();
        }
        sqlite3_stmt *add(sqlite3 *db, const QString &key, const QString &sql)
        {
            sqlite3_stmt *s = SqlUtil::prepare(db, sql.toUtf8());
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
            sqlite3_stmt *s = SqlUtil::prepare(db, sql.toUtf8());
            map.insert(sql, s);
            return s;
        }
    };

    // The outcome of one row's write, applied only after the transaction
    // committed.
    struct Written {
        Row *row;
        qint64 rowid;
        QList<Variant> values;
    };

    void appendCheck(QString &sql, QList<Variant> &params, const Row *r, const QList<int> &w);

    [[noreturn]] void conflict();

    void bindAll(sqlite3_stmt *st, const QList<Variant> &params);

    void writeDelete(StatementCache &cache, const Row *r);

    Written writeRow(StatementCache &cache, Row *r);

    void apply(const Written &wr);

    void acceptInMemory(Row *r);
};
