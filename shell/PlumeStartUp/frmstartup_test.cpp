#include "frmstartup.h"

#include "platform/installation.h"
#include "platform/progid.h"
#include "shell/PlumeMemory/clsmemory.h"
#include "shell/PlumeMemory/hublabels.h"
#include "shell/PlumeSuperData/clssuperdata.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

void setRows(const QList<QPair<QString, int>> &rows)
{
    auto cn = ProcessConnection::get();
    cn->Execute("DELETE FROM TSDZ_SetActive");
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
                             if (HubLabel::is(label, HubLabel::Call))
                                 calls << QStringList{one.toText(), two.toText(), three.toText()};
                             labels << label.toUpper();
                         });
    }
    bool formGone()
    {
        return TestEnv::waitUntil([] {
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
    const QList<QStringList> expected = {
        {"0", "PlumeWORKDJWLJH.clsworkdjwljh~2", ""},
        {"0", "PlumeNETBROWSER.clsnetbrowser~0", folder + "MyWeb/Zc/zc_1.htm"},
        {"0", "Plumezjkc.clszjkc~0", ""},
        {"0", "PlumeBASECK.clsbaseck~0", "窗体调用"},
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(labels.first(), "STARTBACK");
    EXPECT_FALSE(labels.contains("BYEBACK"));   // closes a tenth of a second later
    EXPECT_TRUE(formGone());
    EXPECT_TRUE(labels.contains("BYEBACK"));
}

TEST_F(StartUpTest, NothingChosenStartsNothing)
{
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
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(formGone());
    QWidget *help = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmHelp" && w->isVisible())
            help = w;
    ASSERT_TRUE(help);
}
