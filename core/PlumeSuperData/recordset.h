#pragma once
// The recordset: a client-side static copy of a query's rows with an exact
// record count, positioned on its first row. Fields are found by name
// without regard to case, or by position. Editing is optimistic (Update
// writes the current row at once) or batch-optimistic (edits stay in memory
// until UpdateBatch writes them all in one transaction). Writing back needs
// the base table row of each record, which the recordset reads with the
// query; a row changed or deleted by another writer since it was read makes
// the write fail with DataError::Conflict.
//
// A recordset can also be built in memory (appendField, openInMemory): its
// rows are never written anywhere.

#include "connection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class RecordsetData;
class Recordset;

// Field type numbers, as the components compare them.
namespace FieldType {
enum : int {
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    UnsignedTinyInt = 17,
    Text = 202,
    LongText = 203
};
}

enum class LockType { ReadOnly = 1, Optimistic = 3, BatchOptimistic = 4 };
enum class SearchDirection { Forward = 1, Backward = -1 };

// Recordset states (State()).
enum : int { adStateClosed = 0, adStateOpen = 1 };
// AbsolutePosition when there is no current row.
enum : int { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

// A structured row predicate for Filter and Find. Values are data, never
// parsed: a user's text with *, %, _ or ' in it is matched literally.
// Text comparisons ignore case, as the database's do.
class RecordFilter
{
public:
    RecordFilter(); // no filter: every row

    static RecordFilter equals(const QString &column, const Variant &value);
    static RecordFilter notEquals(const QString &column, const Variant &value);
    // column like 'text*'
    static RecordFilter startsWith(const QString &column, const QString &text);
    // column like '*text*'
    static RecordFilter contains(const QString &column, const QString &text);
    static RecordFilter isNull(const QString &column);

    RecordFilter operator&&(const RecordFilter &other) const;
    RecordFilter operator||(const RecordFilter &other) const;

    bool isNone() const;
    // A readable form for messages and tests, e.g. "kmzl LIKE 'a\*'".
    QString toString() const;

    struct Node;
private:
    std::shared_ptr<const Node> m_node;
    friend class RecordsetData;
    friend class Recordset;
};

// One field of the current row, as rs.Fields("name") gives it.
class Field
{
public:
    Field(Recordset *rs, int index) : m_rs(rs), m_index(index) {}
    QString Name() const;
    int Type() const;
    int Index() const { return m_index; }
    Variant Value() const;
    void setValue(const Variant &v) const;
    Field &operator=(const Variant &v) { setValue(v); return *this; }
    operator Variant() const { return Value(); }

private:
    Recordset *m_rs;
    int m_index;
};

class Recordset : public QObject
{
    Q_OBJECT
public:
    Recordset();
    ~Recordset() override;

    // ---- opening and closing
    // Runs the query over the connection and copies every row. Parameters
    // are bound in order.
    void Open(const QString &sql, std::shared_ptr<Connection> cn,
              LockType lock = LockType::Optimistic, const VariantList &params = {});
    // A recordset that lives only in memory: append its fields while it is
    // closed, then open it.
    void appendField(const QString &name, int fieldType);
    void openInMemory();
    // Closes and drops every change not yet written.
    void Close();
    int State() const;
    bool isOpen() const { return State() == adStateOpen; }
    LockType lockType() const;
    std::shared_ptr<Connection> ActiveConnection() const;
    // Reads of the schema and every write (Update, Delete, UpdateBatch) go
    // through cn from now on. A recordset read on a job's connection is
    // given the process connection (and moved to the painting thread with
    // moveToThread) before the job hands it back; the rows stay as read.
    void setActiveConnection(std::shared_ptr<Connection> cn);

    // ---- position (over the rows the filter lets through, in sort order)
    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int rows);
    int RecordCount() const;
    // 1 to RecordCount, or adPosBOF / adPosEOF / adPosUnknown.
    int AbsolutePosition() const;
    void setAbsolutePosition(int position);

    // ---- fields
    int FieldCount() const;
    QString FieldName(int index) const;
    int FieldType(int index) const;
    int FieldIndex(const QString &name) const; // -1 when there is none
    Field Fields(const QString &name);          // throws NoSuchField
    Field Fields(int index);
    Variant value(const QString &name) const;
    Variant value(int index) const;
    void setValue(const QString &name, const Variant &v);
    void setValue(int index, const Variant &v);
    // The value of a row by its visible position (0-based), for grid models.
    Variant valueAt(int row, int index) const;
    // valueAt(row, index).toText(), without building a date value: what the
    // grids show of every cell.
    QString textAt(int row, int index) const;
    void setValueAt(int row, int index, const Variant &v);

    // ---- editing
    // Adds a row and makes it current. After SetData it is written by
    // Update; after SetDataBatch by UpdateBatch. A row never updated lives
    // only in memory.
    void AddNew();
    // Optimistic: writes the current row's changes at once. Batch: accepts
    // them into the batch.
    void Update();
    // Drops the current row's changes not yet updated (an unsaved new row
    // is removed).
    void CancelUpdate();
    // Deletes the current row: at once in optimistic mode, at UpdateBatch
    // in batch mode.
    void Delete();
    // Writes every pending addition, change and deletion in one
    // transaction; on any failure nothing is written and the changes stay.
    void UpdateBatch();
    // Drops every pending change.
    void CancelBatch();
    bool hasPendingChanges() const;

    // ---- filter, sort, find
    void setFilter(const RecordFilter &filter); // moves to the first row
    RecordFilter Filter() const;
    void clearFilter();
    // "col [ASC|DESC], ..." over the recordset's own fields; empty clears.
    // Texts sort without regard to case; Null sorts first.
    void setSort(const QString &sort);
    QString Sort() const;
    // Searches from the current row (plus `skip` rows) in the direction for
    // the first row that matches; not found leaves the recordset at EOF
    // (forward) or BOF (backward). Returns whether a row was found.
    bool Find(const RecordFilter &criteria, int skip = 0,
              SearchDirection direction = SearchDirection::Forward);

signals:
    // The visible rows were rebuilt as a whole (opened, closed, filtered,
    // sorted, a batch cancelled): listeners read them again. Every change of
    // the visible rows is announced by one of the signals below, after it is
    // made; rows are given by their visible position (0-based).
    void rowsReset();
    // A row was added at this position (AddNew: the end of the view).
    void rowInserted(int row);
    // The row at this position left the view (Delete, CancelUpdate of a new
    // row); the rows after it moved up one.
    void rowRemoved(int row);
    // Values of the rows first..last may have changed (a row written back
    // with the values the database gave it, an update cancelled).
    void rowsChanged(int first, int last);
    // One value of the visible row changed.
    void valueChanged(int row, int column);
    void currentRowChanged();

private:
    friend class Field;
    friend class RecordsetValueBatch;
    std::unique_ptr<RecordsetData> d;
};

// While one is alive, the values set on the recordset are not announced one
// by one (valueChanged): the rows they were set on are announced once, as
// rowsChanged, when the outermost batch ends or before any other
// announcement. For a writer that sets a row's values field by field.
class RecordsetValueBatch
{
public:
    explicit RecordsetValueBatch(Recordset &rs);
    ~RecordsetValueBatch();
    RecordsetValueBatch(const RecordsetValueBatch &) = delete;
    RecordsetValueBatch &operator=(const RecordsetValueBatch &) = delete;

private:
    Recordset &m_rs;
};
