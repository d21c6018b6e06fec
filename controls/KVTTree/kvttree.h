#pragma once
// KVTtree: the records of one table grouped under a tree of categories.
// Every record carries its category path (names joined by "\") in one
// column; a second recordset lists the category paths. Categories are built
// at once, the records of a category when it is first opened. Choosing a
// record puts the host's recordset on it and raises Locate; choosing a
// category raises SelectItem. The control never writes the recordset:
// categories added or renamed live only in the tree, and the host reads the
// chosen category through Path.

#include "controls/MultiTree/recordindex.h"
#include "controls/MultiTree/treeframe.h"

#include <QPointer>

class Recordset;

class KVTtree : public TreeFrame
{
    Q_OBJECT
public:
    explicit KVTtree(QWidget *parent = nullptr);

    // Binds and builds (Do_Tag 0), or applies a record change: 1 added,
    // 2 deleted, 3 changed (MyID, or the recordset's current record), 4
    // rebuild. Rst_Zl lists the category paths in its first column; when
    // null the one held from before is used.
    void Start(Recordset *rst, const QString &Path, const QString &KeyValue, const QString &MyIdName,
               int Do_Tag = 0, const QString &MyID = QString(), Recordset *Rst_Zl = nullptr);
    void setPath(const QString &Item, const QString &ItemName, const QString &ItemName2 = QString());
    void TreeRefresh() { refreshAll(); }
    QString checkItem() const { return m_checkedIds.join(QLatin1Char('~')); }
    void ClearCheckItem() { m_checkedIds.clear(); }
    QString Path() const { return m_currentPath; }
    void ExpandAll();

    QString DefaultValue() const { return m_defaultValue; }
    void setDefaultValue(const QString &value) { m_defaultValue = value; }

    PropertyList WriteProperties() const override;
    void ReadProperties(const QVariantMap &bag) override;

    // The tag of a category whose records have not been loaded.
    static const QString Unloaded;

signals:
    void DblClick();
    void Locate(const QString &ShowText);
    void SelectItem(const QString &ShowDir, int ChildNodeNum);

protected:
    void buttonClicked(int index) override;

private:
    using Node = QTreeWidgetItem;

    bool hasRecords() const;
    bool isCategory(const Node *n) const;
    bool isRecordNode(const Node *n) const { return n && !isCategory(n); }
    void buildCategoryTree();
    Node *addRecordNode(int row);
    void loadChildren(const QString &categoryPath);
    bool markLoaded(const QString &categoryPath);
    void selectCurrent();
    void selectRemembered();
    void removeNode(const QString &id);
    void refreshRecordNode(const QString &id);
    void addDefaultItems();
    void refreshAll();
    void restart(int doTag, const QString &id);

    void addCategory(int index);
    void onNodeClicked(Node *n);
    void onCheck(Node *n);
    void onDoubleClickOrEnter(bool enter);
    void onLabelEdited(Node *n, const QString &newText, bool &accept);

    QPointer<Recordset> m_rs;
    QPointer<Recordset> m_rsZl;
    QString m_pathName, m_textName, m_idName;
    int m_pathCol = -1, m_textCol = -1, m_idCol = -1;
    RecordIndex *m_index;
    QStringList m_checkedIds;
    QString m_currentPath;
    int m_lastIndex = 0;
    QString m_defaultValue;
};

void registerKVTtree();
