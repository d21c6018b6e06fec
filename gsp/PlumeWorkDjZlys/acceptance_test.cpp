// The quality acceptance record: its line write and checks per category,
// its workbooks, and the window with the real hub and database, driven by
// the scenario runner on drafts as the purchase posting writes them.
#include "acceptancespec.h"

#include "gsp/GspRecordFrame/gsprecord.h"
#include "gsp/GspRecordFrame/gsprecordform.h"

#include "vouchers/frame/voucherscenario.h"

#include "core/PlumeSuperData/clssuperdata.h"

#include "platform/workbook.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

void registerPlumeWorkDjZlys();

using namespace Gsp;

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjZlys.clsWorkDjZlys");
QString u(const char *t) { return QString::fromUtf8(t); }

// A line with every box from 4 to 20 filled. The blanks around each " bN " are there on purpose:
// the tests expect "b11", so they also prove that text is trimmed. Boxes 6, 8 and 13 are then
// overwritten because they are read as quantity, pieces and expiry. The chosen field stays unset;
// a test that needs it sets it itself.
LineInput filled(const char *category)
{
    LineInput in;
    for (int i = 4; i <= 20; ++i)
        in.boxes.insert(i, QStringLiteral(" b%1 ").arg(i));
    in.boxes[6] = QStringLiteral("3.456");
    in.boxes[8] = QStringLiteral("4");
    in.boxes[13] = QStringLiteral("2024.5");
    in.unit = u("盒");
    in.conversion = u("1盒=10板");
    in.category = in.goodsCategory = u(category);
    in.djid = QStringLiteral("R1");
    return in;
}

// Runs lineValues and turns the result into column name to text. A database null becomes "<null>",
// so that the tests can tell a null expiry from an empty text, which the ledger stores
// differently.
QHash<QString, QString> written(const LineInput &in)
{
    QHash<QString, QString> out;
    for (const auto &v : lineValues(QualityAcceptance::spec(), in))
        out.insert(v.first, v.second.isNull() ? QStringLiteral("<null>") : v.second.toText());
    return out;
}

TEST(AcceptanceLines, EachCategoryWritesItsOwnColumns)
{
    // One row per category, with the stored text of each column that depends on it. Box 8 holds 4
    // throughout, yet drugs store 0 pieces; box 13 holds "2024.5", which drugs store as 2024-05-01
    // and the others as null. An empty string means the typed box is ignored for that category.
    struct Case
    {
        const char *category;
        const char *hpdw, *lv, *hpjs, *ph, *hpyxq, *hppzwh, *zcsb, *hgz, *bgsh;
    } cases[] = {
        {"药品类", "盒", "", "0", "b11", "2024-05-01", "b14", "b15", "b16", ""},
        {"中药材、饮片类", "", "b7", "4", "b11", "<null>", "", "", "b16", ""},
        {"贵细中药材类", "", "b7", "4", "", "<null>", "", "", "", "b12"},
        {"其他", "", "b7", "4", "b11", "<null>", "", "", "b16", ""}, // none of the three: every else branch
    };
    for (const Case &c : cases) {
        const auto w = written(filled(c.category));
        EXPECT_EQ(w["hpdw"], u(c.hpdw)) << c.category;
        EXPECT_EQ(w["lv"], u(c.lv)) << c.category;
        EXPECT_EQ(w["hpjs"], u(c.hpjs)) << c.category;
        EXPECT_EQ(w["ph"], u(c.ph)) << c.category;
        EXPECT_EQ(w["hpyxq"], u(c.hpyxq)) << c.category;
        EXPECT_EQ(w["hppzwh"], u(c.hppzwh)) << c.category;
        EXPECT_EQ(w["zcsb"], u(c.zcsb)) << c.category;
        EXPECT_EQ(w["hgz"], u(c.hgz)) << c.category;
        EXPECT_EQ(w["bgsh"], u(c.bgsh)) << c.category;
        // Box 6 holds 3.456, so the quantity is rounded to two decimals, whatever the category.
        EXPECT_EQ(w["hpsl"], QStringLiteral("3.46")) << c.category;
        EXPECT_EQ(w["hpmc"], QStringLiteral("b4"));
        EXPECT_EQ(w["hpyszl"], u(c.category));
        EXPECT_EQ(w["hpsubdw"], u("1盒=10板"));
        EXPECT_EQ(w["djlx"], u("质量验收"));
    }
}

// How typed text becomes a stored value. An expiry without a day takes the first of the month, and
// one that cannot be read is stored as null; a quantity that is no number becomes 0.
TEST(AcceptanceLines, ExpiryAndNumbersAsTyped)
{
    // 0.005 is stored as 0.01, so a half is rounded up, and -2 keeps its sign: lineValues only
    // converts, refusing is left to checkLine. The pieces are 0 in each row because the lines are
    // drugs, not because of what was typed.
    struct Case
    {
        const char *expiry, *quantity, *pieces;
        const char *hpyxq, *hpsl, *hpjs;
    } cases[] = {
        {"2024.5", "1", "", "2024-05-01", "1", "0"},
        {"2024.5.3", "abc", "2.5", "2024-05-03", "0", "0"},   // drugs store no pieces
        {"2024-12-31", "0.005", "x", "2024-12-31", "0.01", "0"},
        {"junk", "", "", "<null>", "0", "0"},
        {"", "-2", "", "<null>", "-2", "0"},
    };
    for (const Case &c : cases) {
        LineInput in = filled("药品类");
        in.boxes[13] = u(c.expiry);
        in.boxes[6] = u(c.quantity);
        in.boxes[8] = u(c.pieces);
        const auto w = written(in);
        EXPECT_EQ(w["hpyxq"], u(c.hpyxq)) << c.expiry;
        EXPECT_EQ(w["hpsl"], u(c.hpsl)) << c.quantity;
        EXPECT_EQ(w["hpjs"], u(c.hpjs)) << c.pieces;
    }
    // Only outside the drug category is box 8 really read, so the empty pieces box needs a herbal
    // line to be tested.
    LineInput herb = filled("中药材、饮片类");
    herb.boxes[8] = QString();
    EXPECT_EQ(written(herb)["hpjs"], QStringLiteral("0")); // an empty pieces box
}

// Breaks several rules at once and mends them one by one, so that each step shows which check
// comes first. This checkLine overload takes the list alone, without the number and date rules
// that the overload with the whole spec applies as well.
TEST(AcceptanceLines, ChecksInOrder)
{
    const auto checks = QualityAcceptance::spec().lineChecks;
    // Gives the first refusal as one text: its message, "focus n" when it only moves the focus, or
    // an empty string when the line passes.
    auto first = [&](LineInput in) {
        const auto r = checkLine(checks, in);
        return r ? (r->message.isEmpty() ? QStringLiteral("focus %1").arg(r->focusBox) : r->message) : QString();
    };
    LineInput in = filled("药品类");
    EXPECT_EQ(first(in), QString());
    in.boxes[9] = QString();
    in.boxes[6] = QStringLiteral("0");
    EXPECT_EQ(first(in), u("请输入供货单位")); // the supplier before the quantity
    in.boxes[9] = u("甲公司");
    EXPECT_EQ(first(in), u("请输入药品数量"));
    in.boxes[6] = QStringLiteral("2");
    // A single blank counts as an empty batch number.
    in.boxes[11] = QStringLiteral(" ");
    EXPECT_EQ(first(in), u("生产批号/中药自定义号的内容不能为空"));
    // The exemption follows the chosen category, not in.category, which still says 药品类 here.
    in.chosen = u("贵细中药材类");
    EXPECT_EQ(first(in), QString()); // that category needs no batch
    // The non-drug check reads the category of the goods themselves, so choosing another category
    // does not get round it.
    in.goodsCategory = u("非药品类");
    EXPECT_EQ(first(in), u("不能加入非药品类的药品"));
    // The goods are still non-drug here, but the empty name is checked first and wins, without a
    // message.
    in.boxes[4] = QString();
    EXPECT_EQ(first(in), QStringLiteral("focus 4"));
}

// Whatever the member's checks: a quantity stored as 0 or beyond what the
// ledger takes is refused with the quantity's message, the pieces with the
// focus alone, and a typed expiry that is no date says so.
TEST(AcceptanceLines, OnlySoundNumbersAndDates)
{
    const RecordSpec spec = QualityAcceptance::spec();
    // 0.004 is typed as more than nothing but rounds to 0.00, so it is refused like an empty
    // quantity. 1e308 is a valid double and still too large to store, while 9999999999999.99 is
    // accepted. The last row passes because herbal lines store a null expiry, whatever box 13
    // holds.
    struct Case
    {
        int box;
        QString text;
        const char *category;
        QString refusal; // message, or "focus n"
    } cases[] = {
        {6, "0.004", "药品类", u("请输入药品数量")},
        {6, QString(201, QLatin1Char('9')), "药品类", u("请输入药品数量")},
        {6, "1e308", "药品类", u("请输入药品数量")},
        {6, "9999999999999.99", "药品类", QString()},
        {8, QString(201, QLatin1Char('9')), "中药材、饮片类", QStringLiteral("focus 8")},
        {13, "2024-13-45", "药品类", u("有效期不正确，请重新输入！")},
        {13, "2024.5", "药品类", QString()},
        {13, "abc", "中药材、饮片类", QString()}, // no expiry in that category
    };
    for (const Case &c : cases) {
        LineInput in = filled(c.category);
        in.boxes[c.box] = c.text;
        // Unlike the overload used in ChecksInOrder, this one gets the spec too, which tells it
        // the boxes for expiry and numbers.
        const auto r = checkLine(spec, spec.lineChecks, in);
        const QString got = r ? (r->message.isEmpty() ? QStringLiteral("focus %1").arg(r->focusBox) : r->message) : QString();
        EXPECT_EQ(got, c.refusal) << c.box << " " << c.text.left(20).toStdString();
    }
}

// ---------------------------------------------------------------- the window

class AcceptanceTest : public VoucherScenario
{
protected:
    // Adds herbal goods g4 (HP4), so that a pick can mix categories, and sends exported workbooks
    // to a temporary folder instead of the user's documents.
    void SetUp() override
    {
        registerPlumeWorkDjZlys();
        VoucherScenario::SetUp();
        exec("INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, HpYsZl, HpGG, Hpcd) VALUES "
             "('g4', 'HP4', '当归', '克', '1克', '中药材、饮片类', '片', '丁厂')");
        WorkbookFiles::setDocumentsFolder(m_documents.path());
    }
    // The documents folder is a static setting that would outlast the test, so it is reset here,
    // while m_documents still exists; the directory itself is removed when the fixture is
    // destroyed.
    void TearDown() override
    {
        WorkbookFiles::setDocumentsFolder(QString());
        VoucherScenario::TearDown();
    }

    // Looks the form up anew at each call and gives null when there is no object, so tests check
    // the result before using it where the window may have closed.
    GspRecordForm *record() const { return object ? object->formAs<GspRecordForm>() : nullptr; }

    // A draft as the purchase posting writes it: 药品类 and 贵细中药材类
    // lines of the purchase of 2023-05-20.
    static void purchaseDraft(const char *djid)
    {
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ysrq, hpmc, hpgg, hpsl, hpyszl, zymc, "
                           "dwmc, hpxx, bzinfo, info, ph, hpyxq, zcsb, hgz) VALUES "
                           "(?, '2023520a', '质量验收', 'ZLYS202305209', '2023-05-20 10:00:00', '2023-05-20', '阿莫西林', "
                           "'0.25g', 2, '药品类', '张三', '甲公司', '合格', '合格', '合格', 'A1', '2025-06-30', '有', '有'), "
                           "(?, '2023520b', '质量验收', 'ZLYS202305209', '2023-05-20 10:00:00', '2023-05-20', '人参', "
                           "'', 1, '贵细中药材类', '张三', '甲公司', '合格', '合格', '合格', '', NULL, '', '')"),
            {QString::fromLatin1(djid), QString::fromLatin1(djid)});
    }

    QTemporaryDir m_documents;
};

// Follows a draft from opening to the ledger: it gets a new number, shows one category at a time,
// and is posted as a whole, including the category not on screen.
TEST_F(AcceptanceTest, ADraftOfThePurchaseOpensRenumberedAndPostsEveryCategory)
{
    // The ledger already holds serial 1 for 20230520, so the draft, numbered with serial 9, must
    // open with serial 2. The 9 is not counted, as it stands only in the draft table.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, unitid) VALUES "
         "('P0', 'p0', '质量验收', 'ZLYS202305201', '2023-05-20 08:00:00', 'U1')");
    purchaseDraft("R1");
    // Choosing a category shows its line and switches the boxes: box 7 is off for drugs, while for
    // 贵细中药材类 box 11 is off and box 12 on, matching the columns each one stores.
    run(QStringLiteral("create %1 ~R1\nwindow frmWorkDjZlys\n"
                       "expect-text txtdat_0 ZLYS202305202\n" // the next number of its arrival date
                       "expect-text txtdat_1 2023-05-20\n"
                       "expect-text txtdat_2 张三\n"
                       "expect-text txtdat_3 2023-05-20\n"
                       "expect-text Combo 药品类\n"
                       "expect-text txtdat_4 阿莫西林\n"
                       "expect-enabled txtdat_7 0\n"
                       "choose Combo 贵细中药材类\n"
                       "expect-text txtdat_4 人参\n"
                       "expect-enabled txtdat_11 0\n"
                       "expect-enabled txtdat_12 1\n")
            .arg(ProgId));
    // Taken before saving, since the form is gone once the posting succeeds.
    const QString id = record()->djid();
    // Drops what was said while opening, so the comparison below counts the posting's notices
    // alone.
    said.clear();
    // The answer is given before the click because the question comes up while the click is still
    // being handled.
    run(QStringLiteral("answer Yes\nclick cmdSave\n"
                       "expect-message \"请注意\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id}); // once, after the commit
    // The draft rows are gone and both lines carry the new number, the person and the acceptance
    // date. The time 10:00:00 in djrq survives, although box 1 shows the date alone.
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       "expect-query \"SELECT hpmc, djbm, djrq, zymc, ysrq, netid, unitid FROM warehouse WHERE djid = 'R1' "
                       "ORDER BY hpmc\" \"人参|ZLYS202305202|2023-05-20 10:00:00|张三|2023-05-20|N1|U1\" "
                       "\"阿莫西林|ZLYS202305202|2023-05-20 10:00:00|张三|2023-05-20|N1|U1\"\n"));
}

// Goods can arrive by typing a code or by a pick in another window. Typing only fills the boxes
// and leaves storing to Add with its checks; a pick stores its lines at once.
TEST_F(AcceptanceTest, LineChecksAndPickedGoods)
{
    // Typing HP1 fills the size, the unit and the defaults for a drug. Add is then tried after
    // each mended fault, and the refusals come in the order of lineChecks; the final count shows
    // that none of them stored anything.
    run(QStringLiteral("create %1\nwindow frmWorkDjZlys\n"
                       "type txtdat_4 HP1{Enter}\n"
                       "expect-text txtdat_5 0.25g\n"
                       "expect-text txtdat_15 有\n"
                       "expect-text txtdat_17 合格\n"
                       "expect-text ComboDW 盒\n"
                       "click CmdAdd\n"
                       "expect-message 请输入供货单位 提示 64\n"
                       "type txtdat_9 DW1{Enter}\n"
                       "expect-text txtdat_9 甲公司\n"
                       "click CmdAdd\n"
                       "expect-message 请输入药品数量 提示 64\n"
                       "set txtdat_6 2\n"
                       "click CmdAdd\n"
                       "expect-message 生产批号/中药自定义号的内容不能为空 请注意 0\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(ProgId));
    // Three goods picked at once, one of them a non-drug: two lines, each
    // of its own category.
    hub->Say(QStringLiteral("Select"), hwnd(), QStringLiteral("hp"), QStringLiteral("g1~g2~g4"));
    // Both lines take the quantity 2 and the supplier from the boxes. The trademark mark 有 goes to
    // the drug only, the certificate mark to both, and the non-drug g2 is left out.
    run(QStringLiteral("expect-query \"SELECT hpmc, hpyszl, hpsl, dwmc, zcsb, hgz, hpxx FROM warehouse_cg ORDER BY rowid\" "
                       "\"阿莫西林|药品类|2|甲公司|有|有|合格\" \"当归|中药材、饮片类|2|甲公司||有|合格\"\n"
                       "expect-text Combo 药品类\n"   // the other category's line shows under its own
                       "expect-text txtdat_4 阿莫西林\n"
                       "choose Combo 中药材、饮片类\n"
                       "expect-text txtdat_4 当归\n"));
    // Typed non-drug goods are undone without a message.
    run(QStringLiteral("set txtdat_4 \"\"\ntype txtdat_4 HP2{Enter}\nexpect-text txtdat_4 当归\nexpect-no-message\n"));
}

// A write that fails loses nothing: a line that cannot be stored stays in
// the boxes for the next Add; a header that cannot be stamped at closing
// keeps the window until the fault is mended (or the user drops it).
TEST_F(AcceptanceTest, AFailedWriteKeepsWhatWasTyped)
{
    // Box 2 gets a person typed by hand, which is not stored with the failed line and is needed
    // again for the closing step below.
    run(QStringLiteral("create %1\nwindow frmWorkDjZlys\ntype txtdat_4 HP1{Enter}\ntype txtdat_9 DW1{Enter}\n"
                       "set txtdat_6 2\nset txtdat_11 B1\nset txtdat_2 李四\n")
            .arg(ProgId));
    // The trigger makes the database itself refuse the insert, so the error takes the same way
    // through the form as a real fault, and its text must appear in the message.
    exec("CREATE TRIGGER t BEFORE INSERT ON warehouse_cg BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    run(QStringLiteral("click CmdAdd\nexpect-message 数据库操作失败：磁盘已满 请注意 48\n"
                       "expect-text txtdat_4 阿莫西林\nexpect-text txtdat_9 甲公司\nexpect-text txtdat_6 2\n"
                       "expect-text txtdat_11 B1\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"));
    exec("DROP TRIGGER t");
    // Nothing is typed again, so this passes only if the boxes survived the failure.
    run(QStringLiteral("click CmdAdd\nexpect-query \"SELECT hpmc, hpsl, dwmc, ph FROM warehouse_cg\" \"阿莫西林|2|甲公司|B1\"\n"));
    // The line is stored by now, so closing has to update it with the header, and that update is
    // what fails. Answering No means the record is not given up, and the window must stay.
    exec("CREATE TRIGGER t BEFORE UPDATE ON warehouse_cg BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    run(QStringLiteral("answer No\nclick CmdClose\n"
                       "expect-message \"数据库操作失败：磁盘已满\\r\\n\\r\\n这张单据没有保存。要放弃它吗？\" 请注意 308\n"
                       "expect-window frmWorkDjZlys 1\n"));
    exec("DROP TRIGGER t");
    // With the fault gone, the same window closes without a question and the typed person reaches
    // the stored line.
    run(QStringLiteral("click CmdClose\nexpect-query \"SELECT zymc, hpmc FROM warehouse_cg\" \"李四|阿莫西林\"\n"));
    EXPECT_TRUE(formGone());
}

TEST_F(AcceptanceTest, ActiveKeepsTheTypedHeaderAndClosingAnEmptyRecordStoresNothing)
{
    purchaseDraft("R1");
    purchaseDraft("R2");
    // The code ZY1 is first resolved to a name, then replaced by a name set directly. The second
    // one has not been stored when the window is told to switch records.
    run(QStringLiteral("create %1 ~R1\nwindow frmWorkDjZlys\n"
                       "set txtdat_2 \"\"\ntype txtdat_2 ZY1{Enter}\n"
                       "expect-text txtdat_2 张三\n"
                       "set txtdat_2 李四\n")
            .arg(ProgId));
    // The store entry names the record to open, so it has to be set before Active is said. R1 must
    // be written before R2 is shown, or the typed person would be lost.
    hub->SetStore(7, 0, QStringLiteral("~R2"));
    hub->Say(QStringLiteral("Active"), hwnd());
    EXPECT_EQ(record()->djid(), QStringLiteral("R2"));
    run(QStringLiteral("expect-query \"SELECT DISTINCT zymc FROM warehouse_cg WHERE djid = 'R1'\" 李四\n"
                       "expect-text txtdat_2 张三\n"));
    // A new record closed without lines leaves nothing.
    hub->SetStore(7, 0, QString());
    hub->Say(QStringLiteral("Active"), hwnd());
    // The id is kept for the query below, as the form no longer exists after closing.
    const QString fresh = record()->djid();
    run(QStringLiteral("expect-text txtdat_2 \"\"\nexpect-text txtdat_3 2023-06-01\nclick CmdClose\n"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1'").arg(fresh)), QStringLiteral("0"));
}

TEST_F(AcceptanceTest, EachCategoryHasItsWorkbook)
{
    purchaseDraft("R1");
    const RecordSpec spec = QualityAcceptance::spec();
    Header h;
    // Only box 1 is needed, because the arrival date is the one column taken from the header; the
    // rest comes from the rows.
    h.boxes = {{1, QStringLiteral("2023-05-20")}};
    clsSuperData rows;
    openRows(rows, spec, QStringLiteral("R1"), false, u("药品类"));
    // Row 2 holds the headings and row 3 the first line. With one drug line, row 4 stays blank and
    // the note lands in row 5.
    Sheet drugs = linesSheet(spec.categories.at(0).layout, *rows.Rs(), h);
    EXPECT_EQ(drugs.name, u("药品质量验收记录"));
    EXPECT_EQ(drugs.text(2, 16), u("验收员"));
    EXPECT_EQ(drugs.text(3, 1), QStringLiteral("2023-05-20"));
    EXPECT_EQ(drugs.text(3, 9), QStringLiteral("2025-06-30"));
    EXPECT_EQ(drugs.text(3, 16), u("张三 2023-05-20")); // the person and the acceptance date
    EXPECT_EQ(drugs.text(4, 1), QString());
    EXPECT_EQ(drugs.text(5, 1), u("注：")); // two rows below the last line
    // The same recordset is opened again for another category, which is possible because the first
    // sheet has already been built from it.
    openRows(rows, spec, QStringLiteral("R1"), false, u("贵细中药材类"));
    Sheet precious = linesSheet(spec.categories.at(2).layout, *rows.Rs(), h);
    EXPECT_EQ(precious.text(3, 2), u("人参"));
    // This layout takes the date from djrq, stored as 2023-05-20 10:00:00, and the time is cut
    // off.
    EXPECT_EQ(precious.text(3, 13), u("张三 2023-05-20")); // the person and the arrival date
    EXPECT_EQ(precious.text(2, 9), u("报告书号"));
    EXPECT_EQ(precious.text(5, 1), QString()); // no note
}

TEST_F(AcceptanceTest, ReadOnlyWritesNothingAndExports)
{
    purchaseDraft("P1");
    // Moves the draft into the ledger by hand to get a posted record. SELECT * works only while
    // both tables have the same columns in the same order.
    exec("INSERT INTO warehouse SELECT * FROM warehouse_cg");
    exec("DELETE FROM warehouse_cg");
    // The word before "~" opens the record read-only. It keeps serial 9 instead of being
    // renumbered, saving is disabled, and printing still works.
    run(QStringLiteral("create %1 不可修改~P1\nwindow frmWorkDjZlys\n"
                       "expect-visible Ima 1\n"
                       "expect-text txtdat_0 ZLYS202305209\n"
                       "expect-enabled cmdSave 0\n"
                       "click cmdPrint\n")
            .arg(ProgId));
    // Read before closing, while the form is still there. The file name begins with the workbook
    // name of the category on screen, here the drugs.
    const QString path = record()->lastExport();
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("药品质量验收记录-"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    run(QStringLiteral("click CmdClose\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       "expect-query \"SELECT DISTINCT zymc FROM warehouse\" 张三\n"));
}

// Posting writes to the ledger and removes the draft in one transaction. The trigger fails the
// removal, so the ledger must be empty again and both draft lines still present; otherwise a
// second attempt could post them twice.
TEST_F(AcceptanceTest, AFailedPostingLeavesTheDraftWhole)
{
    purchaseDraft("R1");
    exec("CREATE TRIGGER t BEFORE DELETE ON warehouse_cg BEGIN SELECT RAISE(ABORT, 'refused'); END");
    run(QStringLiteral("create %1 ~R1\nwindow frmWorkDjZlys\nanswer Yes\nclick cmdSave\n"
                       "expect-message \"请注意\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"
                       "skip-messages\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg WHERE djid = 'R1'\" 2\n"
                       "expect-query \"SELECT count(*) FROM warehouse\" 0\n")
            .arg(ProgId));
    // The window stays open for another attempt, and no notice went out, since other windows must
    // not hear of a posting that was rolled back.
    EXPECT_TRUE(record() && record()->isVisible());
    EXPECT_TRUE(said.isEmpty());
    exec("DROP TRIGGER t");
}

} // namespace
