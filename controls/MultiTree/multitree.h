#pragma once
// MultiTree: shows the records of one table as a tree and lets the user
// add, rename, delete, move and check them. Every record's path column holds
// the IDs of its ancestors joined by "\", so a node's key is the record's
// path, its ID and a backslash. Levels are loaded when a node is first
// opened. The control works only on the host's recordset, never on SQL, and
// never saves: the host saves when it hears ChangeItem.

#include "controls/MultiTree/recordindex.h"
#include "controls/MultiTree/treeframe.h"

#include <QHash>
#include <QPointer>
#include <QSet>

class Recordset;

// What MakeTree brings the tree in line with.
enum class ModiTag { Add = 1, Change = 2, Del = 3, ClearTree = 4 };

// The requests of the events that the host may refuse or change. They are
// delivered synchronously; the control reads them back when the handler
// returns.
struct MultiTreeAddRequest
{
    int Lv = 0;
    QString AddPath;
    QString AddPathMyID;
    bool Cancel = false;
    QString MyID; // the new record's ID, supplied by the host
};

struct MultiTreeTextRequest
{
    QString NewString; // the host may change the name that is stored
    QString MyID;
    QString Path;
    bool Cancel = false;
};

struct MultiTreeDelRequest
{
    QString Text;
    QString MyID;
    QString Path;
    bool Cancel = false;
};

struct MultiTreeDropRequest
{
    bool Cancel = false;
    QString DragText;
    QString DragMyID;
    QString DropText;
    QString DropMyID;
};

class MultiTree : public TreeFrame
{
    Q_OBJECT
public:
    explicit MultiTree(QWidget *parent = nullptr);

    // Binds the host's recordset and its path, text and ID columns (names
    // without regard to case) and builds the top level. A tree that has
    // nodes keeps them; only the recordset and columns are rebound.
    void Start(Recordset *rst, const QString &Path, const QString &ShowText, const QString &MyIDName);
    void MakeTree(ModiTag Tag, const QString &MyID = QString());
    // Selects the first record whose column ItemName (else ItemName2)
    // equals or begins with Item, else begins with ever shorter beginnings
    // of Item. Item is matched literally, without regard to case.
    void setPath(const QString &Item, const QString &ItemName, const QString &ItemName2 = QString());
    void TreeRefresh() { deleteSelected(); }
    QString checkItem() const { return m_checkedIds.join(QLatin1Char('~')); }
    void ClearCheckItem() { m_checkedIds.clear(); }
    QString Path() const;
    QString FullPath() const;
    bool HaveChildren() const;
    void ExpandAll();

    QString DefaultValue() const { return m_defaultValue; }
    void setDefaultValue(const QString &value);
    Variant PicTypeMode() const { return m_picTypeMode; }
    void setPicTypeMode(const Variant &value);
    int OLEDragMode() const { return m_dragMode; }
    void setOLEDragMode(int mode);
    int OLEDropMode() const { return m_dropMode; }
    void setOLEDropMode(int mode);
    int LabelEdit() const { return m_labelEdit; }
    void setLabelEdit(int mode);

    PropertyList WriteProperties() const override;
    void ReadProperties(const QVariantMap &bag) override;

    // The record ID and the record path of a node key.
    static QString NodeId(const QString &key);
    static QString NodePath(const QString &key);

signals:
    void DblClick();
    void SelectItem(const QString &SelectText, const QString &SelectID, const QString &SelectPath,
                    const QString &SelectKeyPath, int SelectLv);
    void BeforeAddItem(MultiTreeAddRequest &request);
    void AfterAddItem(const QString &AddText, const QString &MyID, const QString &Path);
    void ChangeItem(const QString &Text, const QString &MyID, const QString &Path);
    void ChangeText(MultiTreeTextRequest &request);
    void DelItem(MultiTreeDelRequest &request);
    void OLEDragDropItem(MultiTreeDropRequest &request);

protected:
    void buttonClicked(int index) override;

private:
    using Node = QTreeWidgetItem;

    bool hasRecords() const;
    QString text(int row) const;
    QString id(int row) const;
    QString path(int row) const;
    bool isFolder(int row) const;
    QString currentId() const;
    bool locateRecord(const QString &id);
    int rowOfCurrent() const;

    Node *addRecordNode(int row, bool loading);
    void addLevelNodes(const QString &keyPath, bool loading);
    void loadChildren(const QString &key);
    bool markLoaded(const QString &key);
    void setFolderImage(const QString &key);
    bool hasDescendants(const QString &id);
    bool descendantsHoldRecords(const QString &keyPath);
    void selectCurrent();
    void selectRemembered();
    bool selectById(const QString &id);
    void removeNode(const QString &id);
    void refreshNodeText(const QString &id);
    void addDefaultItems();
    void loadAncestors(const QString &recordPath);
    bool writeRow(const QString &id, const QString &path, const QString &text);

    static bool isUnloaded(const Node *n);
    static int level(const Node *n);
    static QString keyPath(const QString &key);

    void addItem(int index);
    void deleteSelected();
    void onNodeClicked(Node *n);
    void onCheck(Node *n);
    void onLabelEdited(Node *n, const QString &newText, bool &accept);
    void onDrop(Node *target);

    QPointer<Recordset> m_rs;
    QString m_pathName, m_textName, m_idName;
    int m_pathCol = -1, m_textCol = -1, m_idCol = -1, m_lvzlCol = -1;
    QStringList m_checkedIds;
    int m_lastIndex = 0;
    bool m_running = false;
    RecordIndex *m_index;

    QString m_defaultValue;
    Variant m_picTypeMode = Variant(0);
    int m_dragMode = 0;
    int m_dropMode = 0;
    int m_labelEdit = 1;
};

void registerMultiTree();
