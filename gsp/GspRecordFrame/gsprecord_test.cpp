// The GSP record's rules without a window, on a small record of their own:
// look-ups of typed names, the unit list, the header stamped onto a draft,
// posting in one transaction, the workbook's cells.
#include "gspbuild.h"
#include "gsprecord.h"

#include "gsp/PlumeWorkDjHpFh/outboundspec.h"
#include "gsp/PlumeWorkDjHpJs/rejectionspec.h"
#include "gsp/PlumeWorkDjSaleBack/returnedgoodsspec.h"
#include "gsp/PlumeWorkDjZlys/acceptancespec.h"

#include "common/ledgertesting.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/workbook.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Gsp;
using namespace Gsp::Build;

namespace {

// A small record with its number in box 0, its date in box 1 and two names in boxes 2 and 3. The
// layout's first row and the number box are left at their defaults, and the expectations on rows 1
// to 3 and on box 0 rely on them.
RecordSpec fixture()
{
    RecordSpec s;
    s.typeWord = u("出库复核");
    s.prefix = QStringLiteral("CKFH");
    // Header columns such as djbm, netid and unitid have to be in this list; stampValues would
    // leave them out otherwise, and the closing test would find them empty.
    s.columns = QStringLiteral("djrq dwmc hpmc hpsl ph zymc fjr djid myid djlx djbm hpyszl netid unitid netmc unit")
                    .split(QLatin1Char(' '));
    // The columns and boxes run crosswise, zymc from box 3 and fjr from box 2, so a mix-up would
    // show in the expected rows.
    s.stamps = {stamp("zymc", 3), stamp("fjr", 2)};
    s.layout.name = u("出库复核记录");
    s.layout.columns = {fromBox(1, CellSource::DateBox, 1, "发货日期"), field(2, "hpmc", "品名"),
                        field(3, "hpsl", "数量"), fromBox(4, CellSource::Box, 3, "复核人")};
    return s;
}

// Adds a few base records to the ledger of LedgerTest, together with helpers that fill a draft, a
// posted voucher and a header.
class GspRecord : public LedgerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because the inserts below already use its connection.
        LedgerTest::SetUp();
        // One drug and one non-drug: the look-up has to answer Found for the first and Undone for
        // the second.
        cn->Execute(QStringLiteral(
            "INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, HpYsZl, HpGG, Hpcd, Hppzwh) VALUES "
            "('g1', 'HP1', '阿莫西林', '盒', '1盒=10板', '药品类', '0.25g', '甲厂', 'H1'), "
            "('g2', 'HP2', '口罩', '只', '1只', '非药品类', '', '乙厂', '')"));
        cn->Execute(QStringLiteral("INSERT INTO BaseDw (MyID, Dwbm, DwMc) VALUES ('d1', 'DW1', '甲公司')"));
        cn->Execute(QStringLiteral("INSERT INTO BaseZy (MyID, ZyBm, ZyMc) VALUES ('z1', 'ZY1', '李四')"));
    }

    // myid is the djid and the name joined, "R1甲" for example, so the lines of one record need
    // different names to get different ids. The header columns are left unset, which lets the
    // tests see what stamping adds.
    void draft(const QString &djid, const QString &name, const QString &batch, const QString &partner = u("甲公司"))
    {
        cn->Execute(QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, hpmc, ph, dwmc, hpsl, hpyszl) "
                                   "VALUES (?, ?, '出库复核', ?, ?, ?, 2, '药品类')"),
                    {djid, djid + name, name, batch, partner});
    }

    // A posted voucher of the own unit under this number.
    void posted(const QString &number)
    {
        cn->Execute(QStringLiteral("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid) "
                                   "VALUES ('OLD', 'old', '出库复核', ?, '2023-06-01 08:00:00', 'U1')"),
                    {number});
    }

    // Boxes 2 and 3 match the stamps of the fixture. The record date has a time of day, so the
    // tests can see that it is kept whole and not cut to the day in box 1.
    Header header(const QString &djid) const
    {
        Header h;
        h.djid = djid;
        h.boxes = {{0, QStringLiteral("CKFH202306011")}, {1, QStringLiteral("2023-06-01")}, {2, u("王五")}, {3, u("李四")}};
        h.recordDate = QStringLiteral("2023-06-01 09:30:00");
        h.networkId = QStringLiteral("N1");
        h.networkName = u("总店");
        h.companyId = QStringLiteral("U1");
        h.companyName = u("本公司");
        return h;
    }

    // Gives one string per row with the fields joined by "|"; a Null shows as an empty field.
    QStringList rows(const QString &sql) const
    {
        QStringList out;
        cn->forEachRow(sql, {}, [&](const VariantList &row) {
            QStringList fields;
            for (const Variant &v : row)
                fields << v.toText();
            out << fields.join(QLatin1Char('|'));
            return true;
        });
        return out;
    }
};

TEST_F(GspRecord, TypedNamesResolveOrAreKeptOrOpenThePicker)
{
    Box goods = lookUp(label(5, "品名", "hpmc"), LookUp::Goods, "hp");
    Box partner = lookUp(label(4, "单位", "dwmc"), LookUp::Partner, "dw");
    partner.keepsPrivate = true;
    Box staff = lookUp(label(2, "发货人"), LookUp::Staff, "zy");
    staff.keepsOperator = true;
    // The same look-up as `partner` but without keepsPrivate, so 个人 is missed here and kept there.
    Box strictPartner = lookUp(label(3, "供货单位", "dwmc"), LookUp::Partner, "dw");
    struct Case
    {
        const Box *box;
        const char *typed;
        LookUpResult::Kind kind;
        const char *name;
    } cases[] = {
        {&goods, "HP1", LookUpResult::Found, "阿莫西林"},
        {&goods, "阿莫西林", LookUpResult::Found, "阿莫西林"},
        {&goods, "口罩", LookUpResult::Undone, "口罩"},
        {&goods, "维生素", LookUpResult::Missed, ""},
        {&partner, "DW1", LookUpResult::Found, "甲公司"},
        {&partner, "个人", LookUpResult::Kept, "个人"},
        {&strictPartner, "个人", LookUpResult::Missed, ""},
        {&staff, "张三", LookUpResult::Kept, "张三"}, // the operator
        {&staff, "ZY1", LookUpResult::Found, "李四"},
        {&staff, "赵六", LookUpResult::Missed, ""},
    };
    for (const Case &c : cases) {
        // The operator is 张三, who is not in the staff table; that is why the name comes back as
        // Kept and not as Found.
        const LookUpResult r = lookUp(*c.box, u(c.typed), u("张三"));
        EXPECT_EQ(r.kind, c.kind) << c.typed;
        EXPECT_EQ(r.name, u(c.name)) << c.typed;
    }
    // The operator's name compares by the text rule.
    EXPECT_EQ(lookUp(staff, QStringLiteral("ADMIN"), QStringLiteral("admin")).kind, LookUpResult::Kept);
    // Here the first letters are the full-width Ａ and ａ: the rule that takes ADMIN and admin as
    // the same does not equate these two.
    EXPECT_EQ(lookUp(staff, QStringLiteral("Ａdmin"), QStringLiteral("ａdmin")).kind, LookUpResult::Missed);
    const LookUpResult found = lookUp(goods, QStringLiteral("HP1"), QString());
    // `extra` holds the goods' conversion text, the form that fillUnitList takes.
    EXPECT_EQ(found.record.extra, u("1盒=10板"));
    EXPECT_EQ(found.record.acceptanceKind, u("药品类"));
}

TEST_F(GspRecord, UnitListFromTheConversionText)
{
    EXPECT_EQ(fillUnitList(u("1盒=10板=100片")), (QStringList{u("盒"), u("板"), u("片")}));
    // The amount may have a decimal point: "1.5kg" leaves "kg", without a stray point.
    EXPECT_EQ(fillUnitList(u("1.5kg=1500g")), (QStringList{u("kg"), u("g")}));
    // A text of spaces gives no units at all, not a list with one empty name.
    EXPECT_TRUE(fillUnitList(QStringLiteral("  ")).isEmpty());
}

TEST_F(GspRecord, ClosingStampsTheHeaderOntoEveryDraftRow)
{
    draft(QStringLiteral("R1"), u("甲"), QStringLiteral("B1"));
    draft(QStringLiteral("R1"), u("乙"), QStringLiteral("B2"));
    // A line of another record, to show that stamping is limited to the given djid.
    draft(QStringLiteral("R2"), u("丙"), QStringLiteral("B3"));
    stampDraft(fixture(), header(QStringLiteral("R1")));
    // The row of R2 keeps its header fields empty; its djlx comes from the insert in draft, not
    // from stamping.
    EXPECT_EQ(rows(QStringLiteral("SELECT hpmc, djbm, djrq, zymc, fjr, netid, netmc, unit, unitid, djlx FROM warehouse_cg "
                                  "ORDER BY rowid")),
              (QStringList{u("甲|CKFH202306011|2023-06-01 09:30:00|李四|王五|N1|总店|本公司|U1|出库复核"),
                           u("乙|CKFH202306011|2023-06-01 09:30:00|李四|王五|N1|总店|本公司|U1|出库复核"),
                           u("丙|||||||||出库复核")}));
}

TEST_F(GspRecord, PostingMovesEveryRowInOneTransactionAndAnnouncesAfterTheCommit)
{
    draft(QStringLiteral("R1"), u("甲"), QStringLiteral("B1"));
    draft(QStringLiteral("R1"), u("乙"), QStringLiteral("B2"));
    const RecordSpec spec = fixture();

    // A write that fails half way leaves the draft whole and says nothing.
    cn->Execute(QStringLiteral("CREATE TRIGGER t BEFORE DELETE ON warehouse_cg BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    int announced = 0;
    // The trigger makes the removal of the draft fail inside the posting. Rows already written to
    // the ledger must then be gone again, which the two counts below confirm.
    EXPECT_THROW(Gsp::post(spec, header(QStringLiteral("R1")), [&](const VoucherFrame::Posted &) { ++announced; }), DataError);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM warehouse_cg WHERE djid = 'R1'")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM warehouse")), QStringList{QStringLiteral("0")});
    cn->Execute(QStringLiteral("DROP TRIGGER t"));

    // A number posted meanwhile is refused inside the transaction.
    posted(QStringLiteral("CKFH202306011"));
    // No announcement is passed, and none is due, because the refusal comes before any commit.
    EXPECT_THROW(Gsp::post(spec, header(QStringLiteral("R1")), {}), VoucherFrame::PostingRefused);
    // Frees the number for the next attempt and leaves the ledger empty, so the last query sees
    // only the newly posted rows.
    cn->Execute(QStringLiteral("DELETE FROM warehouse"));

    const VoucherFrame::Posted p = Gsp::post(spec, header(QStringLiteral("R1")), [&](const VoucherFrame::Posted &) { ++announced; });
    // Exactly one, so neither of the failed attempts was announced.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(p.djid, QStringLiteral("R1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM warehouse_cg")), QStringList{QStringLiteral("0")});
    // The line's own fields come over from the draft, while number, date, names and unit come from
    // the header.
    EXPECT_EQ(rows(QStringLiteral("SELECT hpmc, ph, djbm, djrq, zymc, fjr, netid, unitid, djlx FROM warehouse ORDER BY rowid")),
              (QStringList{u("甲|B1|CKFH202306011|2023-06-01 09:30:00|李四|王五|N1|U1|出库复核"),
                           u("乙|B2|CKFH202306011|2023-06-01 09:30:00|李四|王五|N1|U1|出库复核")}));
}

TEST_F(GspRecord, PostingChecksInTheMembersOrder)
{
    RecordSpec spec = fixture();
    // The order matters: each step below mends one failure and so uncovers the next check in the
    // list.
    spec.postChecks = {check(Condition::NoStoredLine, -1, "请录入原始数据！", "请注意", 64, 4),
                       check(Condition::NumberUsed, -1, "单据编号重复,请重新输入", "请注意", 0, 0),
                       check(Condition::BoxEmpty, 2, "请输入发货人", "请注意", 64, 2),
                       linesIncomplete({QStringLiteral("dwmc"), QStringLiteral("ph")}, "不完整", 4)};
    Header h = header(QStringLiteral("R1"));
    // Captures by reference, so later changes to `h` and the draft count at the next call. An
    // empty text stands for no refusal.
    auto first = [&] {
        const auto r = checkPosting(spec, h);
        return r ? r->message : QString();
    };
    EXPECT_EQ(first(), u("请录入原始数据！"));
    draft(QStringLiteral("R1"), u("甲"), QStringLiteral("B1"));
    // Takes the number that the header still holds, so the second check fails once a line is
    // stored.
    posted(QStringLiteral("CKFH202306011"));
    EXPECT_EQ(first(), u("单据编号重复,请重新输入"));
    h.boxes[0] = QStringLiteral("CKFH202306012");
    // A single space counts as empty, since checkPosting trims the box.
    h.boxes[2] = QStringLiteral(" ");
    EXPECT_EQ(first(), u("请输入发货人"));
    h.boxes[2] = u("王五");
    EXPECT_EQ(first(), QString());
    draft(QStringLiteral("R1"), u("乙"), QString(), u("甲公司")); // no batch
    EXPECT_EQ(first(), u("不完整"));
    // Finds the row through ph = '', which a Null would not match, so the missing batch has to be
    // stored as an empty text.
    cn->Execute(QStringLiteral("UPDATE warehouse_cg SET hpyszl = '非药品类' WHERE ph = ''"));
    EXPECT_EQ(first(), QString()); // a non-drug needs no batch
    // The supplier is required of non-drugs too, so the row that has just passed fails again.
    cn->Execute(QStringLiteral("UPDATE warehouse_cg SET dwmc = NULL WHERE ph = ''"));
    QString category;
    const auto r = checkPosting(spec, h, &category);
    ASSERT_TRUE(r);
    // The category handed back is that of the failing row, not of the first row, which is 药品类.
    EXPECT_EQ(category, u("非药品类"));
}

// Every GSP quality record posts into the ledger under the month-end lock
// of every ledger voucher: a record dated at or before its unit's newest
// closing is refused, as the members' own data say (another unit's closing
// locks nothing, a record dated after it passes on to the next check).
TEST_F(GspRecord, EveryMemberRefusesAClosedMonth)
{
    const QString locked = u("在这个日期之前已经做了月结，请选择另一个日期");
    // The own unit U1 closed at the end of May, the other unit U2 a month later. A date in the
    // middle of June lies between the two and shows which closing counts.
    cn->Execute(QStringLiteral("INSERT INTO warehouse (djid, myid, djlx, djrq, unitid, netid) VALUES "
                               "('C', 'c', '物流月结', '2023-05-31 23:59:59', 'U1', 'N1'), "
                               "('C2', 'c2', '钱流月结', '2023-06-30 23:59:59', 'U2', 'N2')"));
    const QList<RecordSpec> members{QualityAcceptance::spec(), ReturnedGoods::spec(), RejectionReport::spec(),
                                    OutboundReview::spec()};
    for (const RecordSpec &spec : members) {
        SCOPED_TRACE(spec.typeWord.toStdString());
        // A line with name, batch and supplier, so that the checks on stored lines have nothing to
        // refuse.
        draft(QStringLiteral("R"), u("阿莫西林"), QStringLiteral("B1"));
        Header h = header(QStringLiteral("R"));
        // Each member may keep its number in another box; X1 is a number that the ledger does not
        // hold.
        h.boxes.insert(spec.numberBox, QStringLiteral("X1"));
        // The first date is the closing moment itself and tests the boundary, the second lies well
        // before it.
        for (const QString &when : {QStringLiteral("2023-05-31 23:59:59"), QStringLiteral("2023-05-20 10:00:00")}) {
            h.recordDate = when;
            const auto r = checkPosting(spec, h);
            ASSERT_TRUE(r) << when.toStdString();
            EXPECT_EQ(r->message, locked);
            // A member without a single date box has the date in parts, and the focus then goes to
            // the first of them.
            EXPECT_EQ(r->focusBox, spec.dateBox >= 0 ? spec.dateBox : spec.dateParts.first());
        }
        // After the own closing, before the other unit's.
        h.recordDate = QStringLiteral("2023-06-15 00:00:00");
        const auto after = checkPosting(spec, h);
        // Other checks may still refuse here, as the header fills only a few boxes; all that
        // matters is that the month lock is not the reason.
        EXPECT_TRUE(!after || after->message != locked);
        // The next member drafts its line under the same djid and myid, so the table is emptied
        // first.
        cn->Execute(QStringLiteral("DELETE FROM warehouse_cg"));
    }
}

TEST_F(GspRecord, TheWorkbookHoldsTheLinesButNoPlaceholder)
{
    const RecordSpec spec = fixture();
    clsSuperData data;
    // R1 has no stored line, so the placeholder added below is the only row, and it exists in the
    // set alone.
    openRows(data, spec, QStringLiteral("R1"));
    Recordset &rs = *data.Rs();
    rs.AddNew(); // the placeholder
    rs.setValue(QStringLiteral("djid"), QStringLiteral("R1"));
    rs.setValue(QStringLiteral("hpmc"), QString());
    rs.Update();
    Sheet sheet = linesSheet(spec.layout, rs, header(QStringLiteral("R1")));
    EXPECT_EQ(sheet.text(1, 1), u("出库复核记录"));
    EXPECT_EQ(sheet.text(2, 2), u("品名"));
    EXPECT_EQ(sheet.text(3, 1), QString()); // headings only

    draft(QStringLiteral("R2"), u("甲"), QStringLiteral("B1"));
    // With the line before them these make 121 lines from row 3 on: 甲 in row 3, 乙0 in row 4 and
    // 乙119 in row 123.
    for (int i = 0; i < 120; ++i)
        draft(QStringLiteral("R2"), u("乙%1").arg(i), QStringLiteral("B2"));
    openRows(data, spec, QStringLiteral("R2"));
    // A line other than the first or last, so a position lost while the sheet is built would show.
    data.Rs()->setAbsolutePosition(5);
    sheet = linesSheet(spec.layout, *data.Rs(), header(QStringLiteral("R2")));
    EXPECT_EQ(data.Rs()->AbsolutePosition(), 5); // the line shown stays current
    EXPECT_EQ(sheet.text(3, 1), QStringLiteral("2023-06-01"));
    EXPECT_EQ(sheet.text(3, 2), u("甲"));
    EXPECT_EQ(sheet.text(3, 3), QStringLiteral("2"));
    EXPECT_EQ(sheet.text(3, 4), u("李四"));
    EXPECT_EQ(sheet.text(123, 2), u("乙119")); // more than 98 lines: all of them
    // The row after the last line is empty, as this layout has no note.
    EXPECT_EQ(sheet.text(124, 2), QString());

    QTemporaryDir dir;
    // The folder setting outlives this test's objects, so it is put back at the end, before the
    // temporary folder goes away.
    WorkbookFiles::setDocumentsFolder(dir.path());
    const QString path = writeSheet(sheet);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(u("出库复核记录-")));
    EXPECT_TRUE(QFileInfo::exists(path));
    WorkbookFiles::setDocumentsFolder(dir.path() + QStringLiteral("/missing/deeper"));
    QFile::remove(dir.path() + QStringLiteral("/missing"));
    // With a plain file of that name in the way, the folder below it cannot be made and the export
    // has to throw.
    QFile(dir.path() + QStringLiteral("/missing")).open(QIODevice::WriteOnly); // a file where the folder should be
    EXPECT_THROW(writeSheet(sheet), WorkbookError);
    WorkbookFiles::setDocumentsFolder(QString());
}

TEST_F(GspRecord, TheCardPutsEachLabelBesideItsCell)
{
    int row = 0, column = 0;
    ASSERT_TRUE(cellAddress(QStringLiteral("B12"), row, column));
    EXPECT_EQ(row, 12);
    EXPECT_EQ(column, 2);
    // One cell with room to its left and one in column A, to cover both places a label can take.
    const QList<CardCell> card{{QStringLiteral("B2"), QStringLiteral("hpmc"), u("品名")},
                               {QStringLiteral("A7"), QStringLiteral("hpxx"), u("检验情况与存在问题")}};
    // Answers Null for hpxx, so A7 stays unwritten while its label still appears in A6.
    const Sheet sheet = cardSheet(u("医药商品拒收报告单"), card, [](const QString &c) {
        return c == QStringLiteral("hpmc") ? Variant(u("阿莫西林")) : Variant::null();
    });
    EXPECT_EQ(sheet.text(2, 1), u("品名"));
    EXPECT_EQ(sheet.text(2, 2), u("阿莫西林"));
    EXPECT_EQ(sheet.text(6, 1), u("检验情况与存在问题"));
    EXPECT_EQ(sheet.text(7, 1), QString());
}

} // namespace
