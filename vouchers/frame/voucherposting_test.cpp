// The posting engine and the line rules on a small voucher type of their
// own: a purchase-like header, the stock line columns and a follow-up draft.
#include "voucherlines.h"
#include "voucherposting.h"

#include "common/ledgertesting.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/rowidentity.h"

#include <cmath>
#include <limits>

using namespace VoucherFrame;

namespace {

// Fills in only the box and the column. The remaining fields keep their defaults, so a field made
// this way has no kept codes and no required message until fixtureSpec() sets them.
HeaderField headerField(int box, const char *column)
{
    HeaderField f;
    f.box = box;
    f.column = QString::fromLatin1(column);
    return f;
}

// The order of `header` matters: the checks walk partner, store, payment, paid, and the first
// failure wins. `dateKind` is left at its default, under which djrq comes from the kept date and
// time; a test that wants a date form sets it itself.
VoucherTypeSpec fixtureSpec()
{
    VoucherTypeSpec s;
    s.typeWord = QStringLiteral("进货");
    s.prefix = QStringLiteral("WLJH");
    HeaderField partner = headerField(2, "dwmc");
    partner.keptCode = QStringLiteral("dwbm");
    partner.keptExtra = QStringLiteral("xkzh");
    partner.requiredMessage = QStringLiteral("请选择往来单位！");
    HeaderField store = headerField(3, "ckmc");
    store.keptCode = QStringLiteral("ckbm");
    store.requiredMessage = QStringLiteral("请选择仓库！");
    HeaderField payment = headerField(5, "fkfs");
    payment.keptCode = QStringLiteral("kmzc");
    payment.keptExtra = QStringLiteral("kmmc");
    payment.requiredMessage = QStringLiteral("请输入付款方式！");
    // Box 5 is required only while box 6 holds an amount other than 0. With "0" in box 6 the
    // payment method may stay empty; with "100" the refusal points at box 5.
    payment.requiredWhenNonZero = 6;
    HeaderField paid = headerField(6, "fkje");
    paid.showAsAmount = true;
    s.header = {partner, store, payment, paid};
    s.linesIncompleteMessage = QStringLiteral("lines incomplete");
    s.line.columns = VoucherLines::stockLineColumns();
    FollowUpSpec f;
    f.type = QStringLiteral("质量验收");
    f.prefix = QStringLiteral("ZLYS");
    // Decides line by line what goes into the follow-up draft. `posted` looks up a column of the
    // posted line. If this turns down every line, no follow-up voucher is made and its id stays
    // empty.
    f.takes = [](const auto &posted) { return posted(QStringLiteral("hpyszl")).toText() != QStringLiteral("非药品类"); };
    // Names just the name and the date. The type, the number and a row id are not listed here, yet
    // the follow-up rows carry them because the engine adds them; the remaining columns take the
    // table's defaults.
    f.fill = [](const auto &posted) {
        return QList<QPair<QString, Variant>>{{QStringLiteral("hpmc"), posted(QStringLiteral("hpmc"))},
                                              {QStringLiteral("djrq"), posted(QStringLiteral("djrq"))}};
    };
    f.component = QStringLiteral("plumeworkdjzlys.clsWORKDJZLYS");
    s.followUp = f;
    return s;
}

// Gives each test a ledger of its own, the small voucher type and an opened draft. A test usually
// calls openDraft(), then context(), then check() or post(). The context points at `spec` and at
// the draft's line set rather than copying them, so later changes to either are seen by the
// posting code.
class Posting : public LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // Fixes the current day, because new line ids begin with it.
        today(QDate(2023, 6, 1));
        spec = fixtureSpec();
    }

    // A draft of `n` lines under D1 in warehouse_cg, opened as the form
    // opens it.
    void openDraft(int n, const QString &category = QStringLiteral("药品类"))
    {
        // Lines are added to those already under D1. With n = 0 none is added and the existing
        // rows are simply loaded again, which gives a test a fresh set.
        for (int i = 0; i < n; ++i) {
            LedgerLine l;
            l.table = QStringLiteral("warehouse_cg");
            l.hpmc = QStringLiteral("药%1").arg(i);
            l.hpsl = 1;
            post(l);
        }
        // The set holds just the columns the voucher type lists, as it would in the form, so a
        // test can only set columns named there.
        draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?")
                               .arg(spec.line.columns.join(QStringLiteral(", "))),
                           {QStringLiteral("D1")});
        auto rs = draft.Rs();
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            // Gives each line a recognisable id starting with "m", so a test can later tell that
            // the ledger rows kept the ids of the draft lines.
            rs->setValue(QStringLiteral("myid"), QStringLiteral("m%1").arg(rs->AbsolutePosition()));
            // A price other than 0 is needed, or the completeness check would refuse the draft
            // before the case under test is reached.
            rs->setValue(QStringLiteral("hpdj"), 2.5);
            rs->setValue(QStringLiteral("hpyszl"), category);
            rs->Update();
        }
        // The loop ends behind the last row. setValue() writes to the current row, so the set has
        // to stand on a line again before a test changes it.
        rs->MoveFirst();
    }

    PostingContext context()
    {
        // Describes a form that passes all checks: box 5 is absent, which is allowed because box 6
        // is "0". `lines` is a borrowed pointer into `draft`, so call this after openDraft() and
        // do not keep the result beyond the fixture.
        PostingContext c;
        c.spec = &spec;
        c.djid = QStringLiteral("D1");
        c.number = QStringLiteral("WLJH202306011");
        c.dateText = QStringLiteral("2023-06-01");
        c.keptDateTime = QStringLiteral("2023-06-01 09:30:00");
        c.boxes = {{2, QStringLiteral("甲公司")}, {3, QStringLiteral("一号库")}, {6, QStringLiteral("0")}};
        c.kept = {{QStringLiteral("dwbm"), QStringLiteral("DW1")}, {QStringLiteral("ckbm"), QStringLiteral("CK1")}};
        c.networkId = QStringLiteral("N1");
        c.companyId = QStringLiteral("U1");
        c.companyName = QStringLiteral("本公司");
        c.lines = draft.Rs().get();
        return c;
    }

    static int count(const QString &sql, const VariantList &params = {})
    {
        // Stays 0 when the query gives no row. Only the first column of the row is read, so the
        // query should select a single count.
        int n = 0;
        ProcessConnection::get()->forEachRow(sql, params, [&](const VariantList &row) {
            n = row.at(0).toInt32();
            return false;
        });
        return n;
    }

    VoucherTypeSpec spec;
    clsSuperData draft;
};

} // namespace

TEST(VoucherLines, Derivations)
{
    const struct
    {
        const char *quantity, *price, *conversion, *unit;
        // The first three results are in the line's own unit, the last two in the base unit, which
        // is the first one in the conversion text. Amounts come from the typed quantity: 2.346 * 3
        // = 7.038 gives 7.04, where the rounded 2.35 would give 7.05. In the fifth case 20 盒 at 10
        // per 箱 make 2 箱, and the price becomes 0.5 * 10 = 5.
        double hpsl, hpdj, hpje, shpsl, shpdj;
    } cases[] = {
        {"2.346", "3", "1盒=10支", "盒", 2.35, 3, 7.04, 2.35, 3},   // hpje from the unrounded quantity
        {"1.234", "3", "1盒", "盒", 1.23, 3, 3.70, 1.23, 3},
        {"abc", "3", "1盒", "盒", 0, 3, 0, 0, 0},                   // not a number: 0
        {"2", "5", "1盒=10支", "瓶", 2, 5, 10, 0, 0},               // unit not in the text
        {"20", "0.5", "1箱=10盒", "盒", 20, 0.5, 10, 2, 5},         // base quantity and price
        {" 1,000 ", "1", "1盒", "盒", 1000, 1, 1000, 1000, 1},
    };
    for (const auto &c : cases) {
        // Text that is no number, or a unit the conversion text lacks, is no error here: the base
        // quantity and base price become 0. Blanks around the number and thousands commas are
        // accepted, so " 1,000 " reads as 1000.
        const auto a = VoucherLines::derive(QString::fromUtf8(c.quantity), QString::fromUtf8(c.price),
                                            QString::fromUtf8(c.conversion), QString::fromUtf8(c.unit));
        EXPECT_DOUBLE_EQ(a.hpsl, c.hpsl) << c.quantity;
        EXPECT_DOUBLE_EQ(a.hpdj, c.hpdj) << c.quantity;
        EXPECT_DOUBLE_EQ(a.hpje, c.hpje) << c.quantity;
        EXPECT_DOUBLE_EQ(a.shpsl, c.shpsl) << c.quantity;
        EXPECT_DOUBLE_EQ(a.shpdj, c.shpdj) << c.quantity;
    }
}

TEST(VoucherLines, UnitSwitchBoxesPacksPieces)
{
    // Each number in the text counts from the first unit: 100支 make one 箱, not one 盒.
    const QString conv = QStringLiteral("1箱=10盒=100支");
    EXPECT_EQ(VoucherLines::unitNames(conv), QStringList({QStringLiteral("箱"), QStringLiteral("盒"), QStringLiteral("支")}));
    VoucherLines::UnitSwitchState st;
    double q = 2, p = 50;
    // Positions count from 0, so 1 is 盒 with factor 10. The quantity is multiplied and the price
    // divided, which keeps the amount: 2 * 50 = 20 * 5 = 100.
    ASSERT_TRUE(VoucherLines::switchUnit(st, QStringLiteral("L1"), conv, 1, q, p));
    EXPECT_DOUBLE_EQ(q, 20);
    EXPECT_DOUBLE_EQ(p, 5);
    // The state remembers that L1 already stands at factor 10. Going to 支 therefore applies 100 /
    // 10 = 10, not 100: 20 becomes 200 and 5 becomes 0.5.
    ASSERT_TRUE(VoucherLines::switchUnit(st, QStringLiteral("L1"), conv, 2, q, p));
    EXPECT_DOUBLE_EQ(q, 200);
    EXPECT_DOUBLE_EQ(p, 0.5);
    // Another line starts again at factor 1, whatever unit it shows.
    q = 3, p = 30;
    ASSERT_TRUE(VoucherLines::switchUnit(st, QStringLiteral("L2"), conv, 1, q, p));
    EXPECT_DOUBLE_EQ(q, 30);
    EXPECT_DOUBLE_EQ(p, 3);
    // A unit part without a number, a position out of the list, no text: nothing changes.
    q = 3, p = 30;
    EXPECT_FALSE(VoucherLines::switchUnit(st, QStringLiteral("L3"), QStringLiteral("1盒=支"), 1, q, p));
    EXPECT_FALSE(VoucherLines::switchUnit(st, QStringLiteral("L3"), conv, 5, q, p));
    EXPECT_FALSE(VoucherLines::switchUnit(st, QStringLiteral("L3"), QString(), 0, q, p));
    EXPECT_DOUBLE_EQ(q, 3);
    EXPECT_DOUBLE_EQ(p, 30);
}

TEST(VoucherLines, ExpiryNormalising)
{
    // A missing day becomes the first of the month, and single digits are padded. Text that is no
    // date gives an empty string instead of being handed back as typed.
    EXPECT_EQ(VoucherLines::normaliseExpiry(QStringLiteral("2024.5")), QStringLiteral("2024-05-01"));
    EXPECT_EQ(VoucherLines::normaliseExpiry(QStringLiteral("2024.5.3")), QStringLiteral("2024-05-03"));
    EXPECT_EQ(VoucherLines::normaliseExpiry(QStringLiteral("2024-12-31")), QStringLiteral("2024-12-31"));
    EXPECT_EQ(VoucherLines::normaliseExpiry(QStringLiteral("明年")), QString());
}

TEST_F(Posting, RecentPurchasePricesPerBaseUnitNewestFirst)
{
    // Seven purchases cost 1 to 7 per 盒, a day apart. At 10 盒 to the 箱 they become 10 to 70 per
    // base unit. The five newest are kept, joined by "!", so the prices of the first two days drop
    // out.
    for (int day = 1; day <= 7; ++day) {
        clsSuperData sd;
        sd.SetData(QStringLiteral("SELECT 1"));
        sd.Cn()->Execute(QStringLiteral("INSERT INTO warehouse (djlx, djid, unitid, hpbm, hpmc, hpdw, hpdj, djrq) "
                                        "VALUES (?, ?, ?, 'HP1', '阿莫西林', '盒', ?, ?)"),
                         {QStringLiteral("进货"), QStringLiteral("P%1").arg(day), QStringLiteral("U1"), double(day),
                          QStringLiteral("2023-05-0%1 10:00:00").arg(day)});
    }
    LedgerLine other; // another company's purchase does not count
    other.unitid = QStringLiteral("U2");
    other.djrq = QStringLiteral("2023-05-09 10:00:00");
    post(other);
    EXPECT_EQ(VoucherLines::recentPurchasePrices(QStringLiteral("HP1"), QStringLiteral("阿莫西林"), QStringLiteral("1箱=10盒"),
                                                 QStringLiteral("U1")),
              QStringLiteral("70!60!50!40!30"));
    // A unit the text does not contain gives 0, not the unconverted 12.
    EXPECT_DOUBLE_EQ(VoucherLines::priceInBaseUnit(QStringLiteral("1箱=10盒"), QStringLiteral("瓶"), 12), 0);
}

TEST(VoucherPosting, MonthEndLock)
{
    // The closing moment itself is still locked, and one second later is free. With no closing,
    // given as an empty string, even an old date is open.
    const struct
    {
        const char *djrq, *closing;
        bool locked;
    } cases[] = {
        {"2023-05-31 10:00:00", "2023-05-31 23:59:59", true},
        {"2023-05-31 23:59:59", "2023-05-31 23:59:59", true},
        {"2023-06-01 00:00:00", "2023-05-31 23:59:59", false},
        {"2023-01-01 00:00:00", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VoucherPosting::isLocked(QString::fromUtf8(c.djrq), QString::fromUtf8(c.closing)), c.locked) << c.djrq;
}

TEST_F(Posting, ChecksInOrder)
{
    openDraft(1);
    LedgerLine closing; // the own network's closing at the end of May; another network's later one is no lock
    closing.djlx = QStringLiteral("物流月结");
    closing.djid = QStringLiteral("C1");
    closing.djrq = QStringLiteral("2023-05-31 23:59:59");
    post(closing);
    // This closing is later than the voucher's date of 1 June. If the lock looked at all networks,
    // even the unchanged first case would be refused.
    closing.netid = QStringLiteral("N2");
    closing.djrq = QStringLiteral("2023-07-31 23:59:59");
    post(closing);
    LedgerLine taken;
    taken.djid = QStringLiteral("OLD");
    taken.djbm = QStringLiteral("WLJH202306019");
    post(taken);

    // Each case spoils one thing in a form that is otherwise good; an empty message means no
    // refusal is expected. The case that blanks boxes 2 and 3 together shows the order, since only
    // the partner is reported. A focus of -1 stands for the month-end refusal, which opens the
    // calendar instead of pointing at a box.
    const struct
    {
        std::function<void(PostingContext &)> change;
        const char *message;
        int focus;
    } cases[] = {
        {[](PostingContext &) {}, "", -1},
        {[](PostingContext &c) { c.number = QStringLiteral("  "); }, "请录入单号！", 0},
        {[](PostingContext &c) { c.number = QStringLiteral("WLJH202306019"); }, "单据编号重复,请重新输入", 0},
        {[](PostingContext &c) { c.dateText = QStringLiteral("2023-13-01"); }, "请录入正确的日期！", 1},
        {[](PostingContext &c) { c.keptDateTime = QStringLiteral("2023-05-31 12:00:00"); },
         "在这个日期之前已经做了月结，请选择另一个日期", -1},
        {[](PostingContext &c) { c.boxes[2].clear(); c.boxes[3].clear(); }, "请选择往来单位！", 2},
        {[](PostingContext &c) { c.boxes[6] = QStringLiteral("100"); }, "请输入付款方式！", 5},
        {[](PostingContext &c) { c.lines->setValue(QStringLiteral("ph"), QString()); }, "lines incomplete", 11},
        {[](PostingContext &c) { c.lines->setValue(QStringLiteral("hpmc"), QString()); }, "请录入原始数据！", 10},
    };
    for (const auto &c : cases) {
        // Loads the line again, so that one case's changes do not reach the next. The batch and
        // the name are then set explicitly, because two of the cases blank them.
        openDraft(0);
        PostingContext ctx = context();
        draft.Rs()->MoveFirst();
        draft.Rs()->setValue(QStringLiteral("ph"), QStringLiteral("A"));
        draft.Rs()->setValue(QStringLiteral("hpmc"), QStringLiteral("药0"));
        c.change(ctx);
        const auto r = VoucherPosting::check(ctx);
        EXPECT_EQ(r ? r->message : QString(), QString::fromUtf8(c.message));
        if (r) {
            EXPECT_EQ(r->focusBox, c.focus) << c.message;
            EXPECT_EQ(r->title, QStringLiteral("请注意"));
            EXPECT_EQ(r->openCalendar, c.focus == -1);
            // A blank number and a taken one both point at box 0, but only the blank one asks for
            // a new number to be proposed.
            EXPECT_EQ(r->renumber, c.focus == 0 && QString::fromUtf8(c.message) == QStringLiteral("请录入单号！"));
        }
    }
}

TEST_F(Posting, DateFormsWriteMidnightAndNonDrugLinesNeedNoBatch)
{
    openDraft(2, QStringLiteral("非药品类"));
    spec.dateKind = DateKind::Date;
    PostingContext ctx = context();
    // A date form ignores the kept time of 09:30 and writes midnight of the date box.
    EXPECT_EQ(VoucherPosting::djrqToWrite(ctx), QStringLiteral("2023-06-01 00:00:00"));
    ctx.dateText.clear();
    EXPECT_EQ(VoucherPosting::djrqToWrite(ctx), QString());
    // The category 非药品类 excuses the missing batch only. A price of 0 still fails below as soon as
    // prices are asked for.
    draft.Rs()->setValue(QStringLiteral("ph"), Variant::null());
    EXPECT_TRUE(VoucherPosting::areLinesComplete(*draft.Rs(), true));
    draft.Rs()->setValue(QStringLiteral("hpdj"), 0.0);
    EXPECT_TRUE(VoucherPosting::areLinesComplete(*draft.Rs(), false));
    EXPECT_FALSE(VoucherPosting::areLinesComplete(*draft.Rs(), true));
}

TEST_F(Posting, MovesTheLinesWritesTheFollowUpAndAnnouncesAfterTheCommit)
{
    openDraft(3);
    // One of the three lines becomes a non-drug line, so the ledger must get three rows and the
    // follow-up draft two.
    draft.Rs()->Move(1);
    draft.Rs()->setValue(QStringLiteral("hpyszl"), QStringLiteral("非药品类"));
    PostingContext ctx = context();
    QStringList heard;
    // The counts are taken inside the callback, to show that the ledger rows and the follow-up
    // draft can already be read when the announcement starts.
    const Posted p = VoucherPosting::post(ctx, [&](const Posted &done) {
        EXPECT_FALSE(Connection::anyTransactionOpen());
        heard << QString::number(count(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = 'D1'")))
              << QString::number(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = ?"), {done.followUpId}));
    });
    EXPECT_EQ(heard, QStringList({QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = 'D1'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT myid) FROM warehouse WHERE djid = 'D1' AND myid LIKE 'm%'")), 3);
    // The header is repeated on each ledger line, so all three rows must match the type, number,
    // date, partner, store and company values.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = 'D1' AND djlx = '进货' AND djbm = 'WLJH202306011' "
                                   "AND djrq = '2023-06-01 09:30:00' AND dwbm = 'DW1' AND dwmc = '甲公司' AND ckbm = 'CK1' "
                                   "AND unitid = 'U1' AND netid = 'N1' AND unit = '本公司' AND fkje = 0")),
              3);
    // The follow-up number is the posted one with its prefix exchanged: WLJH202306011 becomes
    // ZLYS202306011. The rows also need ids of their own, which `fill` does not supply.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = ? AND djlx = '质量验收' "
                                   "AND djbm = 'ZLYS202306011' AND djrq = '2023-06-01 09:30:00' AND myid <> '' "
                                   "AND fkje = 0 AND fyje = 0"), // the columns it leaves take their defaults
                    {p.followUpId}),
              2);
    // The form's set is untouched: the lines stay for a form that goes on.
    EXPECT_EQ(draft.Rs()->RecordCount(), 3);
}

TEST_F(Posting, AllNonDrugLinesMakeNoFollowUp)
{
    openDraft(2, QStringLiteral("非药品类"));
    PostingContext ctx = context();
    // An empty function is accepted for `announce`; posting then simply tells nobody.
    const Posted p = VoucherPosting::post(ctx, {});
    EXPECT_TRUE(p.followUpId.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg")), 0);
    QStringList said;
    // The form still counts as open here, so the Call is left out solely because there is no
    // follow-up id.
    VoucherPosting::announce(
        p, spec, [&](const QString &label, const Variant &, const Variant &, const Variant &) { said << label; },
        [] { return true; }, Variant(QStringLiteral("42")));
    EXPECT_EQ(said, QStringList({QStringLiteral("Net")}));
}

TEST_F(Posting, AnnounceSaysNetThenCallUnlessTheFormClosedMeanwhile)
{
    // Built by hand without posting. `ownIds` is empty, so the Net message falls back to `djid`.
    Posted p;
    p.djid = QStringLiteral("D1");
    p.followUpId = QStringLiteral("F1");
    QStringList said;
    bool open = true;
    const auto say = [&](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
        said << QStringList{label, one.toText(), two.toText(), three.toText()}.join(QLatin1Char('|'));
        if (label == QStringLiteral("Net"))
            open = false; // an Exit arrived during the broadcast
    };
    VoucherPosting::announce(p, spec, say, [&] { return true; }, Variant(QStringLiteral("42")));
    EXPECT_EQ(said, QStringList({QStringLiteral("Net|1|warehouse|D1"),
                                 QStringLiteral("Call|42|plumeworkdjzlys.clsWORKDJZLYS|~F1")}));
    said.clear();
    // Net is said even though `open` is false, because the voucher is in the ledger whatever
    // happens to the form. The Call depends on the form still being there.
    VoucherPosting::announce(p, spec, say, [&] { return open; }, Variant(QStringLiteral("42")));
    EXPECT_EQ(said, QStringList({QStringLiteral("Net|1|warehouse|D1")}));
}

TEST_F(Posting, AFailureAtAnyWriteChangesNothing)
{
    // One trigger for each stage of posting: the ledger insert, the removal of the draft rows and
    // the follow-up insert. The later the failure, the more finished writes the rollback has to
    // undo. The third trigger looks at djlx so that it hits the follow-up rows alone.
    const char *triggers[] = {
        "CREATE TRIGGER t BEFORE INSERT ON warehouse BEGIN SELECT RAISE(ABORT, 'refused'); END",
        "CREATE TRIGGER t BEFORE DELETE ON warehouse_cg BEGIN SELECT RAISE(ABORT, 'refused'); END",
        "CREATE TRIGGER t BEFORE INSERT ON warehouse_cg WHEN NEW.djlx = '质量验收' BEGIN SELECT RAISE(ABORT, 'refused'); END",
    };
    // Opened once, outside the loop: the same set goes through all three failures and must still
    // post at the end.
    openDraft(2);
    for (const char *trigger : triggers) {
        auto cn = ProcessConnection::get();
        cn->Execute(QString::fromUtf8(trigger));
        PostingContext ctx = context();
        bool announced = false;
        EXPECT_THROW(VoucherPosting::post(ctx, [&](const Posted &) { announced = true; }), DataError) << trigger;
        // The triggers share one name, so this one must go before the next can be created, and
        // before the final posting.
        cn->Execute(QStringLiteral("DROP TRIGGER t"));
        EXPECT_FALSE(announced);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse")), 0) << trigger;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg")), 2) << trigger;
        EXPECT_EQ(draft.Rs()->RecordCount(), 2);
    }
    // Afterwards the same set posts.
    PostingContext ctx = context();
    VoucherPosting::post(ctx, {});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = 'D1'")), 2);
}

// No number the ledger cannot take reaches `warehouse`, whatever path put
// it into the lines: the checks refuse it before the confirmation, and the
// rows going into the ledger are looked at again (a member's shaping, such
// as the point of sale's doses, happens there).
TEST_F(Posting, OnlyFiniteSoundNumbersReachTheLedger)
{
    // The limit for quantities, prices and amounts lies between 9999999999999.99, which passes,
    // and 1e13, which does not. Negative values are allowed within it.
    struct Case
    {
        const char *column;
        double value;
        bool refused;
    } cases[] = {
        {"hpje", std::numeric_limits<double>::infinity(), true},
        {"hpsl", -std::numeric_limits<double>::infinity(), true},
        {"shpdj", std::nan(""), true},
        {"hpdj", 1e13, true},
        {"shpsl", -1e200, true},
        {"hpcxq", std::numeric_limits<double>::infinity(), true}, // any number, finite
        {"hpje", 9999999999999.99, false},
        {"hpsl", -0.01, false},
    };
    openDraft(1);
    for (const Case &c : cases) {
        Recordset &rs = *draft.Rs();
        rs.MoveFirst();
        // The old value is put back after the check, so that each case is judged on a single
        // unusual column.
        const Variant was = rs.value(QString::fromLatin1(c.column));
        rs.setValue(QString::fromLatin1(c.column), c.value);
        rs.Update();
        const auto r = VoucherPosting::check(context());
        EXPECT_EQ(bool(r), c.refused) << c.column << " " << c.value;
        if (r) {
            EXPECT_EQ(r->message, QStringLiteral("数量、单价或金额不正确,请重新检查"));
        }
        // The check may have moved the set, so go back to the changed line before restoring it.
        rs.MoveFirst();
        rs.setValue(QString::fromLatin1(c.column), was);
        rs.Update();
    }
    // The amount paid of the header: its own message, its box.
    PostingContext paid = context();
    // The payment method is filled in because box 6 is not 0; otherwise its missing-value message
    // could come up instead.
    paid.boxes[5] = QStringLiteral("现金");
    // 201 nines still make a finite number, about 1e201, so this is refused for its size and not
    // for being infinite.
    paid.boxes[6] = QString(201, QLatin1Char('9'));
    const auto r = VoucherPosting::check(paid);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->focusBox, 6);
    // Rows shaped inside the transaction into an infinite amount: refused
    // there, nothing written.
    spec.hooks.shapeRows = [](Recordset &rows, const PostingContext &ctx) {
        for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
            // 2.5 * 1e308 is already beyond the largest double, about 1.8e308, and becomes
            // infinity.
            rows.setValue(QStringLiteral("hpje"), rows.value(QStringLiteral("hpje")).toNumber() * 1e308 * 10);
            rows.Update();
        }
        return QStringList{ctx.djid};
    };
    draft.Rs()->MoveFirst();
    // The amount must not be 0: zero times the factor would stay 0 and the posting would go
    // through.
    draft.Rs()->setValue(QStringLiteral("hpje"), 2.5);
    draft.Rs()->Update();
    // The lines pass the check before the confirmation, so the refusal below can only come from
    // the second look at the shaped rows inside the transaction.
    ASSERT_FALSE(VoucherPosting::check(context()));
    try {
        VoucherPosting::post(context(), {});
        // Records the failure without leaving the test, so the counts below still show what was
        // written.
        ADD_FAILURE() << "posted an infinite amount";
    } catch (const PostingRefused &e) {
        EXPECT_EQ(e.refusal.message, QStringLiteral("数量、单价或金额不正确,请重新检查"));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg")), 1);
}

TEST_F(Posting, ANumberTakenMeanwhileIsRefusedInsideTheTransaction)
{
    openDraft(1);
    PostingContext ctx = context();
    // The number is free at this point. This is what makes the later refusal the work of post()
    // and not of the first check.
    ASSERT_FALSE(VoucherPosting::check(ctx));
    LedgerLine other; // another window posts the same number after the checks
    other.djid = QStringLiteral("OTHER");
    other.djbm = ctx.number;
    post(other);
    try {
        VoucherPosting::post(ctx, {});
        FAIL() << "posted under a taken number";
    } catch (const PostingRefused &e) {
        EXPECT_EQ(e.refusal.message, QStringLiteral("单据编号重复,请重新输入"));
        EXPECT_EQ(e.refusal.focusBox, 0);
    }
    // The refusal rolled back, so the draft line is still there and the same context can be posted
    // again below.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = 'D1'")), 1);
    // Another company's number is no obstacle.
    ProcessConnection::get()->Execute(QStringLiteral("UPDATE warehouse SET unitid = 'U2' WHERE djid = 'OTHER'"));
    VoucherPosting::post(ctx, {});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = 'D1'")), 1);
}

TEST_F(Posting, NewLineIdsAreUnpaddedAndNeverRepeatInTheSet)
{
    openDraft(2);
    // A fixed seed makes the generated part of the id repeatable, which the second half of the
    // test relies on.
    RowIdentity::seed(7);
    const QString a = VoucherLines::newLineId(*draft.Rs());
    // Year, month and day are joined without padding: 2023, 6 and 1 give "202361", not "20230601".
    EXPECT_TRUE(a.startsWith(QStringLiteral("202361"))) << a.toStdString();
    draft.Rs()->setValue(QStringLiteral("myid"), a);
    RowIdentity::seed(7); // the same seed again: the set's identity is not given twice
    // The same seed would lead to `a` again. Since a line of the set now holds it, newLineId() has
    // to answer with another id.
    EXPECT_NE(VoucherLines::newLineId(*draft.Rs()), a);
}
