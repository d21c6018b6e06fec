/*
 * Keeps a list of records and the tree that shows them in step. reload reads rows and paths and
 * starts the tree; the tree's Locate signal then makes the row under the cursor current and fills
 * the boxes through showRecord. Actions on a record go through locateCurrent first, because the
 * shared record set may stand elsewhere by then. makeTree has to come before reload.
 */
#include "treerecordform.h"

#include "common/moften.h"
#include "controls/KVTTree/kvttree.h"
#include "officedata.h"
#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

TreeRecordForm::TreeRecordForm(const QString &formName, const QString &caption, int widthTwips, int heightTwips,
                               const TreeRecordSpec &spec)
    : OfficeForm(formName, caption, widthTwips, heightTwips), m_spec(spec)
{
}

KVTtree *TreeRecordForm::makeTree(QWidget *parent, const QString &name, int left, int top, int width, int height,
                                  const QList<bool> &pictureButtons, const QString &defaultFolders)
{
    m_tree = new KVTtree(parent);
    m_tree->setObjectName(name);
    m_tree->setGeometry(px(left), px(top + titleOffset(parent)), px(width), px(height));
    m_tree->setBackColor(0xCFCFCF);
    // A list shorter than four hides the remaining pictures, since value() gives false past the
    // end.
    m_tree->setPic1Visible(Variant(pictureButtons.value(0) ? 1 : 0));
    m_tree->setPic2Visible(Variant(pictureButtons.value(1) ? 1 : 0));
    m_tree->setPic3Visible(Variant(pictureButtons.value(2) ? 1 : 0));
    m_tree->setPic4Visible(Variant(pictureButtons.value(3) ? 1 : 0));
    if (!defaultFolders.isEmpty())
        m_tree->setDefaultValue(defaultFolders);
    connect(m_tree, &KVTtree::Locate, this, [this] {
        // Drops the tree's own selection while it starts, for forms that want no current record
        // until the user picks one.
        if (m_reloading && !m_spec.chooseOnReload)
            return;
        auto rs = rows();
        if (!rs || !rs->isOpen() || rs->RecordCount() == 0 || rs->Eof() || rs->Bof())
            return;
        m_currentId = vb::Trim(rs->value(m_spec.idColumn).toText());
        showRecord();
    });
    return m_tree;
}

bool TreeRecordForm::hasRows()
{
    auto rs = rows();
    return rs && rs->isOpen() && rs->RecordCount() > 0;
}

// Tries the row under the cursor first and scans from the start only if that is another record.
// When the id is not found it is cleared, so a record that has gone does not stay current.
bool TreeRecordForm::locateCurrent()
{
    if (m_currentId.isEmpty() || !hasRows())
        return false;
    auto rs = rows();
    if (!rs->Eof() && !rs->Bof() && vb::Trim(rs->value(m_spec.idColumn).toText()) == m_currentId)
        return true;
    rs->MoveFirst();
    for (; !rs->Eof(); rs->MoveNext())
        if (vb::Trim(rs->value(m_spec.idColumn).toText()) == m_currentId)
            return true;
    m_currentId.clear();
    return false;
}

QString TreeRecordForm::category() const
{
    return m_tree ? m_tree->Path() : QString();
}

void TreeRecordForm::reload(int mode, const QString &id)
{
    if (m_spec.batch)
        m_rows.SetDataBatch(m_spec.listSql, listParams());
    else
        m_rows.SetData(m_spec.listSql, listParams());
    m_paths.SetData(m_spec.pathsSql, listParams());
    // Cleared before the tree starts, so that a Locate during the start can set the new id. A
    // caller that wants a certain record current sets it after reload returns.
    m_currentId.clear();
    beforeTreeStart();
    m_reloading = true;
    m_tree->Start(m_rows.Rs().get(), m_spec.pathColumn, m_spec.textColumn, m_spec.idColumn, mode, id,
                  m_paths.Rs().get());
    m_reloading = false;
}

bool TreeRecordForm::deleteCurrent(const QString &prompt, const QString &title, const std::function<void()> &afterDelete)
{
    if (!locateCurrent())
        return false;
    // A copy is needed: reload takes the id by reference and clears m_currentId before it hands
    // the id to the tree.
    const QString id = m_currentId;
    if (mOften::ShowMessageBox(prompt, 10, MsgStyle::YesNo | MsgStyle::Question, title) == MsgAnswer::No)
        return false;
    OfficeData::deleteRow(m_spec.table, m_spec.idColumn, id);
    if (afterDelete)
        afterDelete();
    // Mode 2 with the deleted id tells the tree which leaf went; afterDelete has already run, so
    // its changes are in the rows read here.
    reload(2, id);
    return true;
}

void TreeRecordForm::onClosing()
{
    m_rows.setRs(nullptr);
    m_paths.setRs(nullptr);
}
