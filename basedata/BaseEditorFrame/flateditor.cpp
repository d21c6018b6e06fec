/*
 * Runs a code list shown in a grid: each reload reads the filtered table into the list recordset,
 * and the grid row chosen there becomes the recordset's position and fills the boxes. Add, Change
 * and Delete check the boxes, write through the recordset, store a pending notice and reload. The
 * notice has to be stored before the reload, because the read says it as it starts. Commands act
 * on the recordset's current record, so grid and recordset must stay on the same row.
 */
#include "flateditor.h"

#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/recordsetmodel.h"
#include "platform/units.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

FlatEditor::FlatEditor(const EditorSpec &spec) : EditorFrame(spec)
{
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("HFlexDat"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setFixedWidth(Units::twipsToPixels(200));
    m_model = new RecordsetModel(this);
    m_grid->setModel(m_model);
    setListControl(m_grid);
    // A double click picks only while Select is visible, so it does nothing where that button is
    // hidden.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (CmdSele->isVisible())
            pick();
    });
    onCommand(CmdAdd, [this] { add(); });
    onCommand(CmdChange, [this] { change(); });
    onCommand(CmdDel, [this] { remove(); });
}

void FlatEditor::reload(int, const QString &)
{
    // With the filter "A1" the list holds the codes starting with A1 and, under locateByName, also
    // the names starting with it.
    Condition c;
    if (!m_filter.isEmpty()) {
        c = Condition::startsWith(codeColumn(), m_filter);
        if (m_spec.locateByName)
            c = c || Condition::startsWith(nameColumn(), m_filter);
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_spec.listColumns, m_spec.table) + c.where();
    if (!m_spec.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_spec.orderBy;
    readList(sql, c.params(), false, [this] {
        // Taken before the blank row is added, so that Print stays disabled although the grid then
        // shows one row.
        const bool empty = m_rs->RecordCount() == 0;
        if (empty) {
            // The blank row keeps the grid from being empty; never saved by itself.
            m_rs->AddNew();
            if (m_spec.hasRowId)
                m_rs->Fields(m_spec.idColumn) = Variant(newId());
        }
        CmdPrint->setEnabled(!empty);
        m_model->setRecordset(m_rs);
        // A column without a width, or with width 0, is hidden.
        for (int i = 0; i < m_spec.gridHeaders.size() && i < m_model->columnCount(); ++i) {
            m_model->setHeaderData(i, Qt::Horizontal, m_spec.gridHeaders.at(i));
            m_grid->setColumnWidth(i, Units::twipsToPixels(m_spec.gridWidths.value(i)));
            m_grid->setColumnHidden(i, m_spec.gridWidths.value(i) == 0);
        }
        // This runs after every read on the same grid, and the unique connection keeps followGrid
        // from being called several times per move.
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &FlatEditor::followGrid,
                Qt::UniqueConnection);
        m_grid->selectRow(0);
        // Called directly as well, so the boxes are filled even when selecting row 0 signals no
        // change of row.
        followGrid();
    });
}

void FlatEditor::followGrid()
{
    const QModelIndex cur = m_grid->currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    if (!m_rs || !m_rs->isOpen() || row >= m_rs->RecordCount())
        return;
    // Grid rows count from 0 and recordset positions from 1.
    m_rs->setAbsolutePosition(row + 1);
    showRow();
}

void FlatEditor::showRow()
{
    // Box 0 is the locate box, so box i shows entry i - 1 of the spec.
    for (int i = 1; i < boxCount(); ++i)
        box(i)->setText(m_rs->value(m_spec.boxes.at(i - 1).column).toText().trimmed());
}

bool FlatEditor::onPlaceholder() const
{
    return !m_rs || m_rs->Eof() || m_rs->Bof() || stored(codeColumn()).toText().trimmed().isEmpty();
}

void FlatEditor::locateTyped(const QString &text)
{
    // The filter is kept in the member, so the reloads after a write still show the same part of
    // the list.
    m_filter = text.trimmed();
    reload(0, QString());
}

void FlatEditor::focusList()
{
    m_grid->setFocus();
}

void FlatEditor::onActivated()
{
    if (m_spec.clearLocateOnActive)
        box(0)->clear();
}

std::optional<QString> FlatEditor::answerText()
{
    // A blank first answer column means the placeholder row, which cannot be picked. Blank later
    // columns stay in the answer as empty parts, so the number of "~" is constant.
    if (!m_rs || m_rs->Eof() || m_rs->Bof() || stored(m_spec.answerColumns.first()).toText().trimmed().isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const QString &c : m_spec.answerColumns)
        parts << stored(c).toText().trimmed();
    return parts.join(QLatin1Char('~'));
}

void FlatEditor::add()
{
    if (!runSteps({EditorStep::Illegal, EditorStep::Required, EditorStep::Member}, true))
        return;
    // Branches off before the Duplicates step, since change() runs the member's own changeSteps.
    if (m_spec.placeholderChanges && onPlaceholder()) {
        change();
        return;
    }
    if (!runSteps({EditorStep::Duplicates}, true))
        return;
    QString id;
    // The placeholder with an identity is already a new record, so it is filled in; a second
    // AddNew would leave a blank row beside it.
    if (!(m_spec.hasRowId && onPlaceholder()))
        m_rs->AddNew();
    if (m_spec.hasRowId) {
        id = newId();
        m_rs->Fields(m_spec.idColumn) = Variant(id);
    }
    writeBoxes(*m_rs, true);
    // The reload drops the unsaved record from the list.
    if (!save(*m_rs, true)) {
        reload(0, QString());
        return;
    }
    // Without a row identity id is empty, and a notice with an empty part is not said.
    setPending(QStringLiteral("1"), id);
    reload(0, QString());
}

void FlatEditor::change()
{
    if (m_spec.hasRowId && m_rs->RecordCount() == 1 && onPlaceholder())
        return;
    bool same = true;
    for (int i = 1; i < boxCount() && i <= 3; ++i)
        same = same && stored(m_spec.boxes.at(i - 1).column).toText() == boxText(i);
    if (same || !runSteps(m_spec.changeSteps, false))
        return;
    const QString id = m_spec.hasRowId ? currentId() : QString();
    Recordset *target = m_rs.get();
    std::shared_ptr<Recordset> fresh;
    // A row with a stored name is read again before it is written. If it is gone nothing is
    // written; if it differs, the boxes go into the freshly read row instead of the list's
    // outdated one.
    if (m_spec.stale == StaleRule::NamedRows && !stored(nameColumn()).toText().trimmed().isEmpty()) {
        switch (reread(id, {codeColumn(), nameColumn()}, &fresh)) {
        case Fresh::Gone:
            reload(0, QString());
            return;
        case Fresh::Changed:
            target = fresh.get();
            break;
        case Fresh::Same:
            break;
        }
    }
    writeBoxes(*target, false);
    if (!save(*target, target == m_rs.get())) {
        reload(0, QString());
        return;
    }
    setPending(QStringLiteral("2"), id);
    reload(0, QString());
}

void FlatEditor::remove()
{
    if (m_rs->RecordCount() == 1 && stored(nameColumn()).toText().trimmed().isEmpty())
        return;
    const QString id = m_spec.hasRowId ? currentId() : QString();
    // Whatever differs from the loaded row ends the command before the question, and the reload
    // shows the present state.
    if (m_spec.stale != StaleRule::Never && reread(id, {codeColumn(), nameColumn()}) != Fresh::Same) {
        reload(0, QString());
        return;
    }
    if (message(EditorMessages::confirmDelete()) == 7)
        return;
    // Delete removes the current record, so the list is first put back on the identity noted at
    // the start.
    if (m_spec.hasRowId && !gotoId(id))
        return;
    try {
        m_rs->Delete();
    } catch (const DataError &e) {
        saveFailed(e.message());
        reload(0, QString());
        return;
    }
    setPending(QStringLiteral("3"), id);
    reload(0, QString());
}
