#pragma once
// The account-subtree family of the editor frame: one part of the chart of
// accounts (BaseHjkm) below a top account, in a MultiTree over a working
// copy of the part whose paths are made relative to the top account, so
// that the category accounts are the tree's top items. The working copy is
// never saved as a whole: every stored change is one statement on the row of
// its MyID, with the top account put back in front of new paths.
//
// A member is an EditorSpec whose `account` part names the top account, the
// category accounts and the member's messages (docs/basedata.md).

#include "editorframe.h"

class MultiTree;
struct MultiTreeAddRequest;
struct MultiTreeDelRequest;
struct MultiTreeDropRequest;

class AccountEditor : public EditorFrame
{
    Q_OBJECT
public:
    explicit AccountEditor(const EditorSpec &spec);

    MultiTree *tree() const { return m_tree; }
    // The MyID of the top account, empty when the chart has none.
    QString rootId() const { return m_root; }

    void add();
    void change();
    void remove();

protected:
    // Loads the subtree, says the pending notice and binds the tree; then
    // brings the tree's node of `id` in line (1 added, 2 gone, 3 changed).
    void reload(int command, const QString &id) override;
    std::optional<QString> answerText() override;
    void locateTyped(const QString &text) override;
    void focusList() override;
    bool memberCheck(bool adding) override;

private:
    enum class Kind { Add, Change, Delete };
    // The stored account of a MyID has the right (false without a row).
    bool hasRight(const QString &id, QChar letter) const;
    // Some stored account has the MyID as a segment of its path.
    bool hasStoredChildren(const QString &id) const;
    QString nextFreeCode() const;
    // Writes one stored account; false when there was nothing to write or
    // the write failed (after its message).
    bool apply(Kind kind, const QString &id, const QString &code = QString(), const QString &name = QString(),
               const QString &relativePath = QString());
    void announce(const QString &command, const QString &id);
    // The shown account is no longer stored: the subtree is reloaded.
    bool gone(const QString &id);
    QString selectedId() const;

    void onSelectItem(const QString &id);
    void onBeforeAddItem(MultiTreeAddRequest &r);
    void onAfterAddItem(const QString &text, const QString &id, const QString &path);
    void onChangeItem(const QString &text, const QString &id);
    void onDelItem(MultiTreeDelRequest &r);
    void onDragDrop(MultiTreeDropRequest &r);

    MultiTree *m_tree = nullptr;
    QString m_root;
    QString m_treeEditKind = QStringLiteral("2");
};
