// The opening stock voucher with the real hub and database, driven through
// its named controls; its posting checks headless.
#include "openingspec.h"

#include "vouchers/frame/voucherposting.h"
#include "vouchers/frame/voucherscenario.h"

#include "core/PlumeSuperData/clssuperdata.h"

// Declared outside the unnamed namespace so that it links to the definition in the component's
// source.
void registerPlumeWorkDjHpQc();

namespace {

// Has to equal the name given to registerForm, since the scripts create the window by it.
const QString ProgId = QStringLiteral("PlumeWorkDjHpQc.clsWorkDjHpQc");

// Adds two posted openings to the common scenario, one in each of two networks, so that the tests
// can tell a real repeat from another network's row.
class OpeningStockTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjHpQc();
        VoucherScenario::SetUp();
        // 阿莫西林 batch P0 is opened in this network already; 口罩 only in another one.
        exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid, netid, hpbm, hpmc, ph, hpsl, shpsl) VALUES "
             "('O1', 'o1', '药品期初数', 'HPQC202301011', '2023-01-01 10:00:00', 'U1', 'N1', 'HP1', '阿莫西林', 'P0', 5, 5), "
             "('O2', 'o2', '药品期初数', 'HPQC202301011', '2023-01-01 10:00:00', 'U2', 'N2', 'HP2', '口罩', '', 5, 5)");
    }
};

} // namespace

// Walks one voucher from refused lines to posting and then reopens it read-only. The steps build
// on each other: the boxes keep what earlier steps typed, and the totals include the lines added
// before.
TEST_F(OpeningStockTest, SignedLinesOpenedOncePerNetworkThenPosted)
{
    EXPECT_EQ(OpeningStockVoucher::Checkhp(QStringLiteral("阿莫西林"), QStringLiteral("P0"), QStringLiteral("N1")), 1);
    // The same goods and empty batch are asked for in two networks: only O2 matches, and it lies
    // in N2, so N1 still counts as unopened.
    EXPECT_EQ(OpeningStockVoucher::Checkhp(QStringLiteral("口罩"), QString(), QStringLiteral("N1")), 0);
    EXPECT_EQ(OpeningStockVoucher::Checkhp(QStringLiteral("口罩"), QString(), QStringLiteral("n2")), 1); // units without case
    // The total follows the signed quantities: -5 at 2 gives -10.00, then 3 at 1 brings it to
    // -7.00. Batch P0 is refused because of the posted row O1, the second Q1 because of the line
    // just added.
    run(QStringLiteral("create %1\nwindow FrmWorkDjHpQc\nexpect-text txtdat_0 HPQC202306011\n"
                       "type txtdat_2 CK1{Enter}\ntype txtdat_3 ZY1{Enter}\n"
                       "type txtdat_7 HP1{Enter}\nset txtdat_8 0\nset txtdat_9 2\nset txtdat_10 Q1\nclick CmdAdd\n"
                       "expect-message 数量不正确，请检查！ 请注意 0\n"
                       "set txtdat_8 \"\"\ntype txtdat_8 -5\nexpect-text txtdat_8 -5\nset txtdat_9 \"\"\ntype txtdat_9 -2\nexpect-text txtdat_9 2\n"
                       "set txtdat_9 2\nset txtdat_10 P0\nclick CmdAdd\nexpect-message 该药品的期初数已在记录中！ 请注意 64\n"
                       "set txtdat_10 Q1\nclick CmdAdd\nexpect-no-message\nexpect-text LabJe -10.00\n"
                       "type txtdat_7 HP1{Enter}\nset txtdat_8 1\nset txtdat_10 Q1\nclick CmdAdd\n"
                       "expect-message 该药品的期初数已在记录中！ 请注意 64\n"
                       // Another network's opening of 口罩 does not count here.
                       "type txtdat_7 HP2{Enter}\nset txtdat_8 3\nset txtdat_9 1\nset txtdat_10 \"\"\nclick CmdAdd\n"
                       "expect-no-message\nexpect-text LabJe -7.00\n"
                       "set txtdat_0 HPQC202301011\nclick cmdSave\nexpect-message 单据编号重复,请重新输入 请注意 0\n"
                       "set txtdat_0 HPQC202306011\n")
            .arg(ProgId));
    // Taken before saving, because the form is gone once posting succeeds and the id is needed for
    // the queries below.
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    // The minus sign is expected in hpsl and hpje, while shpsl is 5. The reopened voucher shows
    // the same total but has its save button disabled.
    run(QStringLiteral("expect-query \"SELECT hpmc, hpsl, hpdj, hpje, shpsl, ph FROM warehouse WHERE djid = '%1' ORDER BY hpbm\" "
                       "\"阿莫西林|-5|2|-10|5|Q1\" \"口罩|3|1|3|3|\"\n"
                       "create %2 不可修改~%1\nwindow FrmWorkDjHpQc\nexpect-enabled cmdSave 0\nexpect-text LabJe -7.00\nclose\n")
            .arg(id, ProgId));
}

// Calls the posting checks without a window, with a context filled by hand, to reach lines that
// the line editor would have turned away.
TEST_F(OpeningStockTest, PostingRefusesAGoodsAndBatchOpenedTwice)
{
    // Picked goods skip the line test; posting finds the repeat within the voucher.
    exec("INSERT INTO warehouse_cg (djid, myid, hpbm, hpmc, ph, hpsl, shpsl, hpdj, hpyszl) VALUES "
         "('V', 'a', 'HP2', '口罩', '', 1, 1, 1, '非药品类'), ('V', 'b', 'HP2', '口罩', '', 2, 2, 1, '非药品类')");
    // The context keeps only a pointer to this spec, so it has to live as long as the checks run.
    const VoucherFrame::VoucherTypeSpec spec = OpeningStockVoucher::spec();
    clsSuperData draft;
    // Selecting the spec's own column list gives the checks the fields they look up by name.
    draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = 'V'").arg(spec.line.columns.join(',')));
    VoucherFrame::PostingContext ctx;
    ctx.spec = &spec;
    ctx.djid = QStringLiteral("V");
    ctx.number = QStringLiteral("HPQC202306011");
    ctx.dateText = QStringLiteral("2023-06-01");
    ctx.keptDateTime = QStringLiteral("2023-06-01 09:30:00");
    // The two boxes that posting requires, warehouse and handler, keyed by box number; without
    // them the header check would refuse.
    ctx.boxes = {{2, QStringLiteral("一号库")}, {3, QStringLiteral("张三")}};
    ctx.networkId = QStringLiteral("N1");
    ctx.lines = draft.Rs().get();
    // The posted opening of these goods is in N2 and the context says N1, so the refusal can only
    // come from line b repeating line a.
    const auto refusal = VoucherFrame::VoucherPosting::check(ctx);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, QStringLiteral("口罩的期初数已在记录中！"));
    EXPECT_EQ(refusal->style, 64);
    // A quantity that comes to nothing in the base unit is refused too.
    exec("UPDATE warehouse_cg SET ph = 'x' || myid, shpsl = 0 WHERE myid = 'b'");
    draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = 'V'").arg(spec.line.columns.join(',')));
    // Fetched again after the reload, so that the context does not go on pointing at the earlier
    // recordset.
    ctx.lines = draft.Rs().get();
    EXPECT_EQ(VoucherFrame::VoucherPosting::check(ctx)->message, QStringLiteral("单位换算不正确，请检查！"));
}
