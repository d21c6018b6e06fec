/*
 * Drives the tree control as a host form would and compares node keys, tags and pictures with the
 * fields of the recordset. Apart from one test of RecordIndex and one of properties and
 * registration, each test builds its own Form, calls Start to bind the records and create the
 * nodes, and then acts through clicks, buttons, typed names, drops or direct calls. Lambdas on the
 * signals play the host: they supply IDs, cancel requests or bind again in the middle of an event.
 */
#include "multitree.h"
#include "recordindex.h"

#include "platform/messagebox.h"
#include "platform/progid.h"
#include "core/PlumeSuperData/recordset.h"
#include "testenv.h"
#include "treetestsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QThread>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A chart of accounts: ID "2" has nothing below it although "12" does.
const QList<QStringList> Accounts = {
    // myid, kmzl, kmmc, kmbm
    {"1", "", "资产", "1"},       {"12", "", "负债", "2"},     {"2", "", "权益", "3"},
    {"3", "1", "银行存款", "102"}, {"4", "1\\3", "工商银行", "10201"}, {"5", "12", "应付账款", "201"},
    {"6", "1", "现金", "101"},
};

// Row order matters in the default records: 12 stands before 2, and code 102 before 101, so a
// result that follows the rows can be told from a sorted one.
struct Form : TreeTest::Host<MultiTree>
{
    explicit Form(const QList<QStringList> &records = Accounts) : Host({"myid", "kmzl", "kmmc", "kmbm"}, records)
    {
        show();
    }
    void add(const QString &id, const QString &path, const QString &text, const QString &code = QString())
    {
        addRow({id, path, text, code});
    }
    // The names differ in case from the columns given to Host, so tests that start this way also
    // cover the column look-up without regard to case.
    void start() { tree->Start(&rs, "Kmzl", "Kmmc", "MyID"); }
    QString image(const QString &key) { return TreeNodeView::image(node(key)); }
    void press(int button) { QTest::mouseClick(tree->button(button), Qt::LeftButton); }
    // Reads by row number and leaves the current record where it is, which the checks of currentId
    // depend on. A missing record gives a marker text, so it cannot pass for an empty field.
    QString field(const QString &id, const QString &name)
    {
        for (int r = 0; r < rs.RecordCount(); ++r)
            if (rs.valueAt(r, rs.FieldIndex("myid")).toText() == id)
                return rs.valueAt(r, rs.FieldIndex(name)).toText();
        return "<none>";
    }
    // Drops the selected node on the node of key, as the end of a drag does.
    void dropOn(const QString &key) { view()->dropSelectedOn(node(key)); }
};

struct Selection
{
    QString text, id, path, keyPath;
    int lv;
};

} // namespace

TEST(MultiTree, StartBuildsTheTopLevelAndOpensTheFirstNode)
{
    Form f;
    QList<Selection> selected;
    QObject::connect(f.tree, &MultiTree::SelectItem, [&](auto &t, auto &i, auto &p, auto &k, int lv) {
        selected.append({t, i, p, k, lv});
    });
    f.start();
    // The roots come in row order, and 3 and 6 follow because Start opens the first node. Record 4
    // is absent, as node 3 is still unloaded.
    EXPECT_EQ(f.keys(), (QStringList{"1\\", "12\\", "2\\", "1\\3\\", "1\\6\\"}));
    // Node 1 is loaded and selected; the others wait for a click.
    EXPECT_EQ(f.tag("1\\"), "10");
    EXPECT_EQ(f.tag("12\\"), "11");
    // Path "1" holds no backslash, so the level is 0 + 2; the final 1 means unloaded.
    EXPECT_EQ(f.tag("1\\3\\"), "21");
    EXPECT_EQ(f.image("1\\"), "closed");
    EXPECT_EQ(f.image("12\\"), "full2");
    EXPECT_EQ(f.image("2\\"), "leaf"); // "12" in a path is not below "2"
    EXPECT_EQ(f.image("1\\3\\"), "full2");
    EXPECT_EQ(f.image("1\\6\\"), "leaf");
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.last().text, "资产");
    EXPECT_EQ(selected.last().id, "1");
    EXPECT_EQ(selected.last().keyPath, "1");
    EXPECT_EQ(selected.last().lv, 1);
    EXPECT_EQ(f.currentId(), "1");
    EXPECT_EQ(f.tree->Path(), "1");
    EXPECT_EQ(f.tree->FullPath(), "资产");
    EXPECT_TRUE(f.tree->HaveChildren());

    // A click loads a node's children once.
    f.click("1\\3\\");
    EXPECT_EQ(f.tag("1\\3\\"), "20");
    ASSERT_TRUE(f.node("1\\3\\4\\"));
    EXPECT_EQ(f.tag("1\\3\\4\\"), "31");
    EXPECT_EQ(selected.last().path, "资产\\银行存款");
    EXPECT_EQ(selected.last().lv, 2);
    EXPECT_EQ(f.currentId(), "3");
    const int count = f.view()->nodeCount();
    f.click("1\\");
    f.click("1\\3\\");
    EXPECT_EQ(f.view()->nodeCount(), count);

    // Starting again keeps the tree and reselects the last node.
    f.tree->Start(&f.rs, "kmzl", "kmmc", "myid");
    EXPECT_EQ(f.view()->nodeCount(), count);
    EXPECT_EQ(f.currentId(), "3");
}

TEST(MultiTree, KeysCompareByTheTextRule)
{
    // Identities that the database holds apart (a full-width letter has no
    // case in its rule) are two nodes; ASCII case is one key.
    Form f(QList<QStringList>{{"Ａ", "", "甲", "1"}, {"ａ", "", "乙", "2"}, {"B", "", "丙", "3"}});
    f.start();
    EXPECT_EQ(f.keys(), (QStringList{"Ａ\\", "ａ\\", "B\\"}));
    EXPECT_EQ(f.node("b\\"), f.node("B\\"));
    EXPECT_NE(f.node("Ａ\\"), f.node("ａ\\"));
}

TEST(MultiTree, EmptyRecordsetAndBadColumns)
{
    Form f(QList<QStringList>{});
    int events = 0;
    QObject::connect(f.tree, &MultiTree::SelectItem, [&] { ++events; });
    f.start();
    // Without rows no node is made, and selectRemembered returns before SelectItem can go out.
    EXPECT_EQ(f.view()->nodeCount(), 0);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(f.tree->Path(), "");
    EXPECT_EQ(f.tree->FullPath(), "");
    EXPECT_THROW(f.tree->Start(&f.rs, "nosuch", "kmmc", "myid"), DataError);
    // The first Start already locked the design-time properties, so the setters throw whether or
    // not a later Start succeeds.
    EXPECT_THROW(f.tree->setDefaultValue("甲"), TreePropertyError);
    EXPECT_THROW(f.tree->setPicTypeMode(1), TreePropertyError);
}

TEST(MultiTree, AddButtonsNameAskAndLetTheHostAddTheRecord)
{
    Form f;
    // Takes the first default name, so that the press of button 0 further down has to count on to
    // 2.
    f.add("7", "", "新建项目1");
    ScriptedAnswerer answers;
    f.start();
    f.click("1\\");
    MultiTreeAddRequest seen;
    QObject::connect(f.tree, &MultiTree::BeforeAddItem, [&](MultiTreeAddRequest &r) {
        seen = r;
        r.MyID = "90";
    });
    QStringList after;
    QObject::connect(f.tree, &MultiTree::AfterAddItem, [&](auto &text, auto &id, auto &path) {
        // The record is stored before Start runs. The tree has nodes by then, so they are kept and
        // the control can go on to select and edit the new one.
        after = {text, id, path};
        f.add(id, path, text);
        f.start(); // a host that binds again from inside the event
    });
    f.press(1);
    EXPECT_EQ(seen.Lv, 2);
    EXPECT_EQ(seen.AddPath, "资产");
    EXPECT_EQ(seen.AddPathMyID, "1");
    EXPECT_EQ(after, (QStringList{"新建子项目1", "90", "1"}));
    ASSERT_TRUE(f.node("1\\90\\"));
    EXPECT_EQ(f.tag("1\\90\\"), "20");
    EXPECT_EQ(f.image("1\\"), "open");
    EXPECT_EQ(f.view()->selectedNode(), f.node("1\\90\\"));
    EXPECT_EQ(f.currentId(), "90");
    // The add has opened this edit itself. The blanks around the name are trimmed before it is
    // stored.
    ASSERT_TRUE(TreeTest::typeName(f.view(), "  其他货币资金 "));
    EXPECT_EQ(f.field("90", "kmmc"), "其他货币资金");
    EXPECT_EQ(answers.count(), 0);

    // Top-level add skips a name already used anywhere.
    QObject::disconnect(f.tree, &MultiTree::BeforeAddItem, nullptr, nullptr);
    // A new ID is needed: 90 has a node now, and the add would end without making another.
    QObject::connect(f.tree, &MultiTree::BeforeAddItem, [&](MultiTreeAddRequest &r) { r.MyID = "91"; });
    f.press(0);
    EXPECT_EQ(after.value(0), "新建项目2");
    EXPECT_TRUE(f.node("91\\"));
    EXPECT_EQ(f.tag("91\\"), "10");

    // A host that cancels gets nothing.
    QObject::disconnect(f.tree, &MultiTree::BeforeAddItem, nullptr, nullptr);
    QObject::connect(f.tree, &MultiTree::BeforeAddItem, [&](MultiTreeAddRequest &r) { r.Cancel = true; });
    const int count = f.view()->nodeCount();
    f.press(0);
    EXPECT_EQ(f.view()->nodeCount(), count);
}

TEST(MultiTree, AddChildOnAnEmptyTreeIsRefused)
{
    Form f(QList<QStringList>{});
    ScriptedAnswerer answers;
    f.start();
    f.press(1);
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().prompt, "请选择一个主项目");
    EXPECT_EQ(answers.last().title, "提示");
    EXPECT_EQ(answers.last().style, MsgStyle::Information);
}

TEST(MultiTree, RenameChecksDuplicatesAndTheHost)
{
    Form f;
    ScriptedAnswerer answers;
    f.start();
    f.click("1\\6\\");
    QList<QStringList> changes;
    QObject::connect(f.tree, &MultiTree::ChangeItem, [&](auto &t, auto &i, auto &p) { changes.append({t, i, p}); });

    f.view()->startLabelEdit(f.node("1\\6\\"));
    // This is the name of record 3, so it is refused as a duplicate. The message need not be there
    // at once, hence the wait.
    ASSERT_TRUE(TreeTest::typeName(f.view(), "银行存款"));
    TestEnv::waitUntil([&] { return answers.count() > 0; }, 1000);
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().prompt, "与现有名称重复，请重新录入");
    EXPECT_EQ(answers.last().style, MsgStyle::Critical);
    ASSERT_TRUE(TreeTest::editor(f.view())); // reopened
    ASSERT_TRUE(TreeTest::typeName(f.view(), "现金")); // its own name counts as a duplicate
    TestEnv::waitUntil([&] { return answers.count() > 1; }, 1000);
    EXPECT_EQ(answers.count(), 2);
    EXPECT_TRUE(changes.isEmpty());

    // The host may refuse silently or change the name stored.
    bool cancel = true;
    QObject::connect(f.tree, &MultiTree::ChangeText, [&](MultiTreeTextRequest &r) {
        // Changing NewString while Cancel is set must have no effect, because the control tests
        // Cancel before it reads the name.
        r.Cancel = cancel;
        r.NewString = r.NewString + "类";
    });
    ASSERT_TRUE(TreeTest::editor(f.view()));
    ASSERT_TRUE(TreeTest::typeName(f.view(), "库存现金"));
    EXPECT_EQ(f.field("6", "kmmc"), "现金");
    cancel = false;
    f.view()->startLabelEdit(f.node("1\\6\\"));
    ASSERT_TRUE(TreeTest::typeName(f.view(), "库存现金"));
    EXPECT_EQ(f.field("6", "kmmc"), "库存现金类");
    EXPECT_EQ(f.node("1\\6\\")->text(0), "库存现金类");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], (QStringList{"库存现金类", "6", "1"}));
    EXPECT_EQ(answers.count(), 2);
}

TEST(MultiTree, DeleteNeverOrphansRecords)
{
    Form f;
    ScriptedAnswerer answers;
    f.start();
    int changes = 0;
    QObject::connect(f.tree, &MultiTree::ChangeItem, [&] { ++changes; });
    // Node 3 has a record below it, even though it was never opened.
    f.click("1\\3\\");
    // Selects node 1 without a click. Records 3, 4 and 6 have paths at or below "1", so the delete
    // is refused with a message.
    f.view()->selectNode(f.node("1\\"));
    f.press(2);
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().title, "请注意");
    EXPECT_TRUE(f.node("1\\"));
    EXPECT_EQ(f.field("1", "kmmc"), "资产");

    bool cancel = true;
    QObject::connect(f.tree, &MultiTree::DelItem, [&](MultiTreeDelRequest &r) {
        EXPECT_EQ(r.Text, "工商银行");
        EXPECT_EQ(r.MyID, "4");
        EXPECT_EQ(r.Path, "1\\3");
        r.Cancel = cancel;
    });
    f.click("1\\3\\4\\");
    f.press(2);
    EXPECT_TRUE(f.node("1\\3\\4\\"));
    cancel = false;
    f.rs.MoveFirst(); // the host moved away: the node's own record still goes
    f.press(2);
    EXPECT_FALSE(f.node("1\\3\\4\\"));
    EXPECT_EQ(f.field("4", "kmmc"), "<none>");
    EXPECT_EQ(f.field("1", "kmmc"), "资产");
    // One ChangeItem for the one record deleted; the refused and the cancelled attempts sent none.
    EXPECT_EQ(changes, 1);
}

TEST(MultiTree, ChecksFollowLoadedDescendants)
{
    Form f;
    f.start();
    f.node("1\\")->setCheckState(0, Qt::Checked);
    // Record 4 is missing because node 3 has not been opened, and the check spreads to existing
    // nodes only.
    EXPECT_EQ(f.tree->checkItem(), "1~3~6");
    EXPECT_TRUE(TreeNodeView::isChecked(f.node("1\\6\\")));
    f.node("12\\")->setCheckState(0, Qt::Checked);
    f.node("1\\3\\")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(f.tree->checkItem(), "1~6~12"); // "1" and "12" are different IDs
    // Node 3 is already unchecked and is passed over; 1 and 6 leave the list, and 12 stays because
    // its key does not begin with "1\".
    f.node("1\\")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(f.tree->checkItem(), "12");
    f.tree->ClearCheckItem();
    EXPECT_EQ(f.tree->checkItem(), "");
    EXPECT_TRUE(TreeNodeView::isChecked(f.node("12\\")));
    // A node checked earlier still answers a click.
    f.click("12\\");
    EXPECT_EQ(f.tag("12\\"), "10");
    EXPECT_EQ(f.currentId(), "12");
}

TEST(MultiTree, DropMovesTheRecordAndRewritesDescendantPaths)
{
    Form f;
    f.tree->setOLEDragMode(1);
    f.tree->setOLEDropMode(1);
    f.start();
    int asked = 0;
    int changes = 0;
    QObject::connect(f.tree, &MultiTree::OLEDragDropItem, [&](MultiTreeDropRequest &r) {
        ++asked;
        EXPECT_EQ(r.DragMyID, "3");
        EXPECT_EQ(r.DropMyID, "12");
    });
    QObject::connect(f.tree, &MultiTree::ChangeItem, [&](auto &t, auto &i, auto &p) {
        ++changes;
        EXPECT_EQ(t, "负债");
        EXPECT_EQ(i, "12");
        EXPECT_EQ(p, "");
    });
    f.click("1\\3\\"); // loads 4 below it
    // Onto itself, below itself or onto its parent: nothing.
    for (const char *key : {"1\\3\\", "1\\3\\4\\", "1\\"}) {
        // A drop moves whatever node is selected, so node 3 is selected again before each target.
        f.view()->selectNode(f.node("1\\3\\"));
        f.dropOn(key);
    }
    EXPECT_EQ(asked, 0);

    f.view()->selectNode(f.node("1\\3\\"));
    f.dropOn("12\\");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.field("3", "kmzl"), "12");
    // Record 4 had "1\3": the old parent's "1\" is cut off and the target's key "12\" put in
    // front.
    EXPECT_EQ(f.field("4", "kmzl"), "12\\3");
    EXPECT_FALSE(f.node("1\\3\\"));
    EXPECT_FALSE(f.node("1\\3\\4\\"));
    ASSERT_TRUE(f.node("12\\3\\"));
    EXPECT_EQ(f.tag("12\\3\\"), "21"); // shows unloaded under the target
    // The target had not been opened before the drop, so its own child 5 is loaded along with the
    // moved node.
    EXPECT_TRUE(f.node("12\\5\\"));
    EXPECT_EQ(f.view()->selectedNode(), f.node("12\\3\\"));
    f.click("12\\3\\");
    EXPECT_TRUE(f.node("12\\3\\4\\"));
}

TEST(MultiTree, SetPathFollowsTypedCodes)
{
    struct Case
    {
        QString item;
        QString second;
        QString expectId;
    };
    const Case cases[] = {
        {"102", "", "3"},       // equal
        {"1020", "", "4"},      // begins with
        {"10", "", "3"},        // the first row that begins with it, not the lowest code
        {"银行", "kmmc", "3"},  // the second column
        {"1029", "", "3"},      // shortened to "102"
        {"10299", "kmmc", "3"}, // shortened on the first column before the second
        {"*", "", "6"},         // no wildcard: the position stays
        {"%", "kmmc", "6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        // Each case starts afresh on record 6. A look-up that finds nothing must stay there, and 6
        // cannot be confused with record 1, which Start selects.
        Form f;
        f.start();
        f.click("1\\6\\");
        f.tree->setPath(c.item, "kmbm", c.second);
        // The case that expects 4 also needs loadAncestors: node 3 is unloaded, so record 4 has no
        // node until path "1\3" is walked.
        EXPECT_EQ(f.currentId(), c.expectId);
        EXPECT_EQ(MultiTree::NodeId(TreeNodeView::key(f.view()->selectedNode())), c.expectId);
    }
    // A value changed after a look-up is found by the next one.
    Form f;
    f.start();
    f.tree->setPath("101", "kmbm", "");
    EXPECT_EQ(f.currentId(), "6");
    // Writes to record 6, which the look-up before has made current; "77" then finds it as a
    // beginning of "777".
    f.rs.setValue("kmbm", "777");
    f.tree->setPath("77", "kmbm", "");
    EXPECT_EQ(f.currentId(), "6");
    f.tree->setPath("101", "kmbm", "");
    EXPECT_EQ(f.currentId(), "3"); // "101" is gone: shortened to "10"
}

TEST(MultiTree, MakeTreeFollowsTheHostsChanges)
{
    Form f;
    f.start();
    f.add("8", "1", "短期投资");
    // Node 1 is already loaded, so a single node is added and selected.
    f.tree->MakeTree(ModiTag::Add, "8");
    ASSERT_TRUE(f.node("1\\8\\"));
    EXPECT_EQ(f.image("1\\8\\"), "leaf");
    EXPECT_EQ(f.tag("1\\8\\"), "20"); // selected, so opened
    EXPECT_EQ(f.view()->selectedNode(), f.node("1\\8\\"));

    f.add("9", "12", "短期借款"); // under an unloaded node: it loads with its siblings
    f.tree->MakeTree(ModiTag::Add, "9");
    EXPECT_TRUE(f.node("12\\9\\"));
    EXPECT_TRUE(f.node("12\\5\\"));
    EXPECT_EQ(f.tag("12\\"), "10");

    f.rs.MoveFirst();
    f.rs.Find(RecordFilter::equals("myid", "9"));
    f.rs.setValue("kmmc", "长期借款");
    f.tree->MakeTree(ModiTag::Change, "9");
    EXPECT_EQ(f.node("12\\9\\")->text(0), "长期借款");

    // Takes the node away although the recordset still holds record 9. Node 12 is already loaded,
    // so the row is not brought in again.
    f.tree->MakeTree(ModiTag::Del, "9");
    EXPECT_FALSE(f.node("12\\9\\"));

    f.tree->MakeTree(ModiTag::ClearTree);
    EXPECT_TRUE(f.node("1\\"));
    // Node 12 is back but unloaded, since the rebuild opens the first node alone.
    EXPECT_FALSE(f.node("12\\5\\"));
}

TEST(MultiTree, ExpandAllLoadsOneLevelPerPress)
{
    Form f;
    f.tree->setPic4Visible(1);
    f.start();
    // The nodes present now are 1, 12, 2, 3 and 6. Opening 12 and 3 adds 5 and 4, which have to
    // wait for the next press.
    f.press(3);
    EXPECT_TRUE(f.node("12\\5\\"));
    EXPECT_TRUE(f.node("1\\3\\4\\"));
    EXPECT_EQ(f.tag("1\\3\\4\\"), "31");
    f.press(3);
    // The tag changes although record 4 has nothing below it: the digit says that the level was
    // looked up, not that it holds nodes.
    EXPECT_EQ(f.tag("1\\3\\4\\"), "30");
}

// An index prepared on another thread before the recordset is handed over
// is the one a binding takes; one prepared before a value changed, or for
// other columns, is not taken.
TEST(MultiTree, APreparedIndexIsTakenOnlyWhileItHoldsForItsColumns)
{
    Recordset rs;
    for (const char *f : {"myid", "kmzl"})
        rs.appendField(QString::fromLatin1(f), FieldType::Text);
    rs.openInMemory();
    for (const auto &[id, path] : QList<QPair<QString, QString>>{{"a", "P"}, {"b", "p "}, {"c", "Q"}}) {
        rs.AddNew();
        rs.setValue(0, id);
        rs.setValue(1, path);
        rs.Update();
    }
    QThread worker;
    worker.start();
    rs.moveToThread(&worker);
    // A QObject can be moved away only by the thread it lives in, so the lambda, which runs on the
    // worker, sends rs back itself. The call blocks until then, which keeps the two threads from
    // using rs at once.
    QMetaObject::invokeMethod(&rs, [&rs] {
        RecordIndex::prepare(rs, 1, 0, false);
        rs.moveToThread(QCoreApplication::instance()->thread());
    }, Qt::BlockingQueuedConnection);
    // The thread must have finished before worker is destroyed.
    worker.quit();
    worker.wait();
    ASSERT_EQ(rs.thread(), QCoreApplication::instance()->thread());
    {
        RecordIndex index;
        index.bind(&rs, 1, 0, false);
        // Paths "P" and "p " count as one: case and the trailing blank are ignored, so rows 0 and
        // 1 both match.
        EXPECT_EQ(index.rowsWithPath("p"), (QVector<int>{0, 1}));
        EXPECT_EQ(index.rowOfId("C"), 2);
    }
    // Taken once: the next binding builds its own.
    RecordIndex::prepare(rs, 1, 0, false);
    // Changes the ID in row 2 from c to d after the index was prepared, so the binding has to
    // build a new one in which c is gone.
    rs.setValueAt(2, 0, Variant(QStringLiteral("d")));
    RecordIndex stale;
    stale.bind(&rs, 1, 0, false);
    EXPECT_EQ(stale.rowOfId("c"), -1);
    EXPECT_EQ(stale.rowOfId("d"), 2);
    RecordIndex::prepare(rs, 1, 0, false);
    RecordIndex byOther;
    byOther.bind(&rs, 0, 1, false);   // paths from the ID column
    EXPECT_EQ(byOther.rowsWithPath("a"), QVector<int>{0});
}

TEST(MultiTree, PropertiesAndProgId)
{
    MultiTree a;
    a.setBackColor(0x80FF80);
    a.setCheckboxes(false);
    a.setDefaultValue("甲,乙");
    a.setPic4Visible(1);
    a.setOLEDragMode(1);
    a.setPicTypeMode(1);
    const auto saved = a.WriteProperties();
    QStringList names;
    for (const auto &p : saved)
        names << p.first;
    // Values equal to their defaults are not saved: LabelEdit, for instance, is still 1 and does
    // not appear.
    EXPECT_EQ(names, (QStringList{"BackColor", "Checkboxes", "DefaultValue", "Pic4Visible", "OLEDragMode", "PicTypeMode"}));

    QVariantMap bag;
    for (const auto &p : saved)
        bag.insert(p.first, p.second);
    MultiTree b;
    b.ReadProperties(bag);
    EXPECT_EQ(b.BackColor(), 0x80FF80);
    EXPECT_FALSE(b.Checkboxes());
    EXPECT_EQ(b.DefaultValue(), "甲,乙");
    EXPECT_EQ(b.PicTypeMode().toNumber(), 1);
    EXPECT_EQ(b.Pic1Visible().toNumber(), 1);
    EXPECT_EQ(b.WriteProperties(), saved);

    registerMultiTree();
    // The name is asked for in a different case from the one registered. The control has no
    // parent, so the unique_ptr frees it.
    std::unique_ptr<QObject> made(ProgIdRegistry::create("多功能之树.multitree"));
    EXPECT_TRUE(qobject_cast<MultiTree *>(made.get()));
}
