// The accounting voucher on the grid voucher frame, with the real hub and
// database: what the frame does for every grid voucher (closing, posting,
// pickers, read-only, printing) and the voucher's own balance.
#include "vouchers/GridVoucherFrame/gridvouchertesting.h"

#include "controls/KVTbutton/buttoncore.h"
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/printhost.h"

#include "platform/messagebox.h"

#include <QLabel>

// Drives the accounting voucher's window through text scripts, against a database holding drafts
// in warehouse_cg and posted vouchers in warehouse. Tests put rows straight into these tables,
// open a voucher by the tag of the create command, press its buttons, and then check messages,
// window state and the rows left behind. The fixture registers the form before a test starts and
// closes a print preview left open at the end. What the voucher announces is collected in `said`,
// which shows the calls to pickers and the news of a posting. Before a voucher is opened a second
// time, the tests wait with formGone() for the first window to go.
void registerPlumeWorkDjJzpz();

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjJzpz.ClsWorkDjJzpz");

// Adds three things to the grid voucher fixture: the registration of this form, ready-made account
// lines, and access to the print preview, which is a top-level window of its own and not a child
// of the form.
class AccountingVoucherTest : public GridVoucherTest
{
protected:
    void SetUp() override
    {
        GridVoucherTest::SetUp();
        registerPlumeWorkDjJzpz();
    }

    // A test that stops at a failed assertion can leave the preview open. It is closed before the
    // base fixture is taken down, so that it doesn't reach into the next test.
    void TearDown() override
    {
        // The QPointer turns null when the window object is destroyed, so the wait covers its
        // destruction and not just its hiding.
        if (QPointer<FrmPrint> p = preview()) {
            p->close();
            TestEnv::waitUntil([&] { return p.isNull(); });
        }
        GridVoucherTest::TearDown();
    }

    // A draft line of voucher `djid` with a handler; Null where a value is
    // Empty.
    static void draftLine(const QString &djid, const QString &myid, const Variant &general, const Variant &detail,
                          const Variant &debit, const Variant &credit, const QString &table = QStringLiteral("warehouse_cg"))
    {
        // The table name goes in through arg() because SQL can't bind a name as a parameter.
        // `general` is bound twice, to zcbm and zckmmc, so the general account and the second
        // level are equal here. The number is JZPZ-D whatever the voucher, so tests that need
        // distinct numbers type their own.
        exec(QStringLiteral("INSERT INTO %1 (djid, myid, djlx, djbm, djrq, zybm, zymc, bz, hpxx, zcbm, zckmmc, zcmc, fkje, fyje) "
                            "VALUES (?, ?, '记帐凭证', 'JZPZ-D', '2023-05-20 08:00:00', 'ZY1', '张三', '草稿', '摘要', ?, ?, ?, ?, ?)")
                 .arg(table),
             {djid, myid, general.isEmpty() ? Variant::null() : general, general.isEmpty() ? Variant::null() : general,
              detail.isEmpty() ? Variant::null() : detail, debit.isEmpty() ? Variant::null() : debit,
              credit.isEmpty() ? Variant::null() : credit});
    }

    // Hidden print windows are passed over, so the result is a preview the user could see, or
    // nullptr when there is none.
    static FrmPrint *preview()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
};

} // namespace

TEST_F(AccountingVoucherTest, ClosingStoresTheDraftAlsoOfAnUntouchedVoucher)
{
    // The number is made of the prefix JZPZ, the day 20230601 and the running number 1. Though
    // nothing was typed, one row with a Null detail account is stored, and it already carries the
    // unit and the net.
    run(QStringLiteral("create %1 窗体调用\nwindow FrmJzpz\nexpect-text txtdat_0 JZPZ202306011\n"
                       "expect-text txtdat_1 2023-06-01\nexpect-visible Ima 0\nclick cmdClose\n"
                       "expect-query \"SELECT count(*), djlx, djbm, djrq, unit, unitid, netid, netmc, coalesce(zcmc, 'Null'), "
                       "length(myid) > 8 FROM warehouse_cg\" \"1|记帐凭证|JZPZ202306011|2023-06-01 09:30:00|本公司|U1|N1|总部|Null|1\"\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    QString djid;
    // The table holds a single row at this point, so the value read is the identity of the draft
    // just closed.
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT djid FROM warehouse_cg"), {}, [&](const VariantList &row) {
        djid = row.at(0).toText();
        return false;
    });
    // Reopened from the draft list: its header; Exit stores it as a close does.
    run(QStringLiteral("create %1 ~%2\nwindow FrmJzpz\nexpect-text txtdat_0 JZPZ202306011\n"
                       "type txtdat_3 备注一\nsay Exit\n"
                       "expect-query \"SELECT count(*), bz FROM warehouse_cg\" \"1|备注一\"\n")
            .arg(ProgId, djid));
    ASSERT_TRUE(formGone());
    // A draft identity without rows, and a tag of three parts, open a new
    // voucher under a new identity.
    for (const QString &tag : {QStringLiteral("~gone"), QStringLiteral("a~b~c")}) {
        run(QStringLiteral("create %1 %2\nwindow FrmJzpz\nclick cmdClose\n").arg(ProgId, tag));
        ASSERT_TRUE(formGone());
    }
    // Three rows are the first draft and one from each pass of the loop. In SQLite an IN test
    // yields 0 or 1, so the sum counts rows that took their identity from a tag or were left with
    // an empty one; it must be 0.
    run(QStringLiteral("expect-query \"SELECT count(*), count(DISTINCT djid), sum(djid IN ('gone', 'b', 'c', '')) "
                       "FROM warehouse_cg\" 3|3|0\n"));
}

TEST_F(AccountingVoucherTest, PostingChecksComeInOrder)
{
    // This posted voucher already has number 1 of the day, which is why the new voucher below is
    // offered JZPZ202306012. It also serves as the duplicate.
    exec(QStringLiteral("INSERT INTO warehouse (djid, djlx, djbm, djrq, unitid) VALUES "
                        "('P', '记帐凭证', 'JZPZ202306011', '2023-06-01 08:00:00', 'U1')"));
    exec(QStringLiteral("INSERT INTO warehouse_cg (djid, djlx, djbm) VALUES ('Q', '记帐凭证', 'JZPZ-ONLY-DRAFT')"));
    // A new voucher: an empty number is refilled for the date's day and
    // needs a second press; a number only a draft bears is no duplicate.
    run(QStringLiteral("create %1 窗体调用\nwindow FrmJzpz\nexpect-text txtdat_0 JZPZ202306012\n").arg(ProgId));
    // A press reports only the first check that fails, so mending one fault at a time reveals the
    // order: number present, number unique, handler chosen, lines complete.
    run(QStringLiteral("set txtdat_0 \"\"\nclick CmdSave\nexpect-message 请录入单号！ 请注意 0\n"
                       "expect-text txtdat_0 JZPZ202306012\n"
                       "set txtdat_0 JZPZ202306011\nclick CmdSave\nexpect-message 单据编号重复,请重新输入 请注意 0\n"
                       "set txtdat_0 JZPZ-ONLY-DRAFT\nclick CmdSave\nexpect-message 请选择经手人！ 请注意 0\n"
                       "say Select %1 basezy ZY1~张三\nexpect-text txtdat_2 张三\n"
                       // The untouched blank line (Null accounts) fails completeness.
                       "click CmdSave\nexpect-message 数据不完整,不能过帐,请重新检查 请注意 0\nexpect-no-message\n")
            .arg(hwnd()));
    // The month-end lock: a voucher dated at or before the unit's newest
    // closing is refused and the calendar opens.
    exec(QStringLiteral("INSERT INTO warehouse (djid, djlx, djbm, djrq, unitid, netid) VALUES "
                        "('C', '物流月结', '', '2023-06-01 10:00:00', 'U1', 'N1')"));
    // The voucher is dated 2023-06-01 and the closing stands at 10:00 that day, so the voucher
    // falls within the closed period. The lock answers before the completeness check. Moved to
    // 2023-06-02, the same voucher gets past the lock and fails on its blank line again.
    run(QStringLiteral("click CmdSave\nexpect-message 在这个日期之前已经做了月结，请选择另一个日期 请注意 0\n"
                       "expect-visible MonthView1 1\nset MonthView1 2023-06-02\nexpect-text txtdat_1 2023-06-02\n"
                       "click CmdSave\nexpect-message 数据不完整,不能过帐,请重新检查\nclick cmdClose\n"));
    ASSERT_TRUE(formGone());
    // The drafts below are dated 2023-05-20. With the closing still in place they would be stopped
    // by the lock and not reach the checks meant here.
    exec(QStringLiteral("DELETE FROM warehouse WHERE djid = 'C'"));

    // A draft whose only line has an empty detail account has no lines;
    // an unbalanced one is refused; a balanced one is asked about.
    draftLine("E", "e1", QStringLiteral("资产"), QString(), 1.0, 1.0);
    // Debit 0.1 against credit 0.31 leaves a difference of 0.21, so voucher U must be refused.
    draftLine("U", "u1", QStringLiteral("资产"), QStringLiteral("现金"), 0.1, Variant());
    draftLine("U", "u2", QStringLiteral("负债"), QStringLiteral("应付"), Variant(), 0.31);
    // As binary doubles 0.1 + 0.2 gives 0.30000000000000004, which is not equal to 0.3. Voucher B
    // therefore passes only if the balance check doesn't compare raw double sums.
    draftLine("B", "b1", QStringLiteral("资产"), QStringLiteral("现金"), 0.1, Variant());
    draftLine("B", "b2", QStringLiteral("资产"), QStringLiteral("现金"), 0.2, Variant());
    draftLine("B", "b3", QStringLiteral("负债"), QStringLiteral("应付"), Variant(), 0.3);
    // Voucher E has equal amounts, yet is told to enter data: a line without its key column zcmc
    // doesn't count as a line. The doubled backslashes leave \r\n as plain characters in the
    // script text.
    const struct
    {
        const char *djid, *message, *title;
        int style;
    } drafts[] = {{"E", "请录入原始数据！", "请注意", 0},
                  {"U", "本凭证借贷不平衡,请重新检查", "请注意", 0},
                  {"B", "即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！", "请确认", 36}};
    for (const auto &d : drafts) {
        // Typing JZPZ-E, JZPZ-U and JZPZ-B replaces the number the drafts share. The first arg()
        // call fills %1 to %4 in one pass and takes only strings, so the integer style follows in
        // a call of its own and lands in %5. The answer No keeps the balanced voucher B from being
        // posted.
        run(QStringLiteral("create %1 ~%2\nwindow FrmJzpz\nset txtdat_0 JZPZ-%2\nanswer No\nclick CmdSave\n"
                           "expect-message \"%3\" %4 %5\nexpect-no-message\nclick cmdClose\n")
                .arg(ProgId, QString::fromLatin1(d.djid), QString::fromUtf8(d.message), QString::fromUtf8(d.title))
                .arg(d.style));
        ASSERT_TRUE(formGone());
    }
    // The one row is voucher P from the start of the test; none of the three drafts reached the
    // ledger.
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse WHERE djlx = '记帐凭证'\" 1\n"));
}

TEST_F(AccountingVoucherTest, PostingMovesTheLinesAndAnnouncesAfterwards)
{
    draftLine("D", "d1", QStringLiteral("资产"), QStringLiteral("现金"), 100.0, Variant());
    draftLine("D", "d2", QStringLiteral("负债"), QStringLiteral("应付"), Variant(), 100.0);
    // Stays at -1 if Net is never announced. A value of 0 or 1 would mean that it went out before
    // both lines were in the ledger.
    int postedAtNet = -1;
    // Runs at the moment of the announcement, so the count shows what a listener would find in the
    // ledger right then.
    onSaid = [&](const QString &label) {
        if (HubLabel::is(label, HubLabel::Net)) {
            clsSuperData sd;
            sd.SetData(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = 'D'"));
            postedAtNet = sd.Rs()->value(0).toInt32();
        }
    };
    run(QStringLiteral("create %1 ~D\nwindow FrmJzpz\nexpect-text txtdat_0 JZPZ-D\nexpect-text txtdat_1 2023-05-20\n"
                       "expect-text txtdat_2 张三\nexpect-text txtdat_3 草稿\nset txtdat_0 JZPZ202306011\n"
                       "answer Yes\nclick CmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    // Comparing the whole list also proves that nothing else was announced. The label names the
    // table and the identity of the posted voucher.
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|D")});
    EXPECT_EQ(postedAtNet, 2) << "Net is said after the commit";
    // The lines keep their myid and the draft's date of 2023-05-20, and take the newly typed
    // number. Unit and net, which the draft rows lacked, are filled in by posting, and an amount
    // that was Null stays Null.
    run(QStringLiteral(
        "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
        "expect-query \"SELECT myid, djlx, djbm, djrq, zybm, zymc, bz, unit, unitid, netid, zcbm, zcmc, coalesce(fkje, 'Null'), coalesce(fyje, 'Null') "
        "FROM warehouse ORDER BY myid\" "
        "\"d1|记帐凭证|JZPZ202306011|2023-05-20 08:00:00|ZY1|张三|草稿|本公司|U1|N1|资产|现金|100|Null\" "
        "\"d2|记帐凭证|JZPZ202306011|2023-05-20 08:00:00|ZY1|张三|草稿|本公司|U1|N1|负债|应付|Null|100\"\n"));
}

TEST_F(AccountingVoucherTest, AFailedPostingKeepsTheDraftAndTheForm)
{
    // A single line with 100 on both sides balances by itself, so the posting gets past the checks
    // and fails only in the database.
    draftLine("D", "d1", QStringLiteral("资产"), QStringLiteral("现金"), 100.0, 100.0);
    // Posting has to remove the draft rows, and this trigger aborts that delete. The ledger must
    // then be empty as well: a line left there beside its draft would be posted twice by the
    // second press.
    exec(QStringLiteral("CREATE TRIGGER keep_drafts BEFORE DELETE ON warehouse_cg BEGIN SELECT RAISE(ABORT, 'drafts locked'); END"));
    run(QStringLiteral("create %1 ~D\nwindow FrmJzpz\nanswer Yes\nclick CmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\"\n")
            .arg(ProgId));
    // The first message is the question before posting and the second the failure, hence the count
    // of 2 and index 1.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return runner.answerer().count() >= 2; }));
    const ShownMessage failure = runner.answerer().shown().at(1);
    EXPECT_EQ(failure.title, QStringLiteral("请注意"));
    EXPECT_EQ(failure.style, MsgStyle::Exclamation);
    run(QStringLiteral("skip-messages\nexpect-window FrmJzpz 1\n"
                       "expect-query \"SELECT count(*) FROM warehouse\" 0\n"
                       "expect-query \"SELECT count(*), fkje FROM warehouse_cg\" 1|100\n"));
    // A failed posting must not be announced, since listeners would look for a voucher that isn't
    // in the ledger.
    EXPECT_TRUE(said.isEmpty());
    ASSERT_NE(form()->lines(), nullptr);
    EXPECT_EQ(form()->lines()->RecordCount(), 1);
    // Mended, the second press posts.
    exec(QStringLiteral("DROP TRIGGER keep_drafts"));
    run(QStringLiteral("answer Yes\nclick CmdSave\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse\" 1\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"));
}

// A draft that cannot be stored at closing keeps the window and its lines
// until the fault is mended (or the user drops it); an Exit tries again.
TEST_F(AccountingVoucherTest, AFailedSaveAtClosingKeepsTheVoucher)
{
    // The row is stored without a credit amount, so the 40 typed below can reach the table only by
    // an update, which the trigger blocks.
    draftLine("D", "d1", QStringLiteral("资产"), QStringLiteral("现金"), 100.0, Variant());
    run(QStringLiteral("create %1 ~D\nwindow FrmJzpz\n").arg(ProgId));
    ASSERT_TRUE(typeInto(1, QStringLiteral("fyje"), QStringLiteral("40")));
    exec(QStringLiteral("CREATE TRIGGER t BEFORE UPDATE ON warehouse_cg BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    // The message carries the trigger's own text and asks whether to give the voucher up. With No
    // the window stays, and the table still has Null where the grid shows 40.
    run(QStringLiteral("answer No\nclick cmdClose\n"
                       "expect-message \"数据库操作失败：磁盘已满\\r\\n\\r\\n这张单据没有保存。要放弃它吗？\" 请注意 308\n"
                       "expect-window FrmJzpz 1\nexpect-query \"SELECT coalesce(fyje, 'Null') FROM warehouse_cg\" Null\n"));
    ASSERT_NE(form()->lines(), nullptr);
    EXPECT_EQ(grid()->TextMatrix(1, Variant(QStringLiteral("fyje"))), QStringLiteral("40"));
    // Closing the window itself must be held back in the same way as pressing the close button.
    run(QStringLiteral("answer No\nclose FrmJzpz\nskip-messages\nexpect-window FrmJzpz 1\n"));
    exec(QStringLiteral("DROP TRIGGER t"));
    run(QStringLiteral("click cmdClose\nexpect-query \"SELECT fyje FROM warehouse_cg\" 40\n"));
    ASSERT_TRUE(formGone());
    // Exit: No tries again; mended meanwhile, the draft is stored.
    run(QStringLiteral("create %1 ~D\nwindow FrmJzpz\ntype txtdat_3 备注二\n").arg(ProgId));
    exec(QStringLiteral("CREATE TRIGGER t BEFORE UPDATE ON warehouse_cg BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
    // The callback runs while the failure is on show, so the fault is gone by the time No leads to
    // the next attempt. IF EXISTS keeps it harmless should another message appear.
    runner.answerer().onShown = [](const ShownMessage &) { exec(QStringLiteral("DROP TRIGGER IF EXISTS t")); };
    // Typing adds to the text already in the box, so the stored remark is the draft's 草稿 followed
    // by 备注二.
    run(QStringLiteral("answer No\nsay Exit\nskip-messages\nexpect-query \"SELECT bz FROM warehouse_cg\" 草稿备注二\n"));
    // The callback is cleared so that later messages don't run it.
    runner.answerer().onShown = {};
    ASSERT_TRUE(formGone());
}

// The value typed last must be taken over from the grid by closing and by posting alike, without
// the user first moving to another line.
TEST_F(AccountingVoucherTest, TheCellTypedLastReachesDraftAndLedger)
{
    draftLine("D", "d1", QStringLiteral("资产"), QStringLiteral("现金"), 100.0, Variant());
    run(QStringLiteral("create %1 ~D\nwindow FrmJzpz\n").arg(ProgId));
    ASSERT_TRUE(typeInto(1, QStringLiteral("fyje"), QStringLiteral("40")));
    run(QStringLiteral("click cmdClose\nexpect-query \"SELECT fyje FROM warehouse_cg\" 40\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("create %1 ~D\nwindow FrmJzpz\n").arg(ProgId));
    // The draft now holds debit 100 and credit 40. Posting succeeds only if the new 100 is taken
    // over before the balance is checked; with the old 40 it would be refused.
    ASSERT_TRUE(typeInto(1, QStringLiteral("fyje"), QStringLiteral("100"), true));
    run(QStringLiteral("answer Yes\nclick CmdSave\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("expect-query \"SELECT fkje, fyje FROM warehouse\" 100|100\n"));
}

TEST_F(AccountingVoucherTest, PickersAnswerOnlyTheirOwnWindowAndTheLinePressedLast)
{
    run(QStringLiteral("create %1 窗体调用\nwindow FrmJzpz\n").arg(ProgId));
    // An answer names the window, the tag and the values. The first has a foreign window and the
    // second a foreign tag, so the box stays empty; only the third matches in both.
    run(QStringLiteral("click CmdZy\nsay Select 999 basezy ZY9~李四\nsay Select %1 zy ZY9~李四\n"
                       "expect-text txtdat_2 \"\"\nsay Select %1 basezy ZY1~张三\nexpect-text txtdat_2 张三\n")
            .arg(hwnd()));
    // The box shows the name, while the code from the first part of the answer is kept apart for
    // the zybm column.
    EXPECT_EQ(form()->handlerCode(), QStringLiteral("ZY1"));

    // A changed line without accounts cannot be left.
    ASSERT_TRUE(typeInto(1, QStringLiteral("hpxx"), QStringLiteral("receipt")));
    clickCell(2, QStringLiteral("hpxx"));
    run(QStringLiteral("expect-message 总帐科目未填写或明细科目未填写 请注意 0\n"));
    EXPECT_EQ(grid()->Row(), QStringLiteral("1"));

    ASSERT_TRUE(pressCellButton(1, QStringLiteral("zcbm")));
    // Two calls have been made so far: the handler button's and the account button's. The label
    // carries the window's handle, which the picker's answer must repeat.
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said.at(0), QStringLiteral("Call|%1|PlumeBaseZy.clsBaseZy|basezy").arg(hwnd()));
    EXPECT_EQ(said.at(1), QStringLiteral("Call|%1|PlumeBaseHjkm.clsBaseHjkm|hjkm").arg(hwnd()));
    // Another window's answer, or another tag, changes nothing.
    run(QStringLiteral("say Select 999 hjkm 资产\\现金\nsay Select %1 fkfs 1001~现金~R1\n").arg(hwnd()));
    EXPECT_TRUE(grid()->TextMatrix(1, Variant(QStringLiteral("zcbm"))).isEmpty());
    // A fourth-level account: general, second level and the account itself.
    run(QStringLiteral("say Select %1 hjkm 资产\\银行存款\\工行\\美元户\n").arg(hwnd()));
    // The path is split at the backslash: its first part goes to zcbm, its second to zckmmc and
    // its last to zcmc. The third level, 工行, is stored nowhere.
    EXPECT_EQ(grid()->TextMatrix(1, Variant(QStringLiteral("zcbm"))), QStringLiteral("资产"));
    EXPECT_EQ(grid()->TextMatrix(1, Variant(QStringLiteral("zckmmc"))), QStringLiteral("银行存款"));
    EXPECT_EQ(grid()->TextMatrix(1, Variant(QStringLiteral("zcmc"))), QStringLiteral("美元户"));

    // Now the line is left and written: the totals show.
    ASSERT_TRUE(typeInto(1, QStringLiteral("fkje"), QStringLiteral("0.1")));
    ASSERT_TRUE(enterCell(2, QStringLiteral("hpxx")));
    run(QStringLiteral("expect-no-message\nexpect-text labeldw_3 0.10\nexpect-text labeldw_5 0.00\n"));
    // A top-level account fills all three cells, on the line pressed last.
    ASSERT_TRUE(pressCellButton(2, QStringLiteral("zcbm")));
    run(QStringLiteral("say Select %1 hjkm 负债\n").arg(hwnd()));
    // With one level only, the first, second and last part of the path are the same name, so the
    // second level isn't left empty.
    for (const char *field : {"zcbm", "zckmmc", "zcmc"})
        EXPECT_EQ(grid()->TextMatrix(2, Variant(QString::fromLatin1(field))), QStringLiteral("负债")) << field;
    EXPECT_EQ(grid()->TextMatrix(1, Variant(QStringLiteral("zcmc"))), QStringLiteral("美元户"));
}

TEST_F(AccountingVoucherTest, APostedVoucherIsShownReadOnlyAndNothingIsWritten)
{
    // The row goes into the ledger table instead of the drafts, which makes it a posted voucher.
    draftLine("P", "p1", QStringLiteral("资产"), QStringLiteral("现金"), 5.0, 5.0, QStringLiteral("warehouse"));
    // The word before the ~ opens the voucher read-only. Printing and closing stay possible, and
    // typing into the remark has no effect.
    run(QStringLiteral("create %1 不可修改~P\nwindow FrmJzpz\nexpect-visible Ima 1\nexpect-text txtdat_2 张三\n"
                       "expect-enabled CmdSave 0\nexpect-enabled cmdAdd 0\nexpect-enabled cmdDel 0\n"
                       "expect-enabled cmdDate 0\nexpect-enabled CmdZy 0\nexpect-enabled EditGrid1 0\n"
                       "expect-enabled CmdPrint 1\nexpect-enabled cmdClose 1\n"
                       "type txtdat_3 x\nexpect-text txtdat_3 草稿\nsay Exit\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    // Exit stores a draft for an editable voucher, but here it must neither create one nor touch
    // the ledger row.
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       "expect-query \"SELECT count(*), bz FROM warehouse\" 1|草稿\n"));
}

// Printing hands the lines to the print control with the header pairs and
// the titles; the form waits minimised until the preview closes; nothing
// is printed while another preview is open.
TEST_F(AccountingVoucherTest, PrintsTheLinesThroughThePrintControl)
{
    draftLine("D", "d1", QStringLiteral("资产"), QStringLiteral("现金"), 5.0, 5.0);
    run(QStringLiteral("create %1 ~D\nwindow FrmJzpz\nclick CmdPrint\n").arg(ProgId));
    FrmPrint *p = nullptr;
    // The preview appears some time after the press, so the test waits for it; the lambda also
    // leaves the window found in p.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return (p = preview()) != nullptr; }));
    const PrintDocument &doc = p->document();
    EXPECT_EQ(doc.tag, 1);
    // The same recordset object is expected, not a copy: the preview reads the form's own lines.
    EXPECT_EQ(doc.records.get(), form()->lines());
    EXPECT_EQ(doc.header, QStringList({QStringLiteral("单号:"), QStringLiteral("JZPZ-D"), QStringLiteral("日期:"),
                                       QStringLiteral("2023-05-20"), QStringLiteral("经手人:"), QStringLiteral("张三")}));
    EXPECT_EQ(doc.title1, QStringLiteral("本公司"));
    EXPECT_EQ(doc.title2, QStringLiteral("记帐凭证"));
    EXPECT_EQ(doc.name, QStringLiteral("操作员"));
    EXPECT_EQ(p->state().documentType, QStringLiteral("记帐凭证"));
    // These are the five fields of the spec's print list, in its order and without the outer ~
    // signs.
    EXPECT_EQ(p->state().selectedFields.join('~'), QStringLiteral("hpxx~zcbm~zcmc~fkje~fyje"));
    EXPECT_FALSE(form()->isEnabled());
    EXPECT_TRUE(PrintHost::busy());
    // The form is disabled while the preview is open. Emitting the signal directly still reaches
    // its handler, so this tests the handler's own guard against a second preview.
    emit form()->findChild<ButtonCore *>(QStringLiteral("CmdPrint"))->Click();
    EXPECT_EQ(preview(), p);
    p->close();
    // The form is usable again and the print host free only after the preview has closed, which
    // may take a few turns of the event loop.
    ASSERT_TRUE(TestEnv::waitUntil([&] { return form()->isEnabled() && !PrintHost::busy(); }));
}
