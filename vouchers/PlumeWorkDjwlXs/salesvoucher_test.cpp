// The sales voucher with the real hub and database; the identity, the
// follow-up drafts and the print texts of the three vouchers of the sale
// and the returns, side by side.
#include "salesspec.h"

#include "vouchers/PlumeWorkDjJhTh/purchasereturnspec.h"
#include "vouchers/PlumeWorkDjXsTh/salesreturnspec.h"
#include "vouchers/frame/voucherposting.h"
#include "vouchers/frame/voucherprint.h"
#include "vouchers/frame/voucherscenario.h"

#include "core/PlumeSuperData/clssuperdata.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>

void registerPlumeWorkDjwlXs();
void registerPlumeWorkDjJhTh();
void registerPlumeWorkDjXsTh();

using namespace VoucherFrame;

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjwlXs.clsWorkDjwlXs");

class SalesVoucherTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjwlXs();
        registerPlumeWorkDjJhTh();
        registerPlumeWorkDjXsTh();
        VoucherScenario::SetUp();
    }

    Recordset *rs() const { return form()->lines(); }
    QString at(const char *column) const { return rs()->value(QString::fromLatin1(column)).toText(); }
    QWidget *focused() const { return form()->focusWidget(); }

    void leave(int box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(form()->box(box), &out);
    }

    QStringList batches() const
    {
        QStringList l;
        auto *c = form()->findChild<QComboBox *>(QStringLiteral("ComboPh"));
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
};

} // namespace

TEST_F(SalesVoucherTest, EachVoucherOpensWithItsIdentity)
{
    const struct
    {
        const char *progId, *form, *caption, *title, *prefix;
        int columns, boxes;
        bool discount;
    } cases[] = {
        {"PlumeWorkDjwlXs.clsWorkDjwlXs", "frmWorkDjwlXs", "销售", "销 售 单", "WLXS", 42, 15, true},
        {"Plumeworkdjjhth.clsWORKDJJHTH", "frmWorkDjJhTh", "进货退货", "进货退货单", "JHTH", 42, 14, false},
        {"Plumeworkdjxsth.clsWORKDJXSTH", "frmWorkDjXsTh", "销售退货", "销售退货单", "XSTH", 41, 16, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progId);
        run(QStringLiteral("create %1\nwindow %2\n").arg(QLatin1String(c.progId), QLatin1String(c.form)));
        EXPECT_EQ(form()->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form()->findChild<QLabel *>(QStringLiteral("Label1"))->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(form()->box(0)->text(), QString::fromLatin1(c.prefix) + QStringLiteral("202306011"));
        EXPECT_EQ(rs()->FieldCount(), c.columns);
        EXPECT_EQ(rs()->FieldIndex(QStringLiteral("hpzk")) >= 0, c.columns == 42);
        EXPECT_NE(form()->box(c.boxes - 1), nullptr);
        EXPECT_EQ(form()->box(c.boxes), nullptr);
        EXPECT_EQ(form()->findChild<QComboBox *>(QStringLiteral("ComboPh")) != nullptr, c.columns == 42);
        // The discount column shows in the sales grid only.
        auto *grid = form()->findChild<QTableView *>(QStringLiteral("HFlexDat"));
        const int hpzk = rs()->FieldIndex(QStringLiteral("hpzk"));
        if (hpzk >= 0) {
            EXPECT_EQ(!grid->isColumnHidden(hpzk), c.discount);
        }
        run(QStringLiteral("close\n"));
        ASSERT_TRUE(formGone());
    }
}

// A scanned bar code takes the goods' price, discount and sales unit and the
// first batch in stock, and adds the line at once with every check.
TEST_F(SalesVoucherTest, ScanAddsTheLineAtOnce)
{
    stock("HP1", "阿莫西林", "A", "进货", 10);
    stock("HP1", "阿莫西林", "B", "进货", 5);
    run(QStringLiteral("create %1\nwindow frmWorkDjwlXs\ntype txtdat_9 6901{Enter}\nexpect-no-message\n"
                       "expect-text LabJe 7.65\n")
            .arg(ProgId));
    ASSERT_EQ(rs()->RecordCount(), 1);
    rs()->MoveFirst();
    EXPECT_EQ(QStringList({at("hpmc"), at("hpsl"), at("hpdj"), at("hpzk"), at("hpje"), at("ph"), at("hpdw"),
                           at("hpmaindw"), at("hppzwh"), at("hpcodebar")}),
              QStringList({"阿莫西林", "1", "8.5", "10", "7.65", "A", "板", "盒", "PZ-A", ""}));
    EXPECT_EQ(at("hpyxq").left(10), QStringLiteral("2025-06-30"));
    EXPECT_EQ(focused(), form()->box(10));
    // No price in the goods record: refused, the price box to complete.
    run(QStringLiteral("type txtdat_9 6903{Enter}\nexpect-message 请输入单价！ 请注意！ 64\nexpect-text txtdat_10 人参\n"
                       "expect-text txtdat_12 0\n"));
    EXPECT_EQ(focused(), form()->box(12));
    EXPECT_EQ(rs()->RecordCount(), 1);
    // A code no goods carries adds nothing and leaves the goods box empty.
    run(QStringLiteral("type txtdat_9 0000{Enter}\nexpect-no-message\nexpect-text txtdat_10 \"\"\n"));
    EXPECT_EQ(rs()->RecordCount(), 1);
}

// A scan that adds a line inserts its row into the grid without resetting
// it: the columns keep their hidden state and widths, and the new line is
// the current, selected one.
TEST_F(SalesVoucherTest, AScannedLineJoinsTheGridAsOneRow)
{
    stock("HP1", "阿莫西林", "A", "进货", 10);
    stock("HP2", "口罩", "M", "进货", 10);
    run(QStringLiteral("create %1\nwindow frmWorkDjwlXs\ntype txtdat_9 6901{Enter}\nexpect-no-message\n").arg(ProgId));
    auto *grid = form()->findChild<QTableView *>(QStringLiteral("HFlexDat"));
    QAbstractItemModel *model = grid->model();
    const auto columns = [grid, model] {
        QList<QPair<bool, int>> l;
        for (int c = 0; c < model->columnCount(); ++c)
            l.append({grid->isColumnHidden(c), grid->columnWidth(c)});
        return l;
    };
    const QList<QPair<bool, int>> before = columns();
    ASSERT_TRUE(before.contains(QPair<bool, int>(true, 0)));
    int resets = 0;
    const QMetaObject::Connection counting = QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    run(QStringLiteral("type txtdat_9 6902{Enter}\nexpect-no-message\n"));
    QObject::disconnect(counting);
    ASSERT_EQ(rs()->RecordCount(), 2);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(columns(), before);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_EQ(model->index(1, rs()->FieldIndex(QStringLiteral("hpmc"))).data().toString(), QStringLiteral("口罩"));
}

// Scanned lines go into the set before the editor shows them: whichever line
// was scanned last, selecting a line shows its own texts, unit list and batch
// list; and however many lines one instant adds, each has its own identity.
TEST_F(SalesVoucherTest, ScannedLinesShowTheirOwnListsAndIdentities)
{
    stock("HP1", "阿莫西林", "A", "进货", 10);
    stock("HP1", "阿莫西林", "B", "进货", 5);
    run(QStringLiteral("create %1\nwindow frmWorkDjwlXs\ntype txtdat_9 6901{Enter}\ntype txtdat_9 6902{Enter}\n"
                       "expect-no-message\n")
            .arg(ProgId));
    ASSERT_EQ(rs()->RecordCount(), 2);
    auto *units = form()->findChild<QComboBox *>(QStringLiteral("ComboDW"));
    auto *batchList = form()->findChild<QComboBox *>(QStringLiteral("ComboPh"));
    auto editor = [&] {
        QStringList unitNames;
        for (int i = 0; i < units->count(); ++i)
            unitNames << units->itemText(i);
        QStringList shown;
        for (int box : {10, 11, 12, 13})
            shown << form()->box(box)->text();
        return shown << unitNames.join(QLatin1Char(',')) << units->currentText() << batches().join(QLatin1Char(','))
                     << batchList->currentText();
    };
    const QStringList mask = {"口罩", "1.000", "2.000", "0", "只", "只", "", ""};
    const QStringList amoxicillin = {"阿莫西林", "1.000", "8.500", "10", "盒,板", "板", "A,B", "A"};
    EXPECT_EQ(editor(), mask); // the line scanned last
    auto *grid = form()->findChild<QTableView *>(QStringLiteral("HFlexDat"));
    grid->selectRow(0);
    EXPECT_EQ(editor(), amoxicillin);
    grid->selectRow(1);
    EXPECT_EQ(editor(), mask);
    // The clock stands still: thirty more lines in one instant.
    for (int i = 0; i < 30; ++i)
        run(QStringLiteral("type txtdat_9 6902{Enter}\n"));
    ASSERT_EQ(rs()->RecordCount(), 32);
    QSet<QString> ids;
    const int myid = rs()->FieldIndex(QStringLiteral("myid"));
    for (int r = 0; r < rs()->RecordCount(); ++r)
        ids.insert(rs()->valueAt(r, myid).toText());
    EXPECT_EQ(ids.size(), 32);
    EXPECT_FALSE(ids.contains(QString()));
}

// Deleting the last of three lines leaves the line before it current, in
// the grid and in the editor: the grid moving its own current row while
// the line is removed does not move the lines under the deletion.
TEST_F(SalesVoucherTest, DeletingTheLastLineLeavesTheOneBeforeCurrent)
{
    stock("HP1", "阿莫西林", "A", "进货", 10);
    stock("HP2", "口罩", "M", "进货", 10);
    run(QStringLiteral("create %1\nwindow frmWorkDjwlXs\ntype txtdat_9 6901{Enter}\ntype txtdat_9 6902{Enter}\n"
                       "expect-no-message\n").arg(ProgId));
    Recordset *lines = rs();
    lines->AddNew();
    lines->setValue("djid", lines->valueAt(0, lines->FieldIndex("djid")));
    lines->setValue("hpmc", QStringLiteral("人参"));
    lines->setValue("myid", QStringLiteral("third"));
    lines->Update();
    form()->refresh();
    auto *grid = form()->findChild<QTableView *>(QStringLiteral("HFlexDat"));
    grid->selectRow(2);
    ASSERT_EQ(lines->RecordCount(), 3);
    ASSERT_EQ(form()->box(10)->text(), QStringLiteral("人参"));
    run(QStringLiteral("answer Yes\nclick CmdDel\nexpect-message 真的删除吗？\n"));
    ASSERT_EQ(lines->RecordCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(lines->AbsolutePosition(), 2);
    EXPECT_EQ(form()->box(10)->text(), QStringLiteral("口罩"));
}

TEST_F(SalesVoucherTest, DiscountTakenOffTheAmountOnly)
{
    stock("HP1", "阿莫西林", "A", "进货", 10);
    run(QStringLiteral("create %1\nwindow frmWorkDjwlXs\ntype txtdat_10 HP1{Enter}\n"
                       "expect-text txtdat_11 1\nexpect-text txtdat_12 8.5\nexpect-text txtdat_13 10\n"
                       "expect-text ComboDW 板\nexpect-text ComboPh A\n"
                       "set txtdat_11 3\nset txtdat_12 10\nset txtdat_13 15\nclick CmdAdd\nexpect-no-message\n"
                       "expect-text LabJe 25.50\n")
            .arg(ProgId));
    rs()->MoveFirst();
    EXPECT_EQ(QStringList({at("hpdj"), at("hpzk"), at("hpje"), at("shpdj")}), QStringList({"10", "15", "25.5", "30"}));
    // Reloaded from the grid: the discount as stored, the price as "0.000".
    form()->refresh();
    run(QStringLiteral("expect-text txtdat_13 15\nexpect-text txtdat_12 10.000\n"
                       "set txtdat_13 150\nclick CmdChange\nexpect-message 折扣必须在0到100之间,请重新输入 请注意 0\n"
                       "set txtdat_13 100\nclick CmdChange\nexpect-no-message\nexpect-text LabJe 0.00\n"));
    EXPECT_EQ(focused(), form()->box(10));
    // Left empty, the price box shows 0; the line is then refused.
    run(QStringLiteral("set txtdat_12 \"\"\n"));
    leave(12);
    run(QStringLiteral("expect-text txtdat_12 0\nclick CmdAdd\nexpect-message 请输入单价！ 请注意！ 64\n"));
    // The discount box takes no minus and is not reformatted on leaving.
    run(QStringLiteral("set txtdat_13 \"\"\ntype txtdat_13 -7.5\nexpect-text txtdat_13 7.5\n"));
    leave(13);
    run(QStringLiteral("expect-text txtdat_13 7.5\ntype txtdat_9 abc\n"));
    leave(9);
    run(QStringLiteral("expect-text txtdat_9 \"\"\n"));
}

// The batch list holds the own company's batches with stock; a line may take
// more than its batch holds; posting pauses a second, says Net, writes the
// outbound review under the posted number with the handler as reviewer and
// calls it.
TEST_F(SalesVoucherTest, PostsWithTheOutboundReview)
{
    stock("HP1", "阿莫西林", "A", "进货", 10);
    stock("HP1", "阿莫西林", "B", "进货", 5);
    stock("HP1", "阿莫西林", "A", "销售", 10);
    stock("HP1", "阿莫西林", "C", "进货", 7, QStringLiteral("U2"));
    run(QStringLiteral("create %1\nwindow frmWorkDjwlXs\n").arg(ProgId) + header()
        + QStringLiteral("type txtdat_10 阿莫西林{Enter}\n"));
    EXPECT_EQ(batches(), QStringList({"B"}));
    run(QStringLiteral("set txtdat_11 20\nclick CmdAdd\nexpect-no-message\ntype txtdat_9 6902{Enter}\nexpect-no-message\n"));
    ASSERT_EQ(rs()->RecordCount(), 2);
    QElapsedTimer clock;
    clock.start();
    const QString id = post(QStringLiteral("plumeworkdjhpfh.clsWORKDJHPFH"));
    EXPECT_GE(clock.elapsed(), 1000);
    run(QStringLiteral("expect-query \"SELECT hpmc, hpsl, ph, hpje, djbm FROM warehouse WHERE djlx = '销售' AND djid = '%1' "
                       "ORDER BY hpmc\" \"口罩|1||2|WLXS202306011\" \"阿莫西林|20|B|153|WLXS202306011\"\n"
                       "expect-query \"SELECT djlx, djbm, hpmc, ph, fjr, zymc, '~' || coalesce(ysrq, '') FROM warehouse_cg\" "
                       "\"出库复核|CKFH202306011|阿莫西林|B|张三|张三|~\"\n")
            .arg(id));
}

TEST_F(SalesVoucherTest, NoReviewWithoutAGspLine)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjwlXs\n").arg(ProgId) + header()
        + QStringLiteral("type txtdat_9 6902{Enter}\nexpect-no-message\n"));
    QElapsedTimer clock;
    clock.start();
    post(QString());
    EXPECT_GE(clock.elapsed(), 1000);
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n"
                       "expect-query \"SELECT count(*) FROM warehouse WHERE djlx = '销售'\" 1\n"));
}

// An Exit said while Net is broadcast closes the voucher: its follow-up
// draft was written with the posting, and no Call follows.
TEST_F(SalesVoucherTest, AnExitDuringNetLeavesTheDraftAndCallsNothing)
{
    stock("HP1", "阿莫西林", "A", "进货", 10);
    const struct
    {
        const char *progId, *form, *line, *followUp;
    } cases[] = {
        {"PlumeWorkDjwlXs.clsWorkDjwlXs", "frmWorkDjwlXs", "type txtdat_9 6901{Enter}\n", "出库复核"},
        {"Plumeworkdjjhth.clsWORKDJJHTH", "frmWorkDjJhTh",
         "type txtdat_10 HP1{Enter}\nset txtdat_11 1\nset txtdat_12 5\nclick CmdAdd\n", "拒收报告"},
        {"Plumeworkdjxsth.clsWORKDJXSTH", "frmWorkDjXsTh",
         "type txtdat_10 HP1{Enter}\nset txtdat_11 1\nset txtdat_12 5\nset txtdat_13 R1\nclick CmdAdd\n", "销货退回"},
    };
    onSaid = [&](const QString &label) {
        if (HubLabel::is(label, HubLabel::Net))
            hub->Say(QString::fromLatin1(HubLabel::Exit), QString(), QString(), QString());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.progId);
        exec("DELETE FROM warehouse_cg");
        run(QStringLiteral("create %1\nwindow %2\n").arg(QLatin1String(c.progId), QLatin1String(c.form)) + header()
            + QString::fromUtf8(c.line) + QStringLiteral("expect-no-message\n"));
        post(QString());
        run(QStringLiteral("expect-query \"SELECT count(*), max(djlx) FROM warehouse_cg\" \"1|%1\"\n")
                .arg(QString::fromUtf8(c.followUp)));
    }
}

// The follow-up draft of each voucher from the same posted lines: a drug,
// a precious herb (its batch kept) and goods outside the GSP categories.
TEST_F(SalesVoucherTest, FollowUpDraftOfEachVoucher)
{
    const struct
    {
        VoucherTypeSpec spec;
        const char *number, *query, *rows[2];
    } cases[] = {
        {SalesVoucher::spec(), "WLXS200312052",
         "SELECT djlx, djbm, hpmc, hpgg, zymc, dwmc, hpcd, hpsl, ph, fjr, coalesce(ysrq, '-'), coalesce(hpje, '-'), "
         "coalesce(hpdw, '-')",
         {"出库复核|CKFH200312052|人参||张三|甲公司|丙厂|1|C|张三|-|-|-",
          "出库复核|CKFH200312052|阿莫西林|0.25g|张三|甲公司|甲厂|2|A|张三|-|-|-"}},
        {PurchaseReturnVoucher::spec(), "JHTH200312052",
         "SELECT djlx, djbm, hpmc, hpgg, zymc, dwmc, hpje, ph, hpcd, hpsl, ysrq, coalesce(fjr, '-'), coalesce(hpdw, '-')",
         {"拒收报告|JSBG200312052|人参||张三|甲公司|3|C|丙厂|1|2003-12-05|-|-",
          "拒收报告|JSBG200312052|阿莫西林|0.25g|张三|甲公司|10|A|甲厂|2|2003-12-05|-|-"}},
        {SalesReturnVoucher::spec(), "XSTH200312052",
         "SELECT djlx, djbm, hpmc, hpdw, hpsubdw, hpgg, zymc, dwmc, ph, hpcd, hpsl, ysrq, coalesce(hpje, '-') || "
         "coalesce(hpyszl, '-') || coalesce(hppzwh, '-')",
         {"销货退回|XHTK200312052|人参|克|1克||张三|甲公司|C|丙厂|1|2003-12-05|---",
          "销货退回|XHTK200312052|阿莫西林|盒|1盒=3板|0.25g|张三|甲公司|A|甲厂|2|2003-12-05|---"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        exec("DELETE FROM warehouse_cg");
        exec("DELETE FROM warehouse");
        exec("INSERT INTO warehouse_cg (djid, myid, hpmc, hpgg, hpdw, hpsubdw, hpcd, hpsl, hpdj, hpje, ph, hpyszl, hppzwh) VALUES "
             "('P', 'a', '阿莫西林', '0.25g', '盒', '1盒=3板', '甲厂', 2, 5, 10, 'A', '药品类', 'PZ'), "
             "('P', 'b', '人参', '', '克', '1克', '丙厂', 1, 3, 3, 'C', '贵细中药材类', ''), "
             "('P', 'c', '口罩', '', '只', '1只', '乙厂', 1, 1, 1, '', '非药品类', '')");
        clsSuperData draft;
        draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = 'P'").arg(c.spec.line.columns.join(',')));
        PostingContext ctx;
        ctx.spec = &c.spec;
        ctx.djid = QStringLiteral("P");
        ctx.number = QString::fromLatin1(c.number);
        ctx.dateText = QStringLiteral("2003-12-05");
        ctx.keptDateTime = QStringLiteral("2003-12-05 10:00:00");
        ctx.boxes = {{2, QStringLiteral("甲公司")}, {4, QStringLiteral("张三")}};
        ctx.companyId = QStringLiteral("U1");
        ctx.lines = draft.Rs().get();
        const Posted posted = VoucherPosting::post(ctx, {});
        ASSERT_FALSE(posted.followUpId.isEmpty());
        run(QStringLiteral("expect-query \"%1 FROM warehouse_cg WHERE djid = '%2' ORDER BY hpmc\" \"%3\" \"%4\"\n"
                           "expect-query \"SELECT count(DISTINCT myid), min(djrq) FROM warehouse_cg\" \"2|2003-12-05 10:00:00\"\n")
                .arg(QString::fromUtf8(c.query), posted.followUpId, QString::fromUtf8(c.rows[0]),
                     QString::fromUtf8(c.rows[1])));
    }
}

// The delivery note names the own company as the supplier; the sales return
// prints the own licence beside the customer's telephone.
TEST_F(SalesVoucherTest, PrintTextsOfEachVoucher)
{
    const struct
    {
        VoucherTypeSpec spec;
        const char *title2, *partner, *licence, *telephoneCaption, *telephone;
    } cases[] = {
        {SalesVoucher::spec(), "本公司  销售送货单", "客户名称:", "XK-OWN", "供货电话:", "020-OWN"},
        {PurchaseReturnVoucher::spec(), "本公司  进货退货单", "供应商名称:", "XK-1", "供应商电话:", "010-1"},
        {SalesReturnVoucher::spec(), "本公司  销售退货单", "客户名称:", "XK-OWN", "退货电话:", "010-1"},
    };
    const QHash<int, QString> boxes{{0, QStringLiteral("N1")}, {2, QStringLiteral("甲公司")}, {4, QStringLiteral("张三")},
                                    {7, QStringLiteral("李四")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title2);
        clsSuperData lines;
        lines.SetDataBatch(QStringLiteral("SELECT hpmc, hpje FROM warehouse_cg WHERE djid = 'none'"));
        VoucherPrint::Source source;
        source.box = [&](int box) { return boxes.value(box); };
        source.lines = &lines;
        source.companyName = QStringLiteral("本公司");
        const PrintRequest r = VoucherPrint::request(c.spec.print, source);
        EXPECT_EQ(r.documentType, c.spec.typeWord);
        EXPECT_EQ(r.title2, QString::fromUtf8(c.title2));
        EXPECT_EQ(r.header.mid(4, 4), QStringList({QString::fromUtf8(c.partner), QStringLiteral("甲公司"),
                                                   QStringLiteral("药品经营许可证:"), QString::fromUtf8(c.licence)}));
        EXPECT_EQ(r.header.mid(10, 2), QStringList({QString::fromUtf8(c.telephoneCaption), QString::fromUtf8(c.telephone)}));
        EXPECT_EQ(r.foot2, QStringList({"开单人:李四", "业务员:张三", "送货人:", "收货人:"}));
        EXPECT_EQ(r.name, QStringLiteral("张三"));
    }
}
