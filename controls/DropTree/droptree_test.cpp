#include "droptree.h"

#include "platform/messagebox.h"
#include "controls/MultiTree/treetestsupport.h"
#include "testenv.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

DropEntry entry(const QString &path, const QString &id = QString())
{
    return std::make_shared<VariantList>(VariantList{Variant(path), Variant(id)});
}

DropEntries staff()
{
    return {entry("总部\\张三", "u1"), entry("总部\\李四", "u2"), entry("分店\\门市\\王五", "u3"),
            entry("分店\\门市\\赵六", "u4")};
}

struct Form
{
    QWidget window;
    DropTree *drop;
    Form()
    {
        window.resize(400, 400);
        drop = new DropTree(&window);
        drop->setObjectName("DropTree1");
        drop->move(10, 10);
        TreeTest::showActive(window);
    }
    // Closing the window first, as a form closes: an open label edit
    // then commits nothing.
    ~Form() { window.hide(); }
    TreeNodeView *tree() { return drop->tree(); }
    QTreeWidgetItem *node(const QString &key) { return tree()->node(key); }
    void click(QTreeWidgetItem *n) { TreeTest::click(tree(), n); }
    void pressButton() { QTest::mouseClick(drop->dropButton(), Qt::LeftButton); }
    QStringList keys() { return TreeTest::keys(tree()); }
};

} // namespace

TEST(DropTree, BuildsOneNodePerPrefixWithLevelPictures)
{
    Form f;
    f.drop->setSetLvPic("12=yao;2=User");
    // The longer path comes first: its ancestor is listed afterwards and
    // must still count as an entry of its own.
    DropEntries entries = staff();
    entries << entry("分店\\门市", "shop");
    f.drop->Start(entries);
    EXPECT_EQ(f.keys(), (QStringList{"总部", "总部\\张三", "总部\\李四", "分店", "分店\\门市",
                                     "分店\\门市\\王五", "分店\\门市\\赵六"}));
    EXPECT_EQ(f.node("总部\\张三")->text(0), "张三");
    EXPECT_EQ(TreeNodeView::tag(f.node("总部")), "");
    EXPECT_EQ(TreeNodeView::tag(f.node("总部\\张三")), "Me");
    EXPECT_EQ(TreeNodeView::tag(f.node("分店\\门市")), "Me");
    // Level 2 takes "User"; "12=" is not level 2.
    EXPECT_EQ(TreeNodeView::image(f.node("总部\\李四")), "User");
    EXPECT_EQ(TreeNodeView::image(f.node("分店\\门市")), "User");
    EXPECT_EQ(TreeNodeView::image(f.node("分店")), "closed");
    EXPECT_EQ(TreeNodeView::image(f.node("分店\\门市\\王五")), "closed");
}

TEST(DropTree, StartTagsAddRemoveReplaceAndRebuild)
{
    Form f;
    DropEntries entries = staff();
    f.drop->Start(entries);
    entries << entry("总部\\钱七");
    f.drop->Start(entries, "1", "总部\\钱七");
    EXPECT_TRUE(f.node("总部\\钱七"));

    f.drop->setText("张三");
    entries.removeFirst();
    f.drop->Start(entries, "3", "总部\\张三");
    EXPECT_FALSE(f.node("总部\\张三"));
    EXPECT_EQ(f.drop->Text(), "");

    // 李四 is renamed by the host: the node no longer listed is replaced.
    entries[0] = entry("总部\\李四四");
    f.drop->Start(entries, "2", "总部\\李四四");
    EXPECT_FALSE(f.node("总部\\李四"));
    EXPECT_TRUE(f.node("总部\\李四四"));

    f.drop->Start(DropEntries{entry("甲\\乙")}, "4");
    EXPECT_EQ(f.keys(), (QStringList{"甲", "甲\\乙"}));
    // Anything else leaves a built tree alone.
    f.drop->Start(staff(), "");
    EXPECT_EQ(f.keys(), (QStringList{"甲", "甲\\乙"}));
}

TEST(DropTree, SingleChoiceTakesTheEntryWhenTheListCloses)
{
    Form f;
    DropEntries entries = staff();
    f.drop->Start(entries);
    QSignalSpy locate(f.drop, &DropTree::Locate);
    QSignalSpy folder(f.drop, &DropTree::SelectItem);
    f.pressButton();
    ASSERT_TRUE(f.drop->isListOpen());
    f.tree()->expandAll();
    f.click(f.node("分店\\门市"));
    ASSERT_EQ(folder.count(), 1);
    EXPECT_EQ(folder.last().at(0).toString(), "门市");
    EXPECT_EQ(folder.last().at(1).toInt(), 2);
    EXPECT_EQ(f.drop->Path(), "分店\\门市");

    f.click(f.node("分店\\门市\\王五"));
    ASSERT_EQ(locate.count(), 1);
    EXPECT_EQ(locate.last().at(0).toString(), "王五");
    EXPECT_EQ(locate.last().at(1).toString(), "分店\\门市");
    f.pressButton();
    EXPECT_FALSE(f.drop->isListOpen());
    EXPECT_EQ(f.drop->height(), 19);
    EXPECT_EQ(f.drop->Text(), "王五");
    ASSERT_EQ(f.drop->checkItem().size(), 1);
    EXPECT_EQ(f.drop->checkItem().first().get(), entries[2].get()); // the host's own entry
    EXPECT_EQ(f.drop->Path(), "分店\\门市");
    f.drop->ClearCheckItem();
    EXPECT_TRUE(f.drop->checkItem().isEmpty());
    EXPECT_EQ(f.drop->Text(), "王五");
}

TEST(DropTree, CheckingAFolderChoosesItsEntries)
{
    Form f;
    f.drop->setCheckboxes(true);
    f.drop->Start(staff());
    f.pressButton();
    f.node("分店")->setCheckState(0, Qt::Checked); // as a click on the check mark
    EXPECT_TRUE(TreeNodeView::isChecked(f.node("分店\\门市\\赵六")));
    EXPECT_EQ(f.drop->Text(), "王五;赵六");
    EXPECT_EQ(f.drop->checkItem().size(), 2);
    f.pressButton(); // close
    f.pressButton(); // reopen
    EXPECT_EQ(f.drop->Text(), "王五,赵六");

    f.node("分店\\门市\\王五")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(f.drop->Text(), "赵六");
    ASSERT_EQ(f.drop->checkItem().size(), 1);
    EXPECT_EQ(f.drop->checkItem().first()->at(1).toText(), "u4");
}

TEST(DropTree, SelectPathChoosesTheFirstMatchOrChecksEveryPath)
{
    {
        Form f;
        f.drop->Start(staff());
        QSignalSpy locate(f.drop, &DropTree::Locate);
        f.drop->SelectPath("无此人~总部\\李四~分店\\门市\\王五");
        EXPECT_EQ(f.drop->Text(), "李四");
        ASSERT_EQ(f.drop->checkItem().size(), 1);
        EXPECT_EQ(f.drop->checkItem().first()->at(1).toText(), "u2");
        EXPECT_EQ(locate.count(), 1);
        EXPECT_EQ(f.tree()->selectedNode(), f.node("总部\\李四"));
    }
    {
        Form f;
        f.drop->setCheckboxes(true);
        f.drop->Start(staff());
        f.drop->SelectPath("总部\\李四~分店\\门市\\王五");
        EXPECT_TRUE(TreeNodeView::isChecked(f.node("总部\\李四")));
        EXPECT_TRUE(TreeNodeView::isChecked(f.node("分店\\门市\\王五")));
        EXPECT_EQ(f.drop->checkItem().size(), 2);
        EXPECT_EQ(f.drop->Text(), "李四;王五");
    }
}

TEST(DropTree, DoubleClickAndEnterTakeTheEntryAndRaiseOnce)
{
    Form f;
    f.drop->Start(staff());
    QSignalSpy dbl(f.drop, &DropTree::DblClick);
    f.pressButton();
    f.tree()->expandAll();
    f.click(f.node("总部\\张三"));
    QTest::keyClick(f.tree(), Qt::Key_Return);
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_FALSE(f.drop->isListOpen());
    EXPECT_EQ(f.drop->Text(), "张三");

    f.pressButton();
    TreeTest::doubleClick(f.tree(), f.node("总部\\李四"));
    EXPECT_EQ(dbl.count(), 2);
    EXPECT_EQ(f.drop->Text(), "李四");
    // A folder is no entry: nothing happens.
    f.pressButton();
    f.click(f.node("总部"));
    QTest::keyClick(f.tree(), Qt::Key_Return);
    EXPECT_EQ(dbl.count(), 2);
}

TEST(DropTree, ListGeometry)
{
    Form f;
    f.drop->resize(150, 60);
    EXPECT_EQ(f.drop->height(), 19); // collapsed to the box until first opened
    EXPECT_EQ(f.drop->textBox()->width(), 150 - 19);
    f.pressButton(); // no entries: a tree 300 twips high
    EXPECT_EQ(f.drop->height(), 19 + 20);
    f.pressButton();

    f.drop->setListDown(false);
    f.drop->setListWidth(3000);
    f.drop->setListHeight(1500);
    f.drop->Start(staff());
    f.pressButton();
    EXPECT_EQ(f.drop->size(), QSize(200, 19 + 100));
    EXPECT_EQ(f.drop->textBox()->y(), 100);
    EXPECT_EQ(f.drop->dropButton()->geometry(), QRect(131, 100, 19, 19));
    EXPECT_EQ(f.drop->tree()->geometry(), QRect(0, 0, 200, 100));

    f.drop->setCmdEnabled(false);
    EXPECT_FALSE(f.drop->isListOpen());
    EXPECT_EQ(f.drop->height(), 19);
}

TEST(DropTree, RenameRefusesBadNamesAndReopensTheEdit)
{
    struct Case
    {
        QString typed;
        QString message; // empty: accepted
        int style;
    };
    const Case cases[] = {
        {"  ", "名称不能为空", MsgStyle::Information},
        {"a~b", "名称不能包括~|'\\字符", MsgStyle::Information},
        {"o'k", "名称不能包括~|'\\字符", MsgStyle::Information},
        {"a\\b", "名称不能包括~|'\\字符", MsgStyle::Information},
        {"12.5", "名称不能全为数字", MsgStyle::Information},
        {"李四", "与现有名称重复，请重新录入", MsgStyle::Critical},
        {"张三", "与现有名称重复，请重新录入", MsgStyle::Critical}, // its own name
        {"  张三丰 ", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedAnswerer answers;
        Form f;
        f.drop->Start(staff());
        f.pressButton();
        f.tree()->expandAll();
        f.click(f.node("总部\\张三"));
        QTest::keyClick(f.tree(), Qt::Key_F2);
        ASSERT_TRUE(TreeTest::typeName(f.tree(), c.typed));
        TestEnv::waitUntil([&] { return answers.count() > 0 || !f.node("总部\\张三"); }, 2000);
        if (c.message.isEmpty()) {
            EXPECT_EQ(answers.count(), 0);
            ASSERT_TRUE(f.node("总部\\张三丰"));
            EXPECT_EQ(f.node("总部\\张三丰")->text(0), "张三丰");
            continue;
        }
        ASSERT_EQ(answers.count(), 1);
        EXPECT_EQ(answers.last().prompt, c.message);
        EXPECT_EQ(answers.last().title, "请注意");
        EXPECT_EQ(answers.last().style, c.style);
        EXPECT_EQ(f.node("总部\\张三")->text(0), "张三");
        EXPECT_TRUE(TreeTest::editor(f.tree())); // open again 10 ms later
    }
}
