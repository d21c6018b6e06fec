// The transfer voucher with the real hub and database: the warehouses as the
// pickers answer them, the out and in vouchers of the three cases.
#include "transferspec.h"

#include "vouchers/frame/voucherscenario.h"

#include "common/vouchernumber.h"

void registerPlumeWorkDjDb();

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjDb.clsWorkDjDb");

// Adds a warehouse on a third network, N3, so that two different remote networks can meet, and a
// purchase of five HP1 in batch A as the stock to transfer.
class TransferVoucherTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjDb();
        VoucherScenario::SetUp();
        exec("INSERT INTO BaseCk (MyID, CkBm, CkMc, NetId) VALUES ('c4', 'CK4', '远程库', 'N3')");
        exec("INSERT INTO warehouse (djid, myid, djlx, djrq, unitid, netid, ckmc, hpbm, hpmc, ph, hpsl, shpsl, hpyxq, hppzwh) VALUES "
             "('J1', 'j1', '进货', '2023-05-01 10:00:00', 'U1', 'N1', '一号库', 'HP1', '阿莫西林', 'A', 5, 5, '2025-01-31', 'Z1')");
    }
};

} // namespace

// Box 3 holds a warehouse on N2 throughout. Box 4 is then offered one on N3, the same one again
// and a local one; each refusal must leave the box empty, and the local one stays. The last steps
// show the number being checked before the missing handler, because PostCheck::Number stands ahead
// of PostCheck::Header.
TEST_F(TransferVoucherTest, WarehousesRefusedWhenBothRemoteOrTheSame)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjDb\nexpect-text txtdat_0 DB202306011\n").arg(ProgId));
    run(QStringLiteral("say Select %1 fhck CK2~分店库~N2\nexpect-text txtdat_3 分店库\n"
                       "say Select %1 shck CK4~远程库~N3\nexpect-message 发货仓库和收货仓库不能同时为远程仓库 请注意 0\n"
                       "expect-said Call %1 PlumeBaseCk.clsBaseCk shck\nexpect-text txtdat_4 \"\"\n"
                       "type txtdat_4 CK2{Enter}\nexpect-message 收货仓库名称与发货仓库名称相同\nexpect-text txtdat_4 \"\"\n"
                       "type txtdat_4 CK1{Enter}\nexpect-text txtdat_4 一号库\n"
                       "click cmdSave\nexpect-message 请选择经手人！ 提示信息 0\n"
                       "set txtdat_0 \"\"\nclick cmdSave\nexpect-message 请录入单号！ 提示信息 0\nexpect-text txtdat_0 \"\"\nclose\n")
            .arg(hwnd()));
}

TEST_F(TransferVoucherTest, BothLocalWritesOutAndInUnderOneNumber)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjDb\n").arg(ProgId));
    run(QStringLiteral("say Select %1 fhck CK1~一号库~N1\nsay Select %1 shck CK3~二号库~N1\n"
                       "type txtdat_2 ZY1{Enter}\ntype txtdat_8 HP1{Enter}\nexpect-text ComboPh A\n"
                       "set txtdat_9 2\nset txtdat_10 0\nclick CmdAdd\nexpect-message \"药品单价不能为 0 ！\" 请注意！ 64\n"
                       "set txtdat_10 3.5\nclick CmdAdd\nexpect-no-message\nclick CmdClose\n")
            .arg(hwnd()));
    ASSERT_TRUE(formGone());
    // Read after the form has gone, because closing it is what leaves the draft in warehouse_cg.
    const QString djid = value(QStringLiteral("SELECT djid FROM warehouse_cg"));
    // The draft keeps the receiving warehouse as its own and reopens so.
    run(QStringLiteral("expect-query \"SELECT djlx, ckmc, cklx, fhckmc, fhcklx FROM warehouse_cg\" \"调拨|二号库|N1|一号库|N1\"\n"
                       "create %1 ~%2\nwindow frmWorkDjDb\nexpect-text txtdat_3 一号库\nexpect-text txtdat_4 二号库\n"
                       "answer Yes\nclick cmdSave\nexpect-message \"即将过帐......\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 提示信息 36\n")
            .arg(ProgId, djid));
    ASSERT_TRUE(formGone());
    // One message for each id that outAndIn returns, the out voucher first under the draft's djid.
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said.at(0), QStringLiteral("Net|1|warehouse|") + djid);
    // The fourth part of Net|1|warehouse|djid, counted from 0.
    const QString inId = said.at(1).section('|', 3);
    EXPECT_NE(inId, djid);
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, ckmc, fhckmc, ph, hpsl, hpyxq FROM warehouse WHERE djid IN ('%1', '%2') "
                       "ORDER BY djlx\" \"调拨调入|DB202306011|二号库|一号库|A|2|2025-01-31\" "
                       "\"调拨调出|DB202306011|一号库|二号库|A|2|2025-01-31\"\n"
                       "expect-query \"SELECT count(DISTINCT myid) FROM warehouse WHERE djid IN ('%1', '%2')\" 2\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       // The posted out voucher shows its sending warehouse in box 3.
                       "create %3 不可修改~%1\nwindow frmWorkDjDb\nexpect-text txtdat_3 一号库\nexpect-text txtdat_4 二号库\nclose\n")
            .arg(djid, inId, ProgId));
    // Two vouchers were posted under DB202306011, and the running number goes on at 3, not 2.
    EXPECT_EQ(mOften::GetNextTransferNumber(QStringLiteral("DB"), QString()), QStringLiteral("DB202306013"));
}

// Runs both mixed directions and expects a single voucher from each, for the local warehouse.
TEST_F(TransferVoucherTest, ARemoteWarehouseGetsNoVoucher)
{
    struct Case
    {
        const char *from, *to, *type;
        // True where the posted voucher keeps the draft's djid: the out voucher does, the in
        // voucher gets a new one.
        bool ownId;
    };
    for (const Case &c : {Case{"CK1~一号库~N1", "CK2~分店库~N2", "调拨调出", true},
                          Case{"CK2~分店库~N2", "CK1~一号库~N1", "调拨调入", false}}) {
        said.clear();
        run(QStringLiteral("create %1\nwindow frmWorkDjDb\n").arg(ProgId));
        run(QStringLiteral("say Select %1 fhck %2\nsay Select %1 shck %3\ntype txtdat_2 ZY1{Enter}\n"
                           "type txtdat_8 HP1{Enter}\nset txtdat_9 2\nset txtdat_10 3.5\nclick CmdAdd\n")
                .arg(hwnd(), QString::fromUtf8(c.from), QString::fromUtf8(c.to)));
        // Taken while the form is still open, since posting closes it.
        const QString djid = form()->djid();
        run(QStringLiteral("answer Yes\nclick cmdSave\n"));
        ASSERT_TRUE(formGone());
        ASSERT_EQ(said.size(), 1) << c.type;
        const QString id = said.at(0).section('|', 3);
        EXPECT_EQ(id == djid, c.ownId) << c.type;
        // ckmc is the local 一号库 in both cases: as the sender it was swapped into that column, as
        // the receiver it was there already. QString::arg does not reduce the doubled percent
        // sign, and LIKE reads two wildcards like one.
        run(QStringLiteral("expect-query \"SELECT djlx, ckmc FROM warehouse WHERE djid = '%1'\" \"%2|%3\"\n"
                           "expect-query \"SELECT count(*) FROM warehouse WHERE djlx LIKE '调拨%%'\" 1\n")
                .arg(id, QString::fromUtf8(c.type), QStringLiteral("一号库")));
        // Clears the transfer so that the count of 1 holds for the next case too; the purchase row
        // is of another type and remains as stock.
        exec("DELETE FROM warehouse WHERE djlx LIKE '调拨%'");
    }
}
