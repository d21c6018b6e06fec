// The point-of-sale screen with the real hub and database, driven by its
// keys through the scenario runner: opening on the settings, the three goods
// roads, units, keys 1 to 8 and 0, payment and change, posting, returns,
// holding and recalling, closing and re-activation.
#include "possaleform.h"

#include "vouchers/frame/voucherscenario.h"

#include "core/PlumeSuperData/clssuperdata.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

void registerPlumeWorkPosSale();

namespace {

const QString ProgId = QStringLiteral("PlumeWorkPosSale.clsWorkPosSale");

class PosSaleTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkPosSale();
        VoucherScenario::SetUp();
        hub->setSys(HubSys::OperatorName, QStringLiteral("李四"));
        exec("INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, xsdw, HpDj, HpZk, HpYsZl, hpcodebar) VALUES "
             "('g4', 'HP4', '板蓝根', '盒', '1盒=10板', '盒', 50, 0, '药品类', '6904')");
        exec("INSERT INTO posset (DjBm, Dt, CkBm, CkMC, DwMc, ZyMc, fkfs, bz) VALUES "
             "('POS', '', 'CK1', '一号库', '', '王五', '', '门市')");
        stock("HP1", "阿莫西林", "A", "进货", 10);
        stock("HP4", "板蓝根", "B", "进货", 10);
    }

    PosSaleForm *pos() const { return object ? object->formAs<PosSaleForm>() : nullptr; }
    QString handle() const { return QString::number(pos()->link()->hwnd()); }
    Recordset *rs() const { return pos()->lines(); }

    void open(const QString &tag = QString())
    {
        run(QStringLiteral("create %1 %2\nwindow frmWorkPosSale\n").arg(ProgId, tag));
        ASSERT_TRUE(pos());
    }

    // What the launcher does when the screen is asked for again.
    void activate(const QString &tag)
    {
        hub->SetStore(pos()->link()->MyIndex(), 0, tag);
        hub->Say(QString::fromLatin1(HubLabel::Active), Variant(int(pos()->link()->hwnd())));
    }

    bool screenGone()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !pos();
        });
    }

    int count(const QString &sql) { return value(sql).toInt(); }
};

} // namespace

TEST_F(PosSaleTest, OpensOnTheSettingsOrNotAtAll)
{
    open();
    EXPECT_EQ(pos()->windowTitle(), QStringLiteral("Pos机销售"));
    const QStringList header = {"POS202306011", "2023-06-01", "一号库", "李四", "个人", "现金", "门市"};
    for (int i = 0; i < header.size(); ++i)
        run(QStringLiteral("expect-text Text1_%1 %2\n").arg(i).arg(header.at(i)));
    run(QStringLiteral("expect-text Label2_0 0.00\nexpect-enabled TxtDat_8 0\nclose\n"));
    ASSERT_TRUE(screenGone());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg")), 0);

    // The warehouse renamed: the settings go, and so does the screen, without
    // touching the held sale it was asked to open.
    exec("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, hpmc, dwmc) VALUES ('H1', 'm1', '销售', 'POS1', '阿莫西林', '个人')");
    exec("UPDATE BaseCk SET CkMc = '新库' WHERE CkBm = 'CK1'");
    run(QStringLiteral("create %1 H1\nexpect-message 请先将POS机的各项设置好,再进入POS机销售 请注意 0\n").arg(ProgId));
    EXPECT_FALSE(pos());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM posset")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT djbm FROM warehouse_cg WHERE djid = 'H1'")), QStringLiteral("POS1"));
}

TEST_F(PosSaleTest, ScanAddsTheLineAtOnce)
{
    open();
    run(QStringLiteral("type TxtDat_0 6901{Enter}\nexpect-no-message\nexpect-text Label2_0 7.65\n"
                       "expect-text TxtDat_6 7.65\nexpect-text Label2_1 0.00\nexpect-text TxtDat_0 \"\"\n"));
    ASSERT_EQ(rs()->RecordCount(), 1);
    rs()->MoveFirst();
    EXPECT_EQ(QStringList({rs()->value("hpmc").toText(), rs()->value("hpsl").toText(), rs()->value("hpdj").toText(),
                           rs()->value("hpzk").toText(), rs()->value("hpje").toText(), rs()->value("ph").toText(),
                           rs()->value("hpdw").toText(), rs()->value("shpsl").toText()}),
              QStringList({"阿莫西林", "1", "8.5", "10", "7.65", "A", "板", vb::generalNumberText(1.0 / 3)}));
    // An unknown code or one two goods share adds nothing and says nothing.
    exec("UPDATE BaseHp SET hpcodebar = '6901' WHERE hpBm = 'HP3'");
    run(QStringLiteral("type TxtDat_0 0000{Enter}\ntype TxtDat_0 6901{Enter}\nexpect-no-message\n"
                       "expect-text TxtDat_1 \"\"\n"));
    EXPECT_EQ(rs()->RecordCount(), 1);
}

// The expiry comes from the batch's newest inbound line that has one, a
// transfer in too; a batch without one leaves the box as it was, and the
// line takes what the box shows.
TEST_F(PosSaleTest, BatchExpiryOfAnyInboundLineAndTheBoxKept)
{
    exec("INSERT INTO warehouse (djid, myid, djlx, djrq, hpbm, hpmc, ph, hpsl, shpsl, unitid, netid, hpyxq) VALUES "
         "('T', 't1', '调拨调入', '2023-02-01 08:00:00', 'HP4', '板蓝根', 'B', 1, 1, 'U1', 'N1', '2026-01-31'), "
         "('T', 't2', '进货', '2023-03-01 08:00:00', 'HP4', '板蓝根', 'B', 1, 1, 'U1', 'N1', NULL)");
    exec("UPDATE warehouse SET hpyxq = NULL WHERE hpbm = 'HP1'");
    open();
    run(QStringLiteral("type TxtDat_0 6904{Enter}\nexpect-text TxtDat_7 2026-01-31\n"
                       "type TxtDat_0 6901{Enter}\nexpect-text TxtDat_7 2026-01-31\n"));
    ASSERT_EQ(rs()->RecordCount(), 2);
    for (rs()->MoveFirst(); !rs()->Eof(); rs()->MoveNext())
        EXPECT_EQ(rs()->value("hpyxq").toText().left(10), QStringLiteral("2026-01-31")) << qPrintable(rs()->value("hpmc").toText());
}

TEST_F(PosSaleTest, KeysAddChangeAndDelete)
{
    open();
    // Key 1 adds at once; Enter runs the key in the box again.
    run(QStringLiteral("type TxtDat_1 HP2{Enter}\nexpect-text ComboDw 只\nexpect-text TxtDat_2 1\nexpect-text TxtDat_3 2\n"
                       "type TxtDat_5 1\nexpect-text Label2_0 2.00\ntype . {Enter}\nexpect-text Label2_0 4.00\n"
                       "expect-no-message\n"));
    EXPECT_EQ(rs()->RecordCount(), 2);
    // Key 2 changes the selected line (the last added) under a new identity.
    const QString before = rs()->value("myid").toText();
    run(QStringLiteral("set TxtDat_2 3\ntype TxtDat_5 2\nexpect-text Label2_0 8.00\n"));
    EXPECT_NE(rs()->value("myid").toText(), before);
    // The line checks.
    run(QStringLiteral("set TxtDat_2 0\ntype TxtDat_5 1\nexpect-message 数量不正确，请检查！ 请注意 0\n"
                       "set TxtDat_2 1\nset TxtDat_4 101\ntype TxtDat_5 1\nexpect-message 折扣必须在0到100之间,请重新输入 请注意 0\n"
                       "set TxtDat_4 0\nset TxtDat_3 0\ntype TxtDat_5 1\nexpect-no-message\n"
                       "set TxtDat_1 \"\"\ntype TxtDat_1 HP3{Enter}\nset TxtDat_3 5\ntype TxtDat_5 1\nexpect-message 请输入生产批号 请注意 0\n"));
    EXPECT_EQ(rs()->RecordCount(), 2);
    // Key 5 asks; deleting every line leaves the placeholder.
    run(QStringLiteral("answer No\ntype TxtDat_5 5\nexpect-message 真的删除吗？ 请确认 36\n"
                       "answer Yes\ntype TxtDat_5 5\nexpect-message 真的删除吗？\n"
                       "answer Yes\ntype TxtDat_5 5\nexpect-message 真的删除吗？\nexpect-text Label2_0 0.00\n"
                       "type TxtDat_5 5\nexpect-no-message\n"));
    EXPECT_EQ(rs()->RecordCount(), 1);
}

// Only numbers the ledger takes reach a sale: a quantity refused with its
// message, a price silently (its own rule for a price of 0), whether it is
// beyond 15 significant digits or would be stored as 0; a pasted exponent
// or minus sign empties the box; an amount received too large to keep is
// refused at key 4.
TEST_F(PosSaleTest, OnlySoundNumbersReachTheSale)
{
    const QString many(201, QLatin1Char('9'));
    struct Case
    {
        QString quantity, price;
        bool quantityEmptied, priceEmptied;
        bool message; // "数量不正确，请检查！", else none
    } cases[] = {
        {"0.001", "2", false, false, true},  {"0.0049", "2", false, false, true}, {many, "2", false, false, true},
        {"1e308", "2", true, false, true},   {"1", "0.004", false, false, false}, {"1", many, false, false, false},
        {"1", "1e308", false, true, false},  {"1", "-3", false, true, false},
        {"999999999999", "999999999999", false, false, true},
    };
    open();
    run(QStringLiteral("type TxtDat_1 HP2{Enter}\nexpect-text TxtDat_2 1\n"));
    auto paste = [this](int box, const QString &text) {
        QLineEdit *b = pos()->box(box);
        b->setFocus();
        b->selectAll();
        b->del();
        QApplication::clipboard()->setText(text);
        b->paste();
    };
    for (const Case &c : cases) {
        const std::string name = (c.quantity.left(15) + QLatin1Char('/') + c.price.left(15)).toStdString();
        paste(PosSaleForm::Quantity, c.quantity);
        EXPECT_EQ(pos()->box(PosSaleForm::Quantity)->text().isEmpty(), c.quantityEmptied) << name;
        paste(PosSaleForm::Price, c.price);
        EXPECT_EQ(pos()->box(PosSaleForm::Price)->text().isEmpty(), c.priceEmptied) << name;
        run(c.message ? QStringLiteral("type TxtDat_5 1\nexpect-message 数量不正确，请检查！\n")
                      : QStringLiteral("type TxtDat_5 1\nexpect-no-message\n"));
        EXPECT_EQ(rs()->RecordCount(), 1) << name;
        EXPECT_TRUE(rs()->value("hpmc").toText().isEmpty()) << name;
    }
    paste(PosSaleForm::Quantity, QStringLiteral("1"));
    paste(PosSaleForm::Price, QStringLiteral("2"));
    run(QStringLiteral("type TxtDat_5 1\nexpect-text Label2_0 2.00\ntype TxtDat_5 3\n"));
    paste(PosSaleForm::Paid, many);
    run(QStringLiteral("type TxtDat_5 4\nexpect-message 付款金额请填入数字！ 请注意 0\n"
                       "expect-query \"SELECT count(*) FROM warehouse WHERE djlx = '销售'\" 0\n"));
}

TEST_F(PosSaleTest, UnitKeysSwitchQuantityAndPrice)
{
    open();
    run(QStringLiteral("type TxtDat_1 HP4{Enter}\nexpect-text ComboDw 盒\nset TxtDat_2 2\n"
                       "type ComboDw +\nexpect-text ComboDw 板\nexpect-text TxtDat_2 20.00\nexpect-text TxtDat_3 5.00\n"
                       "type ComboDw 2\nexpect-text ComboDw 板\nexpect-text TxtDat_2 20.00\n"
                       "type ComboDw -\nexpect-text ComboDw 盒\nexpect-text TxtDat_2 2.00\nexpect-text TxtDat_3 50.00\n"
                       "type ComboDw 8x{Enter}\nexpect-text ComboDw 盒\nexpect-text TxtDat_2 2.00\n"));
    EXPECT_EQ(pos()->focusWidget(), pos()->box(PosSaleForm::Quantity));
}

TEST_F(PosSaleTest, PickedGoodsFillThePlaceholderThenAppend)
{
    open();
    said.clear();
    run(QStringLiteral("type TxtDat_1 青霉素{Enter}\nexpect-text TxtDat_1 \"\"\n"));
    ASSERT_EQ(said.value(0), QStringLiteral("Call|%1|PlumeBaseHp.clsBaseHp|hp~checkbox~青霉素").arg(handle()));
    run(QStringLiteral("say Select %1 hp g2~nothing~g4\n").arg(handle()));
    ASSERT_EQ(rs()->RecordCount(), 2);
    rs()->MoveFirst();
    EXPECT_EQ(rs()->value("hpmc").toText(), QStringLiteral("口罩"));
    rs()->MoveNext();
    EXPECT_EQ(QStringList({rs()->value("hpmc").toText(), rs()->value("hpsl").toText(), rs()->value("ph").toText()}),
              QStringList({"板蓝根", "1", "B"}));
    run(QStringLiteral("expect-text Label2_0 52.00\n"));
}

TEST_F(PosSaleTest, PaymentChangeAndPosting)
{
    open();
    // Key 3: the paid box, filled with the total; one cent short is refused.
    run(QStringLiteral("type TxtDat_0 6901{Enter}\ntype TxtDat_5 3\nexpect-text TxtDat_6 7.65\ntype . 7.64{Enter}\n"
                       "expect-text Label2_1 -0.010\nexpect-text TxtDat_5 4\ntype . {Enter}\n"
                       "expect-message 药品总金额大于付款金额,请重新输入付款金额 请注意 0\n"));
    EXPECT_EQ(pos()->focusWidget(), pos()->box(PosSaleForm::Paid));
    // 100 paid: the change; then "+" and two Enters post.
    const QString id = pos()->djid();
    run(QStringLiteral("expect-text TxtDat_6 7.65\ntype . 100{Enter}\nexpect-text Label2_1 92.350\n"
                       "type TxtDat_0 +{Enter}\nexpect-text TxtDat_5 4\n"));
    said.clear();
    run(QStringLiteral("answer Yes\ntype . {Enter}\n"
                       "expect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\" 请确认 36\n"
                       "expect-text Text1_0 POS202306012\nexpect-text Label2_0 0.00\n"));
    EXPECT_EQ(said, QStringList({QStringLiteral("Net|1|warehouse|") + id}));
    EXPECT_NE(pos()->djid(), id);
    EXPECT_EQ(value(QStringLiteral("SELECT djbm || '|' || djlx || '|' || fkje || '|' || zymc FROM warehouse WHERE djid = '%1'")
                        .arg(id)),
              QStringLiteral("POS202306011|销售|100.0|李四"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djbm = 'CKFH202306011'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1'").arg(id)), 0);
}

TEST_F(PosSaleTest, DosesMultiplyTheTotal)
{
    open();
    run(QStringLiteral("type TxtDat_1 HP4{Enter}\ntype TxtDat_5 1\nexpect-text Label2_0 50.00\ntype TxtDat_5 8\nexpect-enabled TxtDat_8 1\n"
                       "type TxtDat_8 3{Enter}\nexpect-text Label2_0 150.00\nexpect-text TxtDat_5 4\n"
                       "answer Yes\ntype . {Enter}\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\"\n"
                       "expect-enabled TxtDat_8 0\nexpect-text TxtDat_8 \"\"\n"));
    EXPECT_EQ(value(QStringLiteral("SELECT hpsl || '|' || hpje || '|' || hpdj FROM warehouse WHERE djlx = '销售'")),
              QStringLiteral("3.0|150.0|50.0"));
}

TEST_F(PosSaleTest, ReturnPostsUnderTheReturnsSerial)
{
    open();
    run(QStringLiteral("type TxtDat_5 7\nexpect-message 记录数为空，请增加药品 请注意 0\n"));
    EXPECT_EQ(pos()->focusWidget(), pos()->box(PosSaleForm::Barcode));
    const QString id = pos()->djid();
    run(QStringLiteral("type TxtDat_0 6901{Enter}\nanswer No\ntype TxtDat_5 7\n"
                       "expect-message 请注意，是否进行销售退货操作? 请注意 4\nexpect-text Text1_0 POS202306011\n"
                       "answer Yes\ntype TxtDat_5 7\nexpect-message 请注意，是否进行销售退货操作?\n"
                       "expect-text Text1_0 POS202306011\n"));
    EXPECT_EQ(value(QStringLiteral("SELECT djbm || '|' || djlx FROM warehouse WHERE djid = '%1'").arg(id)),
              QStringLiteral("XSTH202306011|销售退货"));
    EXPECT_EQ(value(QStringLiteral("SELECT djlx || '|' || hpdw || '|' || ysrq FROM warehouse_cg WHERE djbm = 'XHTK202306011'")),
              QStringLiteral("销货退回|板|2023-06-01"));
}

TEST_F(PosSaleTest, HoldRecallAndPost)
{
    open();
    run(QStringLiteral("type TxtDat_0 6901{Enter}\nanswer Yes\ntype TxtDat_5 6\nexpect-message 请注意，是否进行挂单操作？ 请注意 4\n"
                       "expect-text Label2_0 0.00\nexpect-text Text1_0 POS202306011\n"));
    const QString held = value(QStringLiteral("SELECT djid FROM warehouse_cg"));
    EXPECT_EQ(value(QStringLiteral("SELECT djlx || djbm || dwmc || ckbm || ckmc || zymc FROM warehouse_cg")),
              QStringLiteral("销售POS202306011个人CK1一号库李四"));
    // Key 6 on the empty sale opens the held sales.
    said.clear();
    run(QStringLiteral("type TxtDat_5 6\nexpect-no-message\n"));
    EXPECT_EQ(said, QStringList({QStringLiteral("Call|%1|Plumeworkposcg.clsWORKPOSCG|").arg(handle())}));
    // Recalled (the launcher re-activates the screen with the sale's identity).
    activate(held);
    EXPECT_EQ(pos()->djid(), held);
    run(QStringLiteral("expect-text Label2_0 7.65\nexpect-text TxtDat_1 阿莫西林\nanswer Yes\ntype TxtDat_5 4\n"
                       "expect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\"\n"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1'").arg(held)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse WHERE djid = '%1'").arg(held)), 1);
    // A recalled identity without rows (posted meanwhile) opens a new sale.
    activate(held);
    EXPECT_NE(pos()->djid(), held);
    EXPECT_EQ(rs()->RecordCount(), 1);
}

TEST_F(PosSaleTest, ClosingAndReactivationKeepTheSale)
{
    open();
    // Re-activated from the menu with lines on screen: the sale is held first.
    run(QStringLiteral("type TxtDat_0 6901{Enter}\n"));
    const QString first = pos()->djid();
    activate(QString());
    EXPECT_NE(pos()->djid(), first);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1' AND djbm = 'POS202306011'").arg(first)), 1);
    // Key 0 with lines asks; No stays, Yes closes and keeps the sale.
    run(QStringLiteral("type TxtDat_0 6902{Enter}\nanswer No\ntype TxtDat_5 0\n"
                       "expect-message 有单据未曾过帐,请问是否真的退出？ 请注意 4\n"));
    ASSERT_TRUE(pos());
    const QString second = pos()->djid();
    run(QStringLiteral("answer Yes\ntype TxtDat_5 0\nexpect-message 有单据未曾过帐,请问是否真的退出？\n"));
    ASSERT_TRUE(screenGone());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1' AND zymc = '李四'").arg(second)), 1);

    // A recalled sale emptied and closed is gone; an empty sale leaves nothing.
    open(first);
    run(QStringLiteral("answer Yes\ntype TxtDat_5 5\nexpect-message 真的删除吗？\nclose\n"));
    ASSERT_TRUE(screenGone());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1'").arg(first)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg")), 1);
}

// A sale that cannot be kept when the screen closes is never lost: key 0
// says why and asks; No keeps the screen with its lines, and the next close
// after the fault is mended keeps them as a held sale.
TEST_F(PosSaleTest, AFailedSaveAtClosingKeepsTheSale)
{
    open();
    run(QStringLiteral("type TxtDat_0 6901{Enter}\n"));
    const QString id = pos()->djid();
    exec("CREATE TRIGGER t BEFORE INSERT ON warehouse_cg BEGIN SELECT RAISE(ABORT, '磁盘已满'); END");
    run(QStringLiteral("answer Yes\nanswer No\ntype TxtDat_5 0\nexpect-message 有单据未曾过帐,请问是否真的退出？\n"
                       "expect-message \"数据库操作失败：磁盘已满\\r\\n\\r\\n这张单据没有保存。要放弃它吗？\" 请注意 308\n"
                       "expect-window frmWorkPosSale 1\n"));
    ASSERT_TRUE(pos());
    ASSERT_TRUE(pos()->lines());
    EXPECT_EQ(pos()->lines()->RecordCount(), 1);
    EXPECT_FALSE(pos()->lines()->value(QStringLiteral("hpmc")).toText().isEmpty());
    // The close box alike.
    run(QStringLiteral("answer No\nclose\nskip-messages\nexpect-window frmWorkPosSale 1\n"));
    exec("DROP TRIGGER t");
    run(QStringLiteral("answer Yes\ntype TxtDat_5 0\nexpect-message 有单据未曾过帐,请问是否真的退出？\n"));
    ASSERT_TRUE(screenGone());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1' AND hpsl = 1").arg(id)), 1);
}

TEST_F(PosSaleTest, ExitWhileNetIsHeardStopsTheScreen)
{
    open();
    onSaid = [this](const QString &label) {
        if (HubLabel::is(label, HubLabel::Net))
            hub->Say(QString::fromLatin1(HubLabel::Exit));
    };
    run(QStringLiteral("type TxtDat_0 6901{Enter}\nanswer Yes\ntype TxtDat_5 4\n"));
    ASSERT_TRUE(screenGone());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse WHERE djlx = '销售'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djlx = '销售'")), 0);
}
