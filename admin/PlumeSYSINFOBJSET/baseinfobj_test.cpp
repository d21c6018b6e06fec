/*
 * Checks what the stock alarm switch says on the hub when OK is clicked: nothing, Call or CLOSEBJ.
 * No real alarm program is needed, because a plain widget with the right title counts as one.
 */
#include "scenariofixture.h"
#include "core/PlumeMemory/clsmemory.h"
#include "testenv.h"

#include <QWidget>
#include <gtest/gtest.h>

void registerPlumeSYSINFOBJSET();

namespace {

struct SwitchTest : ScenarioFixture
{
    void SetUp() override
    {
        registerPlumeSYSINFOBJSET();
        runner.hub(); // listening from the start
    }
};

TEST_F(SwitchTest, RunningAlarmShowsTickedAndStartsNothing)
{
    QWidget alarm;
    alarm.setWindowTitle(QStringLiteral("报警程序"));
    run(QStringLiteral(R"(
create PlumeBaseInfoBJ.clsbaseInfoBJ
window FrmBaseInfoBJ
expect-text Check1 "    启动库存报警"
)"));
    auto *box = runner.currentWindow()->findChild<QWidget *>(QStringLiteral("Check1"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->property("checked").toBool());
    int calls = 0;
    QObject::connect(runner.hub(), &clsMemory::Message, [&](const QString &label, const Variant &, const Variant &,
                                                            const Variant &) { calls += label == QLatin1String("Call"); });
    // Probe is said after the click, so once it has arrived a Call from the click would have been
    // counted too.
    run(QStringLiteral("click cmdOK\nexpect-window FrmBaseInfoBJ 0\nsay Probe\nexpect-said Probe"));
    EXPECT_EQ(calls, 0);
}

TEST_F(SwitchTest, StartsTheAlarmOrAsksItToClose)
{
    // No alarm window exists here, so the second window opens unticked and OK says CLOSEBJ.
    run(QStringLiteral(R"(
create PlumeBaseInfoBJ.clsbaseInfoBJ
window FrmBaseInfoBJ
check Check1 1
click cmdOK
expect-said Call
expect-window FrmBaseInfoBJ 0
create PlumeBaseInfoBJ.clsbaseInfoBJ
window FrmBaseInfoBJ
click cmdOK
expect-said CLOSEBJ
)"));
}

} // namespace
