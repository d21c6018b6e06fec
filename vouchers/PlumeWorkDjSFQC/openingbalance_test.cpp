// The opening receivables and payables voucher: the signed balance of a
// line, one opening line per partner in the network, posting, printing.
#include "openingbalancespec.h"

#include "vouchers/frame/moneytesting.h"
#include "vouchers/frame/voucherposting.h"

#include "print/PrintPanel/frmprint.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include <QApplication>

void registerPlumeWorkDjSFQC();

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjSFQC.clsWorkDjSFQC");

class OpeningBalanceTest : public MoneyVoucherScenario
{
protected:
    void SetUp() override { beginMoney(registerPlumeWorkDjSFQC); }

    void TearDown() override
    {
        if (QPointer<FrmPrint> p = preview()) {
            p->close();
            TestEnv::waitUntil([&] { return p.isNull(); });
        }
        MoneyVoucherScenario::TearDown();
    }

    static FrmPrint *preview()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<FrmPrint *>(w); p && p->isVisible())
                return p;
        return nullptr;
    }

    // A new voucher with its handler, on the line editor.
    void opened() { run(QStringLiteral("create %1\nwindow frmWorkDjsfqc\ntype txtdat_2 ZY1{Enter}\n").arg(ProgId)); }
};

} // namespace

TEST(OpeningBalanceRule, SignedBalanceAndItsBoxes)
{
    struct Case
    {
        const char *receivable, *payable;
        std::optional<double> stored;
        const char *shownReceivable, *shownPayable;
    } cases[] = {
        {"100", "", 100, "100", ""}, {"", "30", -30, "", "30"},  {"100", "30", 70, "70", ""},
        {"0", "50", -50, "", "50"},  {"", "", std::nullopt, "", ""}, {"1,234.50", "", 1234.5, "1234.5", ""},
        {"x", "", 0, "0", "0"},
    };
    for (const Case &c : cases) {
        const auto b = OpeningBalance::balance(QString::fromUtf8(c.receivable), QString::fromUtf8(c.payable));
        EXPECT_EQ(b, c.stored) << c.receivable << "/" << c.payable;
        const auto shown = OpeningBalance::shownBalance(b ? Variant(*b) : Variant::null());
        EXPECT_EQ(shown.first, QString::fromUtf8(c.shownReceivable)) << c.receivable << "/" << c.payable;
        EXPECT_EQ(shown.second, QString::fromUtf8(c.shownPayable)) << c.receivable << "/" << c.payable;
    }
}

// Lines take a partner once: not twice in the voucher, not when the
// network has its opening line posted (also from another unit); changing
// a line's amounts keeps its partner.
TEST_F(OpeningBalanceTest, APartnerOncePerNetwork)
{
    exec("INSERT INTO warehouse (djid, djlx, dwbm, dwmc, fkje, unitid, netid) VALUES "
         "('P', '应收应付期初数', 'DW2', '乙公司', 5, 'U2', 'N1')");
    opened();
    run(QStringLiteral("type txtdat_4 DW1{Enter}\nclick CmdAdd\nexpect-message 请输入金额！ 请注意 0\n"
                       "set txtdat_5 100\nclick CmdAdd\nexpect-no-message\n"
                       "click CmdAdd\nexpect-message 已有该单位的应收应付期初数记录！ 请注意 64\n"
                       "set txtdat_4 \"\"\ntype txtdat_4 乙公司{Enter}\nclick CmdAdd\n"
                       "expect-message 已有该单位的应收应付期初数记录！ 请注意 64\n"));
    ASSERT_EQ(form()->lines()->RecordCount(), 1);
    run(QStringLiteral("set txtdat_4 \"\"\ntype txtdat_4 DW1{Enter}\nset txtdat_5 0\nset txtdat_6 50\nclick CmdChange\n"
                       "expect-no-message\nexpect-text txtdat_5 \"\"\nexpect-text txtdat_6 50\n"));
    EXPECT_EQ(form()->lines()->value(QStringLiteral("fkje")).toNumber(), -50);
    EXPECT_EQ(form()->lines()->value(QStringLiteral("dwbm")).toText(), QStringLiteral("DW1"));
}

// The posted opening balances of the unit as every check reads them: in a
// stand-alone unit (empty NetworkId) the rows whose netid is Null or empty
// are its own; a unit is compared without case; another unit's rows are not.
TEST_F(OpeningBalanceTest, CheckdwReadsTheUnitsRowsAsEveryCheckDoes)
{
    exec("INSERT INTO warehouse (djid, djlx, dwbm, unitid, netid) VALUES "
         "('A', '应收应付期初数', 'DW1', 'U1', NULL), ('B', '应收应付期初数', 'DW2', 'U1', ''), "
         "('C', '应收应付期初数', 'DW3', 'U1', 'n1'), ('D', '应收应付期初数', 'DW4', 'U2', 'N2'), "
         "('E', '收款', 'DW5', 'U1', NULL)");
    struct Case
    {
        const char *code, *unit;
        int found;
    } cases[] = {
        {"DW1", "", 1}, {"DW2", "", 1}, {"DW3", "", 0}, {"DW5", "", 0}, {"dw1", "", 1},
        {"DW3", "N1", 1}, {"DW1", "N1", 0}, {"DW4", "N1", 0}, {"DW4", "n2", 1}, {"", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OpeningBalance::Checkdw(QString::fromUtf8(c.code), QString::fromUtf8(c.unit)), c.found)
            << c.code << " in " << c.unit;
    // The voucher refuses such a partner in a stand-alone unit too.
    hub->setSys(HubSys::NetworkId, QString());
    opened();
    run(QStringLiteral("type txtdat_4 DW1{Enter}\nset txtdat_5 100\nclick CmdAdd\n"
                       "expect-message 已有该单位的应收应付期初数记录！ 请注意 64\n"));
}

// New, kept, reopened, posted: one row per partner with its signed balance
// and the fixed account names; a partner posted meanwhile elsewhere stops
// the posting with nothing stored.
TEST_F(OpeningBalanceTest, PostsSignedBalancesOnce)
{
    opened();
    run(QStringLiteral("type txtdat_4 DW1{Enter}\nset txtdat_5 100\nset txtdat_6 30\nclick CmdAdd\n"
                       "set txtdat_4 \"\"\ntype txtdat_4 DW2{Enter}\nset txtdat_5 \"\"\nset txtdat_6 30\nclick CmdAdd\n"
                       "click CmdClose\n"));
    ASSERT_TRUE(formGone());
    const QString id = value(QStringLiteral("SELECT djid FROM warehouse_cg LIMIT 1"));
    exec("INSERT INTO warehouse (djid, djlx, dwbm, fkje, unitid, netid) VALUES ('P', '应收应付期初数', 'DW2', 1, 'U1', 'N1')");
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjsfqc\nexpect-text txtdat_2 张三\nanswer Yes\nclick cmdSave\n"
                       "expect-message 已有该单位的应收应付期初数记录！ 请注意 64\n"
                       "expect-query \"SELECT count(*) FROM warehouse WHERE djid = '%2'\" 0\n")
            .arg(ProgId, id));
    exec("DELETE FROM warehouse WHERE djid = 'P'");
    run(QStringLiteral("answer Yes\nclick cmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    run(QStringLiteral("expect-query \"SELECT dwbm, dwmc, fkje, kmzc, kmmc, djlx, zybm, djbm FROM warehouse ORDER BY dwbm\" "
                       "\"DW1|甲公司|70|资产合计|现金|应收应付期初数|ZY1|QCYSYDK202306011\" "
                       "\"DW2|乙公司|-30|资产合计|现金|应收应付期初数|ZY1|QCYSYDK202306011\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"));
    // Read-only, printed under its own key with the empty header pair.
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjsfqc\nexpect-enabled CmdAdd 0\nexpect-text txtdat_5 70\n"
                       "click cmdPrint\n")
            .arg(ProgId, id));
    FrmPrint *printed = preview();
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->state().documentType, QStringLiteral("期初应收应付"));
    EXPECT_EQ(printed->document().header,
              QStringList({QStringLiteral("单号："), QStringLiteral("QCYSYDK202306011"), QStringLiteral("日期："),
                           QStringLiteral("2023-06-01"), QStringLiteral("经手人："), QStringLiteral("张三"), QString(),
                           QString(), QStringLiteral("备注："), QString()}));
    EXPECT_EQ(printed->document().title2, QStringLiteral("本公司往来单位应收应付期初数"));
}

// Checked again inside the posting's transaction: a partner whose opening
// line was posted after the form's checks refuses the posting, nothing stored.
TEST_F(OpeningBalanceTest, ThePartnerCheckRunsInsideThePosting)
{
    exec("INSERT INTO warehouse_cg (djid, myid, dwbm, dwmc, fkje) VALUES ('Q', 'a', 'DW1', '甲公司', 5)");
    const VoucherFrame::VoucherTypeSpec spec = OpeningBalance::spec();
    clsSuperData draft;
    draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = 'Q'").arg(spec.line.columns.join(',')));
    VoucherFrame::PostingContext ctx;
    ctx.spec = &spec;
    ctx.djid = QStringLiteral("Q");
    ctx.number = QStringLiteral("QCYSYDK202306019");
    ctx.dateText = QStringLiteral("2023-06-01");
    ctx.keptDateTime = QStringLiteral("2023-06-01 08:00:00");
    ctx.networkId = QStringLiteral("N1");
    ctx.lines = draft.Rs().get();
    exec("INSERT INTO warehouse (djid, djlx, dwbm, unitid, netid) VALUES ('P', '应收应付期初数', 'DW1', 'U3', 'N1')");
    EXPECT_THROW(VoucherFrame::VoucherPosting::post(ctx, {}), VoucherFrame::PostingRefused);
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse\" 1\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 1\n"));
}
