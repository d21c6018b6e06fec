/*
 * Edits the accounts of BaseHjkm along two routes that meet in apply(). The commands add(),
 * change() and remove() check first, write the row, and then call reload() with a number that
 * tells the tree which node to bring in line. Edits made in the tree run the other way: a request
 * handler may cancel them beforehand, the tree changes itself, and a later signal stores the
 * result. m_treeEditKind and m_moved carry the kind of edit from the request to that signal.
 * m_root, found by reload(), links the relative paths in memory with the stored ones.
 */
#include "accounteditor.h"

#include "accountrules.h"
#include "controls/MultiTree/multitree.h"
#include "platform/rowidentity.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/condition.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

const QString Table = QStringLiteral("BaseHjkm");
const QString Cash = QStringLiteral("现金");
const QString Bs = QStringLiteral("\\");

EditorMessage msg(const QString &text, const char *title, int style, int focus = EditorMessage::Unchanged)
{
    return {text, QString::fromUtf8(title), style, focus};
}

// The first stored account of a condition, or "".
QString firstId(const Condition &c)
{
    // Several accounts may fit the condition; the lowest rowid wins, so repeated loads choose the
    // same one.
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT MyID FROM BaseHjkm") + c.where() + QStringLiteral(" ORDER BY rowid LIMIT 1"),
               c.params());
    return sd.Rs()->Eof() ? QString() : sd.Rs()->value(0).toText();
}

// The path has the identity as one of its whole segments.
bool hasSegment(const QString &path, const QString &id)
{
    // Separators on both ends make the match whole: in "A\AB" the identity "AB" is found, but "B"
    // is not. An empty identity is ruled out first, because an empty path would otherwise match
    // it.
    return !id.isEmpty() && (Bs + path + Bs).contains(Bs + id + Bs);
}

} // namespace

AccountEditor::AccountEditor(const EditorSpec &spec) : EditorFrame(spec)
{
    m_tree = new MultiTree(this);
    m_tree->setObjectName(QStringLiteral("MultiTree1"));
    m_tree->setPic1Visible(Variant(m_spec.treeButtons[0]));
    m_tree->setPic2Visible(Variant(m_spec.treeButtons[1]));
    m_tree->setPic3Visible(Variant(m_spec.treeButtons[2]));
    m_tree->setPic4Visible(Variant(m_spec.treeButtons[3]));
    m_tree->setLabelEdit(1); // names are edited only after the tree's own add
    m_tree->setOLEDragMode(m_spec.account.moves ? 1 : 0);
    m_tree->setOLEDropMode(m_spec.account.moves ? 1 : 0);
    setListControl(m_tree);
    connect(m_tree, &MultiTree::SelectItem, this,
            [this](const QString &, const QString &id, const QString &, const QString &, int) { onSelectItem(id); });
    connect(m_tree, &MultiTree::BeforeAddItem, this, &AccountEditor::onBeforeAddItem);
    connect(m_tree, &MultiTree::AfterAddItem, this, &AccountEditor::onAfterAddItem);
    // This signal serves renames, deletions and moves alike; onChangeItem() tells them apart by
    // m_treeEditKind.
    connect(m_tree, &MultiTree::ChangeItem, this,
            [this](const QString &text, const QString &id, const QString &) { onChangeItem(text, id); });
    connect(m_tree, &MultiTree::DelItem, this, &AccountEditor::onDelItem);
    connect(m_tree, &MultiTree::OLEDragDropItem, this, &AccountEditor::onDragDrop);
    onCommand(CmdAdd, [this] { add(); });
    onCommand(CmdChange, [this] { change(); });
    onCommand(CmdDel, [this] { remove(); });
}

void AccountEditor::applyMode()
{
    EditorFrame::applyMode();
    m_treeEditable = mayAdd();
    // Only the first three buttons follow the mode; the fourth keeps what the constructor gave it.
    for (int i = 0; i < 3; ++i) {
        if (QToolButton *b = m_tree->button(i))
            b->setVisible(m_treeEditable && m_spec.treeButtons[i]);
    }
    const int moves = m_spec.account.moves && m_treeEditable ? 1 : 0;
    m_tree->setOLEDragMode(moves);
    m_tree->setOLEDropMode(moves);
}

void AccountEditor::reload(int command, const QString &id)
{
    const AccountSpec &a = m_spec.account;
    // The whole chart, or the category accounts, their descendants by whole
    // leading segments (an identity may begin another) and the cash
    // accounts where the member shows them.
    Condition rows;
    if (!wholeChart()) {
        // The top account is looked up by name among the accounts with an empty path. If it is not
        // found, the identity from an earlier load stays in m_root.
        if (const QString root = firstId(Condition::equals(QStringLiteral("Kmmc"), a.top) && Condition::isEmpty(QStringLiteral("Kmzl")));
            !root.isEmpty())
            m_root = root;
        // Starts from a condition that matches nothing, since each category below only adds rows.
        // Without a top account the list is therefore empty rather than the whole chart.
        rows = Condition::never();
        if (!m_root.isEmpty()) {
            for (const QString &name : a.categories) {
                const QString cat = firstId(Condition::equals(QStringLiteral("Kmzl"), m_root)
                                            && Condition::equals(QStringLiteral("Kmmc"), name));
                if (cat.isEmpty())
                    continue;
                // Children of category "C" under top account "R" are stored with the path "R\C",
                // and deeper ones begin with "R\C\". The separator in the second test keeps out
                // "R\C1", which belongs to another category.
                const QString below = AccountRules::storedPath(cat, m_root);
                rows |= Condition::equals(QStringLiteral("MyID"), cat) || Condition::equals(QStringLiteral("Kmzl"), below)
                        || Condition::startsWith(QStringLiteral("Kmzl"), below + Bs);
            }
            // Matched by name alone, so these accounts are listed wherever they stand in the
            // chart.
            if (a.cash)
                rows |= Condition::equals(QStringLiteral("Kmmc"), Cash);
        }
    }
    readList(QStringLiteral("SELECT %1 FROM %2").arg(m_spec.listColumns, Table) + rows.where()
                 + QStringLiteral(" ORDER BY KmBm, rowid"),
             rows.params(), true, [this, command, id] {
                 // Paths relative to the top account, in memory only.
                 if (!m_root.isEmpty()) {
                     // This must happen before the tree is bound: a category's stored path "R"
                     // becomes empty, which makes it a top item, and "R\C" becomes "C". Paths
                     // outside the top account stay as they are.
                     const int path = m_rs->FieldIndex(QStringLiteral("Kmzl"));
                     for (int r = 0; r < m_rs->RecordCount(); ++r)
                         m_rs->setValueAt(r, path, AccountRules::relativePath(m_rs->textAt(r, path), m_root));
                 }
                 if (m_rs->RecordCount() > 0)
                     m_rs->MoveFirst();
                 const bool empty = m_rs->RecordCount() == 0;
                 if (empty)
                     for (int i = 0; i < boxCount(); ++i)
                         box(i)->clear();
                 CmdPrint->setEnabled(!empty);
                 // The tree is bound to the new rows first; only then can MakeTree() bring a
                 // single node in line with them.
                 m_tree->Start(m_rs.get(), QStringLiteral("Kmzl"), QStringLiteral("Kmmc"), QStringLiteral("MyID"));
                 switch (command) {
                 case 1:
                     m_tree->MakeTree(ModiTag::Add, id);
                     break;
                 case 2:
                     m_tree->MakeTree(ModiTag::Del, id);
                     break;
                 case 3:
                     m_tree->MakeTree(ModiTag::Change, id);
                     break;
                 // Other commands, such as the 0 passed after an add made in the tree, only bind
                 // the rows again.
                 default:
                     break;
                 }
             });
}

QString AccountEditor::selectedId() const
{
    return shownId();
}

QString AccountEditor::categoryPath() const
{
    return m_tree->Path();
}

void AccountEditor::onSelectItem(const QString &id)
{
    if (listEmpty())
        return;
    setShownId(id);
    if (!onShownRecord())
        return;
    // Box 0 has no entry in the member's spec, so box i belongs to entry i - 1.
    for (int i = 1; i < boxCount(); ++i)
        box(i)->setText(stored(m_spec.boxes.at(i - 1).column).toText());
}

std::optional<QString> AccountEditor::answerText()
{
    if (!onShownRecord())
        return std::nullopt;
    if (m_spec.account.answerNames)
        return m_tree->FullPath();
    // An account whose deciding column is blank cannot be picked. With KmBm as that column, an
    // account without a code gives no answer.
    if (m_rs->value(m_spec.account.answerWhen).toText().trimmed().isEmpty())
        return std::nullopt;
    // Code, name and path joined by "~", for example "0001~现金~C". The path comes from the working
    // copy, so under a top account it is the relative one.
    return m_rs->value(QStringLiteral("KmBm")).toText().trimmed() + QLatin1Char('~')
           + m_rs->value(QStringLiteral("Kmmc")).toText().trimmed() + QLatin1Char('~')
           + m_rs->value(QStringLiteral("Kmzl")).toText();
}

void AccountEditor::locateTyped(const QString &text)
{
    m_tree->setPath(text.trimmed(), QStringLiteral("Kmbm"));
}

void AccountEditor::focusList()
{
    m_tree->TreeSetFocus();
}

bool AccountEditor::hasRight(const QString &id, QChar letter) const
{
    return AccountRules::HasAccountRight(id, letter);
}

bool AccountEditor::hasStoredChildren(const QString &id) const
{
    // Every stored row counts, whether its node was ever opened or not; the
    // MyID must be a whole segment of the path.
    const QString k = QStringLiteral("Kmzl");
    // The identity can be the whole path, its start, its middle or its end. For the end, "AB" asks
    // for the last three characters: "A\AB" gives "\AB" and matches, while "A\CAB" gives "CAB" and
    // does not.
    const Condition below = Condition::equals(k, id) || Condition::startsWith(k, id + Bs)
                            || Condition::contains(k, Bs + id + Bs)
                            || Condition::sql(QStringLiteral("substr(Kmzl, -?) = ?"), {Variant(int(id.size()) + 1), Variant(Bs + id)});
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT count(*) FROM BaseHjkm") + below.where(), below.params());
    return sd.Rs()->value(0).toInt32() > 0;
}

QString AccountEditor::nextFreeCode() const
{
    clsSuperData sd;
    // Codes are read from the whole chart and not from the rows shown, because a subtree's list
    // would miss codes used elsewhere.
    sd.SetData(QStringLiteral("SELECT KmBm FROM BaseHjkm"));
    QSet<QString> codes;
    Recordset &rs = *sd.Rs();
    for (int r = 0; r < rs.RecordCount(); ++r)
        codes.insert(rs.textAt(r, 0));
    return AccountRules::nextFreeCode(codes);
}

AccountEditor::Values AccountEditor::boxValues() const
{
    Values out;
    for (int i = 1; i < boxCount(); ++i)
        out.append({m_spec.boxes.at(i - 1).column, Variant(boxText(i))});
    return out;
}

// Callers get the same false for a row that was not there and for a failed statement; only the
// failure is reported, through saveFailed(). `relativePath` matters for Add alone, and Change
// needs at least one value, or its SET list would be empty.
bool AccountEditor::apply(Kind kind, const QString &id, const Values &values, const QString &relativePath)
{
    // Column names come from the member's spec, never from typing.
    try {
        Connection &cn = *ProcessConnection::get();
        switch (kind) {
        case Kind::Add: {
            clsSuperData sd;
            // An identity already in the chart is refused without a message, before anything is
            // written.
            sd.SetData(QStringLiteral("SELECT count(*) FROM BaseHjkm WHERE MyID = ?"), {Variant(id)});
            if (sd.Rs()->value(0).toInt32() > 0)
                return false;
            // The text columns the editor keeps start empty.
            Values row{{QStringLiteral("KmBm"), Variant(QString())},
                       {QStringLiteral("Kmmc"), Variant(QString())},
                       {QStringLiteral("Ykzj"), Variant(QString())},
                       {QStringLiteral("kmjm"), Variant(QString())}};
            // The given values replace the empty defaults by column name, without regard to case.
            // A column that is not among the four defaults is dropped.
            for (const auto &v : values) {
                auto at = std::find_if(row.begin(), row.end(),
                                       [&v](const auto &r) { return r.first.compare(v.first, Qt::CaseInsensitive) == 0; });
                if (at != row.end())
                    at->second = v.second;
            }
            // These three columns are set here and not by the caller. The path gets the top
            // account back, so "C" under "R" is stored as "R\C", and full rights let the new
            // account be changed, moved or deleted later.
            QStringList names{QStringLiteral("MyID"), QStringLiteral("Kmzl"), QStringLiteral("HjPower")};
            VariantList params{Variant(id), Variant(AccountRules::storedPath(relativePath, m_root)),
                               Variant(AccountRules::FullRights)};
            for (const auto &r : row) {
                names << r.first;
                params << r.second;
            }
            // One placeholder is made per name, here seven: three fixed columns and four text
            // columns. Names and parameters were appended in step and must stay in the same order.
            cn.Execute(QStringLiteral("INSERT INTO BaseHjkm (%1) VALUES (%2)")
                           .arg(names.join(QStringLiteral(", ")), QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                       params);
            return true;
        }
        case Kind::Change: {
            QStringList sets;
            VariantList params;
            for (const auto &v : values) {
                sets << v.first + QStringLiteral(" = ?");
                params << v.second;
            }
            // The identity goes last because its placeholder stands after those of the SET list.
            params << Variant(id);
            return cn.Execute(QStringLiteral("UPDATE BaseHjkm SET %1 WHERE MyID = ?").arg(sets.join(QStringLiteral(", "))),
                              params)
                   > 0;
        }
        case Kind::Delete:
            return cn.Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID = ?"), {Variant(id)}) > 0;
        }
    } catch (const DataError &e) {
        saveFailed(e.message());
    }
    return false;
}

bool AccountEditor::storeMove(const QString &id)
{
    // The tree rewrote the paths of the moved account and of every account
    // below it in the working copy; each one is stored, all or none.
    try {
        Connection &cn = *ProcessConnection::get();
        Transaction tx(cn);
        const int idAt = m_rs->FieldIndex(QStringLiteral("MyID"));
        const int pathAt = m_rs->FieldIndex(QStringLiteral("Kmzl"));
        for (int r = 0; r < m_rs->RecordCount(); ++r) {
            const QString rowId = m_rs->textAt(r, idAt);
            const QString path = m_rs->textAt(r, pathAt);
            // The moved account is found by its own identity, as its path names only its
            // ancestors. For a moved "C", rows with the path "X\C" or "X\C\D" are stored too, but
            // "X\C1" is passed over.
            if (rowId != id && !hasSegment(path, id))
                continue;
            cn.Execute(QStringLiteral("UPDATE BaseHjkm SET Kmzl = ? WHERE MyID = ?"),
                       {Variant(AccountRules::storedPath(path, m_root)), Variant(rowId)});
        }
        // Reached only when each update has run; a DataError jumps past it to the handler.
        tx.commit();
        return true;
    } catch (const DataError &e) {
        saveFailed(e.message());
    }
    return false;
}

bool AccountEditor::gone(const QString &id)
{
    // Deleted by another writer since the load: nothing is written and no
    // message shown; its node goes.
    if (reread(id, {}) != Fresh::Gone)
        return false;
    // The list is reloaded here, so a caller that gets true must stop and not touch the record it
    // was working on.
    reload(2, id);
    return true;
}

// For edits the tree has already made in itself: the notice is said at once, without a reload. The
// commands instead leave their pending notice for reload() to say.
void AccountEditor::announce(const QString &command, const QString &id)
{
    setPending(command, id);
    sayPending();
}

bool AccountEditor::memberCheck(bool adding)
{
    const AccountSpec &a = m_spec.account;
    const int codeBox = m_spec.boxOf(QStringLiteral("KmBm")), nameBox = m_spec.boxOf(QStringLiteral("Kmmc"));
    // A silent message switches the test for empty boxes off altogether, it does not merely hide
    // the text.
    const EditorMessage &incomplete = adding ? a.incompleteAdd : a.incompleteChange;
    if (!incomplete.silent() && (boxText(codeBox).isEmpty() || boxText(nameBox).isEmpty())) {
        message(incomplete);
        return false;
    }
    const QString id = selectedId();
    // An add asks for the right F of the selected account, under which the new one will stand. A
    // change asks for C of the account itself; without it, a member that does not insist on the
    // right still lets the code be changed as long as the name stays the same.
    if (adding) {
        if (!hasRight(id, QLatin1Char('F'))) {
            message(a.addRefused);
            return false;
        }
    } else if (!hasRight(id, QLatin1Char('C'))
               && (a.changeNeedsRight || boxText(nameBox) != stored(QStringLiteral("Kmmc")).toText())) {
        message(msg(QStringLiteral("此科目为系统建立，不能修改！"), "请注意:", 64));
        return false;
    }
    return true;
}

void AccountEditor::add()
{
    if (!m_treeEditable)
        return;
    if (!listEmpty())
        onShownRecord();
    if (!runSteps(m_spec.addSteps, true))
        return;
    const QString id = newId();
    // The new account goes below the item selected in the tree. If it is not stored, the reload
    // brings back the rows as they are, with no notice pending.
    if (!apply(Kind::Add, id, boxValues(), m_tree->Path())) {
        reload(0, QString());
        return;
    }
    // Set before the reload, because it is reload() that says the notice.
    setPending(QStringLiteral("1"), id);
    reload(1, id);
}

void AccountEditor::change()
{
    if (!onShownRecord() || unchanged())
        return;
    const QString id = currentId();
    // Asked before the checks, so that no message appears about an account that is no longer
    // there.
    if (gone(id))
        return;
    if (!runSteps(m_spec.changeSteps, false))
        return;
    // Changed meanwhile or not, the typed texts (trimmed) win.
    if (!apply(Kind::Change, id, boxValues())) {
        reload(2, id);
        return;
    }
    setPending(QStringLiteral("2"), id);
    reload(3, id);
}

void AccountEditor::remove()
{
    if (!onShownRecord())
        return;
    const QString id = currentId();
    if (gone(id))
        return;
    if (!hasRight(id, QLatin1Char('D'))) {
        message(msg(QStringLiteral("此科目为系统建立，不能删除！"), "请注意:", 64));
        return;
    }
    // Deleting a parent would leave accounts whose paths name a missing one. The question comes
    // after this test, so the user is asked only about an account that can go.
    if (hasStoredChildren(id)) {
        message(m_spec.account.hasChildren);
        return;
    }
    // The answer 7 ends the command before anything is written.
    if (message(m_spec.account.confirmDelete) == 7)
        return;
    if (!apply(Kind::Delete, id)) {
        reload(2, id);
        return;
    }
    setPending(QStringLiteral("3"), id);
    reload(2, id);
}

void AccountEditor::onBeforeAddItem(MultiTreeAddRequest &r)
{
    if (!m_treeEditable) {
        r.Cancel = true;
        return;
    }
    // No new top item (the categories, or the chart's top accounts, are fixed).
    const QString parent = r.AddPathMyID.section(QLatin1Char('\\'), -1);
    // For the parent path "C\X" the right F is asked of "X", the last part. Where cash accounts
    // are shown, nothing may be added directly under the item with the path "现金".
    const bool allowed = r.Lv > 1 && hasRight(parent, QLatin1Char('F'))
                         && !(m_spec.account.cash && r.AddPath == Cash);
    if (!allowed) {
        r.Cancel = true;
        message(msg(QStringLiteral("不能在此项目下增加子项录"), "提示信息", 64));
        return;
    }
    // The identity is settled before the node exists, so that node and stored row can share it.
    r.MyID = newId();
}

void AccountEditor::onAfterAddItem(const QString &text, const QString &id, const QString &path)
{
    // The tree supplies only a name, so the code is chosen automatically; it is empty when all
    // four-digit codes are taken.
    if (!apply(Kind::Add, id, {{QStringLiteral("KmBm"), Variant(nextFreeCode())}, {QStringLiteral("Kmmc"), Variant(text)}},
               path))
        return;
    setPending(QStringLiteral("1"), id);
    keepListLive();   // the tree names the new account in place meanwhile
    // Command 0, since the tree already has the node and must not add it again.
    reload(0, QString());
}

void AccountEditor::onChangeItem(const QString &text, const QString &id)
{
    const QString kind = m_treeEditKind;
    // Put back to the rename value at once, before any return, so that a deletion or move mark
    // serves one signal only and cannot turn the next rename into a deletion.
    m_treeEditKind = QStringLiteral("2");
    if (kind == QLatin1String("3")) {
        // The row is deleted only now; onDelItem() merely gave its consent.
        if (apply(Kind::Delete, id))
            announce(QStringLiteral("3"), id);
        return;
    }
    if (kind == QLatin1String("move")) {
        // Said with the drop target's name: nothing of it changed.
        if (storeMove(m_moved))
            announce(QStringLiteral("2"), m_moved);
        return;
    }
    // A rename: the row takes the new name.
    if (apply(Kind::Change, id, {{QStringLiteral("Kmmc"), Variant(text)}}))
        announce(QStringLiteral("2"), id);
}

void AccountEditor::onDelItem(MultiTreeDelRequest &r)
{
    if (!m_treeEditable) {
        r.Cancel = true;
        return;
    }
    // Asked of the stored rows and not of the tree's nodes.
    if (hasStoredChildren(r.MyID)) {
        r.Cancel = true;
        message(msg(QStringLiteral("此项录包含子项,不能删除"), "提示信息", 64));
        return;
    }
    if (!hasRight(r.MyID, QLatin1Char('D'))) {
        r.Cancel = true;
        message(msg(QStringLiteral("此科目为系统建立，不能删除！"), "请注意:", 64));
        return;
    }
    if (message(msg(QStringLiteral("确定要删除此项目吗?"), "请确认", 36)) == 7) {
        r.Cancel = true;
        return;
    }
    // Marks the ChangeItem signal that follows as a deletion.
    m_treeEditKind = QStringLiteral("3");
}

void AccountEditor::onDragDrop(MultiTreeDropRequest &r)
{
    if (!m_treeEditable || !hasRight(r.DragMyID, QLatin1Char('Y')) || !hasRight(r.DropMyID, QLatin1Char('F')))
        r.Cancel = true;
    // Tests the request and not only the rights above, so a drop that arrives already cancelled
    // gets the same message.
    if (r.Cancel) {
        message(msg(QStringLiteral("不能移动到项目的记录下"), "提示信息", 64));
        return;
    }
    // Nothing is stored yet. The tree rewrites the paths first, and storeMove() saves them when
    // ChangeItem arrives; that signal carries the drop target, so the dragged identity is kept
    // here.
    m_treeEditKind = QStringLiteral("move");
    m_moved = r.DragMyID;
}
