// The grid and its recordset: loading the rows (their texts read when first
// needed), finding a record by its key, and writing a row, a new record or a
// deletion into the recordset, each told to the host.
#include "editgrid.h"
#include "editgridmodel.h"

#include "common/moften.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

#include <QPointer>
#include <QScopedValueRollback>

#include <vector>

namespace {

// A cell's text as the value of a field of the given type; false when the
// field cannot take it.
bool cellValue(int fieldType, const QString &text, Variant *out)
{
    // Most types are read from the trimmed text t; LongText alone stores text with its outer
    // blanks kept.
    const QString t = vb::Trim(text);
    switch (fieldType) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Single:
    case FieldType::Double:
    case FieldType::Currency: {
        // x stays 0 for an empty cell, so an empty number is stored as 0, while an empty date,
        // Boolean or tiny integer becomes null. A text that parseDisplayedNumber refuses is read
        // by vb::Val instead.
        double x = 0;
        if (!text.isEmpty() && !vb::parseDisplayedNumber(t, &x))
            x = vb::Val(t);
        // Only numbers the ledger takes: finite, at most 15 significant
        // digits to the cent (201 digits, "1e308" are refused).
        if (!mOften::IsSoundNumber(x))
            return false;
        if (fieldType == FieldType::SmallInt || fieldType == FieldType::Integer) {
            // The range is tested on the rounded number: for SmallInt 32767.4 rounds to 32767 and
            // passes, 32767.5 rounds to 32768 and is refused. The value passed on is x itself, not
            // r.
            const double r = vb::roundHalfEven(x);
            const double limit = fieldType == FieldType::SmallInt ? 32768.0 : 2147483648.0;
            if (r < -limit || r > limit - 1)
                return false;
        }
        *out = Variant(x);
        return true;
    }
    case FieldType::Date: {
        if (t.isEmpty()) {
            *out = Variant::null();
            return true;
        }
        // out is set even when the text is no date, so a caller must look at the result before
        // using the value.
        const QDateTime d = vb::parseDate(t);
        *out = Variant(d);
        return d.isValid();
    }
    // Any number but 0 is true, so "-1" and "2" both count; the words True and False match in any
    // case, and other texts are refused.
    case FieldType::Boolean:
        if (t.isEmpty())
            *out = Variant::null();
        else if (vb::IsNumeric(t))
            *out = Variant(vb::Val(t) != 0);
        else if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            *out = Variant(true);
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            *out = Variant(false);
        else
            return false;
        return true;
    case FieldType::UnsignedTinyInt: {
        if (t.isEmpty()) {
            *out = Variant::null();
            return true;
        }
        if (!vb::IsNumeric(t))
            return false;
        // Half-even rounding decides at the edge: 254.5 gives 254 and is stored, 255.5 gives 256
        // and is refused. Here the rounded number is what gets stored.
        const double r = vb::roundHalfEven(vb::Val(t));
        if (r < 0 || r > 255)
            return false;
        *out = Variant(int(r));
        return true;
    }
    case FieldType::LongText:
        *out = Variant(text);
        return true;
    default:
        *out = Variant(t);
        return true;
    }
}

} // namespace

// Binds the grid to a recordset and puts it in a fresh state: links, key index and row flags of
// the old one go first, then the rows are loaded and the first shown cell becomes current. A
// recordset without records is given one, so there is a row to type in.
void EditGrid::setRecord(std::shared_ptr<Recordset> rs)
{
    closeEditors();
    // Without this the old recordset, if the host still holds it, would go on clearing the key
    // index of the new one.
    for (const auto &c : std::as_const(m_rsLinks))
        disconnect(c);
    m_rsLinks.clear();
    m_infoColl.clear();
    m_dataColl1.clear();
    m_rs = std::move(rs);
    m_keyIndexValid = false;
    m_rowDirty = false;
    m_rollBackPending = false;
    m_lastRow = m_lastCol = 0;
    m_markedRow = 0;
    if (!recordsetReady()) {
        QScopedValueRollback guard(m_settingCell, true);
        m_model->setCells({});
        m_row = m_col = 0;
        return;
    }
    // Rows added, removed or rebuilt by others than the grid's own writes
    // move the records: the index of keys is made again when next needed.
    const auto rowsMoved = [this] {
        // While m_writingRecords is set the grid keeps the index right itself, by adding the one
        // new key or clearing the flag; a rebuild after each own write would read every key again.
        if (!m_writingRecords)
            m_keyIndexValid = false;
    };
    m_rsLinks << connect(m_rs.get(), &Recordset::rowsReset, this, rowsMoved);
    m_rsLinks << connect(m_rs.get(), &Recordset::rowInserted, this, rowsMoved);
    m_rsLinks << connect(m_rs.get(), &Recordset::rowRemoved, this, rowsMoved);
    m_rsLinks << connect(m_rs.get(), &Recordset::rowsChanged, this, rowsMoved);
    m_rsLinks << connect(m_rs.get(), &Recordset::valueChanged, this, [this](int, int column) {
        if (!m_writingRecords && column == m_rs->FieldIndex(KeyFieldName))
            m_keyIndexValid = false;
    });

    // The row state goes to the host as the first entry of m_infoColl: "1" for a row newly added,
    // "2" for one that had its record, "3" for a deletion.
    if (m_rs->RecordCount() > 0) {
        m_rowState = QStringLiteral("2");
    } else {
        QScopedValueRollback guard(m_writingRecords, true);
        m_rs->AddNew();
        if (m_rs->FieldIndex(KeyFieldName) >= 0)
            m_rs->setValue(KeyFieldName, newKey());
        // A default text that its field cannot take is left out; it does not stop the new record.
        for (const auto &d : std::as_const(m_editColl)) {
            if (!d || d->DefaultText.isEmpty() || m_rs->FieldIndex(d->sFieldName) < 0)
                continue;
            Variant v;
            if (cellValue(m_rs->FieldType(m_rs->FieldIndex(d->sFieldName)), d->DefaultText, &v))
                m_rs->setValue(d->sFieldName, v);
        }
        m_rs->Update();
        // newKey may have built the index after AddNew but before the key was set, and the guard
        // kept the signals from clearing it, so it is dropped here.
        m_keyIndexValid = false;
        m_rowState = QStringLiteral("1");
    }
    loadRows();
    FormatGrid();
    m_textBeforeEdit = cell(1, 1);
    // If no column has a width, the current column stays as it was.
    int first = m_col;
    for (int c = 1; c < columnCount(); ++c) {
        if (definition(c) && definition(c)->lColWidth > 0) {
            first = c;
            break;
        }
    }
    placeCurrent(1, first);
    UpdateOK = true;
    ShowCellEditor();
    CurrentCellChanged();
}

// Field f is shown in grid column f + 1, as column 0 holds the row mark. With 4 columns and the
// key in field 1, the second record starts at cells[4] and its key goes to cells[6]. The other
// texts wait for the fill function given to the model.
void EditGrid::loadRows()
{
    const int records = m_rs->RecordCount();
    const int cols = columnCount();
    const int fields = qMin(m_rs->FieldCount(), cols - 1);
    const int kf = m_rs->FieldIndex(KeyFieldName);
    QList<QString> cells(qsizetype(records) * cols);
    QString *out = cells.data();
    QScopedValueRollback guard(m_settingCell, true);
    if (kf < 0 || kf >= fields) {
        // Without keys a row cannot find its record later: every text now.
        for (int r = 0; r < records; ++r, out += cols)
            for (int f = 0; f < fields; ++f)
                out[f + 1] = m_rs->textAt(r, f);
        m_model->setCells(std::move(cells));
        return;
    }
    std::vector<int> pending(static_cast<size_t>(records));
    for (int r = 0; r < records; ++r, out += cols) {
        out[kf + 1] = m_rs->textAt(r, kf);
        pending[size_t(r)] = r;
    }
    m_model->setCells(std::move(cells), std::move(pending), [this, kf](int record, QString *row) {
        // The record may have moved since the load (a sort, a filter, rows
        // deleted by the host): the key finds it again.
        if (!recordsetReady())
            return;
        // Counted anew at each fill, because fields or columns may have become fewer since the
        // load.
        const int fields = qMin(m_rs->FieldCount(), columnCount() - 1);
        if (kf >= fields)
            return;
        // A reference into the row being filled; it stays good because the loop below never writes
        // the key's own cell.
        const QString &key = row[kf + 1];
        if (record >= m_rs->RecordCount() || m_rs->textAt(record, kf) != key)
            record = findRecord(key);
        // The record is gone: the row keeps its key and empty texts. The model has already marked
        // it as filled, so it is not tried again.
        if (record < 0)
            return;
        for (int f = 0; f < fields; ++f)
            if (f != kf)
                row[f + 1] = m_rs->textAt(record, f);
    });
}

// ---- writing into the recordset

QString EditGrid::newKey()
{
    // Draws keys until one is not in the recordset. Without a key field findRecord gives -1, and
    // the first key drawn is taken.
    QString key;
    do
        key = RowIdentity::next();
    while (findRecord(key) >= 0);
    return key;
}

// Gives the zero-based record of a key, or -1, through a hash that is built when first needed. A
// key missing from a valid index is answered with -1 at once, without a rebuild, so code that adds
// or changes keys under m_writingRecords must insert them or clear m_keyIndexValid.
int EditGrid::findRecord(const QString &key)
{
    if (!recordsetReady())
        return -1;
    const int kf = m_rs->FieldIndex(KeyFieldName);
    if (kf < 0)
        return -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_keyIndexValid) {
            m_keyIndex.clear();
            const int n = m_rs->RecordCount();
            m_keyIndex.reserve(n);
            // Going down lets earlier records overwrite later ones: keys A, B, A store A as 2, B
            // as 1, then A as 0.
            for (int i = n - 1; i >= 0; --i) // the first record of a key wins
                m_keyIndex[m_rs->valueAt(i, kf).toText()] = i;
            m_keyIndexValid = true;
        }
        const auto it = m_keyIndex.constFind(key);
        if (it == m_keyIndex.constEnd())
            return -1;
        // A hit is checked against the record itself, since records can move without the index
        // being told; a wrong hit causes one rebuild and a second try.
        if (*it < m_rs->RecordCount() && m_rs->valueAt(*it, kf).toText() == key)
            return *it;
        m_keyIndexValid = false;
    }
    return -1;
}

// Writes the cells of a grid row into its record (the record of the key,
// or a new one with a new key). Every cell is converted first: a cell that
// its field cannot take writes nothing and is named in failedCol.
EditGrid::Write EditGrid::WriteGridRow(int row, const QString &key, bool currentRow, int *failedCol)
{
    if (!recordsetReady())
        return Write::Done;
    // An empty key and a key whose record no longer exists both lead to a new record with a new
    // key.
    int record = key.isEmpty() ? -1 : findRecord(key);
    const bool adding = record < 0;
    const QString useKey = adding ? newKey() : key;
    const int kc = keyColumn();

    // Collected before the recordset is touched, so a refused cell leaves neither a half-written
    // record nor an added one.
    QList<QPair<int, Variant>> values;
    for (int i = 1; i <= m_editColl.size(); ++i) {
        const clsEdit *d = definition(i);
        // Definitions are matched to fields by name, and the cell is taken at f + 1, where
        // loadRows put that field. A definition without a field is passed over.
        const int f = d ? m_rs->FieldIndex(d->sFieldName) : -1;
        if (f < 0)
            continue;
        // The row's key cell still holds the old key or nothing at this point; it gets the new key
        // only after the write succeeds.
        const QString text = adding && i == kc ? useKey : cell(row, f + 1);
        Variant v;
        if (!cellValue(m_rs->FieldType(f), text, &v)) {
            if (failedCol)
                *failedCol = f + 1;
            return Write::Failed;
        }
        values.append({f, v});
    }

    {
        QScopedValueRollback guard(m_writingRecords, true);
        try {
            if (adding) {
                m_rs->AddNew();
                // AbsolutePosition counts from 1 and the key index from 0: position 5 is record 4.
                record = m_rs->AbsolutePosition() - 1;
                if (m_rs->FieldIndex(KeyFieldName) >= 0)
                    m_rs->setValue(KeyFieldName, useKey);
            } else {
                m_rs->setAbsolutePosition(record + 1);
            }
            for (const auto &[f, v] : std::as_const(values))
                m_rs->setValue(f, v);
            m_rs->Update();
        } catch (const std::exception &) {
            // AddNew may already have added a record, so the index cannot be relied on. The
            // exception names no cell, hence the current column is reported.
            m_keyIndexValid = false;
            if (failedCol)
                *failedCol = m_col;
            return Write::Failed;
        }
    }
    QString state = currentRow ? m_rowState : QStringLiteral("2");
    if (adding) {
        // An index that is not valid needs no entry; the next findRecord reads all keys anyway.
        if (m_keyIndexValid)
            m_keyIndex.insert(useKey, record);
        setCell(row, kc, useKey);
        state = QStringLiteral("1");
        if (currentRow)
            m_rowState = state;
    }
    m_infoColl = {state, KeyFieldName, useKey};
    m_dataColl1.clear();
    // Read back from the record after Update, so the host gets every field, also those without a
    // column.
    for (int f = 0; f < m_rs->FieldCount(); ++f)
        m_dataColl1.append(Pair{m_rs->FieldName(f), m_rs->value(f)});
    // The host's handler may destroy the grid; after that no member may be touched.
    QPointer<EditGrid> alive(this);
    raiseUpdateDataBase();
    if (!alive)
        return Write::Done;
    if (currentRow)
        m_rowDirty = false;
    return Write::Done;
}

void EditGrid::raiseUpdateDataBase()
{
    // A local copy goes out because handlers receive the name by reference; a change made there
    // leaves TableName alone.
    QString table = TableName;
    QPointer<EditGrid> alive(this);
    emit UpdateDataBase(table, m_infoColl, m_dataColl1);
    if (alive)
        m_dataColl1.clear();
}

// Removes the key's record if there is one and tells the host in either case, with state "3", the
// key and a single empty pair as data.
void EditGrid::DeleteRowRecord(const QString &key)
{
    const int record = key.isEmpty() ? -1 : findRecord(key);
    if (record >= 0) {
        QScopedValueRollback guard(m_writingRecords, true);
        m_rs->setAbsolutePosition(record + 1);
        m_rs->Delete();
        m_rs->MoveNext();
        // The records behind the deleted one have moved down by one, and the guard made the grid
        // ignore the signal that says so.
        m_keyIndexValid = false;
    }
    m_infoColl = {QStringLiteral("3"), KeyFieldName, key};
    m_dataColl1 = {Pair{}};
    raiseUpdateDataBase();
}
