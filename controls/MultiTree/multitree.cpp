/*
 * Keeps a tree of nodes in step with the rows of the host's recordset. Keys tie the two together:
 * a row's path and ID form its node's key, and NodeId takes the key apart again to find the row.
 * Start binds the columns and builds the top level; later levels come in through markLoaded and
 * loadChildren, and selectCurrent makes the selected node's record current and announces it.
 * Delete, rename and drop ask the host first, then change the record, then the node. Signal
 * handlers can rebuild the tree, so code that goes on after such a signal looks its nodes up again
 * by key.
 */
#include "multitree.h"

#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include <QApplication>
#include <QToolButton>

namespace {
const QChar Bs = QLatin1Char('\\');

// text, id, path and isFolder read their values through here, so blanks around a stored ID cannot
// make it a different key.
QString trimmed(const Variant &v)
{
    return vb::Trim(v.toText());
}
} // namespace

MultiTree::MultiTree(QWidget *parent)
    : TreeFrame({QStringLiteral("增加新项目"), QStringLiteral("增加新的子项"), QStringLiteral("删除所选项目"),
                 QStringLiteral("展开所有项")},
                parent),
      m_index(new RecordIndex(this))
{
    setObjectName(QStringLiteral("MultiTree1"));
    tree()->setCheckboxes(true);
    tree()->setIdOf([](const Node *n) { return TreeNodeView::tag(n).isEmpty() ? QString() : NodeId(TreeNodeView::key(n)); });
    connect(tree(), &TreeNodeView::nodeClicked, this, &MultiTree::onNodeClicked);
    connect(tree(), &TreeNodeView::nodeChecked, this, &MultiTree::onCheck);
    connect(tree(), &TreeNodeView::labelEdited, this, &MultiTree::onLabelEdited);
    connect(tree(), &TreeNodeView::nodeDropped, this, &MultiTree::onDrop);
    connect(tree(), &TreeNodeView::nodeExpanded, this, [this](Node *n) {
        if (!isUnloaded(n))
            tree()->setImage(n, QStringLiteral("open"));
    });
    connect(tree(), &TreeNodeView::nodeCollapsed, this, [this](Node *n) { tree()->setImage(n, QStringLiteral("closed")); });
    // A double click on an unchecked node checks it, and through onCheck its loaded descendants,
    // before DblClick goes out, so checkItem already includes them in the host's handler.
    connect(tree(), &TreeNodeView::nodeDoubleClicked, this, [this] {
        if (tree()->nodeCount() == 0 || !m_rs || !m_rs->isOpen())
            return;
        Node *sel = tree()->selectedNode();
        if (tree()->checkboxes() && sel && !TreeNodeView::isChecked(sel)) {
            tree()->setChecked(sel, true);
            onCheck(sel);
        }
        emit DblClick();
    });
    // Enter checks nothing itself: with checkboxes on, an unchecked node gives no DblClick here,
    // while a double click would check it first.
    connect(tree(), &TreeNodeView::enterReleased, this, [this] {
        if (tree()->nodeCount() == 0 || !m_rs || !m_rs->isOpen())
            return;
        if (!tree()->checkboxes() || TreeNodeView::isChecked(tree()->selectedNode()))
            emit DblClick();
    });
}

// ---------------------------------------------------------------- keys

QString MultiTree::NodeId(const QString &key)
{
    // Takes the piece between the last two backslashes: "1\3\4\" has them at 3 and 5, which gives
    // "4". In "12\" the second search returns -1, so the piece starts at 0 and is "12".
    const int last = int(key.lastIndexOf(Bs));
    if (last < 0)
        return QString();
    const int before = int(key.lastIndexOf(Bs, last - 1));
    return key.mid(before + 1, last - before - 1);
}

// Cuts the key before its last but one backslash: "1\3\4\" gives "1\3", the path stored in record
// 4. A top-level key such as "12\" gives an empty path.
QString MultiTree::NodePath(const QString &key)
{
    const int last = int(key.lastIndexOf(Bs));
    if (last < 0)
        return QString();
    const int before = int(key.lastIndexOf(Bs, last - 1));
    return before < 0 ? QString() : key.left(before);
}

QString MultiTree::keyPath(const QString &key)
{
    return key.endsWith(Bs) ? key.left(key.size() - 1) : key;
}

// A tag is the level followed by one digit, 1 while the children still have to be loaded and 0
// afterwards: "21" is an unloaded node on level 2. A node without a tag counts as loaded.
bool MultiTree::isUnloaded(const Node *n)
{
    return TreeNodeView::tag(n).endsWith(QLatin1Char('1'));
}

int MultiTree::level(const Node *n)
{
    const QString t = TreeNodeView::tag(n);
    return t.isEmpty() ? 0 : int(vb::Val(t.left(t.size() - 1)));
}

// ---------------------------------------------------------------- the recordset

bool MultiTree::hasRecords() const
{
    return m_rs && m_rs->isOpen() && m_rs->RecordCount() > 0;
}

QString MultiTree::text(int row) const
{
    return trimmed(m_rs->valueAt(row, m_textCol));
}

QString MultiTree::id(int row) const
{
    return trimmed(m_rs->valueAt(row, m_idCol));
}

QString MultiTree::path(int row) const
{
    return trimmed(m_rs->valueAt(row, m_pathCol));
}

// Without an lvzl column each row is a folder; with one, each row that does not read SUB, in
// whatever case. The answer affects nothing but the pictures of PicTypeMode 1.
bool MultiTree::isFolder(int row) const
{
    if (m_lvzlCol < 0)
        return true;
    return trimmed(m_rs->valueAt(row, m_lvzlCol)).toUpper() != QLatin1String("SUB");
}

int MultiTree::rowOfCurrent() const
{
    return m_index->currentRow();
}

QString MultiTree::currentId() const
{
    const int row = rowOfCurrent();
    return row < 0 ? QString() : id(row);
}

// Makes the record the current row. Callers that write or delete act on whatever row is current,
// so they must go ahead only when this returns true.
bool MultiTree::locateRecord(const QString &recordId)
{
    return m_index->locate(recordId);
}

bool MultiTree::hasDescendants(const QString &recordId)
{
    // Whole path segments only: ID "1" has nothing below it because some
    // path holds "11".
    return hasRecords() && m_index->isSegment(recordId);
}

// Asks the records and not the nodes, so children that were never loaded count too. kp is the path
// that the direct children store.
bool MultiTree::descendantsHoldRecords(const QString &kp)
{
    return hasRecords() && !m_index->rowsAtOrBelow(kp).isEmpty();
}

// Finds the row by ID and takes values read beforehand, so onDrop can rewrite one path after
// another without depending on row numbers. False means that no record was found and nothing was
// written.
bool MultiTree::writeRow(const QString &recordId, const QString &newPath, const QString &newText)
{
    if (!locateRecord(recordId))
        return false;
    m_rs->setValue(m_pathCol, newPath);
    m_rs->setValue(m_textCol, newText);
    m_rs->setValue(m_idCol, recordId);
    m_rs->Update();
    return true;
}

// ---------------------------------------------------------------- building

void MultiTree::Start(Recordset *rst, const QString &Path, const QString &ShowText, const QString &MyIDName)
{
    hideButtons();
    m_rs = rst;
    m_pathName = Path;
    m_textName = ShowText;
    m_idName = MyIDName;
    // From here on the design-time setters throw, even if a column look-up below fails.
    m_running = true;
    if (!m_rs || !m_rs->isOpen()) {
        m_index->bind(nullptr, -1, -1, false);
        return;
    }
    // A missing column is the caller's error (DataError NoSuchField).
    m_pathCol = m_rs->Fields(Path).Index();
    m_textCol = m_rs->Fields(ShowText).Index();
    m_idCol = m_rs->Fields(MyIDName).Index();
    // This column is optional, so it is looked up with FieldIndex; a negative index makes isFolder
    // answer true.
    m_lvzlCol = m_rs->FieldIndex(QStringLiteral("lvzl"));
    m_index->bind(m_rs, m_pathCol, m_idCol, true);

    // Nodes that exist are kept, which lets a host call Start again from inside an event without
    // losing the tree.
    if (tree()->nodeCount() == 0) {
        addLevelNodes(QString(), false);
        tree()->update();
        selectRemembered();
    }
    if (!m_defaultValue.isEmpty())
        addDefaultItems();
    selectRemembered();
}

// Makes the node of one row, marked unloaded. Null means that the ID already has a node, that the
// parent has none, or that the text is blank outside loading. Skipping known IDs lets
// addLevelNodes run again over a level that is partly there.
MultiTree::Node *MultiTree::addRecordNode(int row, bool loading)
{
    const QString recordText = text(row);
    const QString recordId = id(row);
    if ((!loading && recordText.isEmpty()) || tree()->nodeById(recordId))
        return nullptr;
    const QString p = path(row);
    Node *parent = nullptr;
    QString key;
    QString tag;
    if (p.isEmpty()) {
        key = recordId + Bs;
        tag = QStringLiteral("11");
    } else {
        parent = tree()->node(p + Bs);
        if (!parent)
            return nullptr;
        key = p + Bs + recordId + Bs;
        // A path with n backslashes names n + 1 ancestors, so the node is on level n + 2: "1\3"
        // gives level 3 and tag "31".
        tag = QString::number(p.count(Bs) + 2) + QLatin1Char('1');
    }
    // Later choices override earlier ones: full2 with descendants, leaf without, and in
    // PicTypeMode 1 closed for a folder whether or not anything lies below it.
    QString image = QStringLiteral("full2");
    if (!hasDescendants(recordId))
        image = QStringLiteral("leaf");
    if (m_picTypeMode.toNumber() == 1 && isFolder(row))
        image = QStringLiteral("closed");
    return tree()->addNode(parent, key, recordText, image, tag);
}

// Takes the rows whose path is kp itself; an empty kp means the top level. Rows that get no node
// still count as progress, so the display reaches its end.
void MultiTree::addLevelNodes(const QString &kp, bool loading)
{
    if (!hasRecords())
        return;
    const QVector<int> children = m_index->rowsWithPath(kp);
    if (loading)
        showProgress(int(children.size()));
    int done = 0;
    tree()->beginBulk();
    for (int row : children) {
        addRecordNode(row, loading);
        if (loading)
            setProgress(++done);
    }
    tree()->endBulk();
    if (loading)
        hideProgress();
}

// Callers clear the load mark with markLoaded first, so a level is not fetched twice.
// setFolderImage then decides the picture by whether children really came.
void MultiTree::loadChildren(const QString &key)
{
    if (!hasRecords())
        return;
    const QString remembered = currentId();
    addLevelNodes(keyPath(key), true);
    setFolderImage(key);
    if (m_lastIndex != 0)
        locateRecord(remembered);
}

// True means that the node has just gone from unloaded to loaded, such as "21" to "20";
// loadAncestors and MakeTree load on that result.
bool MultiTree::markLoaded(const QString &key)
{
    Node *n = tree()->node(key);
    if (!n || !isUnloaded(n))
        return false;
    const QString t = TreeNodeView::tag(n);
    tree()->setTag(n, t.left(t.size() - 1) + QLatin1Char('0'));
    tree()->setImage(n, QStringLiteral("closed"));
    return true;
}

void MultiTree::setFolderImage(const QString &key)
{
    if (Node *n = tree()->node(key))
        tree()->setImage(n, n->childCount() > 0 ? QStringLiteral("closed") : QStringLiteral("leaf"));
}

void MultiTree::addDefaultItems()
{
    tree()->addDefaultNodes(m_defaultValue, false);
    tree()->selectNode(tree()->nodeAt(1));
    selectCurrent();
}

// ---------------------------------------------------------------- selecting

void MultiTree::selectCurrent()
{
    if (tree()->nodeCount() == 0 || !m_rs || !m_rs->isOpen())
        return;
    // Nodes without records are cleared away. This does not loop: MakeTree comes back through
    // selectRemembered, which returns at once when there are no records.
    if (m_rs->RecordCount() == 0) {
        MakeTree(ModiTag::ClearTree);
        return;
    }
    Node *n = tree()->selectedNode();
    if (!n)
        return;
    const QString key = TreeNodeView::key(n);
    // If no record has this ID, the node stays selected in the view but no SelectItem goes out and
    // m_lastIndex keeps its value.
    if (!locateRecord(NodeId(key)))
        return;
    const QString recordText = text(rowOfCurrent());
    if (recordText != n->text(0))
        tree()->setNodeText(n, recordText);
    const int index = tree()->indexOf(n);
    emit SelectItem(n->text(0), NodeId(key), TreeNodeView::fullPath(n), keyPath(key), level(n));
    m_lastIndex = index;
}

void MultiTree::selectRemembered()
{
    if (!hasRecords() || tree()->nodeCount() == 0)
        return;
    // m_lastIndex counts nodes from 1, and 0 means that none is remembered. After deletions it can
    // point past the end: 8 with 7 nodes left falls back to node 1.
    if (m_lastIndex != 0) {
        tree()->selectNode(tree()->nodeAt(m_lastIndex > tree()->nodeCount() ? 1 : m_lastIndex));
    } else {
        Node *first = tree()->nodeAt(1);
        if (isUnloaded(first)) {
            const QString key = TreeNodeView::key(first);
            markLoaded(key);
            loadChildren(key);
        }
        tree()->selectNode(tree()->nodeAt(1));
    }
    // Loading comes before selectCurrent, so HaveChildren already counts these children when the
    // host handles SelectItem.
    if (Node *sel = tree()->selectedNode(); sel && isUnloaded(sel)) {
        const QString key = TreeNodeView::key(sel);
        markLoaded(key);
        loadChildren(key);
    }
    const int row = rowOfCurrent();
    if (m_picTypeMode.toNumber() == 1 && row >= 0 && isFolder(row))
        tree()->setImage(tree()->selectedNode(), QStringLiteral("closed"));
    selectCurrent();
}

bool MultiTree::selectById(const QString &recordId)
{
    Node *n = tree()->nodeById(recordId);
    if (!n)
        return false;
    tree()->selectNode(n);
    selectCurrent();
    return true;
}

void MultiTree::loadAncestors(const QString &recordPath)
{
    // Opens the chain from the top down, so that a record below levels not
    // yet loaded gets its node.
    QString key;
    // Path "1\3" is walked as "1\" and then "1\3\". The order matters, because the second node may
    // not exist until the first is loaded.
    for (const QString &piece : recordPath.split(Bs)) {
        key += piece + Bs;
        if (markLoaded(key))
            loadChildren(key);
    }
}

void MultiTree::setPath(const QString &Item, const QString &ItemName, const QString &ItemName2)
{
    if (!hasRecords())
        return;
    m_index->followTypedCode(Item, ItemName, ItemName2, [this](int row) {
        const QString target = id(row);
        const QString targetPath = path(row);
        if (!selectById(target)) {
            loadAncestors(targetPath);
            tree()->update();
            selectById(target);
        }
    });
}

QString MultiTree::Path() const
{
    Node *n = tree()->selectedNode();
    if (tree()->nodeCount() == 0 || !n || n->text(0).isEmpty())
        return QString();
    return keyPath(TreeNodeView::key(n));
}

QString MultiTree::FullPath() const
{
    Node *n = tree()->selectedNode();
    if (tree()->nodeCount() == 0 || !n || n->text(0).isEmpty())
        return QString();
    return TreeNodeView::fullPath(n);
}

// Counts loaded children, so an unloaded node answers false even with records below it.
bool MultiTree::HaveChildren() const
{
    Node *n = tree()->selectedNode();
    return tree()->nodeCount() > 0 && n && n->childCount() > 0;
}

// ---------------------------------------------------------------- host changes

void MultiTree::MakeTree(ModiTag Tag, const QString &MyID)
{
    if (!m_rs || !m_rs->isOpen())
        return;
    m_index->drop(); // the host changed its rows
    switch (Tag) {
    case ModiTag::Add: {
        if (!MyID.isEmpty())
            locateRecord(MyID);
        const int row = rowOfCurrent();
        if (row < 0)
            break;
        const QString p = path(row);
        const QString parentKey = p.isEmpty() ? QString() : p + Bs;
        // Loading an unloaded parent brings the new row in together with its siblings. m_lastIndex
        // is not pointed at the new node in this case.
        if (!parentKey.isEmpty() && markLoaded(parentKey)) {
            loadChildren(parentKey);
            break;
        }
        const QString recordId = id(row);
        if (tree()->nodeById(recordId))
            break;
        Node *parent = parentKey.isEmpty() ? nullptr : tree()->node(parentKey);
        if (!parentKey.isEmpty() && !parent)
            break; // its parent is not loaded yet: it comes with its siblings
        const QString key = parentKey + recordId + Bs;
        const QString tag = QString::number(p.isEmpty() ? 1 : p.count(Bs) + 2) + QLatin1Char('1');
        Node *n = tree()->addNode(parent, key, text(row), QStringLiteral("leaf"), tag);
        if (!n)
            break;
        // selectRemembered, called at the end, selects the new node by this number and opens it,
        // so its tag "21" becomes "20".
        m_lastIndex = tree()->indexOf(n);
        if (m_picTypeMode.toNumber() == 1 && isFolder(row))
            tree()->setImage(n, QStringLiteral("closed"));
        break;
    }
    case ModiTag::Change:
        if (!MyID.isEmpty())
            locateRecord(MyID);
        refreshNodeText(currentId());
        break;
    case ModiTag::Del:
        removeNode(MyID);
        if (m_rs->RecordCount() > 0)
            m_rs->MoveFirst();
        break;
    case ModiTag::ClearTree:
        tree()->clearNodes();
        // Zero sends selectRemembered to the first node of the new top level, which it also loads.
        m_lastIndex = 0;
        addLevelNodes(QString(), false);
        break;
    }
    selectRemembered();
}

void MultiTree::removeNode(const QString &recordId)
{
    Node *n = recordId.isEmpty() ? tree()->selectedNode() : tree()->nodeById(recordId);
    if (!n)
        return;
    m_checkedIds.removeAll(NodeId(TreeNodeView::key(n)));
    // Tested before the removal, while n still has its parent: a count of 1 means that n is its
    // last child.
    if (Node *parent = n->parent(); parent && parent->childCount() == 1)
        tree()->setImage(parent, QStringLiteral("leaf"));
    tree()->removeNode(n);
}

void MultiTree::refreshNodeText(const QString &recordId)
{
    Node *n = tree()->nodeById(recordId);
    const int row = rowOfCurrent();
    if (n && row >= 0 && vb::Trim(n->text(0)) != text(row))
        tree()->setNodeText(n, text(row));
}

// ---------------------------------------------------------------- user actions

void MultiTree::buttonClicked(int index)
{
    if (index == 0 || index == 1)
        addItem(index);
    else if (index == 2)
        deleteSelected();
    else
        ExpandAll();
}

void MultiTree::onNodeClicked(Node *n)
{
    const QString key = TreeNodeView::key(n);
    selectCurrent();
    // The handler of SelectItem may have rebuilt the tree.
    n = tree()->node(key);
    if (n && isUnloaded(n)) {
        markLoaded(key);
        loadChildren(key);
        if (n->childCount() > 0)
            tree()->setImage(n, QStringLiteral("closed"));
    }
}

// Carries the state of n to the loaded nodes below it. The key ends in a backslash, so "1\" takes
// in "1\3\" but not "12\". Nodes above n are left alone.
void MultiTree::onCheck(Node *n)
{
    const bool state = TreeNodeView::isChecked(n);
    const QString key = TreeNodeView::key(n);
    for (Node *x : tree()->nodesWithKeyPrefix(key)) {
        // n already shows the new state, so it is exempt from this test; otherwise its own ID
        // would never enter or leave m_checkedIds.
        if (x != n && TreeNodeView::isChecked(x) == state)
            continue;
        const QString xid = NodeId(TreeNodeView::key(x));
        if (state) {
            if (!m_checkedIds.contains(xid))
                m_checkedIds.append(xid);
        } else {
            m_checkedIds.removeAll(xid);
        }
        tree()->setChecked(x, state);
    }
}

void MultiTree::addItem(int index)
{
    if (index == 1 && tree()->nodeCount() == 0) {
        MsgBox(QStringLiteral("请选择一个主项目"), MsgStyle::Information, QStringLiteral("提示"));
        return;
    }
    const QString base = index == 0 ? QStringLiteral("新建项目") : QStringLiteral("新建子项目");
    // Counts up until the name is free in the tree: with 新建项目1 taken, the next is 新建项目2.
    int number = 1;
    while (tree()->textInUse(base + QString::number(number)))
        ++number;
    const QString name = base + QString::number(number);

    MultiTreeAddRequest request;
    Node *sel = tree()->selectedNode();
    if (index == 1) {
        if (!sel)
            return;
        request.Lv = level(sel) + 1;
        request.AddPath = TreeNodeView::fullPath(sel);
        request.AddPathMyID = keyPath(TreeNodeView::key(sel));
    } else {
        request.Lv = 1;
    }
    const QString selKey = TreeNodeView::key(sel);
    emit BeforeAddItem(request);
    if (request.Cancel)
        return;

    Node *added = nullptr;
    if (index == 1) {
        sel = tree()->node(selKey);
        if (!sel)
            return;
        // The load digit is 0 because a new record has no children to fetch: below a node tagged
        // "10" it gets "20".
        added = tree()->addNode(sel, selKey + request.MyID + Bs, name, QStringLiteral("leaf"),
                                QString::number(level(sel) + 1) + QLatin1Char('0'));
        if (added)
            tree()->setImage(sel, QStringLiteral("open"));
    } else {
        added = tree()->addNode(nullptr, request.MyID + Bs, name, QStringLiteral("leaf"), QStringLiteral("10"));
    }
    if (!added)
        return; // an ID that already has a node
    tree()->setFocus();
    tree()->selectNode(added);
    if (m_picTypeMode.toNumber() == 1)
        tree()->setImage(added, QStringLiteral("closed"));
    m_lastIndex = tree()->indexOf(added);
    const QString addedKey = TreeNodeView::key(added);

    // The host can add the record in this event; selectCurrent below then finds it by ID, and
    // sends no SelectItem if it is missing.
    emit AfterAddItem(name, NodeId(addedKey), NodePath(addedKey));
    // The host may have called back into the tree (even Start): carry on
    // with the node if it is still there.
    if (Node *again = tree()->node(addedKey)) {
        tree()->selectNode(again);
        selectCurrent();
        // selectCurrent sends SelectItem, whose handler may remove the node, so it is looked up
        // once more before editing.
        if ((again = tree()->node(addedKey)))
            tree()->startLabelEdit(again);
    }
}

void MultiTree::deleteSelected()
{
    Node *sel = tree()->selectedNode();
    if (tree()->nodeCount() == 0 || !sel || !m_rs || !m_rs->isOpen())
        return;
    const QString key = TreeNodeView::key(sel);
    const QString recordId = NodeId(key);
    // A node whose descendants still hold records is kept: deleting it
    // would leave them unreachable.
    if (descendantsHoldRecords(keyPath(key))) {
        MsgBox(QStringLiteral("该项目下还有子项目，请先删除子项目"), MsgStyle::Information, QStringLiteral("请注意"));
        return;
    }
    MultiTreeDelRequest request{sel->text(0), recordId, NodePath(key), false};
    emit DelItem(request);
    if (request.Cancel)
        return;
    // Delete the node's own record, wherever the host left the recordset.
    if (!recordId.isEmpty() && locateRecord(recordId)) {
        m_rs->Delete();
    }
    emit ChangeItem(request.Text, recordId, NodePath(key));
    if (Node *n = tree()->node(key)) {
        m_checkedIds.removeAll(recordId);
        tree()->removeNode(n);
    }
    // The host may have closed the recordset in ChangeItem, so it is tested again. The position
    // steps back one row, forward again if that passed the beginning, and to the first row if it
    // ran off the end.
    if (m_rs && m_rs->isOpen() && m_rs->RecordCount() > 0) {
        m_rs->MovePrevious();
        if (m_rs->Bof())
            m_rs->MoveNext();
        if (m_rs->Eof())
            m_rs->MoveFirst();
    }
    // m_lastIndex may still be the number of the deleted node; the selection then falls on the
    // node that has that number now, or on node 1.
    selectRemembered();
}

void MultiTree::ExpandAll()
{
    // The keys are collected before anything loads, so nodes that appear during the run are not
    // visited and one press opens one more level.
    QStringList keys;
    for (Node *n : tree()->nodesInOrder())
        keys << TreeNodeView::key(n);
    expandEach(keys, [this](const QString &key) {
        Node *n = tree()->node(key);
        if (!n || !isUnloaded(n))
            return false;
        markLoaded(key);
        loadChildren(key);
        if ((n = tree()->node(key)))
            tree()->setImage(n, QStringLiteral("closed"));
        return true;
    });
}

void MultiTree::onLabelEdited(Node *n, const QString &newText, bool &accept)
{
    // Stays false through the early returns, so the edit is refused unless the end is reached.
    accept = false;
    if (!tree()->acceptableName(newText))
        return;
    const QString key = TreeNodeView::key(n);
    const QString recordId = NodeId(key);
    const QString recordPath = NodePath(key);
    MultiTreeTextRequest request{vb::Trim(newText), recordId, recordPath, false};
    emit ChangeText(request);
    if (request.Cancel)
        return;
    // The duplicate test has to follow the host's turn, because the host may have changed the
    // name. It covers the edited node too, so typing its present name is refused.
    const QString name = request.NewString;
    if (tree()->textInUse(name)) {
        tree()->refuseDuplicateName();
        return;
    }
    n = tree()->node(key);
    if (!n)
        return;
    // The node's own record takes the name.
    if (m_rs && m_rs->isOpen() && locateRecord(recordId)) {
        m_rs->setValue(m_textCol, name);
        m_rs->Update();
    }
    tree()->setNodeText(n, name);
    accept = true;
    emit ChangeItem(name, recordId, recordPath);
    selectCurrent();
}

void MultiTree::onDrop(Node *target)
{
    Node *source = tree()->selectedNode();
    if (!source || !target || !m_rs || !m_rs->isOpen())
        return;
    const QString sKey = TreeNodeView::key(source);
    const QString tKey = TreeNodeView::key(target);
    // Not onto itself, below itself or onto its own parent.
    if (TextRule::fold(tKey).startsWith(TextRule::fold(sKey)) || keyPath(tKey) == NodePath(sKey) || tKey == sKey)
        return;
    const QString sId = NodeId(sKey);
    MultiTreeDropRequest request{false, source->text(0), sId, target->text(0), NodeId(tKey)};
    emit OLEDragDropItem(request);
    if (request.Cancel)
        return;
    source = tree()->node(sKey);
    target = tree()->node(tKey);
    if (!source || !target)
        return;

    // Rewrite the paths of the moved records: the old parent's path O is
    // replaced by the target's key.
    const QString oldParent = NodePath(sKey);
    // Moving "1\3\" onto "12\": the old parent is "1" and sPath is "1\3". Record 4 has path "1\3";
    // what follows "1\" is "3", so it becomes "12\3". A top-level source keeps the whole old path,
    // so "2" becomes "12\2".
    const QString sPath = keyPath(sKey);
    struct Moved
    {
        QString id, path, text;
    };
    // The new paths are worked out before the first write, since each write changes which rows lie
    // below sPath.
    QList<Moved> moved;
    for (int row : m_index->rowsAtOrBelow(sPath)) {
        const QString old = path(row);
        const QString rest = oldParent.isEmpty() ? old : old.mid(oldParent.size() + 1);
        moved.append({id(row), tKey + rest, text(row)});
    }
    for (const Moved &m : moved)
        writeRow(m.id, m.path, m.text);
    // The moved record's own path is the old parent's, which is above sPath, so the loop left it
    // out; here it gets "12".
    if (locateRecord(sId))
        writeRow(sId, keyPath(tKey), text(rowOfCurrent()));

    // The old nodes must go before the target's level is added: addRecordNode skips an ID that
    // still has a node, and the moved record would not appear there.
    while (source->childCount() > 0)
        tree()->removeNode(source->child(0));
    if (Node *parent = source->parent(); parent && parent->childCount() == 1)
        tree()->setImage(parent, m_picTypeMode.toNumber() == 1 ? QStringLiteral("closed") : QStringLiteral("leaf"));
    tree()->setImage(target, QStringLiteral("open"));
    m_checkedIds.removeAll(sId);
    tree()->removeNode(source);

    emit ChangeItem(target->text(0), NodeId(tKey), NodePath(tKey));
    if (!tree()->node(tKey))
        return;
    // A target that was already loaded keeps its children and gains the moved node; an unloaded
    // one gets its other children as well. The moved node starts unloaded, so its descendants come
    // when it is opened.
    markLoaded(tKey);
    addLevelNodes(keyPath(tKey), false);
    selectById(sId);
}

// ---------------------------------------------------------------- properties

void MultiTree::setDefaultValue(const QString &value)
{
    if (m_running)
        throw TreePropertyError("DefaultValue");
    m_defaultValue = value;
}

void MultiTree::setPicTypeMode(const Variant &value)
{
    if (m_running)
        throw TreePropertyError("PicTypeMode");
    m_picTypeMode = value;
}

// Mode 1 turns dragging on and other values turn it off. Both modes are passed together, so either
// setter may run first.
void MultiTree::setOLEDragMode(int mode)
{
    m_dragMode = mode;
    tree()->setDragDrop(m_dragMode == 1, m_dropMode == 1);
}

void MultiTree::setOLEDropMode(int mode)
{
    m_dropMode = mode;
    tree()->setDragDrop(m_dragMode == 1, m_dropMode == 1);
}

void MultiTree::setLabelEdit(int mode)
{
    m_labelEdit = mode;
    tree()->setAutomaticLabelEdit(mode == 0);
}

// putProperty gets the default with each value and leaves out values equal to it, so
// ReadProperties must fall back to the same defaults.
TreeFrame::PropertyList MultiTree::WriteProperties() const
{
    PropertyList out;
    putColourAndChecks(out);
    putProperty(out, "DefaultValue", m_defaultValue, QString());
    putEnabledAndButtons(out);
    putProperty(out, "OLEDragMode", m_dragMode, 0);
    putProperty(out, "OLEDropMode", m_dropMode, 0);
    putProperty(out, "LabelEdit", m_labelEdit, 1);
    putProperty(out, "PicTypeMode", m_picTypeMode.toNumber(), 0.0);
    return out;
}

void MultiTree::ReadProperties(const QVariantMap &bag)
{
    // Read while the form is built, so the design-time properties are set
    // here too.
    readCommon(bag);
    // Set directly, since setDefaultValue would throw once Start has run; m_picTypeMode below is
    // set the same way.
    m_defaultValue = bag.value(QStringLiteral("DefaultValue")).toString();
    setOLEDragMode(bag.value(QStringLiteral("OLEDragMode"), 0).toInt());
    setOLEDropMode(bag.value(QStringLiteral("OLEDropMode"), 0).toInt());
    setLabelEdit(bag.value(QStringLiteral("LabelEdit"), 1).toInt());
    m_picTypeMode = Variant(bag.value(QStringLiteral("PicTypeMode"), 0.0).toDouble());
}

void registerMultiTree()
{
    // The control is made without a parent, so whoever creates it must own it.
    ProgIdRegistry::registerClass(QStringLiteral("多功能之树.MultiTree"), [] { return new MultiTree; });
}
