/*
 * Drives a KVTtree through its public calls and simulated input, and checks node keys, tags,
 * selection and signals against small in-memory tables. Form holds the records and the category
 * list, collects what Locate and SelectItem report, and offers short calls for the steps a host
 * takes. The tests follow a fixed pattern: change the recordset, call start with the matching tag,
 * then look nodes up by key, which is the category path plus the record ID, as in "A\1".
 */
#include "kvttree.h"

#include "platform/messagebox.h"
#include "core/PlumeSuperData/recordset.h"
#include "controls/MultiTree/treetestsupport.h"
#include "testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// "A\B" is listed before "A", and "AB" is a sibling whose name begins
// like "A".
const QStringList Categories = {"A\\B", "A", "AB", "C"};
const QList<QStringList> Warehouses = {
    // myid, ckzl, ckmc, ckbm
    {"1", "A", "甲仓", "001"}, {"2", "A\\B", "乙仓", "002"}, {"3", "AB", "丙仓", "003"},
    {"4", "A", "丁仓", "004"}, {"5", "C", "戊仓", "005"},
};

// Each test calls start itself, so it can set properties or change rows before the tree is built.
struct Form : TreeTest::Host<KVTtree>
{
    Recordset zl;
    QStringList located;
    QList<QPair<QString, int>> folders;

    explicit Form(const QList<QStringList> &records = Warehouses, const QStringList &categories = Categories)
        : Host({"myid", "ckzl", "ckmc", "ckbm"}, records)
    {
        zl.appendField("ckzl", FieldType::Text);
        zl.openInMemory();
        for (const QString &c : categories) {
            zl.AddNew();
            zl.setValue(0, c);
            zl.Update();
        }
        // Connected before any start, so the selection made while building is recorded too.
        QObject::connect(tree, &KVTtree::Locate, [this](const QString &t) { located << t; });
        QObject::connect(tree, &KVTtree::SelectItem, [this](const QString &t, int n) { folders.append({t, n}); });
        show();
    }
    void add(const QString &id, const QString &path, const QString &text, const QString &code = QString())
    {
        addRow({id, path, text, code});
    }
    // Searches from the first record, because clicks and starts leave the recordset on other rows.
    // Tests call it before setValue, which writes to the current record.
    void moveTo(const QString &id)
    {
        rs.MoveFirst();
        rs.Find(RecordFilter::equals("myid", id));
    }
    void start(int tag = 0, const QString &id = QString()) { tree->Start(&rs, "ckzl", "ckmc", "myid", tag, id, &zl); }
    void press(int button) { QTest::mouseClick(tree->button(button), Qt::LeftButton); }
};

} // namespace

TEST(KVTtree, BuildsCategoriesAndLoadsRecordsWhenOpened)
{
    Form f;
    f.start();
    // The first record's category is opened and its first record chosen.
    EXPECT_EQ(f.keys(), (QStringList{"A", "A\\B", "AB", "C", "A\\1", "A\\4"}));
    // Opening A loads only the records filed directly under it; its sub-category stays unloaded.
    EXPECT_EQ(f.tag("A\\B"), KVTtree::Unloaded);
    EXPECT_EQ(f.tag("A"), ""); // listed after "A\B" and still loaded
    EXPECT_EQ(f.tag("A\\1"), "1");
    EXPECT_EQ(TreeNodeView::image(f.node("A\\1")), "leaf");
    EXPECT_EQ(TreeNodeView::image(f.node("C")), "full2");
    EXPECT_EQ(f.located, QStringList{"甲仓"});
    EXPECT_EQ(f.currentId(), "1");
    EXPECT_EQ(f.tree->Path(), "A");

    // The first click counts only the sub-categories, then loads once.
    f.click("A\\B");
    ASSERT_FALSE(f.folders.isEmpty());
    EXPECT_EQ(f.folders.last(), qMakePair(QString("B"), 0));
    EXPECT_TRUE(f.node("A\\B\\2"));
    EXPECT_EQ(f.tag("A\\B"), "");
    EXPECT_EQ(f.tree->Path(), "A\\B");
    // The second click reports one child, the record just loaded, and must not add nodes again.
    const int count = f.view()->nodeCount();
    f.click("A\\B");
    EXPECT_EQ(f.folders.last(), qMakePair(QString("B"), 1));
    EXPECT_EQ(f.view()->nodeCount(), count);

    f.click("A\\B\\2");
    EXPECT_EQ(f.located.last(), "乙仓");
    EXPECT_EQ(f.currentId(), "2");
    EXPECT_EQ(f.tree->Path(), "A\\B");
}

// Checking a category reaches the loaded records at any depth below it. AB guards the prefix test:
// its path begins with "A" but is not below "A\", so record 3 stays out.
TEST(KVTtree, CheckingACategoryChecksItsRecordsOnly)
{
    Form f;
    f.start();
    // Loads records 2 and 3 after 1 and 4, which came with the start; that order shows in the list
    // of checked IDs.
    f.click("A\\B");
    f.click("AB");
    f.node("A")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(f.tree->checkItem(), "1~4~2"); // in the order the nodes were added
    EXPECT_FALSE(TreeNodeView::isChecked(f.node("AB\\3")));
    EXPECT_TRUE(TreeNodeView::isChecked(f.node("A\\B")));
    f.node("A\\B")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(f.tree->checkItem(), "1~4");
    // Clears only the list of IDs; the boxes in the tree keep their marks.
    f.tree->ClearCheckItem();
    EXPECT_EQ(f.tree->checkItem(), "");
    EXPECT_TRUE(TreeNodeView::isChecked(f.node("A\\1")));
}

TEST(KVTtree, StartTagsApplyTheHostsChanges)
{
    Form f;
    f.start();
    f.add("6", "A", "庚仓");
    f.start(1, "6");
    ASSERT_TRUE(f.node("A\\6"));
    EXPECT_EQ(f.view()->selectedNode(), f.node("A\\6"));
    f.add("7", "C", "辛仓"); // C is still unloaded: it loads with its records
    f.start(1, "7");
    EXPECT_TRUE(f.node("C\\7"));
    EXPECT_TRUE(f.node("C\\5"));

    f.moveTo("6");
    f.rs.setValue("ckmc", "新庚仓");
    f.start(3, "6");
    EXPECT_EQ(f.node("A\\6")->text(0), "新庚仓");
    f.moveTo("6");
    f.rs.setValue("ckzl", "C");
    f.start(3, "6");
    // The record keeps its ID but its category is now C, so the node has to move from A\6 to C\6.
    EXPECT_FALSE(f.node("A\\6"));
    EXPECT_TRUE(f.node("C\\6"));
    f.moveTo("6");
    f.rs.setValue("myid", "60"); // a record whose ID changed
    // Only the new ID is passed, so the tree has to find out by itself that node 6 no longer has a
    // record.
    f.start(3, "60");
    EXPECT_FALSE(f.view()->nodeById("6"));
    ASSERT_TRUE(f.node("C\\60"));
    EXPECT_EQ(f.tag("C\\60"), "60");

    f.node("C\\60")->setCheckState(0, Qt::Checked);
    // The row is still in the recordset: tag 2 removes the node by ID and also takes the ID off
    // the checked list.
    f.start(2, "60");
    EXPECT_FALSE(f.node("C\\60"));
    EXPECT_FALSE(f.tree->checkItem().contains("60"));

    // A rebuild forgets what was loaded, so C is back to its unloaded tag and has no record nodes.
    f.start(4);
    EXPECT_TRUE(f.node("C"));
    EXPECT_FALSE(f.node("C\\5"));
    EXPECT_EQ(f.tag("C"), KVTtree::Unloaded);
}

TEST(KVTtree, AVanishedRecordLosesItsNodeWhenChosen)
{
    Form f;
    f.start();
    f.moveTo("4");
    f.rs.Delete(); // by another host, without telling the tree
    f.click("A\\4");
    EXPECT_FALSE(f.node("A\\4"));
    // The failed choice leaves the recordset on record 1, which the start had chosen.
    EXPECT_EQ(f.currentId(), "1");
}

TEST(KVTtree, EmptyTableShowsTheDefaultNodes)
{
    Form f(QList<QStringList>{}, QStringList{});
    // Set before the start, since the build reads it. The comma separates two top-level nodes, and
    // the first is selected with a child count of 0.
    f.tree->setDefaultValue("客户,供应商");
    f.start();
    EXPECT_EQ(f.keys(), (QStringList{"客户", "供应商"}));
    EXPECT_EQ(f.view()->selectedNode(), f.node("客户"));
    ASSERT_EQ(f.folders.size(), 1);
    EXPECT_EQ(f.folders.first(), qMakePair(QString("客户"), 0));
    EXPECT_TRUE(f.located.isEmpty());
}

TEST(KVTtree, AddedCategoriesAndRenamesLiveInTheTree)
{
    ScriptedAnswerer answers;
    Form f;
    f.start();
    // The start selected record 1, and a record cannot take a sub-category.
    f.press(1); // on a record node
    ASSERT_EQ(answers.count(), 1);
    EXPECT_EQ(answers.last().prompt, "不能再加新项目");
    EXPECT_EQ(answers.last().style, MsgStyle::Critical);

    f.click("A");
    f.press(1);
    ASSERT_TRUE(f.node("A\\新建子项目1"));
    EXPECT_EQ(f.node("A\\新建子项目1")->text(0), "新建子项目1");
    EXPECT_EQ(f.tree->Path(), "A\\新建子项目1");
    ASSERT_TRUE(TreeTest::typeName(f.view(), "B")); // A\B exists
    // The complaint and the reopened editor arrive later through the event loop, so both are
    // waited for before the next name is typed.
    TestEnv::waitUntil([&] { return answers.count() > 1; }, 1000);
    EXPECT_EQ(answers.last().prompt, "与现有名称重复，请重新录入");
    // Full paths compare without case: "A\b" is "A\B" too.
    TestEnv::waitUntil([&] { return TreeTest::editor(f.view()) != nullptr; }, 1000);
    ASSERT_TRUE(TreeTest::typeName(f.view(), "b"));
    TestEnv::waitUntil([&] { return answers.count() > 2; }, 1000);
    TestEnv::waitUntil([&] { return TreeTest::editor(f.view()) != nullptr; }, 1000);
    ASSERT_EQ(answers.count(), 3);
    EXPECT_EQ(answers.last().prompt, "与现有名称重复，请重新录入");
    ASSERT_TRUE(TreeTest::typeName(f.view(), "D"));
    ASSERT_TRUE(f.node("A\\D"));
    EXPECT_EQ(f.tree->Path(), "A\\D");

    // Renaming a category carries the keys below it along.
    f.click("A");
    f.view()->startLabelEdit(f.node("A"));
    ASSERT_TRUE(TreeTest::typeName(f.view(), "甲区"));
    EXPECT_TRUE(f.node("甲区\\D"));
    EXPECT_TRUE(f.node("甲区\\B"));
    ASSERT_TRUE(f.node("甲区\\1"));
    f.click("甲区\\D");
    EXPECT_EQ(f.tree->Path(), "甲区\\D");

    // Button 0 adds at the top level even though a nested category is selected.
    f.press(0);
    EXPECT_TRUE(f.node("新建项目1"));
}

TEST(KVTtree, SetPathOpensTheCategoryOfTheMatch)
{
    Form f;
    f.start();
    // No record has the code 0039, yet 003 is accepted as its match. "戊" fits no code and is found
    // through ckmc in "戊仓". AB and C were both unloaded, so setPath has to load them to select the
    // record.
    f.tree->setPath("0039", "ckbm", "ckmc");
    EXPECT_EQ(f.currentId(), "3");
    EXPECT_EQ(f.view()->selectedNode(), f.node("AB\\3"));
    EXPECT_EQ(f.located.last(), "丙仓");
    f.tree->setPath("戊", "ckbm", "ckmc");
    EXPECT_EQ(f.view()->selectedNode(), f.node("C\\5"));
}

TEST(KVTtree, DoubleClickOnRecordsOnly)
{
    Form f;
    f.view()->setCheckboxes(false);
    f.start();
    int dbl = 0;
    QObject::connect(f.tree, &KVTtree::DblClick, [&] { ++dbl; });
    f.click("A\\1");
    // Return takes the same route as a double click: it raises DblClick on a record, and on
    // category C the count stays at 1.
    QTest::keyClick(f.view(), Qt::Key_Return);
    EXPECT_EQ(dbl, 1);
    f.click("C");
    QTest::keyClick(f.view(), Qt::Key_Return);
    EXPECT_EQ(dbl, 1);
}
