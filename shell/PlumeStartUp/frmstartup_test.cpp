/*
 * Runs the start-up form against the process database and checks what it says on the hub. Each
 * test prepares TSDZ_SetActive, creates the form through the program-id registry and compares the
 * recorded Call messages, which are complete once create() returns. Closing is checked afterwards
 * by waiting, because it depends on the form's timer.
 */
#include "frmstartup.h"

#include "common/rightsstring.h"
#include "platform/installation.h"
#include "platform/progid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/MenuTable/menutable.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>

namespace {

void setRows(const QList<QPair<QString, int>> &rows)
{
    auto cn = ProcessConnection::get();
    cn->Execute("DELETE FROM TSDZ_SetActive");
    // Index follows the position in the list, so the first pair gets 1 and the list order is the
    // start order.
    int index = 1;
    for (const auto &r : rows)
        cn->Execute("INSERT INTO TSDZ_SetActive (\"Index\", \"Key\", Caption, Tag) VALUES (?, ?, ?, ?)",
                    {index++, r.first, r.first, r.second});
}

struct StartUpTest : ::testing::Test
{
    void SetUp() override
    {
        registerPlumeStartUp();
        QObject::connect(&hub, &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             // Only Call messages keep their values; the label of every message is
                             // kept in upper case, so the tests can look for "BYEBACK" whatever
                             // case was sent.
                             if (HubLabel::is(label, HubLabel::Call))
                                 calls << QStringList{one.toText(), two.toText(), three.toText()};
                             labels << label.toUpper();
                         });
    }
    bool formGone()
    {
        return TestEnv::waitUntil([] {
            // Deferred deletes are sent by hand on each pass, since plain event processing may
            // leave them queued and a closed form would then stay among the top-level widgets
            // until the 3000 ms run out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == "FrmStartUp")
                    return false;
            return true;
        }, 3000);
    }
    clsMemory hub;
    QList<QStringList> calls;
    QStringList labels;
};

} // namespace

TEST_F(StartUpTest, StartsAllowedProgramsInIndexOrderAndCloses)
{
    // Rows are written out of order; Index decides.
    setRows({{"进货", 1},            // C3, start type 2
             {"设置工具栏", 1},      // B58, denied below
             {"查阅政策法规", 1},    // a page: sent whether or not it exists
             {"销售", 0},            // not chosen
             {"库存查询", 1},        // the menu's working-mode tag is dropped here
             {"仓库", 1},            // a base-data editor keeps it
             {"本单位信息", 1}});    // no default-start action
    hub.setSys(HubSys::OperatorRights, "A11=1;B58=0;C3=1");

    ProgIdRegistry::create("PlumeStartUp.clsStartUp");
    const QString folder = Installation::programFolderWithSeparator();
    // Four of the seven rows remain: 设置工具栏 is denied by B58=0, 销售 has Tag 0 and 本单位信息 has no start
    // item.
    const QList<QStringList> expected = {
        {"0", "PlumeWORKDJWLJH.clsworkdjwljh~2", ""},
        {"0", "PlumeNETBROWSER.clsnetbrowser~0", folder + "MyWeb/Zc/zc_1.htm"},
        {"0", "Plumezjkc.clszjkc~0", ""},
        {"0", "PlumeBASECK.clsbaseck~0", "窗体调用"},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(labels.first(), "STARTBACK");
    // This must come before formGone(), whose waiting lets the exit timer fire.
    EXPECT_FALSE(labels.contains("BYEBACK"));   // closes a tenth of a second later
    EXPECT_TRUE(formGone());
    EXPECT_TRUE(labels.contains("BYEBACK"));
}

TEST_F(StartUpTest, NothingChosenStartsNothing)
{
    // The only row has Tag 0, so the query returns nothing, and the form must close all the same.
    setRows({{"进货", 0}});
    ProgIdRegistry::create("PlumeStartUp.clsStartUp");
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(formGone());
}

TEST_F(StartUpTest, HelpContentsOpenAndOutliveTheForm)
{
    QDir().mkpath(Installation::programFile("help"));
    QFile page(Installation::programFile("help/contents.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>contents</body></html>");
    page.close();
    setRows({{"内容", 1}});

    ProgIdRegistry::create("PlumeStartUp.clsStartUp");
    // Help rows go straight to MenuHelp::open() and say no Call.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(formGone());
    QWidget *help = nullptr;
    // The search comes after the form is gone, which shows that the help window was not its child.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmHelp" && w->isVisible())
            help = w;
    ASSERT_TRUE(help);
}

TEST_F(StartUpTest, ShippedTableOffersAllNinetyFiveProgramsInOrder)
{
    clsSuperData sd;
    // The shipped rows are needed here, so setRows(), which empties the table, is not called
    // first.
    sd.SetData(QStringLiteral("SELECT \"Key\", Caption, Tag FROM TSDZ_SetActive ORDER BY \"Index\""));
    QStringList keys;
    for (auto rs = sd.Rs(); !rs->Eof(); rs->MoveNext()) {
        keys << rs->value(QStringLiteral("Key")).toText();
        EXPECT_EQ(rs->value(QStringLiteral("Caption")).toText(), keys.last());
        EXPECT_EQ(rs->value(QStringLiteral("Tag")).toNumber(), 0);
        // Every shipped row can be started.
        EXPECT_TRUE(MenuTable::defaultStartItem(keys.last())) << qPrintable(keys.last());
    }
    ASSERT_EQ(keys.size(), 95);
    // A repeated key would make the set smaller than the list.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 95);
    const QStringList some = {"编辑草稿", "查 阅", "反月结", "GSP达标企业(批发)验收细则", "查阅政策法规",
                              "药品", "药品型号", "药品规格", "现金银行", "固定资产", "内容", "索引", "搜索"};
    // Positions count from zero, so 94 is the row with Index 95.
    const QList<int> at = {0, 1, 69, 70, 74, 85, 86, 87, 88, 91, 92, 93, 94};
    for (int i = 0; i < some.size(); ++i)
        EXPECT_EQ(keys.value(at[i]), some[i]) << at[i];

    // The shipped page and help rows, chosen, do what the start menu does.
    QDir().mkpath(Installation::programFile("help"));
    QFile page(Installation::programFile("help/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>index</body></html>");
    page.close();
    // Three rows are chosen but only two Calls follow, because 索引 opens a help window. The order
    // comes from Index, not from this list: the page row has Index 73 and 药品规格 has 88.
    ProcessConnection::get()->Execute(QStringLiteral(
        "UPDATE TSDZ_SetActive SET Tag = 1 WHERE \"Key\" IN ('GSP达标企业(零售)验收细则', '索引', '药品规格')"));
    hub.setSys(HubSys::OperatorRights, mOften::BuildRightsString(true));
    ProgIdRegistry::create("PlumeStartUp.clsStartUp");
    const QString folder = Installation::programFolderWithSeparator();
    const QList<QStringList> expected = {
        {"0", "PlumeNETBROWSER.clsnetbrowser~0", folder + "GSP达标/Index2.htm"},
        {"0", "PlumeBASEHPGG.clsbasehpgg~0", "窗体调用"},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(formGone());
    bool helpShown = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        helpShown = helpShown || (w->objectName() == "frmHelp" && w->isVisible());
    EXPECT_TRUE(helpShown);
}
