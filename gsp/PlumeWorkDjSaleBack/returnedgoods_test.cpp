// The ledger of returned goods: its line write, checks and workbook, and the
// window on a draft of the point of sale, with the real hub and database.
#include "returnedgoodsspec.h"

#include "gsp/GspRecordFrame/gsprecord.h"
#include "gsp/GspRecordFrame/gsprecordform.h"

#include "vouchers/frame/voucherscenario.h"

#include "core/PlumeSuperData/clssuperdata.h"

void registerPlumeWorkDjSaleBack();

using namespace Gsp;

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjSaleBack.clsWorkDjSaleBack");
QString u(const char *t) { return QString::fromUtf8(t); }

// Works on the description alone, without window or database: lineValues turns the boxes into
// column values, and checkLine finds the first failing check.
TEST(ReturnedGoodsLines, WriteAndChecks)
{
    const RecordSpec spec = ReturnedGoods::spec();
    LineInput in;
    // Keyed by box number. The blanks around the goods name and the reason, the 1.005 and the x
    // are there to show how each kind of field treats its text.
    in.boxes = {{5, u(" 阿莫西林 ")}, {6, QStringLiteral("0.25g")}, {7, QStringLiteral("1.005")}, {8, QStringLiteral("x")},
                {9, u("甲厂")}, {10, QString()}, {11, u(" 破损 ")}, {12, u("退回")}, {13, u("合格")}, {14, QString()}};
    in.unit = u("盒");
    in.conversion = u("1盒=3板");
    // The category is stored with the line, while goodsCategory decides whether a batch is needed;
    // the checks below change only the latter.
    in.category = in.goodsCategory = u("药品类");
    QHash<QString, QString> w;
    for (const auto &v : lineValues(spec, in))
        w.insert(v.first, v.second.toText());
    // Goods names are trimmed and the reason is not. The quantity is rounded to two places as
    // written: 1.005 must give 1.01, although the nearest binary fraction lies just below it and
    // would round down to 1.00. The x is no number and becomes 0.
    EXPECT_EQ(w["hpmc"], u("阿莫西林"));
    EXPECT_EQ(w["hpsl"], QStringLiteral("1.01"));
    EXPECT_EQ(w["hpjs"], QStringLiteral("0"));
    EXPECT_EQ(w["hpxx"], u(" 破损 ")); // the reason as typed
    EXPECT_EQ(w["hpdw"], u("盒"));
    EXPECT_EQ(w["djlx"], u("销货退回"));

    auto first = [&](const LineInput &i) {
        const auto r = checkLine(spec.lineChecks, i);
        return r ? r->message : QString();
    };
    // Goods name and quantity are filled, so the missing batch is the first check to fail.
    EXPECT_EQ(first(in), u("请输入生产批号/中药自定义号"));
    in.goodsCategory = u("非药品类");
    EXPECT_EQ(first(in), QString()); // a non-drug needs no batch
    in.boxes[7] = QStringLiteral("0");
    EXPECT_EQ(first(in), u("请输入药品数量"));
}

// The draft holds a drug with a batch and a non-drug without one, so it meets the batch rule at
// posting as it stands.
class ReturnedGoodsTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjSaleBack();
        VoucherScenario::SetUp();
        hub->setSys(HubSys::OperatorName, u("王五"));
        // A return at the point of sale: every line, the category and the unit's identity.
        exec("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ysrq, hpmc, hpdw, hpsubdw, hpgg, hpsl, ph, zymc, "
             "dwmc, hpyszl, netid, netmc, unit, unitid) VALUES "
             "('R1', '2023520a', '销货退回', 'XHTK202305209', '2023-05-20 10:00:00', '2023-05-20', '阿莫西林', '盒', "
             "'1盒=3板', '0.25g', 1, 'A1', '张三', '甲公司', '药品类', 'N1', '总部', '本公司', 'U1'), "
             "('R1', '2023520b', '销货退回', 'XHTK202305209', '2023-05-20 10:00:00', '2023-05-20', '口罩', '只', '1只', "
             "'', 2, '', '张三', '甲公司', '非药品类', 'N1', '总部', '本公司', 'U1')");
    }
    // Null until a script has created the form.
    GspRecordForm *record() const { return object ? object->formAs<GspRecordForm>() : nullptr; }
};

// Partner and handler are replaced in the window, then the save is tried under a number already in
// use and under a free one.
TEST_F(ReturnedGoodsTest, APointOfSaleDraftIsKeptByNameAndPosted)
{
    run(QStringLiteral("create %1 ~R1\nwindow frmWorkDj_HpSaleBck\n"
                       "expect-text txtdat_0 XHTK202305201\n"
                       "expect-text txtdat_1 2023-05-20\n"
                       "expect-text txtdat_4 2023-05-20\n"
                       "expect-text txtdat_5 口罩\n"
                       "set txtdat_2 \"\"\ntype txtdat_2 个人{Enter}\n"
                       "expect-text txtdat_2 个人\n"
                       "set txtdat_3 \"\"\ntype txtdat_3 王五{Enter}\n"      // the operator, without a staff record
                       "expect-text txtdat_3 王五\n"
                       "set txtdat_3 \"\"\ntype txtdat_3 无此人{Tab}\n")       // anyone else: emptied, the picker asked
            .arg(ProgId));
    // An unknown name must not stay in the box, or it would be stamped on the rows at posting.
    EXPECT_EQ(record()->box(3)->text(), QString());
    // A number an earlier ledger record was posted under is refused.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid) VALUES "
         "('P0', 'p0', '销货退回', 'XHTK202305201', '2023-05-19 08:00:00', 'U1')");
    // The window shows XHTK202305201, the very number just posted, so the save stops there. Typing
    // the next number by hand clears the way.
    run(QStringLiteral("set txtdat_3 王五\nclick cmdSave\nexpect-message 单据编号重复,请重新输入 请注意 0\n"
                       "set txtdat_0 XHTK202305202\n"));
    // Needed after the form has closed, so it is read now.
    const QString id = record()->djid();
    said.clear();
    run(QStringLiteral("answer Yes\nclick cmdSave\n"
                       "expect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    // Posting empties the draft table and puts the header on both rows, so 甲公司 and 张三 from the
    // draft give way to 个人 and 王五.
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       "expect-query \"SELECT hpmc, djbm, dwmc, zymc, ysrq, djlx FROM warehouse WHERE djid = 'R1' ORDER BY hpmc\" "
                       "\"口罩|XHTK202305202|个人|王五|2023-05-20|销货退回\" \"阿莫西林|XHTK202305202|个人|王五|2023-05-20|销货退回\"\n"));
}

// Builds the sheet directly from rows and header, without opening the window.
TEST_F(ReturnedGoodsTest, TheWorkbookStartsInRowFour)
{
    clsSuperData rows;
    openRows(rows, ReturnedGoods::spec(), QStringLiteral("R1"));
    Header h;
    // The partner given here differs from the 甲公司 in the rows, so the cell in column 3 proves that
    // it comes from the box.
    h.boxes = {{1, QStringLiteral("2023-05-20")}, {2, u("个人")}};
    const Sheet sheet = linesSheet(ReturnedGoods::spec().layout, *rows.Rs(), h);
    // The title is in row 1, the headings in row 3, and the lines follow from row 4. The handler
    // in column 14 is read from the row, as the header above has no box 3.
    EXPECT_EQ(sheet.text(1, 1), u("销货退回商品台帐"));
    EXPECT_EQ(sheet.text(3, 4), u("品名"));
    EXPECT_EQ(sheet.text(4, 2), QStringLiteral("2023-05-20"));
    EXPECT_EQ(sheet.text(4, 3), u("个人"));
    EXPECT_EQ(sheet.text(4, 4), u("阿莫西林"));
    EXPECT_EQ(sheet.text(5, 4), u("口罩"));
    EXPECT_EQ(sheet.text(5, 14), u("张三"));
    EXPECT_EQ(sheet.text(4, 1), QString()); // column A is not written
}

} // namespace
