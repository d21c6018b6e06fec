// The stocktake voucher end to end (real hub and database, driven through
// its named controls), and its posting headless: numbers, atomicity.
#include "stocktakespec.h"

#include "vouchers/frame/voucherposting.h"
#include "vouchers/frame/voucherscenario.h"

#include "common/vouchernumber.h"

#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QDialog>
#include <QThread>
#include <QTimer>

#include <cstdio>

void registerPlumeWorkDjPd();
void registerPlumeWorkDjHpQc();

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjPd.clsWorkDjPd");

void addDraft(const char *rows)
{
    ProcessConnection::get()->Execute(
        QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, hpbm, hpmc, ph, hpsl, shpsl, hpmaindw, hpyszl) VALUES %1")
            .arg(QString::fromUtf8(rows)));
}

// The posting context of the draft `djid` (its lines read into `draft`),
// checked and prepared as the window does before the transaction.
VoucherFrame::PostingContext prepared(const VoucherFrame::VoucherTypeSpec &spec, clsSuperData &draft, const char *djid,
                                      const char *dated)
{
    draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?").arg(spec.line.columns.join(',')),
                       {QString::fromUtf8(djid)});
    VoucherFrame::PostingContext ctx;
    ctx.spec = &spec;
    ctx.djid = QString::fromUtf8(djid);
    ctx.number = mOften::GetNextVoucherNumber(spec.prefix, spec.typeWord, QString::fromUtf8(dated));
    ctx.dateText = QString::fromUtf8(dated).left(10);
    ctx.keptDateTime = QString::fromUtf8(dated);
    ctx.boxes = {{2, QStringLiteral("一号库")}, {3, QStringLiteral("张三")}};
    ctx.companyId = QStringLiteral("U1");
    ctx.networkId = QStringLiteral("N1");
    ctx.lines = draft.Rs().get();
    EXPECT_FALSE(VoucherFrame::VoucherPosting::check(ctx));
    ctx.prepared = spec.hooks.prepare(ctx);
    return ctx;
}

class StocktakeVoucherTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjPd();
        registerPlumeWorkDjHpQc();
        VoucherScenario::SetUp();
        exec("UPDATE BaseHp SET HpSubDw = '1盒=10支' WHERE MyID = 'g1'"); // 10 支 to the 盒
        // 一号库 holds 阿莫西林 batch A: 2 盒 at 15 the 盒, batch B: 1 盒 at 20.
        exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid, netid, ckmc, hpbm, hpmc, ph, hpsl, shpsl, "
             "shpdj, hpje, hpmaindw, hpyxq) VALUES "
             "('J1', 'j1', '进货', 'WLJH202305011', '2023-05-01 10:00:00', 'U1', 'N1', '一号库', 'HP1', '阿莫西林', 'A', 2, 2, 15, 30, '盒', '2025-01-31'), "
             "('J1', 'j2', '进货', 'WLJH202305011', '2023-05-01 10:00:00', 'U1', 'N1', '一号库', 'HP1', '阿莫西林', 'B', 1, 1, 20, 20, '盒', NULL)");
        exec("INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, HpYsZl) VALUES ('g4', 'HP4', '坏换算', '盒', '0盒', '药品类')");
    }

    // A stocktake of 一号库 by 张三, its lines entered by `lines`, posted
    // headless through the stocktake's own hooks.
    VoucherFrame::Posted postHeadless(const char *djid, const char *dated, const char *rows)
    {
        addDraft(rows);
        const VoucherFrame::VoucherTypeSpec spec = StocktakeVoucher::spec();
        clsSuperData draft;
        const VoucherFrame::PostingContext ctx = prepared(spec, draft, djid, dated);
        return VoucherFrame::VoucherPosting::post(ctx, {});
    }
};

} // namespace

TEST_F(StocktakeVoucherTest, CountedLinesPostWithTheirLossAndSurplusVouchers)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjPd\nexpect-text txtdat_0 PD202306011\n"
                       "type txtdat_2 CK1{Enter}\ntype txtdat_3 ZY1{Enter}\n"
                       // Batch A counted 1 盒 (2 in the books).
                       "type txtdat_7 HP1{Enter}\nchoose ComboPh A\nset txtdat_8 1\nclick CmdAdd\n"
                       // Batch B counted 15 支 = 1.5 盒 (1 in the books).
                       "type txtdat_7 HP1{Enter}\nchoose ComboPh B\nchoose ComboDW 支\nset txtdat_8 15\nclick CmdAdd\n"
                       // 口罩 (no batch needed) counted 3, never bought: no price.
                       "type txtdat_7 HP2{Enter}\nset txtdat_8 3\nclick CmdAdd\n")
            .arg(ProgId));
    ASSERT_EQ(form()->lines()->RecordCount(), 3);
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"
                       "expect-message \"发现 '口罩' 未有入货记录，将删除该记录\" 请注意 0\n"));
    ASSERT_TRUE(formGone());
    // Net three times: loss, surplus, the stocktake.
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said.at(2), QStringLiteral("Net|1|warehouse|") + id);
    const QString loss = said.at(0).section('|', 3), surplus = said.at(1).section('|', 3);
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, ckmc, zymc, ph, hpdw, hpsl, shpsl, hpdj, hpje, coalesce(hpyxq, '-'), djrq "
                       "FROM warehouse WHERE djid = '%1'\" \"盘点报损|PDBS202306011|一号库|张三|A|盒|1|1|15|15|2025-01-31|2023-06-01 09:30:00\"\n"
                       "expect-query \"SELECT djlx, djbm, ph, hpsl, hpdj, hpje, coalesce(hpyxq, '-') FROM warehouse WHERE djid = '%2'\" "
                       "\"盘点报溢|PDBY202306011|B|0.5|20|10|-\"\n"
                       "expect-query \"SELECT count(*), sum(shpsl) FROM warehouse WHERE djid = '%3' AND djlx = '盘点'\" \"3|5.5\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(loss, surplus, id));
    // The posted stocktake opens read-only.
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjPd\nexpect-visible Ima 1\nexpect-enabled cmdSave 0\n"
                       "expect-text txtdat_2 一号库\nclose\n")
            .arg(ProgId, id));
}

TEST_F(StocktakeVoucherTest, RefusalsOfLinesAndPosting)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjPd\n"
                       "click cmdSave\nexpect-message 请选择仓库！ 请注意 0\n"
                       "type txtdat_2 CK1{Enter}\ntype txtdat_3 ZY1{Enter}\n"
                       "click cmdSave\nexpect-message 请录入原始数据！ 请注意 0\n"
                       // No batch in stock for 人参: refused at Add.
                       "type txtdat_7 HP3{Enter}\nset txtdat_8 1\nclick CmdAdd\n"
                       "expect-message 生产批号(中药自定义号)不能为空！ 请注意！ 64\n"
                       // A unit that comes to nothing in the base unit.
                       "type txtdat_7 HP4{Enter}\nset ComboPh X\nset txtdat_8 1\nclick CmdAdd\n"
                       "expect-message 单位换算不正确，请检查！ 请注意 0\n")
            .arg(ProgId));
    // Two picked goods take each its own first batch in stock; the same key
    // twice is refused at posting (it would double the adjustment).
    run(QStringLiteral("say Select %1 hp g1~g1\n").arg(hwnd()));
    Recordset *rs = form()->lines();
    ASSERT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    EXPECT_EQ(rs->value(QStringLiteral("ph")).toText(), QStringLiteral("A"));
    run(QStringLiteral("click cmdSave\nexpect-message 药品重复，请重新输入！ 请注意 0\n"
                       "set txtdat_0 \"\"\nclick cmdSave\nexpect-message 请录入单号！\nexpect-text txtdat_0 PD202306011\n"
                       "close\n"));
}

TEST_F(StocktakeVoucherTest, AutomaticNumbersAreTodaysAndNeverShared)
{
    // A loss voucher entered by hand today holds PDBS202306011.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid, netid) VALUES "
         "('H', 'h', '盘点报损', 'PDBS202306011', '2023-06-01 08:00:00', 'U1', 'N1')");
    const auto first = postHeadless("S1", "2023-05-20 10:00:00", "('S1', 's1', '盘点', 'HP1', '阿莫西林', 'A', 1, 1, '盒', '药品类')");
    const auto second = postHeadless("S2", "2023-05-21 10:00:00", "('S2', 's2', '盘点', 'HP1', '阿莫西林', 'B', 0, 0, '盒', '药品类')");
    ASSERT_EQ(first.extraIds.size(), 2);
    ASSERT_EQ(second.extraIds.size(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT djbm || ' ' || djrq FROM warehouse WHERE djid = '%1'").arg(first.extraIds.at(0))),
              QStringLiteral("PDBS202306012 2023-05-20 10:00:00"));
    EXPECT_EQ(value(QStringLiteral("SELECT djbm FROM warehouse WHERE djid = '%1'").arg(second.extraIds.at(0))),
              QStringLiteral("PDBS202306013"));
    // A stocktake without differences writes no automatic row but names both vouchers.
    const auto none = postHeadless("S3", "2023-06-01 10:00:00", "('S3', 's3', '盘点', 'HP1', '阿莫西林', 'A', 1, 1, '盒', '药品类')");
    ASSERT_EQ(none.extraIds.size(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid IN ('%1', '%2')")
                        .arg(none.extraIds.at(0), none.extraIds.at(1))),
              QStringLiteral("0"));
}

TEST_F(StocktakeVoucherTest, AFailedWriteLeavesNothingAndKeepsTheDraft)
{
    exec("CREATE TRIGGER t BEFORE INSERT ON warehouse WHEN NEW.djlx = '盘点报损' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The loss voucher is the last write: the stocktake's rows and the
    // draft's deletion before it roll back with it.
    EXPECT_THROW(postHeadless("S1", "2023-06-01 10:00:00", "('S1', 's1', '盘点', 'HP1', '阿莫西林', 'A', 0, 0, '盒', '药品类')"),
                 DataError);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse WHERE djlx IN ('盘点', '盘点报损')")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = 'S1'")), QStringLiteral("1"));
}

TEST_F(StocktakeVoucherTest, ABackDatedStocktakeThroughTheCalendar)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjPd\nexpect-text txtdat_0 PD202306011\n"
                       "click cmdDate\nset MonthViewRq 2023-05-20\nexpect-text txtdat_1 2023-05-20\n"
                       "expect-text txtdat_0 PD202305201\n"
                       "type txtdat_2 CK1{Enter}\ntype txtdat_3 ZY1{Enter}\n"
                       "type txtdat_7 HP1{Enter}\nchoose ComboPh A\nset txtdat_8 1\nclick CmdAdd\n"
                       "answer Yes\nclick cmdSave\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    ASSERT_EQ(said.size(), 3);
    // The stocktake and its loss voucher bear the chosen day; the loss
    // voucher's number is one of today's.
    run(QStringLiteral("expect-query \"SELECT djlx, djbm, substr(djrq, 1, 10), hpsl FROM warehouse WHERE djid = '%1'\" "
                       "\"盘点报损|PDBS202306011|2023-05-20|1\"\n"
                       "expect-query \"SELECT djbm, substr(djrq, 1, 10) FROM warehouse WHERE djid = '%2'\" "
                       "\"PD202305201|2023-05-20\"\n")
            .arg(said.at(0).section('|', 3), said.at(2).section('|', 3)));
}

// Opening lines as the opening stock voucher posts them (the base quantity
// unsigned, the sign in the quantity): 5 at 2.00 in one network, −2 at 4.00
// in another of the company, price a surplus at (10 − 8) / (5 − 2).
TEST_F(StocktakeVoucherTest, OpeningLinesPriceWithTheirSign)
{
    const QString opening = QStringLiteral("PlumeWorkDjHpQc.clsWorkDjHpQc");
    const auto open = [&](const char *warehouse, const char *quantity, const char *price) {
        run(QStringLiteral("create %1\nwindow FrmWorkDjHpQc\ntype txtdat_2 %2{Enter}\ntype txtdat_3 ZY1{Enter}\n"
                           "type txtdat_7 HP1{Enter}\nset txtdat_8 \"\"\ntype txtdat_8 %3\nset txtdat_9 %4\n"
                           "set txtdat_10 P\nclick CmdAdd\nanswer Yes\nclick cmdSave\n")
                .arg(opening, QString::fromLatin1(warehouse), QString::fromLatin1(quantity),
                     QString::fromLatin1(price)));
        ASSERT_TRUE(formGone());
    };
    open("CK1", "5", "2");
    hub->setSys(HubSys::NetworkId, QStringLiteral("N2"));
    open("CK2", "-2", "4");
    hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(x, ' ') FROM (SELECT printf('%g/%g', hpsl, shpsl) AS x FROM warehouse WHERE ph = 'P' ORDER BY hpsl DESC)")),
              QStringLiteral("5/5 -2/2"));
    // 一号库 holds 5 of batch P; 6 counted.
    const auto posted = postHeadless("S1", "2023-06-02 10:00:00",
                                     "('S1', 's1', '盘点', 'HP1', '阿莫西林', 'P', 6, 6, '盒', '药品类')");
    ASSERT_EQ(posted.extraIds.size(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT printf('%g|%g', hpsl, hpdj) FROM warehouse WHERE djid = '%1'").arg(posted.extraIds.at(1))),
              QStringLiteral("1|0.667"));
}

// The posting is long work: its checks wait for a worker while the window
// paints behind a modal dialog, then the confirmation, the plan and the
// transaction follow; closing the window while it waits drops it and keeps
// the draft.
TEST_F(StocktakeVoucherTest, ThePostingRunsOnWorkersBehindAModalDialog)
{
    const QString enter = QStringLiteral("create %1\nwindow frmWorkDjPd\ntype txtdat_2 CK1{Enter}\ntype txtdat_3 ZY1{Enter}\n"
                                         "type txtdat_7 HP1{Enter}\nchoose ComboPh A\nset txtdat_8 1\nclick CmdAdd\n")
                              .arg(ProgId);
    run(enter);
    const QString id = form()->djid();
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    run("answer Yes\nclick cmdSave\n");
    ASSERT_TRUE(form()->jobs());
    EXPECT_TRUE(form()->jobs()->busy());
    EXPECT_EQ(Jobs::activeCount(), 5);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return form()->jobs()->dialog() && form()->jobs()->dialog()->isVisible(); }));
    EXPECT_TRUE(form()->jobs()->dialog()->isModal());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    EXPECT_TRUE(TestEnv::waitUntil([&] { return ticks >= 5; }));   // the painting thread goes on
    gate.open = true;
    run(QStringLiteral("expect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
    ASSERT_TRUE(formGone());
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = '%1'").arg(id)), QStringLiteral("1"));
    EXPECT_EQ(said.size(), 3);

    // Closed while its checks wait: nothing is posted, the draft stays.
    run(enter);
    const QString second = form()->djid();
    JobTesting::Gate again;
    ASSERT_TRUE(JobTesting::holdWorkers(again));
    run("click cmdSave\n");
    ASSERT_TRUE(form()->jobs()->busy());
    form()->closeForm();
    ASSERT_TRUE(formGone());
    again.open = true;
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = '%1'").arg(second)), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1'").arg(second)), QStringLiteral("1"));
    EXPECT_FALSE(ProcessConnection::get()->anyTransactionOpen());
}

// Exit arriving while the posting's transaction waits for a worker: the
// window lets it end before it closes, as when the posting ran on the
// painting thread. Nothing asks to drop the draft, the posting commits.
TEST_F(StocktakeVoucherTest, ExitWhileThePostingWritesLetsItEndAndAsksNothing)
{
    static JobTesting::Gate *held = nullptr;
    JobTesting::Gate gate;
    held = &gate;
    VoucherFrame::VoucherTypeSpec spec = StocktakeVoucher::spec();
    // Right before the write job starts: every worker held.
    spec.hooks.tellPrepared = [tell = spec.hooks.tellPrepared](const VoucherFrame::PostingContext &ctx) {
        if (tell)
            tell(ctx);
        ASSERT_TRUE(JobTesting::holdWorkers(*held));
    };
    registerForm<VoucherFrame::VoucherForm>(QStringLiteral("Test.HeldStocktake"), spec);
    run(QStringLiteral("create Test.HeldStocktake\nwindow frmWorkDjPd\ntype txtdat_2 CK1{Enter}\ntype txtdat_3 ZY1{Enter}\n"
                       "type txtdat_7 HP1{Enter}\nchoose ComboPh A\nset txtdat_8 1\nclick CmdAdd\n"
                       "answer Yes\nclick cmdSave\n"
                       "expect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
    const QString id = form()->djid();
    ASSERT_TRUE(TestEnv::waitUntil([] { return ProcessConnection::get()->claimed(); }));
    QTimer::singleShot(50, [&gate] { gate.open = true; });
    ASSERT_TRUE(hub->Say(QString::fromLatin1(HubLabel::Exit), Variant(2), Variant(QStringLiteral("Exit"))));
    ASSERT_TRUE(formGone());
    ASSERT_TRUE(JobTesting::idle());
    run("expect-no-message\n");
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = '%1'").arg(id)), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1'").arg(id)), QStringLiteral("0"));
    EXPECT_FALSE(ProcessConnection::get()->anyTransactionOpen());
}

// The child of the next test: the stocktake's posting as the window runs it
// (a write job), stopped once every row is written and the draft deleted,
// before the commit, waiting to be killed.
TEST(StocktakeChild, PostUntilKilled)
{
    if (!JobTesting::childHome())
        GTEST_SKIP() << "started by StocktakeVoucherTest.APostingKilledHalfWayLeavesTheDatabaseAsBefore";
    VoucherFrame::VoucherTypeSpec spec = StocktakeVoucher::spec();
    spec.hooks.extraRows = [write = spec.hooks.extraRows](Transaction &tx, const VoucherFrame::PostingContext &ctx) {
        const QStringList ids = write(tx, ctx);
        std::printf("HALF\n");
        std::fflush(stdout);
        for (;;)
            QThread::msleep(10);
        return ids;
    };
    clsSuperData draft;
    const VoucherFrame::PostingContext ctx = prepared(spec, draft, "S1", "2023-06-01 10:00:00");
    Jobs::start(
        Jobs::Kind::Write, nullptr, [ctx](Jobs::Context &) { return VoucherFrame::VoucherPosting::post(ctx, {}).djid; },
        [](const QString &) {});
    TestEnv::waitUntil([] { return false; }, 60000);
}

TEST_F(StocktakeVoucherTest, APostingKilledHalfWayLeavesTheDatabaseAsBefore)
{
    addDraft("('S1', 's1', '盘点', 'HP1', '阿莫西林', 'A', 0, 0, '盒', '药品类')");
    const QString before = value(QStringLiteral("SELECT count(*) || ' ' || sum(shpsl) FROM warehouse"));
    QByteArray out;
    ASSERT_TRUE(JobTesting::killChildWhenItSays(QStringLiteral("StocktakeChild.PostUntilKilled"), "HALF", &out))
        << out.constData();

    ProcessConnection::resetForTests();
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) || ' ' || sum(shpsl) FROM warehouse")), before);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = 'S1'")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));
}
