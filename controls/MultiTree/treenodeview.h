#pragma once
// The tree view that the three tree controls share: nodes with a key, a tag
// and an image key, kept in the order they were added (1-based indexes, as
// hosts and the controls count them), looked up by key through a hash that
// ignores case, check boxes, label editing with a veto, and the refusal of
// bad node names with the 10 ms re-edit.

#include "foldedkey.h"

#include <QHash>
#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <vector>

class TreeNodeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeNodeView(QWidget *parent = nullptr);

    using Node = QTreeWidgetItem;

    // --- nodes ---------------------------------------------------------
    // Adds a node under parent (nullptr: the top level), appended after its
    // siblings. Returns nullptr when a node with the same key exists.
    Node *addNode(Node *parent, const QString &key, const QString &text, const QString &image,
                  const QString &tag);
    // Between beginBulk and endBulk new nodes are handed to the view in one
    // piece per parent, which makes loading thousands of nodes cheap. A
    // parent's childCount does not count them before endBulk.
    void beginBulk() { ++m_bulk; }
    void endBulk();
    Node *node(const QString &key) const; // by key, ignoring case
    bool hasKey(const QString &key) const { return node(key) != nullptr; }
    int nodeCount() const { return int(m_order.size()); }
    Node *nodeAt(int index) const; // 1-based, in order of addition; nullptr outside
    int indexOf(const Node *n) const; // 1-based; 0 when not a node
    const std::vector<Node *> &nodesInOrder() const { return m_order; }
    bool isNode(const Node *n) const;
    void removeNode(Node *n); // with its subtree
    void clearNodes();

    // A second look-up by the id a control reads from a node (the last piece
    // of its key, or its tag); ids compare without case, the first node
    // added with an id is the one found.
    void setIdOf(std::function<QString(const Node *)> idOf) { m_idOf = std::move(idOf); }
    Node *nodeById(const QString &id) const;

    static QString key(const Node *n);
    static QString tag(const Node *n);
    static QString image(const Node *n);
    void setKey(Node *n, const QString &key);
    // Renames the node's key and every key below it that starts with the
    // old key (the subtree's keys follow the node's).
    void rekeySubtree(Node *n, const QString &oldPrefix, const QString &newPrefix);
    void setTag(Node *n, const QString &tag);
    void setImage(Node *n, const QString &image);
    void setNodeText(Node *n, const QString &text);
    static QString text(const Node *n) { return n ? n->text(0) : QString(); }

    // Texts from the top down joined by "\".
    static QString fullPath(const Node *n);
    // Any node shows this text, ignoring case.
    bool textInUse(const QString &text) const;
    // The first node (in order of addition) whose full path equals the
    // path, by the text rule (core/PlumeSuperData/textrule.h) or exactly.
    Node *nodeByFullPath(const QString &path, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    // Builds the node of a category path and every missing ancestor: keys
    // are the path's prefixes ("A", "A\B", ...), texts their last names.
    // The node of the whole path gets wholeTag; a node that already exists
    // for it (made earlier as an ancestor, with an empty tag) gets the tag
    // too, so that what is listed under it is still loaded. image(level,
    // whole) names the picture of each new node (level 1 at the top).
    Node *addCategoryPath(const QString &path, const QString &wholeTag,
                          const std::function<QString(int, bool)> &image);
    // Nodes whose key begins with the prefix, in order of addition.
    QList<Node *> nodesWithKeyPrefix(const QString &prefix) const;

    // --- selection and checks -------------------------------------------
    Node *selectedNode() const;
    void selectNode(Node *n); // raises no click
    bool checkboxes() const { return m_checkboxes; }
    void setCheckboxes(bool on);
    static bool isChecked(const Node *n);
    void setChecked(Node *n, bool on); // raises no check event

    // --- dragging nodes onto nodes ---------------------------------------
    void setDragDrop(bool drag, bool drop);
    // The end of a drag: the selected node was dropped on target.
    void dropSelectedOn(QTreeWidgetItem *target);

    // --- label editing --------------------------------------------------
    // When automatic, F2 starts a rename of the selected node; otherwise
    // only startLabelEdit does.
    void setAutomaticLabelEdit(bool on);
    bool automaticLabelEdit() const { return m_autoEdit; }
    void startLabelEdit(Node *n);
    // Checks a typed node name against the rules every tree shares. For an
    // empty name, one with ~|'\ or a numeric one it shows the refusal
    // ("请注意", information icon), reopens the edit 10 ms later and
    // returns false.
    bool acceptableName(const QString &text);
    // Refuses a duplicate name (error icon) and reopens the edit.
    void refuseDuplicateName();
    // Reopens the selected node's label for editing 10 ms later.
    void reopenEditLater();

    // Adds a top-level node (key and text the piece, image "closed", no
    // tag) for each trimmed piece of a comma-separated list that no node
    // shows yet: no node's text, or with byFullPath no node's full path.
    void addDefaultNodes(const QString &list, bool byFullPath);

    // Called from the editor when a label edit ends with a new text.
    bool finishLabelEdit(Node *n, const QString &newText);

signals:
    void nodeClicked(QTreeWidgetItem *node);
    void nodeDoubleClicked(QTreeWidgetItem *node);
    void nodeChecked(QTreeWidgetItem *node);
    void nodeExpanded(QTreeWidgetItem *node);
    void nodeCollapsed(QTreeWidgetItem *node);
    void enterReleased();
    // The selected node was dropped on the target node.
    void nodeDropped(QTreeWidgetItem *target);
    // A label edit ended with a new text; set accept false to refuse it.
    void labelEdited(QTreeWidgetItem *node, const QString &newText, bool &accept);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    void onItemChanged(QTreeWidgetItem *item, int column);
    void forget(Node *n);
    void countText(const QString &text, int delta);
    void indexId(Node *n, bool add);

    std::vector<Node *> m_order;
    QHash<FoldedKey, Node *> m_byKey; // lower-cased key
    QHash<FoldedKey, Node *> m_byId;  // lower-cased id
    std::function<QString(const Node *)> m_idOf;
    QHash<FoldedKey, int> m_texts;    // lower-cased text -> number of nodes showing it
    bool m_checkboxes = false;
    bool m_autoEdit = false;
    int m_quiet = 0;                      // programmatic changes under way
    int m_bulk = 0;
    std::vector<std::pair<Node *, QList<Node *>>> m_pending; // parent (nullptr: top) -> new children
    QTreeWidgetItem *m_checkedByClick = nullptr;
};

// The image list of the trees: one drawn icon per key.
namespace TreeImages {
QIcon icon(const QString &key);
}
