/*
 * Edits a table whose records hang in a category tree. A reload reads the list on a worker, which
 * also prepares the category list and the lookup index, and then starts the tree on them. When the
 * tree locates a record, its identity is remembered and its values fill the boxes; Select, Change
 * and Delete first return to that identity, because the tree may have moved the list. Each write
 * stores its notice and then reloads, in that order, since the read says the notice as it starts.
 */
#include "treeeditor.h"

#include "common/moften.h"
#include "controls/KVTTree/kvttree.h"
#include "controls/MultiTree/recordindex.h"
#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <QLineEdit>
#include <QSet>
#include <QThread>

#include <future>

TreeEditor::TreeEditor(const EditorSpec &spec) : EditorFrame(spec)
{
    m_tree = new KVTtree(this);
    m_tree->setObjectName(m_spec.treeName);
    m_tree->setPic1Visible(Variant(m_spec.treeButtons[0]));
    m_tree->setPic2Visible(Variant(m_spec.treeButtons[1]));
    m_tree->setPic3Visible(Variant(m_spec.treeButtons[2]));
    m_tree->setPic4Visible(Variant(m_spec.treeButtons[3]));
    m_tree->setDefaultValue(m_spec.defaultCategories);
    setListControl(m_tree);
    connect(m_tree, &KVTtree::Locate, this, [this](const QString &) { onLocate(); });
    connect(m_tree, &KVTtree::DblClick, this, &TreeEditor::onDblClick);
    onCommand(CmdAdd, [this] { add(); });
    onCommand(CmdChange, [this] { change(); });
    onCommand(CmdDel, [this] { remove(); });
}

// The command and id go on to the tree: add() passes 1 with the new identity, change() 3 and
// remove() 2 after success, while 0 with an empty id names no record.
void TreeEditor::reload(int command, const QString &id)
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
            .arg(m_spec.listColumns, m_spec.table,
                 m_spec.listWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_spec.listWhere, m_spec.orderBy);
    // Made on the worker with the list: its category list, and the index
    // the tree looks records up in (the two passes over 100,000 rows).
    auto categories = std::make_shared<std::shared_ptr<Recordset>>();
    QThread *painting = thread();
    // Copied so that the worker reads no member of the form.
    const QString pathColumn = m_spec.pathColumn, idColumn = m_spec.idColumn;
    readList(
        sql, {}, m_spec.batch,
        [this, command, id, categories] {
            // The holder is shared by both callbacks; the worker has filled it before this one
            // runs.
            m_categories = std::move(*categories);
            CmdPrint->setEnabled(m_rs->RecordCount() > 0);
            // Comes before Start, so that the default category is set when the tree is built.
            if (m_rs->RecordCount() == 0)
                onEmptyTable();
            m_tree->Start(m_rs.get(), m_spec.pathColumn, m_spec.leafColumn, m_spec.idColumn, command, id,
                          m_categories.get());
        },
        [categories, painting, pathColumn, idColumn](Recordset &rs) {
            // Both only read the list: the category list is made beside
            // the index, on a thread of its own.
            auto paths = std::async(std::launch::async, [&rs, painting, pathColumn] {
                std::shared_ptr<Recordset> out = distinctPaths(rs, pathColumn);
                // A QObject can only be moved away by the thread it lives in, so this happens
                // here, on the thread that made it.
                out->moveToThread(painting);
                return out;
            });
            // The other thread uses rs by reference. Both paths.get() and, if this call throws,
            // the destructor of the future wait for it, so rs outlives that use.
            RecordIndex::prepare(rs, rs.FieldIndex(pathColumn), rs.FieldIndex(idColumn), false);
            *categories = paths.get();
        });
}

std::shared_ptr<Recordset> TreeEditor::distinctPaths(const Recordset &list, const QString &pathColumn)
{
    // The list holds every row with its path: its distinct non-blank paths
    // are the categories, without a second pass over the table.
    auto out = std::make_shared<Recordset>();
    out->appendField(pathColumn, FieldType::Text);
    out->openInMemory();
    const int col = list.FieldIndex(pathColumn);
    QSet<QString> seen;
    QString last;
    for (int r = 0; r < list.RecordCount(); ++r) {
        const QString path = list.textAt(r, col);
        // Spares the set lookup for runs of equal paths: A, A, B, blank, A yields A and B. Paths
        // are compared untrimmed.
        if (path == last)
            continue;
        last = path;
        if (path.trimmed().isEmpty() || seen.contains(path))
            continue;
        seen.insert(path);
        out->AddNew();
        out->setValue(0, path);
        out->Update();
    }
    return out;
}

void TreeEditor::onEmptyTable()
{
    if (!m_spec.companyCategory)
        return;
    const QString company = sysText(HubSys::CompanyName);
    // The company's name is used only when both its id and its name are set.
    m_tree->setDefaultValue(sysText(HubSys::CompanyId).isEmpty() || company.isEmpty() ? QStringLiteral("本单位")
                                                                                        : company);
}

std::optional<QString> TreeEditor::answerText()
{
    // The answer comes from the stored record, not from text typed into the boxes since.
    if (!onShownRecord())
        return std::nullopt;
    QStringList parts;
    for (const QString &c : m_spec.answerColumns)
        parts << m_rs->value(c).toText().trimmed();
    return parts.join(QLatin1Char('~'));
}

void TreeEditor::locateTyped(const QString &text)
{
    m_tree->setPath(text.trimmed(), m_spec.locateColumn);
}

QString TreeEditor::categoryPath() const
{
    return m_tree->Path();
}

void TreeEditor::focusList()
{
    m_tree->TreeSetFocus();
}

void TreeEditor::onDblClick()
{
    if (CmdSele->isVisible())
        pick();
}

void TreeEditor::onLocate()
{
    if (listEmpty() || m_rs->Eof() || m_rs->Bof())
        return;
    // The commands find their record by this identity later, so it must be set whenever the boxes
    // are filled from another row.
    setShownId(currentId());
    showRecord();
}

void TreeEditor::showRecord()
{
    for (int i = 1; i < boxCount(); ++i) {
        const QString &col = m_spec.boxes.at(i - 1).column;
        // A box without a column keeps its text here, whereas clearRecord() empties it too.
        if (!col.isEmpty())
            box(i)->setText(m_rs->value(col).toText());
    }
}

void TreeEditor::clearRecord()
{
    for (int i = 1; i < boxCount(); ++i)
        box(i)->clear();
}

void TreeEditor::add()
{
    // All checks run before AddNew, so a refused add leaves no half-made record in the list.
    if (!runSteps(m_spec.addSteps, true))
        return;
    // Without a row id the identity is what was typed into the box of the identity column.
    const QString id = m_spec.hasRowId ? newId() : boxText(m_spec.boxOf(m_spec.idColumn));
    m_rs->AddNew();
    if (m_spec.hasRowId)
        m_rs->Fields(m_spec.idColumn) = Variant(id);
    // The category comes from the tree's selection, not from a box.
    m_rs->Fields(m_spec.pathColumn) = Variant(m_tree->Path());
    writeBoxes(*m_rs, true);
    if (!save(*m_rs, true)) {
        reload(0, QString());
        return;
    }
    setPending(QStringLiteral("1"), id);
    reload(1, id);
}

void TreeEditor::change()
{
    if (!onShownRecord() || unchanged())
        return;
    if (!runSteps(m_spec.changeSteps, false))
        return;
    const QString id = currentId();
    bool rereadIt = false;
    switch (m_spec.stale) {
    case StaleRule::Never:
        break;
    case StaleRule::Always:
        rereadIt = true;
        break;
    case StaleRule::NamedRows:
        // Only a row whose stored leaf is not blank is worth reading again under this rule.
        rereadIt = !stored(m_spec.leafColumn).toText().trimmed().isEmpty();
        break;
    case StaleRule::NetworkNamedRows:
        rereadIt = networked() && !stored(m_spec.leafColumn).toText().trimmed().isEmpty();
        break;
    }
    std::shared_ptr<Recordset> fresh;
    // A row that is not read again counts as unchanged and is written through the list.
    const Fresh state = rereadIt ? reread(id, boxColumns(), &fresh) : Fresh::Same;
    if (state == Fresh::Gone) {
        reload(2, id);
        return;
    }
    // When the stored row differs from the loaded one, the boxes are written into the fresh copy,
    // and save() is told that this is not the list.
    Recordset &target = state == Fresh::Changed ? *fresh : *m_rs;
    writeBoxes(target, false);
    // Where the code is the identity, Change may alter it: after A1 becomes A2 the tree must look
    // for A2, but after a failed save still for A1.
    const QString newKey = m_spec.hasRowId ? id : boxText(m_spec.boxOf(m_spec.idColumn));
    if (!save(target, &target == m_rs.get())) {
        reload(3, id);
        return;
    }
    setPending(QStringLiteral("2"), newKey);
    reload(3, newKey);
}

void TreeEditor::remove()
{
    if (!onShownRecord() || !deleteAllowed())
        return;
    const QString id = currentId();
    QStringList compared = boxColumns();
    switch (m_spec.deleteCheck) {
    case DeleteCheck::None:
        break;
    case DeleteCheck::SameRowNetwork:
        if (!networked())
            break;
        // On a network this check is the same as SameRowAlways; elsewhere the row is not read
        // again.
        [[fallthrough]];
    case DeleteCheck::SameRowAlways:
        if (reread(id, compared) != Fresh::Same) {
            reload(2, id);
            return;
        }
        break;
    case DeleteCheck::RereadNetwork:
        if (!networked())
            break;
        // Either difference ends the delete. A changed row is reloaded with 3 instead of 2, the
        // command change() uses for a record that still exists.
        switch (reread(id, compared)) {
        case Fresh::Gone:
            reload(2, id);
            return;
        case Fresh::Changed:
            reload(3, id);
            return;
        case Fresh::Same:
            break;
        }
        break;
    }
    // The use in lines is tested first, so nobody is asked to confirm a delete that is then
    // refused.
    if (namedByLines() || message(EditorMessages::confirmDelete()) == 7)
        return;
    // Delete acts on the current record, so the list must stand on the checked identity again
    // after the question.
    if (!gotoId(id))
        return;
    try {
        m_rs->Delete();
        // In batch mode the deletion reaches the table only with UpdateBatch.
        if (m_spec.batch)
            m_rs->UpdateBatch();
    } catch (const DataError &e) {
        // Takes back the deletion still waiting in the batch, as the old list stays in place until
        // the reload has finished.
        if (m_spec.batch)
            m_rs->CancelBatch();
        saveFailed(e.message());
        reload(3, id);
        return;
    }
    setPending(QStringLiteral("3"), id);
    reload(2, id);
}
