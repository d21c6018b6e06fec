/*
 * Runs the attendance window through its checks in the order the form makes them: missing input,
 * category, date order, date format and empty name. It then covers name lookup and the picker.
 */
#include "office/OfficeForm/officetesting.h"

void registerPlumePubWorkState();

namespace {

class Attendance : public OfficeScenario
{
protected:
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPlumePubWorkState();
        // One member of staff is enough for both outcomes: typing 001 finds 李四, while "nobody"
        // finds nothing, empties the box and calls the picker.
        exec(QStringLiteral("INSERT INTO BaseZY (MyID, ZyBm, ZyMc) VALUES ('1', '001', '李四')"));
    }
};

} // namespace

TEST_F(Attendance, ChecksInOrderAndTheStaffPicker)
{
    run(QStringLiteral(R"(
clock "2024-03-05 09:00:00"
create PlumePubWorkState.clsPubWorkState
window 考勤管理
expect-text TxtDat_0 总部
expect-text TxtDat_2 "2024-03-05 09:00"
expect-text CobLx 加班
click CmdAdd
expect-no-message
set TxtDat_1 张
click CmdAdd
expect-message 请先加入种类 请注意 0
click Picture1_0
click CmdAdd
expect-message 前者日期不能大于或等于后者日期 请注意 0
set TxtDat_3 2024-03-05x
click CmdAdd
expect-message 这个日期格式有误,请改正! 请注意 0
set TxtDat_3 "2024-03-05 09:01"
type TxtDat_3 a~
expect-text TxtDat_3 "2024-03-05 09:01"
click CmdAdd
expect-no-message
expect-query "SELECT ZyMc, worklx, fromdt, todt, workzl FROM pub_workstate" "张|加班|2024-03-05 09:00:00|2024-03-05 09:01:00|新建项目1"
set TxtDat_1 ""
click CmdChange
expect-message 姓名不能为空 请注意 64
type TxtDat_1 001{Enter}
expect-text TxtDat_1 李四
click CmdChange
expect-query "SELECT ZyBm, ZyMc FROM pub_workstate" 001|李四
type TxtDat_1 nobody{Enter}
expect-said Call
expect-text TxtDat_1 ""
)"));
    // The staff picker answers this window only.
    const qint32 other = 12345;
    // An answer with the right tag and a valid code and name, but for another window number. If
    // the form took it, the name box would show 王五 instead of staying empty.
    runner.hub()->Say(QStringLiteral("Select"), other, QStringLiteral("zymc"), QStringLiteral("002~王五"));
    run(QStringLiteral("expect-text TxtDat_1 \"\""));
}
