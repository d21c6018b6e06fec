#pragma once
// The category-tree family of the editor frame: a KVTtree of categories from
// the path column with a leaf per record, the list recordset behind it, and
// Add, Change and Delete in the order the member's spec gives. Members with
// rules that data cannot say override the hooks below.

#include "editorframe.h"
#include <memory>

class KVTtree;

class TreeEditor : public EditorFrame
{
    Q_OBJECT
public:
    explicit TreeEditor(const EditorSpec &spec);

    KVTtree *tree() const { return m_tree; }

    // The commands (public for the benchmarks; the buttons call them).
    virtual void add();
    virtual void change();
    virtual void remove();

protected:
    void reload(int command, const QString &id) override;
    std::optional<QString> answerText() override;
    void locateTyped(const QString &text) override;
    void focusList() override;

    QString categoryPath() const override;
    // Hooks of the members.
    virtual void showRecord();
    virtual void clearRecord();
    // Called by reload before the tree starts; the table has no rows.
    virtual void onEmptyTable();

private:
    void onDblClick();
    void onLocate();
    // The category list: the distinct non-blank paths of the list.
    static std::shared_ptr<Recordset> distinctPaths(const Recordset &list, const QString &pathColumn);

    KVTtree *m_tree = nullptr;
    std::shared_ptr<Recordset> m_categories;
};
