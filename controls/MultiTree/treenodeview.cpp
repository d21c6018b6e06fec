#include "treenodeview.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/textrule.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>

namespace {

enum Role { KeyRole = Qt::UserRole + 1, TagRole, ImageRole };

// Ends a label edit through the view, which may refuse the new text.
class NodeEditDelegate : public QStyledItemDelegate
{
public:
    explicit NodeEditDelegate(TreeNodeView *view) : QStyledItemDelegate(view), m_view(view) {}

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QTreeWidgetItem *item = m_view->itemFromIndex(index);
        if (!line || !item)
            return;
        m_view->finishLabelEdit(item, line->text());
    }

protected:
    // A window that loses activation (or goes away) leaves the edit open
    // instead of ending it with whatever was typed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
            return false;
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    TreeNodeView *m_view;
};

} // namespace

TreeNodeView::TreeNodeView(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView1"));
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new NodeEditDelegate(this));
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemChanged, this, &TreeNodeView::onItemChanged);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) {
        if (item == m_checkedByClick) {
            m_checkedByClick = nullptr;
            return;
        }
        emit nodeClicked(item);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { emit nodeDoubleClicked(item); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *i) { emit nodeExpanded(i); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *i) { emit nodeCollapsed(i); });
}

TreeNodeView::Node *TreeNodeView::addNode(Node *parent, const QString &key, const QString &text,
                                          const QString &image, const QString &tag)
{
    const QString lower = TextRule::fold(key);
    if (m_byKey.contains(lower))
        return nullptr;
    ++m_quiet;
    auto *n = new QTreeWidgetItem;
    n->setText(0, text);
    n->setData(0, KeyRole, key);
    n->setData(0, TagRole, tag);
    n->setData(0, ImageRole, image);
    n->setIcon(0, TreeImages::icon(image));
    n->setFlags(n->flags() | Qt::ItemIsEditable);
    if (m_checkboxes)
        n->setCheckState(0, Qt::Unchecked);
    if (m_bulk && (!parent || parent->treeWidget())) {
        if (m_pending.empty() || m_pending.back().first != parent)
            m_pending.push_back({parent, {}});
        m_pending.back().second.append(n);
    } else if (parent) {
        parent->addChild(n);
    } else {
        addTopLevelItem(n);
    }
    --m_quiet;
    m_byKey.insert(lower, n);
    m_order.push_back(n);
    indexId(n, true);
    countText(text, 1);
    return n;
}

void TreeNodeView::endBulk()
{
    if (m_bulk == 0 || --m_bulk > 0)
        return;
    ++m_quiet;
    setUpdatesEnabled(false);
    for (auto &[parent, children] : m_pending) {
        if (parent)
            parent->addChildren(children);
        else
            addTopLevelItems(children);
    }
    m_pending.clear();
    setUpdatesEnabled(true);
    --m_quiet;
}

TreeNodeView::Node *TreeNodeView::node(const QString &key) const
{
    return m_byKey.value(TextRule::fold(key), nullptr);
}

void TreeNodeView::indexId(Node *n, bool add)
{
    if (!m_idOf)
        return;
    const QString id = TextRule::fold(m_idOf(n));
    if (id.isEmpty())
        return;
    if (add) {
        if (!m_byId.contains(id))
            m_byId.insert(id, n);
    } else if (m_byId.value(id) == n) {
        m_byId.remove(id);
    }
}

TreeNodeView::Node *TreeNodeView::nodeById(const QString &id) const
{
    return m_byId.value(TextRule::fold(id), nullptr);
}

TreeNodeView::Node *TreeNodeView::nodeAt(int index) const
{
    if (index < 1 || index > int(m_order.size()))
        return nullptr;
    return m_order[size_t(index - 1)];
}

int TreeNodeView::indexOf(const Node *n) const
{
    auto it = std::find(m_order.begin(), m_order.end(), n);
    return it == m_order.end() ? 0 : int(it - m_order.begin()) + 1;
}

bool TreeNodeView::isNode(const Node *n) const
{
    return n && m_byKey.value(TextRule::fold(key(n))) == n;
}

void TreeNodeView::forget(Node *n)
{
    for (int i = 0; i < n->childCount(); ++i)
        forget(n->child(i));
    m_byKey.remove(TextRule::fold(key(n)));
    indexId(n, false);
    countText(n->text(0), -1);
    if (n == m_checkedByClick)
        m_checkedByClick = nullptr;
}

void TreeNodeView::removeNode(Node *n)
{
    if (!isNode(n))
        return;
    forget(n);
    // Drop every node of the subtree from the order list in one pass.
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [this](Node *x) { return !isNode(x); }),
                  m_order.end());
    ++m_quiet;
    delete n;
    --m_quiet;
}

void TreeNodeView::clearNodes()
{
    ++m_quiet;
    for (auto &pending : m_pending)
        qDeleteAll(pending.second);
    m_pending.clear();
    clear();
    --m_quiet;
    m_order.clear();
    m_byKey.clear();
    m_byId.clear();
    m_texts.clear();
    m_checkedByClick = nullptr;
}

QString TreeNodeView::key(const Node *n)
{
    return n ? n->data(0, KeyRole).toString() : QString();
}

QString TreeNodeView::tag(const Node *n)
{
    return n ? n->data(0, TagRole).toString() : QString();
}

QString TreeNodeView::image(const Node *n)
{
    return n ? n->data(0, ImageRole).toString() : QString();
}

void TreeNodeView::setKey(Node *n, const QString &newKey)
{
    if (!n)
        return;
    m_byKey.remove(TextRule::fold(key(n)));
    indexId(n, false);
    ++m_quiet;
    n->setData(0, KeyRole, newKey);
    --m_quiet;
    m_byKey.insert(TextRule::fold(newKey), n);
    indexId(n, true);
}

void TreeNodeView::rekeySubtree(Node *n, const QString &oldPrefix, const QString &newPrefix)
{
    for (int i = 0; i < n->childCount(); ++i) {
        Node *c = n->child(i);
        const QString k = key(c);
        if (k.startsWith(oldPrefix))
            setKey(c, newPrefix + k.mid(oldPrefix.size()));
        rekeySubtree(c, oldPrefix, newPrefix);
    }
}

void TreeNodeView::setTag(Node *n, const QString &t)
{
    if (!n)
        return;
    indexId(n, false);
    ++m_quiet;
    n->setData(0, TagRole, t);
    --m_quiet;
    indexId(n, true);
}

void TreeNodeView::setImage(Node *n, const QString &img)
{
    if (!n || image(n) == img)
        return;
    ++m_quiet;
    n->setData(0, ImageRole, img);
    n->setIcon(0, TreeImages::icon(img));
    --m_quiet;
}

void TreeNodeView::setNodeText(Node *n, const QString &t)
{
    if (!n || n->text(0) == t)
        return;
    countText(n->text(0), -1);
    ++m_quiet;
    n->setText(0, t);
    --m_quiet;
    countText(t, 1);
}

void TreeNodeView::countText(const QString &t, int delta)
{
    const QString lower = TextRule::fold(t);
    int &c = m_texts[lower];
    c += delta;
    if (c <= 0)
        m_texts.remove(lower);
}

QString TreeNodeView::fullPath(const Node *n)
{
    QStringList parts;
    for (; n; n = n->parent())
        parts.prepend(n->text(0));
    return parts.join(QLatin1Char('\\'));
}

bool TreeNodeView::textInUse(const QString &t) const
{
    return m_texts.contains(TextRule::fold(t));
}

TreeNodeView::Node *TreeNodeView::nodeByFullPath(const QString &path, Qt::CaseSensitivity cs) const
{
    for (Node *x : m_order)
        if (cs == Qt::CaseSensitive ? fullPath(x) == path : TextRule::same(fullPath(x), path))
            return x;
    return nullptr;
}

TreeNodeView::Node *TreeNodeView::addCategoryPath(const QString &path, const QString &wholeTag,
                                                  const std::function<QString(int, bool)> &image)
{
    if (path.isEmpty())
        return nullptr;
    if (Node *n = node(path)) {
        if (tag(n).isEmpty() && !wholeTag.isEmpty()) {
            setTag(n, wholeTag);
            int level = int(path.count(QLatin1Char('\\'))) + 1;
            setImage(n, image(level, true));
        }
        return n;
    }
    const QStringList pieces = path.split(QLatin1Char('\\'));
    Node *parent = nullptr;
    QString prefix;
    Node *last = nullptr;
    for (int i = 0; i < pieces.size(); ++i) {
        prefix = i == 0 ? pieces[0] : prefix + QLatin1Char('\\') + pieces[i];
        Node *n = node(prefix);
        if (!n) {
            const bool whole = i == pieces.size() - 1;
            n = addNode(parent, prefix, pieces[i], image(i + 1, whole), whole ? wholeTag : QString());
        }
        parent = n;
        last = n;
    }
    return last;
}

QList<TreeNodeView::Node *> TreeNodeView::nodesWithKeyPrefix(const QString &prefix) const
{
    QList<Node *> out;
    for (Node *x : m_order)
        if (key(x).startsWith(prefix))
            out.append(x);
    return out;
}

TreeNodeView::Node *TreeNodeView::selectedNode() const
{
    return currentItem();
}

void TreeNodeView::selectNode(Node *n)
{
    if (!n)
        return;
    ++m_quiet;
    setCurrentItem(n);
    scrollToItem(n);
    --m_quiet;
}

void TreeNodeView::setCheckboxes(bool on)
{
    if (m_checkboxes == on)
        return;
    m_checkboxes = on;
    ++m_quiet;
    for (Node *n : m_order) {
        if (on)
            n->setCheckState(0, Qt::Unchecked);
        else
            n->setData(0, Qt::CheckStateRole, QVariant());
    }
    --m_quiet;
}

bool TreeNodeView::isChecked(const Node *n)
{
    return n && n->data(0, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TreeNodeView::setChecked(Node *n, bool on)
{
    if (!n || !m_checkboxes)
        return;
    ++m_quiet;
    n->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    --m_quiet;
}

void TreeNodeView::onItemChanged(QTreeWidgetItem *item, int)
{
    if (m_quiet || !m_checkboxes)
        return;
    // Only a check mark changes an item behind our back (texts go through
    // the edit delegate).
    m_checkedByClick = item;
    emit nodeChecked(item);
}

void TreeNodeView::setAutomaticLabelEdit(bool on)
{
    m_autoEdit = on;
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed : QAbstractItemView::NoEditTriggers);
}

void TreeNodeView::startLabelEdit(Node *n)
{
    if (!isNode(n))
        return;
    setCurrentItem(n);
    editItem(n, 0);
}

bool TreeNodeView::finishLabelEdit(Node *n, const QString &newText)
{
    bool accept = true;
    emit labelEdited(n, newText, accept);
    return accept;
}

bool TreeNodeView::acceptableName(const QString &t)
{
    const QString title = QStringLiteral("请注意");
    QString refusal;
    if (vb::Trim(t).isEmpty())
        refusal = QStringLiteral("名称不能为空");
    else if (std::any_of(t.begin(), t.end(), [](QChar c) { return QStringLiteral("~|'\\").contains(c); }))
        refusal = QStringLiteral("名称不能包括~|'\\字符");
    else if (vb::IsNumeric(t))
        refusal = QStringLiteral("名称不能全为数字");
    if (refusal.isEmpty())
        return true;
    MsgBox(refusal, MsgStyle::Information, title);
    reopenEditLater();
    return false;
}

void TreeNodeView::refuseDuplicateName()
{
    MsgBox(QStringLiteral("与现有名称重复，请重新录入"), MsgStyle::Critical, QStringLiteral("请注意"));
    reopenEditLater();
}

void TreeNodeView::addDefaultNodes(const QString &list, bool byFullPath)
{
    for (const QString &raw : list.split(QLatin1Char(','))) {
        const QString piece = vb::Trim(raw);
        if (byFullPath ? !nodeByFullPath(piece) : !textInUse(piece))
            addNode(nullptr, piece, piece, QStringLiteral("closed"), QString());
    }
}

void TreeNodeView::reopenEditLater()
{
    QPointer<TreeNodeView> self(this);
    QTimer::singleShot(10, this, [self] {
        if (self && self->selectedNode())
            self->editItem(self->selectedNode(), 0);
    });
}

void TreeNodeView::mousePressEvent(QMouseEvent *e)
{
    // A click that only toggles a check mark is no click on the node; a
    // check mark set in any other way says nothing about this click.
    m_checkedByClick = nullptr;
    QTreeWidget::mousePressEvent(e);
}

void TreeNodeView::keyPressEvent(QKeyEvent *e)
{
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::keyPressEvent(e);
    // Moving the selection with the keyboard counts as a click on the node.
    if (state() != QAbstractItemView::EditingState && currentItem() && currentItem() != before)
        emit nodeClicked(currentItem());
}

void TreeNodeView::keyReleaseEvent(QKeyEvent *e)
{
    QTreeWidget::keyReleaseEvent(e);
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState)
        emit enterReleased();
}

void TreeNodeView::setDragDrop(bool drag, bool drop)
{
    setDragEnabled(drag);
    setAcceptDrops(drop);
    viewport()->setAcceptDrops(drop);
    setDragDropMode(drag || drop ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    setDropIndicatorShown(drop);
}

void TreeNodeView::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->source() == this)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TreeNodeView::dragMoveEvent(QDragMoveEvent *e)
{
    // The node under the pointer is the drop target; the view itself never
    // moves rows.
    if (e->source() == this && itemAt(e->position().toPoint())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TreeNodeView::dropEvent(QDropEvent *e)
{
    QTreeWidgetItem *target = itemAt(e->position().toPoint());
    e->setDropAction(Qt::CopyAction);
    e->accept();
    dropSelectedOn(target);
}

void TreeNodeView::dropSelectedOn(QTreeWidgetItem *target)
{
    if (isNode(target) && selectedNode())
        emit nodeDropped(target);
}

namespace TreeImages {

QIcon icon(const QString &key)
{
    static QHash<QString, QIcon> cache;
    if (key.isEmpty())
        return QIcon();
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    struct Look
    {
        const char *key;
        QColor colour;
        int shape; // 0 folder, 1 open folder, 2 leaf, 3 round, 4 book
    };
    static const Look looks[] = {
        {"closed", QColor(230, 190, 60), 0}, {"open", QColor(240, 210, 90), 1},
        {"leaf", QColor(90, 160, 90), 2},    {"cylinder", QColor(120, 140, 200), 3},
        {"smlBook", QColor(160, 90, 60), 4}, {"yao", QColor(200, 80, 80), 3},
        {"full", QColor(210, 170, 40), 0},   {"full2", QColor(200, 150, 30), 0},
        {"lt", QColor(100, 100, 180), 4},    {"User", QColor(70, 130, 190), 3},
    };
    Look look{"", QColor(150, 150, 150), 3};
    for (const Look &l : looks)
        if (key == QLatin1String(l.key))
            look = l;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(look.colour.darker(150));
    p.setBrush(look.colour);
    switch (look.shape) {
    case 0:
        p.drawRect(1, 4, 14, 10);
        p.drawRect(1, 2, 6, 2);
        break;
    case 1:
        p.drawRect(1, 4, 14, 10);
        p.setBrush(look.colour.lighter(130));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 14), QPoint(1, 14)}));
        break;
    case 2:
        p.drawEllipse(3, 2, 10, 12);
        break;
    case 4:
        p.drawRect(3, 1, 10, 14);
        break;
    default:
        p.drawEllipse(2, 2, 12, 12);
    }
    p.end();
    QIcon ic(pm);
    cache.insert(key, ic);
    return ic;
}

} // namespace TreeImages
