// Moving between cells and rows: the current cell, leaving a changed row
// (the host may refuse it), and the host's row methods AddNew, DelData and
// ModiData.
#include "editgrid.h"
#include "editgridmodel.h"

#include "controls/KVTeditBox/editbox.h"
#include "core/PlumeSuperData/recordset.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QTableView>

namespace {

// The mark CurrentCellChanged puts in column 0 of the current row.
const QString Arrow = QStringLiteral("→");

} // namespace

// ---- moving

void EditGrid::placeCurrent(int row, int col)
{
    // Only moves: nothing is committed, no row is left and the host is not told, so it also serves
    // to put the user back in a refused row.
    QScopedValueRollback guard(m_settingCell, true);
    m_row = row;
    m_col = col;
    // Grid row 3 is model row 2. For a cell the model does not have, m_row and m_col are still
    // set, but the selection stays.
    const QModelIndex i = m_model->index(row - 1, col);
    if (!i.isValid())
        return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    // A grid that is not editable shows the whole row as selected.
    if (!m_isEdit)
        flags |= QItemSelectionModel::Rows;
    MSHFlexGrid1->selectionModel()->setCurrentIndex(i, flags);
    MSHFlexGrid1->scrollTo(i);
}

// The order matters: the edit is committed while m_row and m_col still name the old cell, and the
// row is marked last because EnterCurrentCell may have gone back to the row being left.
void EditGrid::goToCell(int row, int col)
{
    CommitCellEdit();
    placeCurrent(row, col);
    EnterCurrentCell();
    CurrentCellChanged();
}

// The nearest shown column in the direction; moves never wrap.
void EditGrid::moveAcross(int direction)
{
    // Hidden columns are stepped over: with columns 2 to 14 hidden, a move right from 1 lands on
    // 15. The direction must not be 0, or a hidden current column would loop forever.
    for (int c = m_col + direction; c >= 1 && c < columnCount(); c += direction) {
        if (definition(c) && definition(c)->lColWidth > 0) {
            goToCell(m_row, c);
            return;
        }
    }
}

void EditGrid::EnterCurrentCell()
{
    // A roll back asked for earlier is carried out once and first, so the row test below sees the
    // row the user really ends up in.
    if (m_rollBackPending) {
        m_rollBackPending = false;
        placeCurrent(m_lastRow, m_lastCol);
    }
    if (m_lastRow != m_row && m_rowDirty) {
        QPointer<EditGrid> alive(this);
        // The result is not needed: when the row is refused, leaveRowIfChanged has already set the
        // current cell back, and the editor opens there.
        leaveRowIfChanged();
        if (!alive)
            return;
    }
    ShowCellEditor();
    if (definition(m_col) && definition(m_col)->bEdit)
        m_textBeforeEdit = cell(m_row, m_col);
}

// The user leaves the changed row LastRow: the host may refuse it; else it
// is written. False (and back in that row) when it was not written.
bool EditGrid::leaveRowIfChanged()
{
    const int oldRow = m_lastRow;
    // The row has since gone, so there is nothing to write and leaving it counts as done.
    if (oldRow < 1 || oldRow > dataRows()) {
        m_rowDirty = false;
        return true;
    }
    const QString key = GetRowKey(oldRow);
    // Set before the signal, so the host only has to act when it refuses. r is a copy, so a
    // handler that changes it does not change which row is written.
    UpdateOK = true;
    int r = oldRow;
    QPointer<EditGrid> alive(this);
    emit UpdateIsOK(r);
    if (!alive)
        return false;
    // The row stays dirty, so the next attempt to leave asks again. Until then UpdateOK stays
    // false, which also makes AddNew do nothing.
    if (!UpdateOK) {
        placeCurrent(m_lastRow, m_lastCol);
        return false;
    }
    int failed = m_lastCol;
    // failed starts as the last column and is replaced by the column of the cell that could not be
    // stored, to bring the user to it.
    if (WriteGridRow(oldRow, key, true, &failed) == Write::Failed) {
        placeCurrent(oldRow, shownColumnOr(failed, m_lastCol));
        return false;
    }
    m_rowState = QStringLiteral("2");
    m_dataColl1.clear();
    return true;
}

void EditGrid::CurrentCellChanged()
{
    // The old mark is cleared before the new one is set, so that staying in the same row keeps its
    // arrow. The range test covers rows removed since, and 0 means no row is marked.
    if (m_markedRow >= 1 && m_markedRow <= dataRows())
        setCell(m_markedRow, 0, QString());
    setCell(m_row, 0, Arrow);
    m_markedRow = m_row;
    Variant key(GetRowKey(m_row));
    emit RowColChange(key);
}

// Writes the changed row without moving to another. True also when nothing was waiting; false when
// the row was refused, could not be stored, or the grid was destroyed by a handler.
bool EditGrid::CommitPendingRow()
{
    CommitCellEdit();
    if (!m_rowDirty)
        return true;
    QPointer<EditGrid> alive(this);
    const bool written = leaveRowIfChanged();
    if (!alive)
        return false;
    ShowCellEditor();
    if (definition(m_col) && definition(m_col)->bEdit)
        m_textBeforeEdit = cell(m_row, m_col);
    if (written)
        CurrentCellChanged();
    return written;
}

// ---- the host's methods

void EditGrid::AddNew()
{
    // Adds a row below the current one as a copy of it with its own key. A changed current row is
    // written first, here without asking UpdateIsOK, and if that fails no row is added.
    if (!UpdateOK || !recordsetReady() || m_row < 1)
        return;
    CommitCellEdit();
    if (m_rowDirty) {
        int failed = m_col;
        QPointer<EditGrid> alive(this);
        const Write w = WriteGridRow(m_row, GetRowKey(m_row), true, &failed);
        if (!alive)
            return;
        if (w == Write::Failed) {
            placeCurrent(m_row, shownColumnOr(failed, m_col));
            ShowCellEditor();
            m_textBeforeEdit = cell(m_row, m_col);
            CurrentCellChanged();
            return;
        }
    }
    // Drawn before the record is added: the search for a free key leaves the index valid for the
    // old records, so one insert below keeps it complete.
    const QString key = newKey();
    {
        QScopedValueRollback guard(m_writingRecords, true);
        m_rs->AddNew();
        if (m_rs->FieldIndex(KeyFieldName) >= 0)
            m_rs->setValue(KeyFieldName, key);
        m_rs->Update();
        if (m_keyIndexValid)
            m_keyIndex.insert(key, m_rs->AbsolutePosition() - 1);
    }
    const int above = m_row;
    {
        QScopedValueRollback guard(m_settingCell, true);
        // Grid row 3 is model row 2, so inserting at model row 3 makes the new row grid row 4,
        // just below.
        m_model->insertEmptyRow(above);
    }
    const int kc = keyColumn();
    // Starts at 1 so the arrow is not copied. The copied texts are only in the grid so far; the
    // new record holds just its key until the row is written.
    for (int c = 1; c < columnCount(); ++c)
        setCell(above + 1, c, c == kc ? key : cell(above, c));
    goToCell(above + 1, m_col);
    // Set only after goToCell; before it, EnterCurrentCell would take the old row for a changed
    // one and try to write it again.
    m_rowDirty = true;
    m_rowState = QStringLiteral("1");
}

void EditGrid::DelData()
{
    if (!recordsetReady() || m_row < 1 || m_row > dataRows())
        return;
    // The editor is hidden, not committed, as its text belongs to the row being deleted.
    hideEditor();
    hidePopups();
    const QString key = GetRowKey(m_row);
    QPointer<EditGrid> alive(this);
    DeleteRowRecord(key);
    if (!alive)
        return;
    // The grid never falls to zero rows: the last one is emptied and gets a new record with a
    // fresh key.
    if (dataRows() < 2) {
        for (int c = 0; c < columnCount(); ++c)
            setCell(m_row, c, QString());
        const QString fresh = newKey();
        {
            QScopedValueRollback guard(m_writingRecords, true);
            m_rs->AddNew();
            if (m_rs->FieldIndex(KeyFieldName) >= 0)
                m_rs->setValue(KeyFieldName, fresh);
            m_rs->Update();
            if (m_keyIndexValid)
                m_keyIndex.insert(fresh, m_rs->AbsolutePosition() - 1);
        }
        setCell(m_row, keyColumn(), fresh);
    } else {
        {
            QScopedValueRollback guard(m_settingCell, true);
            m_model->removeRowAt(m_row - 1);
        }
        // The marked row is gone and others have moved up, so the old number must not be used to
        // clear a mark.
        m_markedRow = 0;
        // Deleting row 5 of 5 goes to row 4; deleting row 2 of 5 stays on 2, which now shows the
        // former row 3.
        placeCurrent(qMin(m_row, dataRows()), m_col);
        CurrentCellChanged();
    }
    m_rowState = QStringLiteral("1");
    // The row that had changes or was refused is gone.
    m_rowDirty = false;
    m_rollBackPending = false;
    // Otherwise the next EnterCurrentCell would compare with a row number from before the
    // deletion.
    m_lastRow = m_row;
    m_lastCol = m_col;
    UpdateOK = true;
    ShowCellEditor();
    m_textBeforeEdit = cell(m_row, m_col);
}

// Puts the host's values into the row with the given key, trying the current row first and then
// searching from the top. An unknown key changes nothing.
void EditGrid::ModiData(Variant &KeyValue, PairList &BedColl)
{
    const int kc = keyColumn();
    if (kc < 1)
        return;
    const QString key = KeyValue.toText();
    int row = -1;
    if (m_row >= 1 && cell(m_row, kc) == key) {
        row = m_row;
    } else {
        for (int r = 1; r <= dataRows(); ++r) {
            if (cell(r, kc) == key) {
                row = r;
                break;
            }
        }
    }
    if (row < 0)
        return;
    // Column 0 is kept too, so that an entry's position equals its column when the texts are put
    // back.
    QStringList before;
    for (int c = 0; c < columnCount(); ++c)
        before << cell(row, c);
    bool changed = false;
    for (const Pair &p : std::as_const(BedColl)) {
        const QString value = p.value.toText();
        for (int c = 1; c < columnCount(); ++c) {
            if (!definition(c) || definition(c)->sFieldName != p.name)
                continue;
            changed = changed || cell(row, c) != value;
            setCell(row, c, value);
            // The editor open over this cell has its own text and must follow the new value.
            if (row == m_row && c == m_col)
                EditBox1->setText(value);
        }
    }
    if (!changed)
        return;
    // The current row is only marked as changed; it is written when the user leaves it, after the
    // host's check.
    if (row == m_row) {
        m_rowDirty = true;
        return;
    }
    // Another row is written at once; what it cannot store is taken back.
    if (WriteGridRow(row, key, false) == Write::Failed)
        for (int c = 0; c < columnCount(); ++c)
            setCell(row, c, before.at(c));
}
