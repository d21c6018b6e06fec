/*
 * Drives the calendar window with scripts that click, fill boxes and then compare messages, box
 * contents and rows of Per_Date. The window, its boxes and the table carry over from one run() to
 * the next within a test, so later scripts build on earlier ones.
 */
#include "office/OfficeForm/officetesting.h"

void registerPlumePerDate();

namespace {

class Calendar : public OfficeScenario
{
protected:
    // The form must be registered before a script runs, since the scripts create it by name.
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPlumePerDate();
    }
    QString today() { return runner.hub()->Sys(HubSys::TodayReminderTimes).toText(); }
};

} // namespace

// Each step mends just the fault reported before it, so the next message proves the order of the
// checks. The last number of an expected message is its style: 64 for information, 48 for
// exclamation.
TEST_F(Calendar, ChecksInOrderAndTodaysReminders)
{
    run(QStringLiteral(R"(
clock "2024-03-05 07:00:00"
create PlumePerDate.clsPerDate
window 个人日历
expect-text TxtDat_1 07：00
expect-enabled ComTimer 0
click cmdAdd
expect-no-message
click Picture1_0
click cmdAdd
expect-message 请选择安排日期！ 提示信息！ 64
expect-visible MonthView1 1
set MonthView1 2024-03-05
expect-text TxtDat_0 2024-03-05
set TxtDat_1 ""
click cmdAdd
expect-message 请填写安排时间！ 提示信息！ 64
set TxtDat_1 9:00
click cmdAdd
expect-message 请按要求输入完整信息！ 请注意！ 64
set TxtDat_2 例会
set TxtDat_3 准备材料
set TxtDat_1 25:00
click cmdAdd
expect-message 时间格式错误！ 请注意！ 48
set TxtDat_1 9：00
check Check1 1
click cmdAdd
expect-message 请选择提醒时间！ 提示信息！ 64
set ComTimer 9：00
click cmdAdd
expect-message 提醒时间须小于安排时间！ 错误： 48
set ComTimer 10:00
click cmdAdd
expect-message 提醒时间须小于安排时间！ 错误： 48
set ComTimer 8：30
click cmdAdd
expect-no-message
expect-query "SELECT \"date\", timer, WarnTimer, checktag, addpath FROM Per_Date" "2024-03-05|09：00|08：30|提醒|新建项目1"
)"));
    // Each time is followed by ~, the last one too.
    EXPECT_EQ(today(), QStringLiteral("08：30~"));

    // Tomorrow's reminder leaves today's list; an entry without reminder too.
    run(QStringLiteral(R"(
set TxtDat_0 2024-03-06
set TxtDat_2 明天
click cmdAdd
expect-query "SELECT count(*) FROM Per_Date" 2
)"));
    EXPECT_EQ(today(), QStringLiteral("08：30~"));

    // Clearing the check box of today's entry takes its time off the list;
    // modifying with nothing changed writes nothing.
    run(QStringLiteral(R"(
node TileTree 例会
expect-text ComTimer 08：30
check Check1 0
click cmdChange
expect-query "SELECT checktag, WarnTimer FROM Per_Date WHERE title = '例会'" 不提醒|
exec "UPDATE Per_Date SET heart = 'x' || heart WHERE title = '例会'"
click cmdChange
expect-query "SELECT heart FROM Per_Date WHERE title = '例会'" x准备材料
)"));
    // The x put directly into the table survives, because the boxes still equal the snapshot; a
    // write would have restored the old text. The list is empty although the entry for the next
    // day keeps its reminder.
    EXPECT_EQ(today(), QString());
}

TEST_F(Calendar, DeletingTheLastReminderEmptiesTodaysList)
{
    // Inserted before the window opens, so the script finds this entry shown without choosing it.
    exec(QStringLiteral("INSERT INTO Per_Date (myid, \"date\", title, heart, timer, WarnTimer, checktag, addpath) "
                        "VALUES ('1', '2024-03-05', '例会', '材料', '09：00', '08：30', '提醒', '工作')"));
    run(QStringLiteral(R"(
clock "2024-03-05 07:00:00"
create PlumePerDate.clsPerDate
window 个人日历
expect-text TxtDat_2 例会
set TxtDat_2 "a~b|c' "
expect-text TxtDat_2 a～b｜c’
answer No
click cmdDel
expect-message 真的要删除这项信息吗？ 请确认！ 36
answer Yes
click cmdDel
expect-message 真的要删除这项信息吗？ 请确认！ 36
expect-query "SELECT count(*) FROM Per_Date" 0
expect-text TxtDat_2 ""
expect-text TxtDat_1 07：00
)"));
    EXPECT_EQ(today(), QString());
}
