// The maintenance record's window: the modes by tag, editing a line,
// posting (asked, once, never after Exit or Active during the question),
// the posted record read-only through the look-up's tag.

#include "frmzjyh.h"

#include "componentfixture.h"

#include "controls/JobRunner/jobrunner.h"
#include "core/Jobs/jobtesting.h"

#include "controls/FlexGrid/flexgrid.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

namespace {

// Opens the window on three purchased lots, for company U1 in network N1 at a fixed moment.
// `posted` and `value` look into the table directly, so a posting is checked apart from what the
// window shows.
struct MaintenanceTest : ComponentFixture<frmZj_yh>
{
    void SetUp() override
    {
        registerPlumeZJyh();
        ComponentFixture::SetUp();
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        hub->setSys(HubSys::NetworkName, QStringLiteral("总店"));
        hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
        // At this clock the lots below are 151, 120 and 31 days old; the first two are expected in
        // the list.
        vb::setClock([] { return QDateTime(QDate(2023, 6, 1), QTime(10, 0)); });
        cn = ProcessConnection::get();
        buy("A1", "阿莫西林", 10, "2023-01-01 10:00:00");
        buy("B1", "板蓝根", 4, "2023-02-01 10:00:00");
        buy("C1", "新到", 4, "2023-05-01 10:00:00"); // not yet due
    }
    void TearDown() override
    {
        vb::setClock({});
        ComponentFixture::TearDown();
    }
    // Buys a lot with its whole quantity still in stock. The lots share the batch, maker, expiry
    // and the place 架1, which the first box shows.
    void buy(const char *code, const char *name, double qty, const char *when)
    {
        cn->Execute(QStringLiteral("INSERT INTO warehouse (djlx, djid, netid, unitid, djrq, hpbm, hpmc, hpgg, ckmc, "
                                   "hpmaindw, hpsl, shpsl, ph, hpcd, hpyxq, ckdd) VALUES ('进货', 'P', 'N1', 'U1', ?, ?, "
                                   "?, '10mg', '一库', '盒', ?, ?, 'B7', '甲厂', '2024-12-31', '架1')"),
                    {QString::fromUtf8(when), QString::fromUtf8(code), QString::fromUtf8(name), qty, qty});
    }
    // Counts posted lines, not records: posting the two due lots gives 2.
    int posted() { return int(value("SELECT count(*) FROM warehouse WHERE djlx = '商品养护'").toNumber()); }
    // The first column of the first row; returning false stops the reading there. Null if the
    // query finds no row.
    Variant value(const QString &sql)
    {
        Variant v;
        cn->forEachRow(sql, {}, [&](const VariantList &r) {
            v = r.value(0);
            return false;
        });
        return v;
    }
    std::shared_ptr<Connection> cn;
};

// Row 2 is edited and the list is posted on the second asking, after a No that must leave the
// table alone. The blanks around 已查 are trimmed when the line is changed.
TEST_F(MaintenanceTest, EditsAndPostsTheDueLotsThenTheLookUpShowsThemReadOnly)
{
    run(QStringLiteral(R"(
create PlumeZJYH.clsZJYH 窗体调用
window frmZj_yh
expect-visible Ima 0
expect-enabled cmdPrint 1
expect-cell HFlexDat 1 1 1
expect-cell HFlexDat 1 3 阿莫西林
expect-cell HFlexDat 1 2 2023-06-01
expect-cell HFlexDat 2 3 板蓝根
expect-text TxtDat_0 架1
row HFlexDat 2
expect-text TxtDat_0 架1
set TxtDat_1 良好
set TxtDat_3 "  已查 "
click cmdChange
expect-cell HFlexDat 2 10 良好
expect-cell HFlexDat 2 17 已查
answer No
click cmdSave
expect-message 是否真的要过帐 请注意 4
)"));
    EXPECT_EQ(form()->findChild<FlexGrid *>(QStringLiteral("HFlexDat"))->Rows(), 3);
    EXPECT_EQ(posted(), 0);
    // Kept now, because the window is gone once the posting succeeds.
    const QString djid = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\nexpect-message 是否真的要过帐"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(posted(), 2);
    // Both lines carry the record's djid, but each needs a myid of its own.
    EXPECT_EQ(value("SELECT count(DISTINCT myid) FROM warehouse WHERE djlx = '商品养护' AND djid = '" + djid + "'")
                  .toNumber(),
              2);
    // Just the second line is looked at; it must hold both texts typed into the boxes.
    EXPECT_EQ(value("SELECT group_concat(hpxx || bz) FROM warehouse WHERE djlx = '商品养护' AND \"index\" = 2").toText(),
              QStringLiteral("良好已查"));

    // The program id is written in another letter case than the registered one and must still find
    // the window. The tag carries the djid of the record just posted.
    run(QStringLiteral("create PlumeZJyh.clsZJYH \"不可修改~%1\"\nwindow frmZj_yh\n"
                       "expect-visible Ima 1\nexpect-enabled cmdSave 0\nexpect-enabled cmdChange 0\n"
                       "expect-enabled cmdPrint 1\nexpect-cell HFlexDat 1 3 阿莫西林\nexpect-cell HFlexDat 2 10 良好")
            .arg(djid));
}

TEST_F(MaintenanceTest, TheDefaultStartIsReadOnlyAndEmpty)
{
    run(QStringLiteral(R"(
create PlumeZJYH.clsZJYH
window frmZj_yh
expect-visible Ima 1
expect-enabled cmdSave 0
expect-enabled cmdPrint 0
expect-cell HFlexDat 1 3 ""
)"));
    EXPECT_EQ(form()->findChild<FlexGrid *>(QStringLiteral("HFlexDat"))->Rows(), 2);
    // Active after the start menu asked for it: edit mode with the list.
    hub->SetStore(5, 0, QStringLiteral("窗体调用"));
    // The tag put into the store above is what the window reads on Active. The mode is set at
    // once, while the lines come from a worker and need the wait for idle.
    hub->Say(QString::fromLatin1(HubLabel::Active), form()->link()->hwnd(), QString(), QString());
    EXPECT_TRUE(form()->editMode());
    ASSERT_TRUE(JobTesting::idle());
    EXPECT_EQ(form()->lines().size(), 2);
}

// The label arrives while the question is open and the answer is Yes afterwards, so the posting
// must be stopped by the check that follows the answer.
TEST_F(MaintenanceTest, ExitOrActiveDuringTheQuestionNeverPosts)
{
    for (const char *label : {"Exit", "Active"}) {
        run(QStringLiteral("create PlumeZJYH.clsZJYH 窗体调用\nwindow frmZj_yh"));
        // Without lines the save returns before it asks, and the hook below would not run.
        ASSERT_TRUE(JobTesting::idle());
        const QString before = form()->djid();
        runner.answerer().onShown = [&](const ShownMessage &) {
            hub->Say(QString::fromUtf8(label), form()->link()->hwnd(), QString(), QString());
        };
        run(QStringLiteral("answer Yes\nclick cmdSave"));
        // The hook refers to this round's variables, so it must not outlive the round.
        runner.answerer().onShown = nullptr;
        EXPECT_EQ(posted(), 0) << label;
        if (QByteArray(label) == "Exit") {
            EXPECT_TRUE(formGone());
        } else {
            // Opened again afterwards under a new identity.
            EXPECT_NE(form()->djid(), before);
            ASSERT_TRUE(JobTesting::idle());
            EXPECT_EQ(form()->lines().size(), 2);
            // After Active the window lives on; it is deleted so that the next round or test
            // starts without it.
            delete form();
        }
    }
}

// The due lots are read on a worker: the window shows its headings and a
// bar meanwhile and posts nothing yet, an Active meanwhile starts the read
// again, and closing the window drops it.
TEST_F(MaintenanceTest, TheLotsAreReadOnAWorkerThatActiveRestartsAndClosingDrops)
{
    // With the workers held the list stays empty, so the click on save must end without a
    // question.
    JobTesting::Gate gate;
    ASSERT_TRUE(JobTesting::holdWorkers(gate));
    run(QStringLiteral("create PlumeZJYH.clsZJYH 窗体调用\nwindow frmZj_yh\nexpect-cell HFlexDat 0 3 品名\n"
                       "expect-visible JobProgress 1\nexpect-enabled cmdPrint 0\nclick cmdSave\nexpect-no-message\n"));
    EXPECT_TRUE(form()->jobs()->busy());
    const QString first = form()->djid();
    hub->SetStore(5, 0, QStringLiteral("窗体调用"));
    hub->Say(QString::fromLatin1(HubLabel::Active), form()->link()->hwnd(), QString(), QString());
    // A new djid is the sign that Active has opened the record again and started a second read.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return form()->djid() != first; }));
    EXPECT_EQ(Jobs::activeCount(), 6);   // the first read cancelled: it hands nothing back
    gate.open = true;
    ASSERT_TRUE(JobTesting::idle());
    // Two lines, not four: the second read replaces the list and the cancelled one adds nothing.
    EXPECT_EQ(form()->lines().size(), 2);
    run(QStringLiteral("expect-cell HFlexDat 1 3 阿莫西林\nexpect-visible JobProgress 0\n"));

    JobTesting::Gate again;
    ASSERT_TRUE(JobTesting::holdWorkers(again));
    hub->Say(QString::fromLatin1(HubLabel::Active), form()->link()->hwnd(), QString(), QString());
    // The close must come while a read is under way, so the test waits for it to start.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return form()->jobs()->busy(); }));
    run(QStringLiteral("click CmdClose\n"));
    EXPECT_TRUE(formGone());
    // The held workers finish after the window is gone; the dropped read must neither fail nor
    // post.
    again.open = true;
    EXPECT_TRUE(JobTesting::idle());
    EXPECT_EQ(posted(), 0);
}

// Eleven typed characters leave ten. Enter in the last box goes round to the first, shown by the y
// typed into whichever box has the focus.
TEST_F(MaintenanceTest, ABoxTakesTenCharactersAndEnterMovesOn)
{
    run(QStringLiteral(R"(
create PlumeZJYH.clsZJYH 窗体调用
window frmZj_yh
set TxtDat_0 ""
type TxtDat_0 12345678901
expect-text TxtDat_0 1234567890
set TxtDat_0 ""
type TxtDat_3 {Enter}
type . y
expect-text TxtDat_0 y
)"));
}

} // namespace
