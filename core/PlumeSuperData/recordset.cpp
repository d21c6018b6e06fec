/*
 * Reads a whole query result into memory and lets callers move through it, edit it, filter, sort
 * and search it, and write changes back to one base table. The rows are owned by one list, while a
 * separate view of plain pointers holds the rows that are shown, in their order; positions refer
 * to that view. Setters only change the row in memory, and Update or UpdateBatch then writes it,
 * at once or as a batch depending on the lock type. Signals tell listeners about changed rows and
 * moves of the current row, and a value batch merges the announcements of many edits into one
 * range.
 */
#include "recordsetdata.h"

#include "schema.h"

#include "platform/vbhelpers.h"

#include <QSet>
#include <algorithm>

using namespace SqlUtil;
using namespace RecordsetDetail;

// ---------------------------------------------------------------- Field

QString Field::Name() const
{
    return m_rs->FieldName(m_index);
}

int Field::Type() const
{
    return m_rs->FieldType(m_index);
}

// A Field keeps just the recordset and a column index, so it reads the row that is current at the
// time of the call, not the one that was current when the Field was made.
Variant Field::Value() const
{
    return m_rs->value(m_index);
}

void Field::setValue(const Variant &v) const
{
    m_rs->setValue(m_index, v);
}

// ---------------------------------------------------------------- RecordsetValueBatch

RecordsetValueBatch::RecordsetValueBatch(Recordset &rs) : m_rs(rs)
{
    // Batches on one recordset may nest, so this is a counter and not a flag. While it is above
    // zero, setValueAt collects the changed rows instead of emitting valueChanged.
    ++m_rs.d->holding;
}

RecordsetValueBatch::~RecordsetValueBatch()
{
    // An inner batch that ends takes the counter from 2 to 1 and announces nothing; the outermost
    // one reports the collected range.
    if (--m_rs.d->holding == 0)
        m_rs.d->announceHeld();
}

// ---------------------------------------------------------------- Recordset

Recordset::Recordset() : d(std::make_unique<RecordsetData>(this)) {}

Recordset::~Recordset() = default;

// Loads the complete result before returning. An open recordset is closed first, so its unsaved
// changes are gone even if the new query then fails.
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
    // A simple select is first tried with the row id as a hidden extra column, which later ties
    // each row to its table row. With insertAt just behind SELECT, "SELECT Name FROM t" is
    // prepared as "SELECT _rowid_, Name FROM t".
    if (shape.simple) {
        QString patched = sql.left(shape.insertAt) + QStringLiteral(" _rowid_, ") + sql.mid(shape.insertAt);
        QByteArray text = patched.toUtf8();
        // The attempt may fail, for example on a table declared WITHOUT ROWID, or yield a row id
        // that belongs to no table. Neither is an error: the unpatched text is prepared below, and
        // a real mistake in the query is reported there.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) == SQLITE_OK && raw &&
            sqlite3_column_table_name(raw, 0)) {
            withRowid = true;
        } else if (raw) {
            // SQLite leaves the handle null when preparing fails, so this branch is for a
            // statement that was prepared but has no table behind its first column. It must be
            // finalized before the handle is reused.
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
    // With the hidden row id, field i sits at statement column i + 1. A query for three columns
    // then has four in the statement, and count is still 3.
    int skip = withRowid ? 1 : 0;
    int count = sqlite3_column_count(raw) - skip;

    d->clear();
    d->cn = cn;
    d->lock = lock;
    QString base = withRowid ? QString::fromUtf8(sqlite3_column_table_name(raw, 0)) : QString();
    bool single = withRowid;
    // Decides column by column what can be written. A column of the base table is writable, a
    // computed one has no table or origin and simply stays read-only, and a column of any other
    // table makes the whole recordset read-only.
    for (int i = 0; i < count; ++i) {
        int k = i + skip;
        const char *decl = sqlite3_column_decltype(raw, k);
        QString declared = decl ? QString::fromUtf8(decl) : QString();
        d->addColumn(QString::fromUtf8(sqlite3_column_name(raw, k)), Schema::fieldTypeOfDeclared(declared));
        ColumnInfo &ci = d->cols.last();
        // Marks columns declared exactly as DATE, in any letter case; a DATETIME column does not
        // match.
        ci.isDay = declared.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0;
        const char *table = sqlite3_column_table_name(raw, k);
        const char *origin = sqlite3_column_origin_name(raw, k);
        if (table && origin) {
            if (QString::fromUtf8(table).compare(base, Qt::CaseInsensitive) == 0) {
                ci.writable = true;
                ci.origin = QString::fromUtf8(origin);
            } else {
                single = false;
            }
        }
    }
    // A result made of computed columns alone has nothing to write, even though it comes from a
    // single table.
    if (single) {
        bool anyWritable = false;
        for (const ColumnInfo &ci : std::as_const(d->cols))
            anyWritable = anyWritable || ci.writable;
        single = anyWritable;
    }
    // Base table columns may have been marked writable before a column of another table turned up,
    // so the marks are taken back.
    if (!single)
        for (ColumnInfo &ci : d->cols)
            ci.writable = false;
    d->updatable = single;
    d->baseTable = single ? base : QString();

    // Checked before binding. The columns set up so far are dropped and listeners are told, so
    // that none of them goes on showing the fields of a query that did not run.
    if (sqlite3_bind_parameter_count(raw) != params.size()) {
        d->clear();
        emit rowsReset();
        throw DataError(DataError::Kind::General,
                        QStringLiteral("查询需要 %1 个参数，却给了 %2 个").arg(sqlite3_bind_parameter_count(raw)).arg(params.size()));
    }
    bind(raw, params, 0);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        auto r = std::make_unique<Row>();
        r->values.reserve(count);
        for (int i = 0; i < count; ++i)
            r->values.append(SqlUtil::readColumn(raw, i + skip));
        // The row id is taken only when it really is an integer; otherwise the row keeps its
        // default.
        if (withRowid && sqlite3_column_type(raw, 0) == SQLITE_INTEGER)
            r->rowid = sqlite3_column_int64(raw, 0);
        // The untouched copy serves to detect changes and to restore the row on cancel.
        r->original = r->values;
        // Numbers the rows in reading order, which CancelBatch uses to put them back in place.
        r->seq = d->nextSeq++;
        d->rows.push_back(std::move(r));
    }
    // SQLITE_DONE is the one normal end of the loop. After any other code, such as a busy file or
    // an interrupt, the rows read so far are thrown away, so a partial result is not taken for a
    // complete one.
    if (rc != SQLITE_DONE) {
        d->clear();
        emit rowsReset();
        fail(db, rc);
    }
    // Types of computed columns follow their first value.
    for (int i = 0; i < count; ++i) {
        ColumnInfo &ci = d->cols[i];
        if (ci.type != 0)
            continue;
        // Text remains when every value is Null. Otherwise the first value that is not Null
        // decides and later ones are not looked at: Null, 2.5, 3 gives Double, while 1, 2.5 gives
        // Integer.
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
    // Set only after every row has been read, so a failed load does not leave the recordset marked
    // as open.
    d->open = true;
    d->rebuildView(nullptr);
}

// Fields can be added only while the recordset is closed, because each row carries one value per
// column, sized when the row is made.
void Recordset::appendField(const QString &name, int fieldType)
{
    if (d->open)
        throw DataError(DataError::Kind::General, QStringLiteral("记录集已打开，不能再添加字段"));
    if (d->column(name) >= 0)
        throw DataError(DataError::Kind::General, QStringLiteral("字段“%1”已经存在").arg(name));
    d->addColumn(name, fieldType);
}

// Opens a recordset without a query, on the fields that appendField defined. If it was already
// open in memory, Close has kept those fields and the rows are gone.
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
    // Held changes are announced while their rows still exist; after clear the row numbers would
    // point at nothing.
    d->announceHeld();
    bool memory = d->inMemory;
    // Copied because clear drops the columns as well.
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

// Only changes the connection used from now on, for instance by the next write; the rows already
// loaded stay as they are.
void Recordset::setActiveConnection(std::shared_ptr<Connection> cn)
{
    if (!cn)
        throw DataError(DataError::Kind::Closed, QStringLiteral("没有数据库连接"));
    d->cn = std::move(cn);
}

// The position runs from -1 (before the first row) to the number of rows (after the last). With
// three rows, 0 to 2 are rows and 3 is the end. An empty view is at both ends at once.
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
    // In an empty view position 0 already counts as the end, so no special case is needed.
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
    // Deleting B from A, B, C at position 1 puts C at position 1, so the first step after the
    // deletion only clears the mark and the position stays.
    if (d->currentDeleted)
        d->currentDeleted = false; // the row after the deleted one is already here
    else if (d->pos < d->view.size())
        ++d->pos;
    emit currentRowChanged();
}

// Needs no correction after a deletion: the row before the deleted one is still one position back.
void Recordset::MovePrevious()
{
    d->requireOpen();
    d->currentDeleted = false;
    if (d->pos >= 0)
        --d->pos;
    // Keeps an empty view at position 0 instead of letting it slip to -1.
    if (d->view.isEmpty())
        d->pos = 0;
    emit currentRowChanged();
}

void Recordset::Move(int rows)
{
    d->requireOpen();
    // The first step forward after a deletion is already done, as in MoveNext: deleted at position
    // 1, Move(2) goes to position 2.
    if (d->currentDeleted && rows > 0)
        --rows;
    d->currentDeleted = false;
    // A move too far stops just outside the rows: with five rows, Move(10) from position 3 ends at
    // 5, which is EOF.
    d->pos = std::clamp(d->pos + rows, -1, int(d->view.size()));
    emit currentRowChanged();
}

int Recordset::RecordCount() const
{
    d->requireOpen();
    return d->view.size();
}

// Counts from 1, unlike the internal position, and returns special codes for an empty view and for
// both ends.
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

// Gives the same cell as valueAt as text, but takes short cuts for stored texts, so that painting
// many cells does not build a value for each.
QString Recordset::textAt(int row, int index) const
{
    d->requireOpen();
    d->requireIndex(index);
    if (row < 0 || row >= d->view.size())
        throw DataError(DataError::Kind::NoCurrentRow, QStringLiteral("记录位置 %1 超出范围").arg(row + 1));
    const Variant &stored = d->view.at(row)->values.at(index);
    if (stored.isEmptyOrNull())
        return QString();
    if (stored.isText()) {
        if (d->cols.at(index).type != FieldType::Date)
            return stored.toText();
        // A stored date is already in its normal form: no date value is built.
        QString norm;
        // A date without a time of day ends in midnight and is cut to its first ten characters,
        // the date part; any other time is kept. A text that is not recognised as a date falls
        // through to the general conversion.
        if (normalisedDate(stored.toText(), false, &norm))
            return norm.endsWith(QLatin1String(" 00:00:00")) ? norm.left(10) : norm;
    }
    return d->present(index, stored).toText();
}

void Recordset::setValueAt(int row, int index, const Variant &v)
{
    d->requireOpen();
    d->requireIndex(index);
    d->requireWritable();
    if (row < 0 || row >= d->view.size())
        throw DataError(DataError::Kind::NoCurrentRow, QStringLiteral("记录位置 %1 超出范围").arg(row + 1));
    Row *r = d->view.at(row);
    // The value is converted to the column's stored form first, so the comparison with the
    // original below is between like forms.
    r->values[index] = d->toStorage(index, v);
    // Writing the value a row already has does not mark it as changed. A New row stays New, since
    // it still has to be inserted and not updated.
    if (r->state == Row::State::Unchanged && r->values != r->original)
        r->state = Row::State::Modified;
    if (d->holding) {
        // A negative first row means nothing is held yet. Changes in rows 4, 2 and 7 end up as the
        // one range 2 to 7, which also covers rows that did not change.
        d->heldFirst = d->heldFirst < 0 ? row : qMin(d->heldFirst, row);
        d->heldLast = qMax(d->heldLast, row);
        return;
    }
    emit valueChanged(row, index);
}

void Recordset::AddNew()
{
    d->requireOpen();
    d->requireWritable();
    auto r = std::make_unique<Row>();
    r->values.resize(d->cols.size());
    // With the original equal to the still empty values, a later comparison shows which fields
    // were set.
    r->original = r->values;
    r->state = Row::State::New;
    r->seq = d->nextSeq++;
    Row *raw = r.get();
    // Announced before the new row goes in, so the held range still speaks of the rows as
    // listeners know them.
    d->announceHeld();
    // The list owns the row and the view just points to it. The pointer stays valid when the list
    // grows, because the row itself lives on the heap.
    d->rows.push_back(std::move(r));
    d->view.append(raw); // shown at the end until the next filter or sort
    d->pos = d->view.size() - 1;
    d->currentDeleted = false;
    // Listeners must learn of the row before they are told that it is the current one.
    emit rowInserted(d->pos);
    emit currentRowChanged();
}

void Recordset::Update()
{
    Row *r = d->current();
    d->requireWritable();
    if (!d->needsWrite(r))
        return;
    if (d->inMemory || d->lock == LockType::BatchOptimistic) {
        // In memory there is nowhere to write to, so the row is accepted at once as its own new
        // original.
        if (d->inMemory)
            d->acceptInMemory(r);
        return; // the batch keeps it until UpdateBatch
    }
    d->requireBaseTable();
    RecordsetData::StatementCache cache;
    // If writing throws, apply is not reached and the row keeps its pending state, so the caller
    // can correct it and try again.
    d->apply(d->writeRow(cache, r));
    d->announceHeld();
    emit rowsChanged(d->pos, d->pos); // the database's defaults, Null for an unset value
}

void Recordset::CancelUpdate()
{
    Row *r = d->current();
    if (r->state == Row::State::New) {
        // The view lets go of the pointer before takeRow gives up ownership, because dropping the
        // returned row destroys it.
        d->removeFromView(r);
        d->takeRow(r);
    } else if (r->state == Row::State::Modified) {
        r->values = r->original;
        r->state = Row::State::Unchanged;
        d->announceHeld();
        emit rowsChanged(d->pos, d->pos);
    }
}

void Recordset::Delete()
{
    Row *r = d->current();
    d->requireWritable();
    // A new row has not reached the table and an in-memory row has none, so removing it here is
    // all there is to do.
    if (r->state == Row::State::New || d->inMemory) {
        d->removeFromView(r);
        d->takeRow(r);
    } else if (d->lock == LockType::BatchOptimistic) {
        d->removeFromView(r);
        // The batch keeps the row so that UpdateBatch can delete it from the table or CancelBatch
        // can bring it back.
        d->deleted.push_back(d->takeRow(r));
    } else {
        d->requireBaseTable();
        RecordsetData::StatementCache cache;
        // The table comes first: if the delete is refused, the row is still shown and still
        // current.
        d->writeDelete(cache, r);
        d->removeFromView(r);
        d->takeRow(r);
    }
}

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
    // What the writes return is collected here and put into the rows only after the commit. If any
    // statement fails, the transaction rolls back and all rows still count as pending.
    QList<RecordsetData::Written> done;
    {
        Transaction tx(*d->cn);
        RecordsetData::StatementCache cache;
        // Deletes run before inserts and updates, so a unique value freed by a deleted row can be
        // used again in the same batch.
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
    // The rows stay where they are; new ones now hold what the database gave them.
    d->announceHeld();
    // Changed rows may lie anywhere, so the whole view is reported as one range.
    if (!d->view.isEmpty())
        emit rowsChanged(0, int(d->view.size()) - 1);
}

void Recordset::CancelBatch()
{
    d->requireOpen();
    // Remembers the current row itself and not its position, which shifts when deleted rows return
    // and new ones go. There is nothing to remember at either end or just after a deletion.
    Row *keep = (d->pos >= 0 && d->pos < d->view.size() && !d->currentDeleted) ? d->view.at(d->pos) : nullptr;
    for (auto &r : d->deleted)
        d->rows.push_back(std::move(r));
    d->deleted.clear();
    std::vector<std::unique_ptr<Row>> kept;
    for (auto &r : d->rows) {
        if (r->state == Row::State::New) {
            // A current row that was new disappears with the batch, so it must not be looked for
            // in the rebuilt view.
            if (r.get() == keep)
                keep = nullptr;
            continue;
        }
        r->values = r->original;
        r->state = Row::State::Unchanged;
        kept.push_back(std::move(r));
    }
    // Deleted rows were appended at the end, so the reading order is restored by number: after
    // deleting row 1 of 0, 1, 2 the list is 0, 2, 1 and becomes 0, 1, 2 again.
    std::sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a->seq < b->seq; });
    // This destroys the new rows while the view may still point to them, so the view has to be
    // rebuilt before anything reads it.
    d->rows = std::move(kept);
    d->rebuildView(keep);
}

bool Recordset::hasPendingChanges() const
{
    if (!d->deleted.empty())
        return true;
    // Goes through all rows and not the view, so changes hidden by the filter count too.
    for (const auto &r : d->rows)
        if (d->needsWrite(r.get()))
            return true;
    return false;
}

void Recordset::setFilter(const RecordFilter &filter)
{
    d->requireOpen();
    // Checked before it is stored: a filter that is refused leaves the old one in force.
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

// Takes a comma-separated list of columns, each with an optional direction. "[Unit Price] desc,
// Name" gives Unit Price descending, then Name ascending; an empty text leaves no sort keys.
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
        // A single word is taken as a column name, so a column that is itself called Desc can be
        // sorted by.
        if (words.size() > 1) {
            QString dir = words.last().toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("ASC")) {
                desc = dir == QLatin1String("DESC");
                words.removeLast();
            }
        }
        QString name = words.join(QLatin1Char(' '));
        if (name.size() > 1 && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) ||
                                (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
            name = name.mid(1, name.size() - 2);
        keys.append({d->requireColumn(name), desc});
    }
    // The cursor follows its row to the new place. The keys are complete by now, so an unknown
    // column has been refused with the old order still in force.
    Row *keep = (d->pos >= 0 && d->pos < d->view.size() && !d->currentDeleted) ? d->view.at(d->pos) : nullptr;
    d->sortKeys = keys;
    d->sortText = sort;
    d->rebuildView(keep);
}

QString Recordset::Sort() const
{
    return d->sortText;
}

// Looks from the current row in the given direction, starting skip rows away; with skip 0 the
// current row itself is tested first.
bool Recordset::Find(const RecordFilter &criteria, int skip, SearchDirection direction)
{
    d->requireOpen();
    d->validate(criteria.m_node.get());
    int step = direction == SearchDirection::Forward ? 1 : -1;
    int i = d->pos + step * skip;
    // Deleted at position 1 and searching forward with skip 1, the search starts at 1 + 1 - 1 = 1,
    // the row that moved up.
    if (d->currentDeleted && step > 0 && skip > 0)
        i -= 1; // the row after the deleted one already sits at pos
    d->currentDeleted = false;
    // A forward search from before the first row starts at the first row.
    if (step > 0 && i < 0)
        i = 0;
    for (; i >= 0 && i < d->view.size(); i += step) {
        if (d->matches(criteria, d->view.at(i))) {
            d->pos = i;
            emit currentRowChanged();
            return true;
        }
    }
    // Without a match the old position is not restored: the cursor ends at EOF after a forward
    // search and at BOF after a backward one, so callers that need the old row must save its
    // position first.
    d->pos = step > 0 ? int(d->view.size()) : -1;
    emit currentRowChanged();
    return false;
}
