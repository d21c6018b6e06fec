/*
 * Drives the vehicle log window through text scripts that click, type and then compare boxes,
 * messages, cells and query results. The fixture registers the form and seeds two vehicles and one
 * staff member, on which the picker lookups depend. One scenario follows a record from refused
 * input through adding, changing, filtering and deleting; the other speaks picker answers on the
 * hub and checks which window takes them.
 */
#include "office/OfficeForm/officetesting.h"

void registerPlumePubCar();

namespace {

class VehicleLog : public OfficeScenario
{
protected:
    void SetUp() override
    {
        OfficeScenario::SetUp();
        registerPlumePubCar();
        exec(QStringLiteral("INSERT INTO BaseCar (Carbm, CarMc, Carnumber) VALUES ('001', '桑塔纳', '京A123'), "
                            "('0%2', '面包车', '京B456')"));
        exec(QStringLiteral("INSERT INTO BaseZY (MyID, ZyBm, ZyMc) VALUES ('1', '01', '李四')"));
    }
};

} // namespace

TEST_F(VehicleLog, PlaceholderChecksDuplicatesAndChange)
{
    // Steps build on each other, so their order matters. A use time of 10:01 against a return at
    // 10:00 is refused, while equal times pass. An unedited CmdChange gives no message, so a
    // record is not its own duplicate; 12 in box 10 then collides with the second record. Filter
    // "0%" must find nothing although 001 exists, which shows that "%" is matched literally.
    run(QStringLiteral(R"(
create PlumePubCar.clsPubCar
window 车辆管理
expect-enabled CmdPrint 0
click CmdChange
click CmdDel
expect-no-message
click CmdAdd
expect-message 记录不完整，请重新输入！ 请注意 64
type txtDat_1 001{Enter}
expect-text txtDat_1 桑塔纳
expect-text txtDat_2 001
expect-text txtDat_3 京A123
set txtDat_9 明天
click CmdAdd
expect-message 这个日期格式有误,请改正! 请注意 0
set txtDat_9 "2024-03-05 10:00"
set txtDat_8 "2024-03-05 10:01"
click CmdAdd
expect-message 用车日期不能大于返回时间 请注意 64
set txtDat_8 "2024-03-05 10:00"
type txtDat_5 01{Enter}
expect-text txtDat_5 李四
click CmdAdd
expect-no-message
expect-query "SELECT CarMc, Carbm, Carnumber, carren, carRq, carfhsj FROM pub_car" "桑塔纳|001|京A123|李四|2024-03-05 10:00|2024-03-05 10:00"
expect-query "SELECT length(MyID) > 12 FROM pub_car" 1
expect-enabled CmdPrint 1
click CmdAdd
expect-message 不能重复记录 非法操作 0
set txtDat_10 12
click CmdAdd
expect-query "SELECT count(*) FROM pub_car" 2
expect-text txtDat_10 ""
click CmdChange
expect-no-message
set txtDat_10 12
click CmdChange
expect-message 不能重复记录 非法操作 0
set txtDat_10 15
set txtDat_4 销售部
click CmdChange
expect-no-message
expect-query "SELECT cargls, carUnit FROM pub_car ORDER BY cargls" 12| 15|销售部
set txtDat_0 0%
expect-cell HFlexDat 1 1 ""
set txtDat_0 00
expect-cell HFlexDat 2 1 001
set txtDat_0 ""
answer Yes
click CmdDel
expect-message 真的删除吗？ 请确认 36
expect-query "SELECT count(*) FROM pub_car" 1
)"));
}

TEST_F(VehicleLog, PickersAnswerOnlyThisWindow)
{
    run(QStringLiteral(R"(
create PlumePubCar.clsPubCar
window 车辆管理
type txtDat_1 卡车{Enter}
expect-text txtDat_1 ""
expect-said Call
)"));
    // A Select for another window changes nothing; one for this window fills.
    clsMemory *hub = runner.hub();
    // 424242 stands for some other window's handle, so the boxes must stay empty.
    hub->Say(QStringLiteral("Select"), qint32(424242), QStringLiteral("car"), QStringLiteral("面包车~0%2~京B456"));
    run(QStringLiteral("expect-text txtDat_1 \"\""));
    auto *form = window<ComponentForm>(QStringLiteral("FrmPubCar"));
    ASSERT_NE(form, nullptr);
    // The padded name must arrive trimmed, and the code 0%2 unchanged.
    hub->Say(QStringLiteral("Select"), form->link()->hwnd(), QStringLiteral("car"), QStringLiteral(" 面包车 ~0%2~京B456"));
    run(QStringLiteral(R"(
expect-text txtDat_1 面包车
expect-text txtDat_2 0%2
expect-text txtDat_3 京B456
)"));
    hub->Say(QStringLiteral("Select"), form->link()->hwnd(), QStringLiteral("sj"), QStringLiteral("01~李四"));
    run(QStringLiteral("expect-text txtDat_6 李四"));
}
