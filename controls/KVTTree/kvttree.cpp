/*
 * Shows records as leaves under a tree of categories and loads a category's leaves when they are
 * first needed. Keys are category paths joined by backslashes, with the record ID at the end for a
 * leaf. The tag tells the kind of node: Unloaded for a category not yet filled, empty for a filled
 * one, the record ID for a leaf. Start binds the recordsets, does the job chosen by Do_Tag and
 * then selects a node; clicks, checks and renames also reach selectCurrent, which emits signals.
 * Handlers may change the tree, so nodes are looked up again by key afterwards.
 */
#include "kvttree.h"

#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"

#include <QApplication>

namespace {
const QChar Bs = QLatin1Char('\\');

// Gives the part before the last backslash: A\B\7 becomes A\B, and a top-level key such as A gives
// an empty string.
QString parentPart(const QString &key)
{
    const int slash = int(key.lastIndexOf(Bs));
    return slash < 0 ? QString() : key.left(slash);
}
} // namespace

const QString KVTtree::Unloaded = QStringLiteral("The Tree is Expand");

// The captions stand in the order of the indexes that buttonClicked tests: 0 and 1 add, 2
// refreshes, 3 expands.
KVTtree::KVTtree(QWidget *parent)
    : TreeFrame({QStringLiteral("增加新项目"), QStringLiteral("增加新的子项"), QStringLiteral("刷新所有项"),
                 QStringLiteral("展开所有项")},
                parent),
      m_index(new RecordIndex(this))
{
    setObjectName(QStringLiteral("KVTtree1"));
    tree()->setCheckboxes(true);
    tree()->setAutomaticLabelEdit(true);
    // A node's ID is its trimmed tag, so nodeById finds a leaf by its record ID, while a filled
    // category has an empty ID.
    tree()->setIdOf([](const Node *n) { return vb::Trim(TreeNodeView::tag(n)); });
    connect(tree(), &TreeNodeView::nodeClicked, this, &KVTtree::onNodeClicked);
    connect(tree(), &TreeNodeView::nodeChecked, this, &KVTtree::onCheck);
    connect(tree(), &TreeNodeView::labelEdited, this, &KVTtree::onLabelEdited);
    connect(tree(), &TreeNodeView::nodeDoubleClicked, this, [this] { onDoubleClickOrEnter(false); });
    connect(tree(), &TreeNodeView::enterReleased, this, [this] { onDoubleClickOrEnter(true); });
    connect(tree(), &TreeNodeView::nodeExpanded, this, [this](Node *n) {
        if (TreeNodeView::tag(n) != Unloaded)
            tree()->setImage(n, QStringLiteral("open"));
    });
    connect(tree(), &TreeNodeView::nodeCollapsed, this, [this](Node *n) { tree()->setImage(n, QStringLiteral("closed")); });
}

bool KVTtree::hasRecords() const
{
    return m_rs && m_rs->isOpen() && m_rs->RecordCount() > 0;
}

bool KVTtree::isCategory(const Node *n) const
{
    const QString t = TreeNodeView::tag(n);
    return t == Unloaded || t.isEmpty() || n->childCount() > 0;
}

// ---------------------------------------------------------------- building

void KVTtree::Start(Recordset *rst, const QString &Path, const QString &KeyValue, const QString &MyIdName,
                    int Do_Tag, const QString &MyID, Recordset *Rst_Zl)
{
    // Do_Tag 1 adds a record, 2 removes one, 3 renews one, 4 rebuilds the tree, and other values
    // build it if it is empty. All of them go on to the default items and the final selection,
    // which can emit SelectItem or Locate before Start returns.
    hideButtons();
    m_rs = rst;
    // Null keeps the category recordset of an earlier call; restart relies on this.
    if (Rst_Zl)
        m_rsZl = Rst_Zl;
    m_pathName = Path;
    m_textName = KeyValue;
    m_idName = MyIdName;
    m_currentPath.clear();
    if (!m_rs || !m_rs->isOpen()) {
        m_index->bind(nullptr, -1, -1, false);
    } else {
        // A missing column is the caller's error (DataError NoSuchField).
        m_pathCol = m_rs->Fields(Path).Index();
        m_textCol = m_rs->Fields(KeyValue).Index();
        m_idCol = m_rs->Fields(MyIdName).Index();
        m_index->bind(m_rs, m_pathCol, m_idCol, false);
    }
    const bool bound = m_rs && m_rs->isOpen();

    switch (Do_Tag) {
    case 1: {
        if (!bound)
            break;
        // With an empty MyID, the record that the recordset stands on is the one to add.
        if (!MyID.isEmpty())
            m_index->locate(MyID);
        const int row = m_index->currentRow();
        if (row < 0)
            break;
        const QString category = m_index->trimmedAt(row, m_pathCol);
        // A category not filled yet is loaded whole, the new record included. Otherwise one node
        // is added, and its position goes to m_lastIndex so that selectRemembered picks it. A
        // known ID or an absent category gives no node, and the old position stays.
        if (markLoaded(category)) {
            loadChildren(category);
        } else if (Node *n = addRecordNode(row)) {
            m_lastIndex = tree()->indexOf(n);
        }
        break;
    }
    case 2:
        removeNode(MyID);
        break;
    case 3:
        if (!bound)
            break;
        if (!MyID.isEmpty())
            m_index->locate(MyID);
        refreshRecordNode(vb::Trim(MyID));
        break;
    case 4:
        tree()->clearNodes();
        // An old position means nothing in a rebuilt tree; 0 stands for none.
        m_lastIndex = 0;
        buildCategoryTree();
        break;
    default:
        if (tree()->nodeCount() == 0)
            buildCategoryTree();
    }
    if (!m_defaultValue.isEmpty())
        addDefaultItems();
    tree()->update();
    selectRemembered();
}

void KVTtree::restart(int doTag, const QString &id)
{
    Start(m_rs, m_pathName, m_textName, m_idName, doTag, id, nullptr);
}

void KVTtree::buildCategoryTree()
{
    if (!m_rsZl || !m_rsZl->isOpen() || m_rsZl->FieldCount() == 0)
        return;
    // A filter would hide categories. It is cleared for good, not put back after the loop.
    if (!m_rsZl->Filter().isNone())
        m_rsZl->clearFilter();
    const int n = m_rsZl->RecordCount();
    tree()->beginBulk();
    for (int r = 0; r < n; ++r) {
        const QString path = vb::Trim(m_rsZl->valueAt(r, 0).toText());
        if (path.isEmpty())
            continue;
        tree()->addCategoryPath(path, Unloaded, [](int, bool whole) {
            return whole ? QStringLiteral("full2") : QStringLiteral("closed");
        });
    }
    tree()->endBulk();
}

KVTtree::Node *KVTtree::addRecordNode(int row)
{
    const QString id = m_index->trimmedAt(row, m_idCol);
    // An ID already in the tree is refused, so loading a category again adds no doubles.
    if (tree()->nodeById(id))
        return nullptr;
    const QString category = m_index->trimmedAt(row, m_pathCol);
    Node *parent = tree()->node(category);
    if (!parent)
        return nullptr; // its category is not in the tree
    // For category A\B and ID 7 the key is A\B\7 and the tag is 7.
    return tree()->addNode(parent, category + Bs + id, m_index->trimmedAt(row, m_textCol), QStringLiteral("leaf"), id);
}

void KVTtree::loadChildren(const QString &categoryPath)
{
    if (!hasRecords())
        return;
    const int current = m_index->currentRow();
    const QString remembered = current < 0 ? QString() : m_index->trimmedAt(current, m_idCol);
    const QVector<int> rows = m_index->rowsWithPath(categoryPath);
    showProgress(int(rows.size()));
    int done = 0;
    tree()->beginBulk();
    for (int row : rows) {
        addRecordNode(row);
        // Rows are counted, not nodes, so the progress also reaches its end when addRecordNode
        // skips some.
        setProgress(++done);
    }
    tree()->endBulk();
    hideProgress();
    if (m_lastIndex != 0)
        m_index->locate(remembered);
}

// Turns an unfilled category into a filled one; true tells the caller to run loadChildren. A
// second call gives false, so the records are not loaded twice. The key is compared again in full,
// so a node found under another spelling is refused.
bool KVTtree::markLoaded(const QString &categoryPath)
{
    Node *n = tree()->node(categoryPath);
    if (!n || TreeNodeView::key(n) != categoryPath || TreeNodeView::tag(n) != Unloaded)
        return false;
    tree()->setTag(n, QString());
    return true;
}

void KVTtree::addDefaultItems()
{
    tree()->addDefaultNodes(m_defaultValue, true);
    tree()->selectNode(tree()->nodeAt(1));
    selectCurrent();
}

// ---------------------------------------------------------------- selecting

void KVTtree::selectCurrent()
{
    // A category sets m_currentPath to its own key, a record to the key of its parent. For a
    // record, the recordset also moves to it, and a changed text is taken over before Locate goes
    // out.
    Node *n = tree()->selectedNode();
    if (!n)
        return;
    const QString key = TreeNodeView::key(n);
    if (isCategory(n)) {
        m_currentPath = key;
        emit SelectItem(n->text(0), n->childCount());
        return;
    }
    m_currentPath = parentPart(key);
    if (!m_rs || !m_rs->isOpen())
        return;
    const QString id = TreeNodeView::tag(n);
    if (hasRecords() && m_index->locate(id)) {
        const QString text = m_index->trimmedAt(m_index->currentRow(), m_textCol);
        if (text != n->text(0))
            tree()->setNodeText(n, text);
        // Read before the signal, since a handler may delete the node, and stored after it, so it
        // replaces whatever a nested Start left in m_lastIndex.
        const int index = tree()->indexOf(n);
        emit Locate(n->text(0));
        m_lastIndex = index;
        return;
    }
    // The record has gone: the node goes too.
    restart(2, id);
}

void KVTtree::selectRemembered()
{
    if (!hasRecords())
        return;
    // First choice is the record node at the remembered position. If something else stands there
    // now, the last record node in tree order is taken. Failing that, the first record's category
    // is loaded and the first record node is chosen.
    Node *chosen = nullptr;
    if (m_lastIndex != 0) {
        Node *n = tree()->nodeAt(m_lastIndex);
        if (isRecordNode(n)) {
            chosen = n;
        } else {
            const auto &order = tree()->nodesInOrder();
            for (auto it = order.rbegin(); it != order.rend() && !chosen; ++it)
                if (isRecordNode(*it))
                    chosen = *it;
        }
    }
    if (!chosen) {
        m_rs->MoveFirst();
        const QString category = m_index->trimmedAt(m_index->currentRow(), m_pathCol);
        if (markLoaded(category))
            loadChildren(category);
        for (Node *n : tree()->nodesInOrder()) {
            if (isRecordNode(n)) {
                chosen = n;
                break;
            }
        }
    }
    if (chosen)
        tree()->selectNode(chosen);
    if (tree()->nodeCount() > 0)
        selectCurrent();
}

void KVTtree::removeNode(const QString &id)
{
    // Filled categories have an empty ID too, so an empty one must not be searched for.
    if (id.isEmpty())
        return;
    Node *n = tree()->nodeById(id);
    if (!n)
        return;
    m_checkedIds.removeAll(id);
    tree()->removeNode(n);
}

void KVTtree::refreshRecordNode(const QString &id)
{
    const int row = m_index->currentRow();
    if (Node *n = tree()->nodeById(id); n && !id.isEmpty()) {
        if (row < 0)
            return;
        const QString category = m_index->trimmedAt(row, m_pathCol);
        // Example: record 7 goes from A to B. Node A\7 must be removed first, because
        // addRecordNode refuses an ID that is still present. If B is not in the tree, the record
        // is left out.
        if (parentPart(TreeNodeView::key(n)) != category) {
            // The record moved to another category.
            tree()->removeNode(n);
            if (markLoaded(category))
                loadChildren(category);
            else
                addRecordNode(row);
        } else {
            const QString text = m_index->trimmedAt(row, m_textCol);
            if (text != n->text(0))
                tree()->setNodeText(n, text);
        }
        return;
    }
    // No node has the ID: the record's ID changed, so the node whose
    // record is gone takes it.
    Node *orphan = nullptr;
    for (Node *n : tree()->nodesInOrder()) {
        if (isRecordNode(n) && m_index->rowOfId(TreeNodeView::tag(n)) < 0) {
            orphan = n;
            break;
        }
    }
    if (!orphan || !m_index->locate(id))
        return;
    const int at = m_index->currentRow();
    const QString newId = m_index->trimmedAt(at, m_idCol);
    tree()->setNodeText(orphan, m_index->trimmedAt(at, m_textCol));
    // Tag and key both carry the ID: a change from 7 to 9 in category A gives tag 9 and key A\9.
    // Changing one alone would make lookups by ID and by key disagree.
    tree()->setTag(orphan, newId);
    tree()->setKey(orphan, m_index->trimmedAt(at, m_pathCol) + Bs + newId);
}

void KVTtree::setPath(const QString &Item, const QString &ItemName, const QString &ItemName2)
{
    if (!hasRecords())
        return;
    m_index->followTypedCode(Item, ItemName, ItemName2, [this](int row) {
        const QString target = m_index->trimmedAt(row, m_idCol);
        const QString category = m_index->trimmedAt(row, m_pathCol);
        auto selectById = [&] {
            Node *n = tree()->nodeById(target);
            if (n) {
                tree()->selectNode(n);
                selectCurrent();
            }
            return n != nullptr;
        };
        // The node may be there already; if not, loading its category can bring it. When the
        // second try fails too, the selection is left as it is.
        if (!selectById()) {
            if (markLoaded(category))
                loadChildren(category);
            tree()->update();
            selectById();
        }
    });
}

// ---------------------------------------------------------------- user actions

void KVTtree::buttonClicked(int index)
{
    if (index == 0 || index == 1)
        addCategory(index);
    else if (index == 2)
        refreshAll();
    else
        ExpandAll();
}

void KVTtree::refreshAll()
{
    tree()->clearNodes();
    // The tree is empty now, so mode 0 builds it afresh. Without an open recordset it stays empty.
    if (m_rs && m_rs->isOpen()) {
        m_lastIndex = 0;
        restart(0, QString());
    }
}

void KVTtree::ExpandAll()
{
    // Keys are collected instead of node pointers, because loading changes the tree while the list
    // is worked through.
    QStringList keys;
    for (Node *n : tree()->nodesInOrder())
        keys << TreeNodeView::key(n);
    expandEach(keys, [this](const QString &key) {
        Node *n = tree()->node(key);
        if (!n || TreeNodeView::tag(n) != Unloaded)
            return false;
        tree()->setTag(n, QString());
        loadChildren(key);
        if ((n = tree()->node(key)))
            tree()->setImage(n, QStringLiteral("closed"));
        return true;
    });
}

void KVTtree::onNodeClicked(Node *n)
{
    const QString key = TreeNodeView::key(n);
    // Runs before the loading, so on the first click SelectItem gives the child count without the
    // records about to be added.
    selectCurrent();
    n = tree()->node(key); // the handlers may have changed the tree
    if (n && TreeNodeView::tag(n) == Unloaded) {
        tree()->setTag(n, QString());
        loadChildren(key);
        if ((n = tree()->node(key)))
            tree()->setImage(n, QStringLiteral("closed"));
    }
}

void KVTtree::onCheck(Node *n)
{
    // State and key are read first, because the click handling below emits signals and the node
    // may be gone afterwards.
    const bool state = TreeNodeView::isChecked(n);
    const QString key = TreeNodeView::key(n);
    // Choosing the node first loads its records, so they are checked too.
    tree()->selectNode(n);
    onNodeClicked(n);
    n = tree()->node(key);
    if (!n)
        return;
    QList<Node *> affected{n};
    affected += tree()->nodesWithKeyPrefix(key + Bs);
    for (Node *x : affected) {
        // The node itself already shows the new state, so it skips the comparison; the others
        // count when their box changes. Categories get the check mark below but do not enter
        // m_checkedIds.
        if ((x == n || TreeNodeView::isChecked(x) != state) && isRecordNode(x)) {
            const QString id = TreeNodeView::tag(x);
            if (state) {
                if (!m_checkedIds.contains(id))
                    m_checkedIds.append(id);
            } else {
                m_checkedIds.removeAll(id);
            }
        }
        tree()->setChecked(x, state);
    }
}

void KVTtree::onDoubleClickOrEnter(bool enter)
{
    Node *sel = tree()->selectedNode();
    if (tree()->nodeCount() == 0 || !hasRecords() || !isRecordNode(sel) || sel->childCount() > 0)
        return;
    // With check boxes on, Enter on an unchecked record does nothing, while a double click checks
    // it first and goes through onCheck so that m_checkedIds follows.
    if (enter) {
        if (!tree()->checkboxes() || TreeNodeView::isChecked(sel))
            emit DblClick();
        return;
    }
    if (tree()->checkboxes() && !TreeNodeView::isChecked(sel)) {
        tree()->setChecked(sel, true);
        onCheck(sel);
    }
    emit DblClick();
}

void KVTtree::addCategory(int index)
{
    if (index == 1 && tree()->nodeCount() == 0) {
        MsgBox(QStringLiteral("请选择一个主项目"), MsgStyle::Information, QStringLiteral("提示"));
        return;
    }
    Node *sel = tree()->selectedNode();
    if (index == 1 && !sel)
        return;
    const QString base = index == 0 ? QStringLiteral("新建项目") : TreeNodeView::key(sel) + QStringLiteral("\\新建子项目");
    // Takes the first free number: with 1 and 2 in use under this base name, the new node gets 3.
    int number = 1;
    while (tree()->nodeByFullPath(base + QString::number(number)))
        ++number;
    const QString name = base + QString::number(number);
    // Records and categories still marked Unloaded have text in their tag and take no sub-item. A
    // new category gets an empty tag below, so it can take sub-items at once.
    if (index == 1 && !TreeNodeView::tag(sel).isEmpty()) {
        MsgBox(QStringLiteral("不能再加新项目"), MsgStyle::Critical, QStringLiteral("请注意"));
        return;
    }
    Node *added = index == 1
        ? tree()->addNode(sel, name, QStringLiteral("新建子项目") + QString::number(number), QStringLiteral("closed"), QString())
        : tree()->addNode(nullptr, name, name, QStringLiteral("closed"), QString());
    if (!added)
        return;
    tree()->setFocus();
    tree()->selectNode(added);
    selectCurrent();
    if (Node *again = tree()->node(name))
        tree()->startLabelEdit(again);
}

void KVTtree::onLabelEdited(Node *n, const QString &newText, bool &accept)
{
    // Set first, so that the early returns refuse the edit.
    accept = false;
    if (!tree()->acceptableName(newText))
        return;
    const QString text = vb::Trim(newText);
    const QString oldKey = TreeNodeView::key(n);
    // Renaming A\B to C gives A\C; a top-level node has no parent part, so its key is the text
    // alone.
    const QString newKey = n->parent() ? parentPart(oldKey) + Bs + text : text;
    // A duplicate is another node whose full path (the names from the top,
    // compared without case) is the new one.
    if (Node *same = tree()->nodeByFullPath(newKey); same && same != n) {
        tree()->refuseDuplicateName();
        return;
    }
    // The keys below follow the new name, so a record created under a
    // renamed category gets the category the user sees.
    tree()->setNodeText(n, text);
    tree()->setKey(n, newKey);
    // The backslash in the prefix limits this to nodes below: A\B\7 becomes A\C\7, while A\BX is
    // left alone.
    tree()->rekeySubtree(n, oldKey + Bs, newKey + Bs);
    accept = true;
    // For a category this brings m_currentPath up to the new key and sends the new name out with
    // SelectItem.
    selectCurrent();
}

TreeFrame::PropertyList KVTtree::WriteProperties() const
{
    PropertyList out;
    putColourAndChecks(out);
    putEnabledAndButtons(out);
    putProperty(out, "DefaultValue", m_defaultValue, QString());
    return out;
}

void KVTtree::ReadProperties(const QVariantMap &bag)
{
    readCommon(bag);
    // The text is just stored here; the next Start adds the items.
    m_defaultValue = bag.value(QStringLiteral("DefaultValue")).toString();
}

void registerKVTtree()
{
    ProgIdRegistry::registerClass(QStringLiteral("潭云舟之树.KVTtree"), [] { return new KVTtree; });
}
