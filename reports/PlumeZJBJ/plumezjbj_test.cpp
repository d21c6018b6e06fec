// The alarm viewer: its two lists, the reload, expanding, printing only
// when no preview is open, and the acknowledgement at closing.

#include "frmzjbj.h"

#include "componentfixture.h"

#include "controls/FlexGrid/flexgrid.h"

#include "shell/KVTtimer/kvttimer.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

namespace {

// Runs the viewer against a real table with a fixed date and a hand-driven timer, so both the
// stamps and the reloads can be predicted.
struct AlarmViewerTest : ComponentFixture<frmZj_Bj>
{
    void SetUp() override
    {
        registerPlumeZJBJ();
        ComponentFixture::SetUp();
        // These hub messages are collected in said, where the tests look for the viewer's start
        // and end.
        recorded << QStringLiteral("Start") << QStringLiteral("Bye");
        // Acknowledged rows are expected with exactly this time, 2023-07-02 09:00:00.
        vb::setClock([] { return QDateTime(QDate(2023, 7, 2), QTime(9, 0)); });
        cn = ProcessConnection::get();
        // A1 and B1 are new, B1 with a blank for a tag and no unit, to cover trimming and Null. C1
        // is acknowledged. D1 with a foreign tag and E1 with a Null tag belong to neither list and
        // must never change.
        cn->Execute(QStringLiteral(
            "INSERT INTO Zj_BjRecord (bjrq, ckmc, hpbm, hpmc, hpdw, hpsl, bjss, bjxs, tag) VALUES "
            "('2023-07-01 10:00:00', '一库', 'A1', '阿莫西林', '盒', 5, 100, 10, ''), "
            "('2023-07-01 10:00:00', '本地仓库', 'B1', '板蓝根', NULL, 0, 0, 0, ' '), "
            "('2023-06-01 10:00:00', '所有仓库', 'C1', '感冒灵', '袋', 500, 100, 10, '已报警'), "
            "('2023-06-01 10:00:00', '一库', 'D1', '其他', '盒', 1, 100, 10, '别的'), "
            "('2023-06-01 10:00:00', '一库', 'E1', '无标', '盒', 1, 100, 10, NULL)"));
    }
    void TearDown() override
    {
        // The clock is global and would otherwise stay at the fixed time for later tests.
        vb::setClock({});
        ComponentFixture::TearDown();
    }
    // One entry per record as code|tag|time, sorted by code. A Null tag is written as null, so it
    // can be told from an empty one; an empty table gives an empty text.
    QString tags()
    {
        QStringList out;
        cn->forEachRow(QStringLiteral("SELECT hpbm, ifnull(tag, 'null'), bjrq FROM Zj_BjRecord ORDER BY hpbm"), {},
                       [&](const VariantList &r) {
                           out << r.at(0).toText() + '|' + r.at(1).toText() + '|' + r.at(2).toText();
                           return true;
                       });
        return out.join(';');
    }
    // A member, so it is in place before a test creates the form and its timer. Ticks come only
    // when a test advances it.
    KVTtimerSupport::ManualClock timers;
    std::shared_ptr<Connection> cn;
};

TEST_F(AlarmViewerTest, ListsByTagReloadsAndAcknowledgesWhenClosed)
{
    run(QStringLiteral(R"(
create PlumeZJBJ.clsZJBJ 窗体调用
window frmZj_Bj
expect-cell HFlexDat1 0 1 报警日期
expect-cell HFlexDat1 1 3 A1
expect-cell HFlexDat1 2 3 B1
expect-cell HFlexDat2 0 1 最近报警日期
expect-cell HFlexDat2 1 3 C1
expect-text cmdEdit 展开(&O)
)"));
    // The header counts as a row: two new records make 3, and the single old one makes 2 below.
    EXPECT_EQ(form()->findChild<FlexGrid *>(QStringLiteral("HFlexDat1"))->Rows(), 3);
    EXPECT_EQ(form()->findChild<FlexGrid *>(QStringLiteral("HFlexDat2"))->Rows(), 2);
    EXPECT_EQ(said.value(0).section('|', 0, 0), QStringLiteral("Start"));
    EXPECT_TRUE(said.value(0).endsWith(QStringLiteral("|库存报警")));

    // Expanding shows the old list below; once more collapses.
    const int collapsed = form()->height();
    EXPECT_EQ(collapsed, Units::twipsToPixels(frmZj_Bj::CollapsedTwips));
    run(QStringLiteral("click cmdEdit\nexpect-text cmdEdit 收敛(&O)"));
    EXPECT_EQ(form()->height(), Units::twipsToPixels(frmZj_Bj::ExpandedTwips));
    run(QStringLiteral("click cmdEdit\nexpect-text cmdEdit 展开(&O)"));
    EXPECT_EQ(form()->height(), collapsed);

    // The alarm program adds a record: the reload after 10 seconds shows it.
    // B1 changes after that reload: closing leaves it new.
    cn->Execute(QStringLiteral("INSERT INTO Zj_BjRecord (bjrq, ckmc, hpbm, hpmc, hpdw, hpsl, bjss, bjxs, tag) VALUES "
                               "('2023-07-01 11:00:00', '一库', 'F1', '新', '盒', 2, 100, 10, '')"));
    // Exactly one reload interval, so one tick is due.
    timers.advance(10000);
    run(QStringLiteral("expect-cell HFlexDat1 3 3 F1"));
    // The viewer still holds quantity 0 for B1, so its update, which compares every column, will
    // find no such row.
    cn->Execute(QStringLiteral("UPDATE Zj_BjRecord SET hpsl = 3 WHERE hpbm = 'B1'"));

    run(QStringLiteral("click CmdClose"));
    EXPECT_TRUE(formGone());
    // A1 and F1 carry the new tag and the time of closing. B1 keeps its blank tag and old time,
    // and C1, D1 and E1 are untouched.
    EXPECT_EQ(tags(), QStringLiteral("A1|已报警|2023-07-02 09:00:00;B1| |2023-07-01 10:00:00;"
                                     "C1|已报警|2023-06-01 10:00:00;D1|别的|2023-06-01 10:00:00;"
                                     "E1|null|2023-06-01 10:00:00;F1|已报警|2023-07-02 09:00:00"));
    EXPECT_TRUE(said.last().startsWith(QStringLiteral("Bye|5|")));
}

// With no records each grid has its header and the placeholder, hence 2 rows.
TEST_F(AlarmViewerTest, EmptyListsShowOneBlankRowAndExitWritesNothingForIt)
{
    cn->Execute(QStringLiteral("DELETE FROM Zj_BjRecord"));
    run(QStringLiteral("create PlumeZJBJ.clsZJBJ\nwindow frmZj_Bj\nexpect-cell HFlexDat1 1 3 \"\""));
    EXPECT_EQ(form()->findChild<FlexGrid *>(QStringLiteral("HFlexDat1"))->Rows(), 2);
    EXPECT_EQ(form()->findChild<FlexGrid *>(QStringLiteral("HFlexDat2"))->Rows(), 2);
    // Closes through the hub instead of the button; the acknowledgement has to stop at the
    // placeholder on this path too.
    run(QStringLiteral("say Exit No"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(tags(), QString());
}

TEST_F(AlarmViewerTest, PrintingWhileAPreviewIsOpenDoesNothing)
{
    run(QStringLiteral("create PlumeZJBJ.clsZJBJ\nwindow frmZj_Bj\nsys 24 -1\nclick cmdPrint1\nclick CmdPrint2"));
    EXPECT_TRUE(form()->isEnabled());
    EXPECT_FALSE(form()->isMinimized());
    // The timer keeps running.
    cn->Execute(QStringLiteral("DELETE FROM Zj_BjRecord WHERE hpbm = 'A1'"));
    // Had a refused click stopped the timer, A1 would still stand in row 1; after the reload B1
    // has moved up.
    timers.advance(10000);
    run(QStringLiteral("expect-cell HFlexDat1 1 3 B1\nsys 24"));
}

} // namespace
