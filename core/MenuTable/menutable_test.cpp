/*
 * Checks the built-in menu table and its lookups against fixed expectations: popup sizes, keys,
 * right codes, actions and tags. These tests only read the shared static list, so they do not
 * depend on each other's order. The last test looks for a page in a temporary folder of its own
 * and needs no installed program. Counts and code lists are written out here, so adding, moving or
 * removing a menu row means updating them together with the table.
 */
#include "menutable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QSet>

using namespace MenuTable;

namespace {

// The right codes that the rights string lists, in its own order.
const char *kRightCodes =
    "A11;A10;B6;B7;B9;B10;B11;B13;B14;B15;B17;B18;B19;B21;B22;B23;B25;B26;B27;B28;B29;B35;B36;"
    "B37;B38;B42;B43;B44;B45;B46;B48;B49;B50;B52;B54;B55;B56;B57;B58;B59;B61;B62;B64;B65;B66;"
    "B68;B69;B71;B73;B74;B75;C1;C3;C4;C5;C6;C7;C9;C10;C11;C13;C14;C15;C16;C17;C18;C19;C21;C22;"
    "C23;C24;C25;C26;C27;C28;C29;C30;C31;C32;C33;C34;C35;C36;C37;C38;C39;C40;C41;C42;C43;C45;"
    "C46;C47;C48;C50;C51;C52;C53;C54;C55;C56;C57;C58;C59;C60;C61";

} // namespace

// Walks the rows once to collect the size and first path of each popup, then checks the sizes and
// that the group rows lead to those paths.
TEST(MenuTable, PopupsAreConsecutiveWithTheirPathsAndSizes)
{
    const MenuRows rows = BuildMenuTree();
    ASSERT_EQ(rows.size(), 147);

    // Entry i is the size of popup i + 1: 11 rows for popup 1, 3 rows for popup 23. The 23 entries
    // add up to the 147 rows above.
    const QList<int> expectedSizes = {11, 8, 18, 2, 11, 9, 11, 6, 10, 14, 12, 2,
                                      4, 2, 3, 2, 2, 2, 2, 5, 4, 4, 3};
    QMap<int, int> sizes;
    QMap<int, QString> firstPath;
    int lastIndex = 1;
    for (const MenuRow &r : rows) {
        // The popup number may only stay or rise from row to row, so the rows of one popup lie
        // together.
        EXPECT_GE(r.menuIndex, lastIndex) << r.key.toStdString();
        lastIndex = r.menuIndex;
        if (!sizes.contains(r.menuIndex))
            firstPath[r.menuIndex] = r.path;
        ++sizes[r.menuIndex];
    }
    ASSERT_EQ(sizes.size(), expectedSizes.size());
    for (int i = 0; i < expectedSizes.size(); ++i)
        EXPECT_EQ(sizes.value(i + 1), expectedSizes[i]) << "popup " << i + 1;

    // Every "Next" row opens exactly the popup whose path is its own path + key.
    QSet<QString> opened;
    for (const MenuRow &r : rows) {
        if (r.kind != "Next")
            continue;
        // An empty path starts from a lone bar, so key A1 gives "|A1|"; path "|A1|" with key B1
        // gives "|A1|B1|", the path of popup 10.
        const QString child = (r.path.isEmpty() ? QStringLiteral("|") : r.path) + r.key + "|";
        EXPECT_TRUE(firstPath.values().contains(child)) << r.key.toStdString();
        opened.insert(child);
    }
    // The set drops duplicates, so this asks for 22 different paths, one for each popup below the
    // top one.
    EXPECT_EQ(opened.size(), 22);
    EXPECT_EQ(firstPath.value(10), "|A1|B1|");
    EXPECT_EQ(firstPath.value(23), "|A8|B70|");

    // Popup 9 as the user sees it.
    QStringList popup9;
    for (const MenuRow &r : rows)
        if (r.menuIndex == 9)
            popup9 << (r.kind == "Line" ? QStringLiteral("-") : r.key);
    EXPECT_EQ(popup9.join(','), "B61,B62,-,B64,B65,B66,-,B68,B69,B70");
}

// Compares sorted lists, not sets, so a key used by two "Call" rows fails just as a missing or
// extra key does. Rows of the other kinds must have no action.
TEST(MenuTable, CallKeysAreExactlyTheRightCodes)
{
    QStringList keys;
    for (const MenuItem &it : items()) {
        if (it.row.kind == "Call")
            keys << it.row.key;
        else
            EXPECT_EQ(it.action, Action::None) << it.row.key.toStdString();
    }
    QStringList codes = QString::fromLatin1(kRightCodes).split(';');
    keys.sort();
    codes.sort();
    EXPECT_EQ(keys, codes);
}

TEST(MenuTable, GetMenuRightAndToolbarMapping)
{
    struct Case { const char *caption; const char *right; const char *toolbarKey; };
    // The two results differ only for "关闭系统" and "退出系统", where the right code and the toolbar key
    // change places.
    const Case cases[] = {
        {"公司经营情况", "B74", "B74"},
        {"资产负债表", "B75", "B75"},
        {"待摊费用摊销", "C60", "C60"},
        {"待摊费用发生", "C61", "C61"},
        {"进货", "C3", "C3"},
        {"索引", "C57", "C57"},
        {"查阅政策法规", "C36", "C36"},
        {"设置工具栏", "B58", "B58"},
        {"注销用户", "A10", "A10"},
        {"关闭系统", "A11", ""},
        {"退出系统", "", "A11"},
        {"转换平台", "", ""},
        {"日常工作", "", ""},   // a group heading
        {"物流", "", ""},
        {"进 货", "", ""},      // no caption of the table
        {"", "", ""},
    };
    for (const Case &c : cases) {
        // Names the caption in a failure, since all cases share the same two check lines.
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(GetMenuRight(QString::fromUtf8(c.caption)), QString::fromUtf8(c.right));
        EXPECT_EQ(ToolbarMenuKey(QString::fromUtf8(c.caption)), QString::fromUtf8(c.toolbarKey));
    }
}

TEST(MenuTable, CallItemsByExactKey)
{
    const MenuItem *c3 = callItem("C3");
    // Ends the test here if the row is missing, before the pointer is read.
    ASSERT_TRUE(c3);
    EXPECT_EQ(c3->action, Action::Component);
    EXPECT_EQ(c3->progId, "PlumeWORKDJWLJH.clsworkdjwljh");
    EXPECT_EQ(c3->startType, 2);
    EXPECT_EQ(c3->tag, "");
    EXPECT_EQ(callItem("c3"), nullptr);
    EXPECT_EQ(callItem("A1"), nullptr);   // a group heading
    EXPECT_EQ(callItem("B5"), nullptr);   // a separator

    const MenuItem *b42 = callItem("B42"); // the key its separator shares
    ASSERT_TRUE(b42);
    EXPECT_EQ(b42->row.caption, "个人日历");
    EXPECT_EQ(callItem("C43")->tag, "message_zh");
    EXPECT_EQ(callItem("B45")->tag, "窗体调用");
    EXPECT_EQ(callItem("C36")->action, Action::Page);
    EXPECT_EQ(callItem("C36")->page, "MyWeb/Zc/zc_1.htm");
    EXPECT_EQ(callItem("C32")->page, "GSP达标/Index.htm");
    EXPECT_EQ(callItem("C56")->help, HelpCommand::Contents);
    EXPECT_EQ(callItem("C57")->help, HelpCommand::Index);
    EXPECT_EQ(callItem("C58")->help, HelpCommand::HelpOnHelp);
    EXPECT_EQ(callItem("A10")->action, Action::Minimise);
    EXPECT_EQ(callItem("A11")->progId, "Plumelogin.clslogin");
}

// Covers matching without letter case, the choice by tag, the fall-back to the first row and the
// empty result for a ProgID that no entry opens.
TEST(MenuTable, RightCodeOfAProgId)
{
    EXPECT_EQ(RightCodeForProgId("plumeworkdjwljh.CLSWORKDJWLJH"), "C3");
    EXPECT_EQ(RightCodeForProgId("PlumeBaseInfoToolBar.clsBaseInfoToolBar"), "B58");
    EXPECT_EQ(RightCodeForProgId("PlumeNETTOTALINFO.clsnettotalinfo", "message_gs"), "C46");
    // The tag defaults to empty and C43 carries "message_zh", so this answer comes from the
    // first-row rule, not from a tag match.
    EXPECT_EQ(RightCodeForProgId("PlumeNETTOTALINFO.clsnettotalinfo"), "C43");
    EXPECT_EQ(RightCodeForProgId("PlumeNETTOTALINFO.clsnettotalinfo", "other"), "C43");
    EXPECT_EQ(RightCodeForProgId("PlumeMainMenu.clsmainMenu"), "");
}

// Fixes the number of default-start rows, then follows captions to their item, right code and tag.
TEST(MenuTable, DefaultStartActions)
{
    int count = 0;
    for (const MenuItem &it : items())
        count += it.defaultStart ? 1 : 0;
    EXPECT_EQ(count, 95);

    struct Case { const char *caption; const char *code; const char *tag; };
    // "仓库" and "固定资产" keep their working-mode tag, which defaultStartTag allows only for rows in
    // popups 7, 21 and 22.
    const Case cases[] = {
        {"仓库", "B45", "窗体调用"},
        {"固定资产", "C55", "窗体调用"},
        {"库存查询", "B9", ""},
        {"设置工具栏", "B58", ""},
        {"综合信息", "C43", "message_zh"},
        {"进货", "C3", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        const MenuItem *it = defaultStartItem(QString::fromUtf8(c.caption));
        ASSERT_TRUE(it);
        EXPECT_EQ(GetMenuTag(QString::fromUtf8(c.caption)), QString::fromUtf8(c.code));
        EXPECT_EQ(defaultStartTag(*it), QString::fromUtf8(c.tag));
    }
    // A caption is refused when no "Call" row has it or when its row is not marked for default
    // start; both end in nullptr and an empty code.
    for (const char *caption : {"本单位信息", "会计科目", "记帐凭证", "关闭系统", "转换平台", "日常工作"}) {
        EXPECT_EQ(defaultStartItem(QString::fromUtf8(caption)), nullptr) << caption;
        EXPECT_EQ(GetMenuTag(QString::fromUtf8(caption)), "") << caption;
    }
}

TEST(MenuTable, PagesFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    // findPage joins names straight onto the folder, so the folder must end in a separator.
    const QString folder = dir.path() + QLatin1Char('/');
    QDir().mkpath(folder + QStringLiteral("MyWeb/Zc"));
    QFile page(folder + QStringLiteral("MyWeb/Zc/Zc_1.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    EXPECT_EQ(MenuTable::findPage(folder, QStringLiteral("MyWeb/Zc/zc_1.htm")), folder + QStringLiteral("MyWeb/Zc/Zc_1.htm"));
    // Each level differs in case here, so the folders as well as the file are looked up by
    // listing. The expected spelling relies on a case-sensitive file system; elsewhere the asked
    // name exists and is kept.
    EXPECT_EQ(MenuTable::findPage(folder, QStringLiteral("myweb/ZC/ZC_1.HTM")), folder + QStringLiteral("MyWeb/Zc/Zc_1.htm"));
    // A missing page keeps its own name.
    EXPECT_EQ(MenuTable::findPage(folder, QStringLiteral("MyWeb/Memo/Memo_1.htm")),
              folder + QStringLiteral("MyWeb/Memo/Memo_1.htm"));
}
