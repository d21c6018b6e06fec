#pragma once
// DropTree: a one-line box with a drop-down button that opens a tree of
// entries, like a combo box whose list is a tree. The host hands it entries
// whose first item is a path of names joined by "\"; choosing an entry puts
// its name into the box. With check boxes it is a multiple choice whose box
// lists the names of the checked entries.

#include "controls/MultiTree/treenodeview.h"
#include "platform/variant.h"

#include <QWidget>
#include <memory>

class QLineEdit;
class QToolButton;

// One entry: item 0 is its full path; the other items belong to the host.
// The control hands back the same entry objects it was given.
using DropEntry = std::shared_ptr<VariantList>;
using DropEntries = QList<DropEntry>;

class DropTree : public QWidget
{
    Q_OBJECT
public:
    explicit DropTree(QWidget *parent = nullptr);

    // Binds the entries and builds or updates the tree: doTag "1" adds the
    // entry fullPath, "3" removes it, "2" replaces the entry whose path is
    // no longer listed by fullPath, "4" rebuilds; anything else builds the
    // tree when it has no nodes.
    void Start(const DropEntries &tree = {}, const QString &doTag = QString(),
               const QString &fullPath = QString());
    void TreeSetFocus();
    // Level pictures: "level=image" pairs separated by ";".
    void setSetLvPic(const QString &pairs) { m_lvPic = pairs; }
    // The chosen entries; empty when none is chosen.
    DropEntries checkItem() const { return m_chosen; }
    void ClearCheckItem() { m_chosen.clear(); }
    QString Path() const { return m_currentPath; }
    // Selects entries by full path; several paths are joined by "~".
    void SelectPath(const QString &fullPath);

    qint64 BackColor() const { return m_backColor; }
    void setBackColor(qint64 colour);
    bool Enabled() const { return isEnabled(); }
    double ListWidth() const { return m_listWidth; }
    void setListWidth(double twips);
    double ListHeight() const { return m_listHeight; }
    void setListHeight(double twips) { m_listHeight = twips; }
    bool TextLocked() const;
    void setTextLocked(bool locked);
    QString Text() const;
    void setText(const QString &text);
    bool ListDown() const { return m_listDown; }
    void setListDown(bool down);
    bool Checkboxes() const;
    void setCheckboxes(bool on);
    bool CmdEnabled() const;
    void setCmdEnabled(bool on);
    int TextMaxLength() const { return m_maxLength; }
    void setTextMaxLength(int length);

    // The property bag the host form keeps (values that differ from their
    // defaults, in saving order); BackColor and SetLvPic are not kept.
    QList<QPair<QString, QVariant>> WriteProperties() const;
    void ReadProperties(const QVariantMap &bag);

    // The parts, for forms and tests.
    QLineEdit *textBox() const { return m_box; }
    QToolButton *dropButton() const { return m_button; }
    TreeNodeView *tree() const { return m_tree; }
    bool isListOpen() const;

    // The picture of a node of this level ("closed" unless SetLvPic names one).
    QString levelPicture(int level) const;

signals:
    void DblClick();
    void Locate(const QString &ShowText, const QString &ShowPath);
    void SelectItem(const QString &ShowDir, int ChildNodeNum);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    using Node = QTreeWidgetItem;
    void addEntryPath(const QString &path);
    void buildEntryTree();
    void removeEntryNode(const QString &path);
    void replaceVanishedEntry(const QString &path);
    void dropButtonClicked();
    void selectCurrent();
    void chooseEntry(const QString &path, bool add);
    void onCheck(Node *n);
    void onDoubleClick();
    void onLabelEdited(Node *n, const QString &newText, bool &accept);
    bool isEntryNode(const Node *n) const;
    bool hasEntries() const { return !m_entries.isEmpty(); }
    void removeFirstFromBox(const QString &name);
    void layoutParts();
    static QString lastName(const QString &path);
    int boxHeight() const;

    QLineEdit *m_box;
    QToolButton *m_button;
    TreeNodeView *m_tree;
    DropEntries m_entries;
    DropEntries m_chosen;
    QString m_currentPath;
    QString m_lvPic;
    int m_lastIndex = 0;
    bool m_openedOnce = false;
    qint64 m_backColor;
    double m_listWidth = 0;
    double m_listHeight = 3000;
    bool m_listDown = true;
    int m_maxLength = 0;
};

void registerDropTree();
