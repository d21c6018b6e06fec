#include "accounteditor.h"

#include "accountrules.h"
#include "controls/MultiTree/multitree.h"
#include "platform/rowidentity.h"
#include "shell/PlumeSuperData/condition.h"
#include "shell/PlumeSuperData/connection.h"
#include "shell/PlumeSuperData/recordset.h"

#include <QLineEdit>

namespace {

const QString Table = QStringLiteral("BaseHjkm");
const QString Cash = QStringLiteral("现金");

EditorMessage msg(const QString &text, const char *title, int style, int focus = EditorMessage::Unchanged)
{
    return {text, QString::fromUtf8(title), style, focus};
}

// The first stored account of a condition, or "".
QString firstId(const Condition &c)
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT MyID FROM BaseHjkm") + c.where() + QStringLiteral(" ORDER BY rowid LIMIT 1"),
               c.params());
    return sd.Rs()->Eof() ? QString() : sd.Rs()->value(0).toText();
}

} // namespace

AccountEditor::AccountEditor(const EditorSpec &spec) : EditorFrame(spec)
{
    m_tree = new MultiTree(this);
    m_tree->setObjectName(QStringLiteral("MultiTree1"));
    m_tree->setPic1Visible(Variant(true));
    m_tree->setPic2Visible(Variant(true));
    m_tree->setPic3Visible(Variant(true));
    m_tree->setPic4Visible(Variant(false));
    m_tree->setLabelEdit(1); // names are edited only after the tree's own add
    m_tree->setOLEDropMode(0);
    setListControl(m_tree);
    connect(m_tree, &MultiTree::SelectItem, this,
            [this](const QString &, const QString &id, const QString &, const QString &, int) { onSelectItem(id); });
    connect(m_tree, &MultiTree::BeforeAddItem, this, &AccountEditor::onBeforeAddItem);
    connect(m_tree, &MultiTree::AfterAddItem, this, &AccountEditor::onAfterAddItem);
    connect(m_tree, &MultiTree::ChangeItem, this,
            [this](const QString &text, const QString &id, const QString &) { onChangeItem(text, id); });
    connect(m_tree, &MultiTree::DelItem, this, &AccountEditor::onDelItem);
    connect(m_tree, &MultiTree::OLEDragDropItem, this, &AccountEditor::onDragDrop);
    onCommand(CmdAdd, [this] { add(); });
    onCommand(CmdChange, [this] { change(); });
    onCommand(CmdDel, [this] { remove(); });
}

void AccountEditor::reload(int command, const QString &id)
{
    const AccountSpec &a = m_spec.account;
    if (m_rs && m_rs->isOpen())
        m_rs->Close();
    if (const QString root = firstId(Condition::equals(QStringLiteral("Kmmc"), a.top) && Condition::isEmpty(QStringLiteral("Kmzl")));
        !root.isEmpty())
        m_root = root;
    // The category accounts, their descendants by whole leading segments
    // (an identity may begin another), and the cash accounts where the
    // member shows them.
    Condition rows = Condition::never();
    if (!m_root.isEmpty()) {
        for (const QString &name : a.categories) {
            const QString cat = firstId(Condition::equals(QStringLiteral("Kmzl"), m_root)
                                        && Condition::equals(QStringLiteral("Kmmc"), name));
            if (cat.isEmpty())
                continue;
            const QString below = AccountRules::storedPath(cat, m_root);
            rows |= Condition::equals(QStringLiteral("MyID"), cat) || Condition::equals(QStringLiteral("Kmzl"), below)
                    || Condition::startsWith(QStringLiteral("Kmzl"), below + QLatin1Char('\\'));
        }
        if (a.cash)
            rows |= Condition::equals(QStringLiteral("Kmmc"), Cash);
    }
    m_listData.SetDataBatch(QStringLiteral("SELECT %1 FROM %2").arg(m_spec.listColumns, Table) + rows.where()
                                + QStringLiteral(" ORDER BY KmBm, rowid"),
                            rows.params());
    m_rs = m_listData.Rs();
    // Paths relative to the top account, in memory only.
    const int path = m_rs->FieldIndex(QStringLiteral("Kmzl"));
    for (int r = 0; r < m_rs->RecordCount(); ++r)
        m_rs->setValueAt(r, path, AccountRules::relativePath(m_rs->textAt(r, path), m_root));
    if (m_rs->RecordCount() > 0)
        m_rs->MoveFirst();
    const bool empty = m_rs->RecordCount() == 0;
    if (empty)
        for (int i = 0; i < boxCount(); ++i)
            box(i)->clear();
    CmdPrint->setEnabled(!empty);
    sayPending();
    if (isClosing())
        return;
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
    default:
        break;
    }
}

QString AccountEditor::selectedId() const
{
    return shownId();
}

void AccountEditor::onSelectItem(const QString &id)
{
    if (listEmpty())
        return;
    setShownId(id);
    if (!onShownRecord())
        return;
    box(1)->setText(m_rs->value(QStringLiteral("KmBm")).toText());
    box(2)->setText(m_rs->value(QStringLiteral("Kmmc")).toText());
}

std::optional<QString> AccountEditor::answerText()
{
    if (!onShownRecord() || m_rs->value(m_spec.account.answerWhen).toText().trimmed().isEmpty())
        return std::nullopt;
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
    if (id.isEmpty())
        return false;
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT HjPower FROM BaseHjkm WHERE MyID = ?"), {Variant(id)});
    return !sd.Rs()->Eof() && AccountRules::hasRight(sd.Rs()->value(0).toText(), letter);
}

bool AccountEditor::hasStoredChildren(const QString &id) const
{
    // Every stored row counts, whether its node was ever opened or not; the
    // MyID must be a whole segment of the path.
    const QString k = QStringLiteral("Kmzl"), bs = QStringLiteral("\\");
    const Condition below = Condition::equals(k, id) || Condition::startsWith(k, id + bs)
                            || Condition::contains(k, bs + id + bs)
                            || Condition::sql(QStringLiteral("substr(Kmzl, -?) = ?"), {Variant(int(id.size()) + 1), Variant(bs + id)});
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT count(*) FROM BaseHjkm") + below.where(), below.params());
    return sd.Rs()->value(0).toInt32() > 0;
}

QString AccountEditor::nextFreeCode() const
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT KmBm FROM BaseHjkm"));
    QSet<QString> codes;
    Recordset &rs = *sd.Rs();
    for (int r = 0; r < rs.RecordCount(); ++r)
        codes.insert(rs.textAt(r, 0));
    return AccountRules::nextFreeCode(codes);
}

bool AccountEditor::apply(Kind kind, const QString &id, const QString &code, const QString &name,
                          const QString &relativePath)
{
    try {
        Connection &cn = *ProcessConnection::get();
        switch (kind) {
        case Kind::Add: {
            clsSuperData sd;
            sd.SetData(QStringLiteral("SELECT count(*) FROM BaseHjkm WHERE MyID = ?"), {Variant(id)});
            if (sd.Rs()->value(0).toInt32() > 0)
                return false;
            cn.Execute(QStringLiteral("INSERT INTO BaseHjkm (MyID, Kmzl, KmBm, Kmmc, Ykzj, HjPower, kmjm) "
                                      "VALUES (?, ?, ?, ?, '', ?, '')"),
                       {Variant(id), Variant(AccountRules::storedPath(relativePath, m_root)), Variant(code),
                        Variant(name), Variant(AccountRules::FullRights)});
            return true;
        }
        case Kind::Change:
            return cn.Execute(QStringLiteral("UPDATE BaseHjkm SET KmBm = ?, Kmmc = ? WHERE MyID = ?"),
                              {Variant(code), Variant(name), Variant(id)}) > 0;
        case Kind::Delete:
            return cn.Execute(QStringLiteral("DELETE FROM BaseHjkm WHERE MyID = ?"), {Variant(id)}) > 0;
        }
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
    reload(2, id);
    return true;
}

void AccountEditor::announce(const QString &command, const QString &id)
{
    setPending(command, id);
    sayPending();
}

bool AccountEditor::memberCheck(bool adding)
{
    if (boxText(1).isEmpty() || boxText(2).isEmpty()) {
        message(msg(QString::fromUtf8(adding ? "请输入完整信息" : "请输入完整记录"), "提示信息", 64));
        return false;
    }
    const QString id = selectedId();
    if (!hasRight(id, adding ? QLatin1Char('F') : QLatin1Char('C'))) {
        message(msg(QString::fromUtf8(adding ? "此科目为系统建立，不能增加！" : "此科目为系统建立，不能修改！"),
                    "请注意:", 64));
        return false;
    }
    return true;
}

void AccountEditor::add()
{
    if (!listEmpty())
        onShownRecord();
    if (!runSteps(m_spec.addSteps, true))
        return;
    const QString id = newId();
    if (!apply(Kind::Add, id, boxText(1), boxText(2), m_tree->Path())) {
        reload(0, QString());
        return;
    }
    setPending(QStringLiteral("1"), id);
    reload(1, id);
}

void AccountEditor::change()
{
    if (!onShownRecord())
        return;
    if (boxText(1) == stored(QStringLiteral("KmBm")).toText() && boxText(2) == stored(QStringLiteral("Kmmc")).toText())
        return;
    const QString id = currentId();
    if (gone(id))
        return;
    if (!runSteps(m_spec.changeSteps, false))
        return;
    // Changed meanwhile or not, the typed code and name (trimmed) win.
    if (!apply(Kind::Change, id, boxText(1), boxText(2))) {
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
    if (hasStoredChildren(id)) {
        message(msg(QStringLiteral("此项目包含有子项,不能删除！"), "提示信息", 64));
        return;
    }
    if (message(EditorMessages::confirmDelete()) == 7)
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
    // The category accounts are fixed: no new top item.
    const QString parent = r.AddPathMyID.section(QLatin1Char('\\'), -1);
    const bool allowed = r.Lv > 1 && hasRight(parent, QLatin1Char('F'))
                         && !(m_spec.account.cash && r.AddPath == Cash);
    if (!allowed) {
        r.Cancel = true;
        message(msg(QStringLiteral("不能在此项目下增加子项录"), "提示信息", 64));
        return;
    }
    r.MyID = newId();
}

void AccountEditor::onAfterAddItem(const QString &text, const QString &id, const QString &path)
{
    if (!apply(Kind::Add, id, nextFreeCode(), text, path))
        return;
    setPending(QStringLiteral("1"), id);
    reload(0, QString());
}

void AccountEditor::onChangeItem(const QString &text, const QString &id)
{
    const bool deleting = m_treeEditKind == QLatin1String("3");
    m_treeEditKind = QStringLiteral("2");
    if (deleting) {
        if (apply(Kind::Delete, id))
            announce(QStringLiteral("3"), id);
        return;
    }
    // A rename: the row keeps its code and takes the new name.
    QString code;
    if (gotoId(id))
        code = m_rs->value(QStringLiteral("KmBm")).toText();
    if (apply(Kind::Change, id, code, text))
        announce(QStringLiteral("2"), id);
}

void AccountEditor::onDelItem(MultiTreeDelRequest &r)
{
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
    m_treeEditKind = QStringLiteral("3");
}

void AccountEditor::onDragDrop(MultiTreeDropRequest &r)
{
    if (!hasRight(r.DragMyID, QLatin1Char('Y')) || !hasRight(r.DropMyID, QLatin1Char('F'))) {
        r.Cancel = true;
        message(msg(QStringLiteral("不能移动到项目的记录下"), "提示信息", 64));
    }
}
