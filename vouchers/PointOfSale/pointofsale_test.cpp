// The point of sale's engine on a real database: the settings row, the line
// rules the screen writes with, and the posting of sales and returns through
// the voucher frame's engine (numbers, doses, follow-up drafts, failures).
#include "pointofsale.h"

#include "common/ledgertesting.h"

#include "core/PlumeSuperData/recordset.h"

using namespace VoucherFrame;
using PointOfSale::Kind;

namespace {

// One entry as typed, in UTF-8 text. The cases fill it by position, so the order of the fields
// matters.
struct Line
{
    const char *name, *quantity, *price, *discount, *batch, *category, *unit;
};

// Each test works on one sale, S1: openSale() fills the set and post() sends that set through the
// engine. The using declaration keeps the base's post(Row), which writes a ledger row directly,
// visible beside the post(Kind) declared here; without it the new overload would hide the old one.
class PosEngine : public LedgerTest
{
protected:
    using LedgerTest::post;

    void SetUp() override
    {
        LedgerTest::SetUp();
        // A fixed day keeps expected numbers such as POS202401151 the same on every run.
        today(QDate(2024, 1, 15));
    }

    // A sale under S1 as the screen holds it: its lines written by the
    // screen's line writer into a batch set of warehouse_cg.
    Recordset &openSale(const QList<Line> &lines)
    {
        // The columns come from lineColumns(), so the set has the fields that the line writer
        // fills and the posting reads.
        sale.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?")
                              .arg(PointOfSale::lineColumns().join(QStringLiteral(", "))),
                          {QStringLiteral("S1")});
        Recordset &rs = *sale.Rs();
        for (const Line &l : lines) {
            VoucherLines::GoodsLine g;
            g.name = QString::fromUtf8(l.name);
            g.code = QStringLiteral("HP-") + g.name;
            g.quantity = QString::fromUtf8(l.quantity);
            g.price = QString::fromUtf8(l.price);
            g.discount = QString::fromUtf8(l.discount);
            g.batch = QString::fromUtf8(l.batch);
            g.category = QString::fromUtf8(l.category);
            g.unit = QString::fromUtf8(l.unit);
            // Every line gets the same conversion, so a case picks its path by its unit alone: 盒
            // is the main unit, 板 converts at ten to one, and 片 is not in the conversion.
            g.conversion = QStringLiteral("1盒=10板");
            g.mainUnit = QStringLiteral("盒");
            g.expiry = QStringLiteral("2025-06-30");
            rs.AddNew();
            // Ties the row to S1, the identity that post() passes to the context.
            rs.setValue(QStringLiteral("djid"), QStringLiteral("S1"));
            PointOfSale::writeLine(rs, g);
            rs.Update();
        }
        // After the last AddNew() the newest line is current; the tests read their values from the
        // first.
        rs.MoveFirst();
        return rs;
    }

    // The number is just what the screen would show, and the posting may take another. The
    // dateTime, not the date, is what the posted rows carry in djrq.
    static PointOfSale::Header header(const QString &number = QStringLiteral("POS202401151"))
    {
        PointOfSale::Header h;
        h.number = number;
        h.date = QStringLiteral("2024-01-15");
        h.dateTime = QStringLiteral("2024-01-15 09:00:00");
        h.warehouseCode = QStringLiteral("CK1");
        h.warehouse = QStringLiteral("一号库");
        h.handler = QStringLiteral("张三");
        h.customer = QStringLiteral("个人");
        h.payment = QStringLiteral("现金");
        h.paid = QStringLiteral("100");
        return h;
    }

    // Needs openSale() first, because it posts whatever set the fixture holds. The spec is a named
    // local since the context points to it until the posting is done.
    Posted post(Kind kind, double doses = 0, const PointOfSale::Header &h = header())
    {
        const VoucherTypeSpec spec = PointOfSale::spec(kind, QStringLiteral("POS"), doses);
        return VoucherPosting::post(PointOfSale::context(spec, QStringLiteral("S1"), h, sale.Rs().get()), {});
    }

    // A posted sales voucher of the day under its own identity.
    void salesVoucher(const char *number)
    {
        post(Row{{"djlx", QStringLiteral("销售")}, {"djbm", QString::fromLatin1(number)},
                 {"djrq", QStringLiteral("2024-01-15 08:00:00")}, {"hpmc", QStringLiteral("药")}});
    }

    // Reads the first row found, as texts. No row gives an empty list, so a comparison fails with
    // a readable difference.
    QStringList row(const QString &sql, int columns)
    {
        QStringList out;
        cn->forEachRow(sql, {}, [&](const VariantList &r) {
            for (int i = 0; i < columns; ++i)
                out << r.value(i).toText();
            return false;
        });
        return out;
    }

    // Shared by openSale(), which opens it anew, and post(), which reads it.
    clsSuperData sale;
};

// One 盒 at 5 without discount, so its amount is 5 and the doses are easy to follow. It has a batch
// because a sale refuses a 药品类 line without one.
const Line Amoxicillin{"阿莫西林", "1", "5", "0", "A", "药品类", "盒"};

} // namespace

TEST_F(PosEngine, SettingsRowStandsOnlyWhileItsWarehouseDoes)
{
    // The warehouse must exist before the settings are read, or the reading itself would delete
    // the row. SQLite ignores case in table names, so BaseCk and BaseCK are the same table.
    cn->Execute(QStringLiteral("INSERT INTO BaseCk (MyID, CkBm, CkMc, NetId) VALUES ('c1', 'CK1', '一号库', 'N1')"));
    PointOfSale::Settings s{QStringLiteral("POS"), QString(), QStringLiteral("CK1"), QStringLiteral("一号库"),
                            QStringLiteral("个人"), QStringLiteral("张三"), QStringLiteral("现金"), QStringLiteral("门市")};
    PointOfSale::saveSettings(s);
    s.prefix = QStringLiteral("MS");
    PointOfSale::saveSettings(s); // the one row, updated
    // A count of 1 after two saves shows that the second updated the row and added none.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM posset")).toInt32(), 1);
    ASSERT_TRUE(PointOfSale::loadSettings());
    EXPECT_EQ(PointOfSale::loadSettings()->prefix, QStringLiteral("MS"));
    EXPECT_EQ(PointOfSale::loadSettings()->remark, QStringLiteral("门市"));

    // Code and name must both match: the last two cases each get one of them right and are
    // refused. Blanks around the arguments do not matter.
    const struct
    {
        const char *code, *name;
        bool exists;
    } cases[] = {{"CK1", "一号库", true}, {" CK1 ", " 一号库 ", true}, {"CK1", "二号库", false}, {"CK2", "一号库", false}};
    for (const auto &c : cases)
        EXPECT_EQ(PointOfSale::WarehouseExists(QString::fromUtf8(c.code), QString::fromUtf8(c.name)), c.exists) << c.name;

    // The warehouse renamed: the row goes at the next reading.
    cn->Execute(QStringLiteral("UPDATE BaseCk SET CkMc = '新库' WHERE CkBm = 'CK1'"));
    // The reading does the deleting, so the count has to come after it.
    EXPECT_FALSE(PointOfSale::loadSettings());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM posset")).toInt32(), 0);
}

TEST_F(PosEngine, LinesTakeTheFramesAmountsAndUnits)
{
    // The stored quantity and price are rounded to two decimals, but the amount is worked out from
    // the price as typed. For 甲 the rounded price would give 2 × 3.33 × 0.9 = 5.994, so 5.99,
    // where 6 is expected.
    const struct
    {
        Line line;
        const char *hpsl, *hpdj, *hpje, *shpsl;
    } cases[] = {
        {{"甲", "2", "3.333", "10", "A", "药品类", "盒"}, "2", "3.33", "6", "2"},   // 2 × 3.333 × 0.9 = 5.9994
        {{"乙", "2", "5", "100", "A", "药品类", "盒"}, "2", "5", "0", "2"},         // all off
        {{"丙", "2.346", "1", "0", "A", "药品类", "盒"}, "2.35", "1", "2.35", "2.35"},
        {{"丁", "20", "5", "0", "A", "药品类", "板"}, "20", "5", "100", "2"},      // ten 板 a 盒
        {{"戊", "3", "1", "0", "A", "药品类", "片"}, "3", "1", "3", "0"},         // no such unit
    };
    for (const auto &c : cases) {
        // The previous case was never stored, so the new set holds this one line.
        Recordset &rs = openSale({c.line});
        SCOPED_TRACE(c.line.name);
        // The expiry is cut to its day so that a time part cannot break the comparison.
        EXPECT_EQ(QStringList({rs.value("hpsl").toText(), rs.value("hpdj").toText(), rs.value("hpje").toText(),
                               rs.value("shpsl").toText(), rs.value("hpyxq").toText().left(10)}),
                  QStringList({c.hpsl, c.hpdj, c.hpje, c.shpsl, "2025-06-30"}));
    }

    // The unit switch with 1盒=10板: 盒 to 板 and back.
    VoucherLines::UnitSwitchState state;
    // Quantity and price are changed in place: 2 盒 at 50 become 20 板 at 5, and the amount stays
    // 100. The second call uses the same state and line identity and starts from the converted
    // values, with 0 choosing the first unit of the conversion again.
    double quantity = 2, price = 50;
    ASSERT_TRUE(VoucherLines::switchUnit(state, QStringLiteral("m1"), QStringLiteral("1盒=10板"), 1, quantity, price));
    EXPECT_EQ(QStringList({vb::formatNumber(quantity, "0.00"), vb::formatNumber(price, "0.00")}),
              QStringList({"20.00", "5.00"}));
    ASSERT_TRUE(VoucherLines::switchUnit(state, QStringLiteral("m1"), QStringLiteral("1盒=10板"), 0, quantity, price));
    EXPECT_EQ(QStringList({vb::formatNumber(quantity, "0.00"), vb::formatNumber(price, "0.00")}),
              QStringList({"2.00", "50.00"}));
}

TEST_F(PosEngine, TotalsAndPaymentInCents)
{
    // Amounts such as 0.1 and 0.2 have no exact binary form, so their sum can miss 87.8 by a hair.
    Recordset &rs = openSale({{"甲", "1", "87.5", "0", "A", "药品类", "盒"}, {"乙", "1", "0.1", "0", "A", "药品类", "盒"},
                              {"丙", "1", "0.2", "0", "A", "药品类", "盒"}});
    // Doses of 0 leave the sum as it is; they do not make it 0.
    EXPECT_DOUBLE_EQ(PointOfSale::total(rs, 0), 87.8);
    EXPECT_DOUBLE_EQ(PointOfSale::total(rs, 3), 87.8 * 3);
    EXPECT_TRUE(PointOfSale::paidCovers(87.8, 87.5 + 0.1 + 0.2)); // 87.80000000000001 is 87.80
    EXPECT_TRUE(PointOfSale::paidCovers(100, 87.8));
    // One cent short is enough to fail: 8779 against 8780.
    EXPECT_FALSE(PointOfSale::paidCovers(87.79, 87.8));
}

TEST_F(PosEngine, DosesMultiplyQuantitiesAndAmountNotPrices)
{
    openSale({Amoxicillin});
    const Posted p = post(Kind::Sale, 3);
    // From one line of 1 at 5, three doses make both quantities 3 and the amount 15, while hpdj
    // and shpdj stay 5.
    EXPECT_EQ(row(QStringLiteral("SELECT hpsl, shpsl, hpje, hpdj, shpdj FROM warehouse WHERE djid = 'S1'"), 5),
              QStringList({"3", "3", "15", "5", "5"}));
    // The follow-up draft also holds 3, so it is made from the multiplied rows and not from the
    // lines on screen.
    EXPECT_EQ(row(QStringLiteral("SELECT hpsl, djlx FROM warehouse_cg WHERE djid = '%1'").arg(p.followUpId), 2),
              QStringList({"3", "出库复核"}));
    // The sale's own draft is gone; the follow-up stands under another djid.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = 'S1'")).toInt32(), 0);
}

TEST_F(PosEngine, NumbersShareTheDailySerialOfTheirType)
{
    // The serial counts the sales of the day whatever their prefix: after WLXS…1 and WLXS…2 the
    // next sale is POS…3.
    salesVoucher("WLXS202401151");
    salesVoucher("WLXS202401152");
    EXPECT_EQ(PointOfSale::nextNumber(Kind::Sale, QStringLiteral("POS"), QStringLiteral("2024-01-15")),
              QStringLiteral("POS202401153"));
    openSale({Amoxicillin});
    // The number shown when the sale began is only a proposal: it is taken
    // again inside the posting.
    Posted p = post(Kind::Sale, 0, header(QStringLiteral("POS202401151")));
    EXPECT_EQ(p.number, QStringLiteral("POS202401153"));
    EXPECT_EQ(value(QStringLiteral("SELECT djbm FROM warehouse WHERE djid = 'S1'")).toText(), p.number);
    // The follow-up has its own prefix but ends in the same day and serial as the voucher.
    EXPECT_EQ(value(QStringLiteral("SELECT djbm FROM warehouse_cg WHERE djid = ?"), {p.followUpId}).toText(),
              QStringLiteral("CKFH202401153"));

    // A return: the returns' own serial; the next sale counts on.
    cn->Execute(QStringLiteral("UPDATE warehouse SET djid = 'SOLD' WHERE djid = 'S1'"));
    // The fixture uses S1 again, so the posted sale is first moved to another identity; otherwise
    // the return would share its djid.
    openSale({Amoxicillin});
    p = post(Kind::Return);
    EXPECT_EQ(p.number, QStringLiteral("XSTH202401151"));
    EXPECT_EQ(value(QStringLiteral("SELECT djbm FROM warehouse_cg WHERE djid = ?"), {p.followUpId}).toText(),
              QStringLiteral("XHTK202401151"));
    // The return did not use up a sales serial, so the sales go from 3 to 4.
    EXPECT_EQ(PointOfSale::nextNumber(Kind::Sale, QStringLiteral("POS"), QStringLiteral("2024-01-15")),
              QStringLiteral("POS202401154"));
}

TEST_F(PosEngine, ANumberTakenMeanwhileIsSteppedOver)
{
    // Taken before the other postings, as a screen does when it opens a sale.
    const QString shown = PointOfSale::nextNumber(Kind::Sale, QStringLiteral("POS"), QStringLiteral("2024-01-15"));
    ASSERT_EQ(shown, QStringLiteral("POS202401151"));
    // Another screen posts a sale, and a typed number of another type holds
    // the next one, while this sale is on screen.
    post(Row{{"djlx", QStringLiteral("销售")}, {"djbm", shown}, {"djrq", QStringLiteral("2024-01-15 08:00:00")}});
    // A purchase does not count in the sales serial, yet its number is in use. Serial 1 is held by
    // the other sale and 2 by this purchase, so the posting arrives at 3.
    post(Row{{"djlx", QStringLiteral("进货")}, {"djbm", QStringLiteral("POS202401152")},
             {"djrq", QStringLiteral("2024-01-15 08:00:00")}});
    openSale({Amoxicillin});
    EXPECT_EQ(post(Kind::Sale, 0, header(shown)).number, QStringLiteral("POS202401153"));
    // A voucher has a ledger row for each line, so distinct identities are counted and not rows.
    EXPECT_EQ(value(QStringLiteral("SELECT count(DISTINCT djid) FROM warehouse WHERE djbm = 'POS202401153'")).toInt32(), 1);
}

TEST_F(PosEngine, FollowUpDraftsTakeEveryLine)
{
    // The two drafts differ in what they fill: a sale's puts the handler in fjr, while a return's
    // leaves that empty and fills hpdw and ysrq.
    const struct
    {
        Kind kind;
        const char *type, *fjr, *hpdw, *ysrq;
    } cases[] = {{Kind::Sale, "出库复核", "张三", "", ""}, {Kind::Return, "销货退回", "", "盒", "2024-01-15"}};
    for (const auto &c : cases) {
        // Both cases use S1, and the query below picks its row by goods name alone, so rows left
        // by the first case would mix into the second.
        cn->Execute(QStringLiteral("DELETE FROM warehouse; DELETE FROM warehouse_cg"));
        // The second line is 非药品类 and has no batch; it must still reach the draft, which makes two
        // rows.
        openSale({Amoxicillin, {"口罩", "2", "1", "0", "", "非药品类", "盒"}});
        const Posted p = post(c.kind);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = ?"), {p.followUpId}).toInt32(), 2);
        EXPECT_EQ(row(QStringLiteral("SELECT djlx, fjr, hpdw, ysrq, netid, netmc, unit, unitid, hpyszl, hpsl, djrq, dwmc "
                                     "FROM warehouse_cg WHERE hpmc = '口罩'"),
                      12),
                  QStringList({c.type, c.fjr, c.hpdw, c.ysrq, "N1", "总店", "本公司", "U1", "非药品类", "2",
                               "2024-01-15 09:00:00", "个人"}));
    }
}

TEST_F(PosEngine, PostedRowsCarryTheScreensHeader)
{
    openSale({Amoxicillin, Amoxicillin});
    post(Kind::Sale);
    // Joining the header columns gives one text per row, so a count of 1 means both rows carry the
    // same header. In SQLite a null makes the whole text null and DISTINCT does not count it, so a
    // column left null in both rows would give 0.
    EXPECT_EQ(value(QStringLiteral("SELECT count(DISTINCT djlx || djbm || djrq || ckbm || ckmc || zymc || dwmc || fkfs || "
                                   "fkje || netid || unitid) FROM warehouse WHERE djid = 'S1'"))
                  .toInt32(),
              1);
    // zybm and dwbm are empty because the context passes a kept code for the warehouse alone.
    EXPECT_EQ(row(QStringLiteral("SELECT djlx, ckbm, ckmc, zymc, zybm, dwmc, dwbm, fkfs, fkje, djrq FROM warehouse"), 10),
              QStringList({"销售", "CK1", "一号库", "张三", "", "个人", "", "现金", "100", "2024-01-15 09:00:00"}));
}

TEST_F(PosEngine, AFailureAtAnyWriteKeepsTheSale)
{
    // Each trigger refuses one of the posting's writes: the ledger rows, the deletion of the
    // draft, and the follow-up draft. The WHEN limits the last to the follow-up's type.
    const char *triggers[] = {
        "CREATE TRIGGER t BEFORE INSERT ON warehouse BEGIN SELECT RAISE(ABORT, 'refused'); END",
        "CREATE TRIGGER t BEFORE DELETE ON warehouse_cg BEGIN SELECT RAISE(ABORT, 'refused'); END",
        "CREATE TRIGGER t BEFORE INSERT ON warehouse_cg WHEN NEW.djlx = '出库复核' BEGIN SELECT RAISE(ABORT, 'refused'); END",
    };
    openSale({Amoxicillin, Amoxicillin});
    // Without stored rows the deletion would find nothing, and its trigger, which fires per row,
    // would never run.
    sale.Rs()->UpdateBatch(); // a held sale: its rows are stored
    for (const char *trigger : triggers) {
        cn->Execute(QString::fromUtf8(trigger));
        EXPECT_THROW(post(Kind::Sale, 2), DataError) << trigger;
        // The triggers share the name t, so each must go before the next is created.
        cn->Execute(QStringLiteral("DROP TRIGGER t"));
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse")).toInt32(), 0) << trigger;
        // Both stored lines must still hold 1: neither the deletion nor the doses of the failed
        // posting may remain.
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = 'S1' AND hpsl = 1")).toInt32(), 2)
            << trigger;
        EXPECT_EQ(sale.Rs()->RecordCount(), 2);
    }
    post(Kind::Sale, 2);
    // Two lines of 1 at two doses make 4. Had the three failed tries left their doubling in the
    // set, each line would have reached 16 and the sum 32.
    EXPECT_EQ(value(QStringLiteral("SELECT sum(hpsl) FROM warehouse WHERE djid = 'S1'")).toInt32(), 4);
}

TEST_F(PosEngine, ChecksOfASaleAndAReturn)
{
    // The month is closed at 10:00. The cases at 11:00 pass the lock, while 10:00:00 itself and
    // 09:59:59 are refused.
    post(Row{{"djlx", QStringLiteral("物流月结")}, {"djrq", QStringLiteral("2024-01-15 10:00:00")}});
    // An empty message means that the voucher passes. A sale is refused for a zero price or for a
    // 药品类 line without a batch, whereas 口罩 needs no batch and a return accepts both gaps.
    const struct
    {
        Kind kind;
        QList<Line> lines;
        const char *dateTime, *message;
        int focus;
    } cases[] = {
        {Kind::Sale, {}, "2024-01-15 11:00:00", "请录入原始数据！", -1},
        {Kind::Return, {}, "2024-01-15 11:00:00", "记录数为空，请增加药品", 0},
        {Kind::Sale, {{"甲", "1", "0", "0", "A", "药品类", "盒"}}, "2024-01-15 11:00:00", "记录中数量或单价或生产批号为空", -1},
        {Kind::Sale, {{"甲", "1", "1", "0", "", "药品类", "盒"}}, "2024-01-15 11:00:00", "记录中数量或单价或生产批号为空", -1},
        {Kind::Sale, {{"口罩", "1", "1", "0", "", "非药品类", "盒"}}, "2024-01-15 11:00:00", "", -1},
        {Kind::Return, {{"甲", "1", "0", "0", "", "药品类", "盒"}}, "2024-01-15 11:00:00", "", -1},
        {Kind::Sale, {Amoxicillin}, "2024-01-15 10:00:00", "在这个日期之前已经做了月结，请选择另一个日期", -1},
        {Kind::Return, {Amoxicillin}, "2024-01-15 09:59:59", "在这个日期之前已经做了月结，请选择另一个日期", -1},
    };
    for (const auto &c : cases) {
        Recordset &rs = openSale(c.lines);
        if (c.lines.isEmpty()) { // the screen's placeholder
            // A row with an empty goods name must count as no line, so the set is not empty here
            // and the check still refuses it.
            rs.AddNew();
            rs.setValue(QStringLiteral("hpmc"), QString());
            rs.Update();
        }
        PointOfSale::Header h = header();
        // The date stays the same in every case; the time of day alone decides the lock.
        h.dateTime = QString::fromLatin1(c.dateTime);
        const VoucherTypeSpec spec = PointOfSale::spec(c.kind, QStringLiteral("POS"));
        const auto r = VoucherPosting::check(PointOfSale::context(spec, QStringLiteral("S1"), h, &rs));
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r ? r->message : QString(), QString::fromUtf8(c.message));
        // Title and focus exist only for a refusal. Focus 0 is the barcode box, and -1 names no
        // box.
        if (r) {
            EXPECT_EQ(r->title, QStringLiteral("请注意"));
            EXPECT_EQ(r->focusBox, c.focus);
        }
    }
}

// The batch's expiry: the newest inbound row of the batch that carries one,
// whatever inbound kind it is; outbound rows and other batches never.
TEST_F(PosEngine, BatchExpiryOfTheNewestInboundRowThatHasOne)
{
    struct Case
    {
        const char *what;
        QList<Row> rows;
        const char *expiry;
    };
    // Added to a row, it puts that row in batch A, the one asked for below.
    const Row a = with("ph", "A");
    // In the second case the row of 5 June is newest but has no expiry, so 3 June answers before 1
    // June. In the third the material's row is later than the product's and must still be passed
    // over. The 2029 dates mark rows that may never be read.
    const Case cases[] = {
        {"a transfer in", {goods("调拨调入", "G", 1, 1) + a + with("hpyxq", "2026-03-31")}, "2026-03-31"},
        {"the newest that has one",
         {goods("进货", "G", 1, 1, "2023-06-01 10:00:00") + a + with("hpyxq", "2025-01-31"),
          goods("盘点报溢", "G", 1, 1, "2023-06-03 10:00:00") + a + with("hpyxq", "2025-02-28"),
          goods("进货", "G", 1, 1, "2023-06-05 10:00:00") + a},
         "2025-02-28"},
        {"an assembly's product, not its material",
         {goods("药品组装", "G", 1, 1, "2023-06-01 10:00:00") + a + with("cklx", "成品") + with("hpyxq", "2025-04-30"),
          goods("药品组装", "G", 1, 1, "2023-06-02 10:00:00") + a + with("cklx", "原料") + with("hpyxq", "2029-01-01")},
         "2025-04-30"},
        {"outbound rows and other batches never",
         {goods("销售", "G", 1, 1) + a + with("hpyxq", "2029-01-01"),
          goods("进货", "G", 1, 1) + with("ph", "B") + with("hpyxq", "2029-01-01")},
         ""},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty ledger, since all use the same goods and batch.
        cn->Execute("DELETE FROM warehouse");
        for (const Row &r : c.rows)
            LedgerTest::post(r);
        // The goods are looked up by code and name together, so both have to fit the posted rows.
        EXPECT_EQ(PointOfSale::batchExpiry(*cn, "G", "药G", "A"), QString::fromUtf8(c.expiry)) << c.what;
    }
}
