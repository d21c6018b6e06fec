#pragma once
// The account family of the editor frame: the chart of accounts (BaseHjkm)
// in a MultiTree, either the part below a top account (the account
// subtrees: payment methods, expense and income types, fixed assets) or the
// whole chart (the chart of accounts editor and account picker).
//
// A subtree is shown over a working copy whose paths are made relative to
// the top account, so that the category accounts are the tree's top items.
// The working copy is never saved as a whole: every stored change is one
// statement on the row of its MyID, with the top account put back in front
// of new paths. Each account's protection flags (HjPower: D delete, C
// change, F add below, Y move) are read from its stored row.
//
// A member is an EditorSpec whose `account` part names the top account (or
// none), the category accounts, what a pick answers, whether accounts move,
// the pick mode's right and the member's messages (docs/basedata.md).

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
    // The MyID of the top account, empty for the whole chart or when the
    // chart has none.
    QString rootId() const { return m_root; }
    // The tree and Add may change the chart (edit mode, or pick mode with
    // the member's right).
    bool treeEditable() const { return m_treeEditable; }

    void add();
    void change();
    void remove();

protected:
    // Loads the accounts, says the pending notice and binds the tree; then
    // brings the tree's node of `id` in line (1 added, 2 gone, 3 changed).
    void reload(int command, const QString &id) override;
    void applyMode() override;
    std::optional<QString> answerText() override;
    void locateTyped(const QString &text) override;
    void focusList() override;
    bool memberCheck(bool adding) override;
    QString categoryPath() const override;

private:
    enum class Kind { Add, Change, Delete };
    using Values = QList<QPair<QString, Variant>>;
    bool wholeChart() const { return m_spec.account.top.isEmpty(); }
    // The stored account of a MyID has the right (false without a row).
    bool hasRight(const QString &id, QChar letter) const;
    // Some stored account has the MyID as a segment of its path.
    bool hasStoredChildren(const QString &id) const;
    QString nextFreeCode() const;
    // The box columns with their trimmed texts.
    Values boxValues() const;
    // Writes one stored account; false when there was nothing to write or
    // the write failed (after its message).
    bool apply(Kind kind, const QString &id, const Values &values = {}, const QString &relativePath = QString());
    // Stores the paths of a moved account and its descendants.
    bool storeMove(const QString &id);
    void announce(const QString &command, const QString &id);
    // The shown account is no longer stored: the accounts are reloaded.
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
    QString m_moved;
    bool m_treeEditable = true;
};
