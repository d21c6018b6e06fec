// The purchase voucher with the real hub and database, driven through its
// named controls by the scenario runner.
#include "purchasespec.h"

#include "vouchers/frame/voucherposting.h"
#include "vouchers/frame/voucherscenario.h"

#include "controls/KVTbutton/buttoncore.h"
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/printtesting.h"
#include "print/PrintPanel/printhost.h"

#include "platform/messagebox.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>

void registerPlumeWorkDjWlJH();

using VoucherFrame::VoucherForm;

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjWlJH.clsWorkDjWlJH");

class PurchaseVoucherTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjWlJH();
        VoucherScenario::SetUp();
    }

    void TearDown() override
    {
        FrmPrint::setPrintDialog({});
        if (QPointer<FrmPrint> p = preview()) {
            p->close();
            TestEnv::waitUntil([&] { return p.isNull(); });
        }
        VoucherScenario::TearDown();
    }

    static FrmPrint *preview()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    // Pastes the text into the box, as a user pastes it over what it held.
    static void paste(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        box->selectAll();
        box->del();
        if (!text.isEmpty()) {
            QApplication::clipboard()->setText(text);
            box->paste();
        }
    }

    // A voucher with a complete header and one line of 2 盒 at 12.5, batch A1.
    QString filledVoucher() const
    {
        return QStringLiteral("type txtdat_2 DW1{Enter}\n"
                              "type txtdat_3 CK1{Enter}\n"
                              "type txtdat_4 ZY1{Enter}\n"
                              "type txtdat_10 HP1{Enter}\n"
                              "set txtdat_11 2\n"
                              "set ComboDj 12.5\n"
                              "set txtdat_12 A1\n"
                              "set txtdat_13 2025.6\n"
                              "click CmdAdd\n"
                              "expect-text LabJe 25.00\n");
    }
};

} // namespace

TEST_F(PurchaseVoucherTest, ClosingKeepsOrDropsTheDraft)
{
    // Untouched: nothing stays.
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\nclick CmdClose\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    // A remark alone leaves the blank line with the header.
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\ntype txtdat_8 备注\nclick CmdClose\n"
                       "expect-query \"SELECT count(*), max(bz), max(djlx), max(djbm), max(coalesce(hpmc, '')) FROM warehouse_cg\" "
                       "\"1|备注|进货|WLJH202306011|\"\n")
            .arg(ProgId));
    ASSERT_TRUE(formGone());
    QString djid;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT djid FROM warehouse_cg"), {}, [&](const VariantList &row) {
        djid = row.at(0).toText();
        return false;
    });
    // Reopened: the stored header; emptied and closed: gone.
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjWlJH\nexpect-text txtdat_8 备注\n"
                       "expect-text txtdat_0 WLJH202306011\nexpect-text txtdat_1 2023-06-01\n"
                       "set txtdat_8 \"\"\nclick CmdClose\nexpect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(ProgId, djid));
    ASSERT_TRUE(formGone());
    // A tag without a tilde is a new voucher; an identity without rows too, under a new identity.
    run(QStringLiteral("create %1 ~gone\nwindow frmWorkDjWlJH\ntype txtdat_8 x\nclick CmdClose\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg WHERE djid = 'gone'\" 0\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 1\n")
            .arg(ProgId));
}

// A draft that cannot be saved when the window closes (a full disk, a held
// database) is never lost: the window says why and asks; No keeps it open
// with its lines, and once the fault is mended the next close stores them.
// When the window must go (Exit), No tries again.
TEST_F(PurchaseVoucherTest, AFailedSaveAtClosingKeepsTheVoucher)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\n").arg(ProgId) + filledVoucher());
    exec("CREATE TRIGGER t BEFORE INSERT ON warehouse_cg BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    const QString question = QStringLiteral("\"数据库操作失败：磁盘已满\\r\\n\\r\\n这张单据没有保存。要放弃它吗？\" 请注意 308");
    run(QStringLiteral("answer No\nclick CmdClose\nexpect-message %1\nexpect-window frmWorkDjWlJH 1\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(question));
    ASSERT_NE(form()->lines(), nullptr);
    EXPECT_EQ(form()->lines()->RecordCount(), 1);
    EXPECT_EQ(form()->lines()->value(QStringLiteral("hpmc")).toText(), QStringLiteral("阿莫西林"));
    // The close box alike.
    run(QStringLiteral("answer No\nclose frmWorkDjWlJH\nexpect-message %1\nexpect-window frmWorkDjWlJH 1\n").arg(question));
    EXPECT_FALSE(form()->isClosing());
    // Mended: the next close stores the voucher as it was typed.
    exec("DROP TRIGGER t");
    run(QStringLiteral("click CmdClose\n"
                       "expect-query \"SELECT hpmc, hpsl, hpdj, hpje, ph, dwmc, djlx FROM warehouse_cg\" "
                       "\"阿莫西林|2|12.5|25|A1|甲公司|进货\"\n"));
    ASSERT_TRUE(formGone());

    // Exit: the window goes; No tries again (here the fault is mended while
    // the question shows), Yes would drop the changes.
    QString djid;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT djid FROM warehouse_cg"), {}, [&](const VariantList &row) {
        djid = row.at(0).toText();
        return false;
    });
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjWlJH\ntype txtdat_8 改过\n").arg(ProgId, djid));
    exec("CREATE TRIGGER t BEFORE UPDATE ON warehouse_cg BEGIN SELECT RAISE(ABORT, '数据库被占用'); END");
    runner.answerer().onShown = [](const ShownMessage &) { exec("DROP TRIGGER IF EXISTS t"); };
    run(QStringLiteral("answer No\nsay Exit\nexpect-message \"数据库操作失败：数据库被占用\\r\\n\\r\\n这张单据没有保存。要放弃它吗？\"\n"
                       "expect-query \"SELECT DISTINCT bz FROM warehouse_cg\" 改过\n"));
    runner.answerer().onShown = {};
    ASSERT_TRUE(formGone());
    // Dropped: what was typed since the last save goes, the stored draft stays.
    run(QStringLiteral("create %1 ~%2\nwindow frmWorkDjWlJH\ntype txtdat_8 再改\n").arg(ProgId, djid));
    exec("CREATE TRIGGER t BEFORE UPDATE ON warehouse_cg BEGIN SELECT RAISE(ABORT, '数据库被占用'); END");
    run(QStringLiteral("answer Yes\nclick CmdClose\nskip-messages\nexpect-query \"SELECT DISTINCT bz FROM warehouse_cg\" 改过\n"));
    ASSERT_TRUE(formGone());
    exec("DROP TRIGGER t");
}

// Only numbers the ledger takes reach a line: a quantity or price pasted
// or typed beyond 15 significant digits, a product beyond them, or one that
// the line would store as 0 is refused at Add with the box's own message;
// a price pasted into the price list with a minus sign, an exponent or no
// number is emptied, as the quantity box is. A typed expiry that is no date
// says so. No line is added in any of these.
TEST_F(PurchaseVoucherTest, OnlySoundNumbersAndDatesReachALine)
{
    const QString many(201, QLatin1Char('9'));
    const QString quantityWrong = QStringLiteral("数量不正确，请检查！");
    const QString priceWrong = QStringLiteral("单价不能为空！");
    struct Case
    {
        QString quantity, price, expiry;
        bool quantityEmptied, priceEmptied; // by the paste
        QString message;
    } cases[] = {
        {"0.001", "5", "", false, false, quantityWrong},
        {"0.0049", "5", "", false, false, quantityWrong}, // never shown as 0.005, which would store 0.01
        {"2", "0.004", "", false, false, priceWrong},
        {many, "5", "", false, false, quantityWrong},
        {"2", many, "", false, false, priceWrong},
        {"999999999999", "999999999999", "", false, false, quantityWrong}, // the amount is too large
        {"1e308", "5", "", true, false, quantityWrong},
        {"2", "1e308", "", false, true, priceWrong},
        {"2", "-3", "", false, true, priceWrong},
        {"2", "abc", "", false, true, priceWrong},
        {"2", "5", "2024-13-45", false, false, QStringLiteral("有效期不正确，请重新输入！")},
    };
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\ntype txtdat_10 HP1{Enter}\nset txtdat_12 A1\n").arg(ProgId));
    auto *price = form()->findChild<QComboBox *>(QStringLiteral("ComboDj"));
    for (const Case &c : cases) {
        const std::string name = (c.quantity.left(15) + QLatin1Char('/') + c.price.left(15)).toStdString();
        paste(form()->box(11), c.quantity);
        EXPECT_EQ(form()->box(11)->text().isEmpty(), c.quantityEmptied) << name;
        paste(price->lineEdit(), c.price);
        EXPECT_EQ(price->currentText().isEmpty(), c.priceEmptied) << name;
        paste(form()->box(13), c.expiry);
        run(QStringLiteral("click txtdat_14\nclick CmdAdd\nexpect-message \"%1\"\n").arg(c.message));
        EXPECT_EQ(form()->box(13)->text(), c.expiry) << name; // left, a wrong date stays to be mended
        ASSERT_EQ(form()->lines()->RecordCount(), 1) << name;
        EXPECT_TRUE(form()->lines()->value(QStringLiteral("hpmc")).toText().isEmpty()) << name;
    }
    // 9999999999999.99 is the largest amount a line keeps to the cent.
    paste(form()->box(11), QStringLiteral("1"));
    paste(price->lineEdit(), QStringLiteral("9999999999999.99"));
    paste(form()->box(13), QStringLiteral("2025.6"));
    run(QStringLiteral("click txtdat_14\nclick CmdAdd\nexpect-no-message\nexpect-text txtdat_13 2025-06-01\n"));
    EXPECT_DOUBLE_EQ(form()->lines()->value(QStringLiteral("hpje")).toNumber(), 9999999999999.99);
}

TEST_F(PurchaseVoucherTest, LinesTypedPickedChangedAndDeleted)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\n").arg(ProgId) + filledVoucher()
        + QStringLiteral("expect-text txtdat_2 甲公司\nexpect-text txtdat_3 一号库\nexpect-text txtdat_4 张三\n"));
    Recordset *rs = form()->lines();
    ASSERT_EQ(rs->RecordCount(), 1);
    rs->MoveFirst();
    EXPECT_EQ(rs->value(QStringLiteral("hpyxq")).toDate().date(), QDate(2025, 6, 1));
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("shpsl")).toNumber(), 2);
    // Three picked goods: the voucher already has a line, so they are added after it.
    run(QStringLiteral("say Select %1 hp g1~g2~missing~g3\nexpect-text LabJe 25.00\n").arg(hwnd()));
    EXPECT_EQ(rs->RecordCount(), 4);
    // Changing a line gives it a new identity; the unit switch converts.
    run(QStringLiteral("choose ComboDW 板\nexpect-text txtdat_11 3.000\n"));
    form()->refresh();
    run(QStringLiteral("expect-text txtdat_11 1.000\n"));
    // Line checks: no batch for a drug, then a zero price.
    run(QStringLiteral("set txtdat_10 阿莫西林\nset txtdat_11 1\nset ComboDj 3\nset txtdat_12 \"\"\nclick CmdAdd\n"
                       "expect-message 生产批号/中药自定义号的内容不能为空 请注意 0\n"
                       "set txtdat_12 B\nset ComboDj 0\nclick CmdAdd\nexpect-message 单价不能为空！ 请注意！ 64\n"));
    // Deleting every line leaves the blank line and a total of 0.
    for (int i = 0; i < 4; ++i)
        run(QStringLiteral("answer Yes\nclick CmdDel\nexpect-message 真的删除吗？ 请确认 36\n"));
    EXPECT_EQ(rs->RecordCount(), 1);
    run(QStringLiteral("expect-text LabJe 0.00\nclick CmdDel\nexpect-no-message\n"));
}

TEST_F(PurchaseVoucherTest, PostingChecksThenPostsAndAnnouncesInOrder)
{
    exec("INSERT INTO warehouse (djid, djlx, djbm, djrq, unitid, netid) VALUES "
         "('C', '物流月结', '', '2023-05-31 23:59:59', 'U1', 'N1')");
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\nset txtdat_0 \"\"\nclick cmdSave\n"
                       "expect-message 请录入单号！ 请注意 0\nexpect-text txtdat_0 WLJH202306011\n"
                       "click cmdSave\nexpect-message 请选择往来单位！\n")
            .arg(ProgId)
        + filledVoucher()
        + QStringLiteral("set txtdat_6 100\nclick cmdSave\nexpect-message 请输入付款方式！\nset txtdat_6 0\n"
                         "answer No\nclick cmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"));
    // The rows and the follow-up draft are there when Net is said; Call follows.
    QStringList seenAtNet;
    onSaid = [&](const QString &label) {
        if (HubLabel::is(label, HubLabel::Net)) {
            clsSuperData sd;
            sd.SetData(QStringLiteral("SELECT (SELECT count(*) FROM warehouse WHERE djlx = '进货'), "
                                      "(SELECT count(*) FROM warehouse_cg WHERE djlx = '质量验收')"));
            seenAtNet << sd.Rs()->value(0).toText() << sd.Rs()->value(1).toText();
        }
    };
    const QString id = post(QStringLiteral("plumeworkdjzlys.clsWORKDJZLYS"));
    EXPECT_EQ(seenAtNet, QStringList({QStringLiteral("1"), QStringLiteral("1")}));
    run(QStringLiteral("expect-query \"SELECT djbm, dwbm, xkzh, ckbm, zybm, hpsl, hpdj, hpje, ph, hpyxq FROM warehouse "
                       "WHERE djlx = '进货'\" \"WLJH202306011|DW1|XK-1|CK1|ZY1|2|12.5|25|A1|2025-06-01\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg WHERE djlx <> '质量验收'\" 0\n"));
    // Shown read-only: locked, the stamp shown, nothing written on closing.
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjWlJH\nexpect-visible Ima 1\nexpect-enabled cmdSave 0\n"
                       "expect-enabled CmdAdd 0\nexpect-enabled cmdPrint 1\nexpect-text txtdat_2 甲公司\n"
                       "expect-text txtdat_0 WLJH202306011\ntype txtdat_8 x\nexpect-text txtdat_8 \"\"\nclose\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg WHERE djlx = '进货'\" 0\n"
                       "expect-query \"SELECT count(*) FROM warehouse WHERE djlx = '进货'\" 1\n")
            .arg(ProgId, id));
}

TEST_F(PurchaseVoucherTest, AnExitDuringNetStopsBeforeCall)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\n").arg(ProgId) + filledVoucher());
    onSaid = [&](const QString &label) {
        if (HubLabel::is(label, HubLabel::Net))
            hub->Say(QString::fromLatin1(HubLabel::Exit), QString(), QString(), QString());
    };
    post(QString());
    run(QStringLiteral("expect-query \"SELECT count(*) FROM warehouse WHERE djlx = '进货'\" 1\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg WHERE djlx = '进货'\" 0\n"));
}

TEST_F(PurchaseVoucherTest, WarehouseOfAnotherNetworkIsRefused)
{
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\nclick cmdCk\nset txtdat_10 阿莫\nclick cmdHp\n").arg(ProgId));
    EXPECT_EQ(said, QStringList({QStringLiteral("Call|%1|PlumeBaseCk.clsBaseCk|ck").arg(hwnd()),
                                 QStringLiteral("Call|%1|PlumeBaseHp.clsBaseHp|hp~checkbox~阿莫").arg(hwnd())}));
    run(QStringLiteral("type txtdat_3 CK2{Enter}\n"
                       "expect-message 分店库不是本公司的仓库 请注意 0\nexpect-text txtdat_3 \"\"\n"
                       "say Select %1 ck CK2~分店库~N2\nexpect-message 分店库不是本公司的仓库\n"
                       "say Select 999 ck CK1~一号库~N1\nexpect-text txtdat_3 \"\"\n"
                       "say Select %1 ck CK1~一号库~N1\nexpect-text txtdat_3 一号库\n"
                       // A unit compares without case, as the ledger compares it.
                       "set txtdat_3 \"\"\nsay Select %1 ck CK1~一号库~n1\nexpect-text txtdat_3 一号库\nexpect-no-message\nclose\n")
            .arg(hwnd()));
}

TEST_F(PurchaseVoucherTest, FollowUpColumnsByCategory)
{
    exec("INSERT INTO warehouse_cg (djid, myid, hpmc, hpsl, hpdj, ph, hpyszl, hpyxq, hpgg) VALUES "
         "('P', 'a', '阿莫西林', 2, 1, 'A', '药品类', '2025-01-31', 'g'), "
         "('P', 'b', '当归', 1, 1, 'B', '中药材、饮片类', '2025-02-28', ''), "
         "('P', 'c', '人参', 1, 1, 'C', '贵细中药材类', '2025-03-31', ''), "
         "('P', 'd', '口罩', 1, 1, '', '非药品类', NULL, '')");
    const VoucherFrame::VoucherTypeSpec spec = PurchaseVoucher::spec();
    clsSuperData draft;
    draft.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = 'P'").arg(spec.line.columns.join(',')));
    VoucherFrame::PostingContext ctx;
    ctx.spec = &spec;
    ctx.djid = QStringLiteral("P");
    ctx.number = QStringLiteral("WLJH2023060112");
    ctx.dateText = QStringLiteral("2023-06-01");
    ctx.keptDateTime = QStringLiteral("2023-06-01 08:00:00");
    ctx.companyId = QStringLiteral("U1");
    ctx.lines = draft.Rs().get();
    VoucherFrame::VoucherPosting::post(ctx, {});
    run(QStringLiteral(
        "expect-query \"SELECT hpmc, djbm, ysrq, ph, coalesce(hpyxq, '-'), coalesce(zcsb, '-'), coalesce(hgz, '-'), hpxx, info, bzinfo "
        "FROM warehouse_cg ORDER BY hpmc\" "
        "\"人参|ZLYS2023060112|2023-06-01||-|-|-|合格|合格|合格\" "
        "\"当归|ZLYS2023060112|2023-06-01|B|-|-|有|合格|合格|合格\" "
        "\"阿莫西林|ZLYS2023060112|2023-06-01|A|2025-01-31|有|有|合格|合格|合格\"\n"));
}

// Printing hands the voucher to the print control and waits minimised until
// the preview closes; the layout saved in the preview serves the next print
// of any purchase; the voucher prints to PDF; while one preview is open a
// second voucher prints nothing; a posted voucher prints read-only alike.
TEST_F(PurchaseVoucherTest, PrintsThroughThePrintControl)
{
    hub->setSys(HubSys::OperatorName, QStringLiteral("操作员"));
    run(QStringLiteral("create %1\nwindow frmWorkDjWlJH\n").arg(ProgId) + filledVoucher()
        + QStringLiteral("click cmdPrint\n"));
    FrmPrint *p = preview();
    ASSERT_NE(p, nullptr);
    const PrintDocument &doc = p->document();
    EXPECT_EQ(doc.tag, 3);
    EXPECT_EQ(doc.records.get(), form()->lines());
    EXPECT_EQ(doc.header, QStringList({QStringLiteral("单号:"), QStringLiteral("WLJH202306011"), QStringLiteral("开单日期:"),
                                       QStringLiteral("2023年06月01日"), QStringLiteral("供应商名称:"), QStringLiteral("甲公司"),
                                       QStringLiteral("药品经营许可证:"), QStringLiteral("XK-1"), QStringLiteral("付款方式:"),
                                       QString(), QStringLiteral("供应商电话:"), QStringLiteral("010-1"),
                                       QStringLiteral("<大写：> 贰拾伍元"), QStringLiteral("<小写：> 25.00")}));
    EXPECT_EQ(doc.title1, QStringLiteral("本公司营业报表"));
    EXPECT_EQ(doc.title2, QStringLiteral("本公司  进货单"));
    EXPECT_EQ(doc.name, QStringLiteral("张三"));
    EXPECT_EQ(doc.foot1, QStringList({QString()}));
    EXPECT_EQ(doc.foot2, QStringList({QStringLiteral("收货人:"), QStringLiteral("业务员:张三"), QStringLiteral("开单人:"),
                                      QStringLiteral("送货人:")}));
    EXPECT_EQ(p->state().documentType, QStringLiteral("进货"));
    EXPECT_EQ(p->state().selectedFields.join('~'),
              QStringLiteral("hpmc~hpgg~hpcd~hpdw~hpsl~hpdj~hpje~ph~hpyxq~hppzwh"));
    EXPECT_FALSE(form()->isEnabled());
    EXPECT_TRUE(form()->isMinimized());
    EXPECT_TRUE(PrintHost::busy());

    // Another purchase voucher prints nothing meanwhile.
    hub->SetStore(7, 0, QString());
    QPointer<ComponentObject> second = qobject_cast<ComponentObject *>(ProgIdRegistry::create(ProgId));
    ASSERT_TRUE(second);
    auto *other = second->formAs<VoucherForm>();
    emit other->findChild<ButtonCore *>(QStringLiteral("cmdPrint"))->Click();
    EXPECT_TRUE(other->isEnabled());
    EXPECT_EQ(preview(), p);

    // To PDF, then the layout saved in 20 point.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("voucher.pdf"));
    printToPdf(pdf);
    p->Print();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    p->Combo1()->setCurrentIndex(p->Combo1()->findText(QStringLiteral("20")));
    emit p->Combo1()->activated(p->Combo1()->currentIndex());
    p->Save();
    run(QStringLiteral("expect-query \"SELECT DjLx, FontSize FROM printformat\" 进货|20\n"));

    // Closing the preview gives the voucher back, enabled and refreshed.
    QPointer<FrmPrint> closing(p);
    p->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return closing.isNull(); }));
    EXPECT_TRUE(form()->isEnabled());
    EXPECT_FALSE(form()->isMinimized());
    EXPECT_FALSE(PrintHost::busy());
    EXPECT_EQ(form()->findChild<QLabel *>(QStringLiteral("LabJe"))->text(), QStringLiteral("25.00"));

    // The other voucher now prints, with the saved layout.
    emit other->findChild<ButtonCore *>(QStringLiteral("cmdPrint"))->Click();
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->state().settings.fontSize, 20);
    EXPECT_EQ(preview()->document().header.at(13), QStringLiteral("<小写：> 0.00"));
    closing = preview();
    closing->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return closing.isNull(); }));
    delete other;

    // Posted and shown read-only: printed the same way.
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    run(QStringLiteral("create %1 不可修改~%2\nwindow frmWorkDjWlJH\nclick cmdPrint\n").arg(ProgId, id));
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->document().header.at(1), QStringLiteral("WLJH202306011"));
    EXPECT_EQ(preview()->document().header.at(12), QStringLiteral("<大写：> 贰拾伍元"));
    EXPECT_EQ(preview()->document().records->RecordCount(), 1);
}
