// The asset purchase and sale vouchers with the real hub and database,
// driven through their named controls by the scenario runner.
#include "vouchers/frame/moneytesting.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>

void registerPlumeWorkDjZcGz();
void registerPlumeWorkDjZcBm();

namespace {

const QString Purchase = QStringLiteral("PlumeWorkDjZcGz.clsWorkDjZcGz");
const QString Sale = QStringLiteral("PlumeWorkDjZcBm.clsWorkDjZcBm");

class AssetTradeTest : public MoneyVoucherScenario
{
protected:
    void SetUp() override
    {
        beginMoney(registerPlumeWorkDjZcGz);
        registerPlumeWorkDjZcBm();
    }

    // A voucher with its header and the line 2 × 1500 of 办公设备.
    void withFirstLine(const QString &progId, const char *formName)
    {
        run(QStringLiteral("create %1\nwindow %2\nexpect-text txtdat_6 .00\n"
                           "type txtdat_2 DW1{Enter}\ntype txtdat_3 ZY1{Enter}\n")
                .arg(progId, QString::fromLatin1(formName)));
        run(QStringLiteral("say Select %1 fkfs 100201~工商银行~k3\nset txtdat_5 3000\n"
                           "say Select %1 gdzc 150101~办公设备~k5\nset txtdat_9 2\nset txtdat_10 1500\nclick CmdAdd\n")
                .arg(hwnd()));
    }

    QTableView *grid() const { return form()->findChild<QTableView *>(QStringLiteral("HFlexDat")); }
};

} // namespace

// Lines are valued price × quantity and totalled; a selected line keeps its
// own asset and identity when changed, its grouped price read as its value;
// posting writes every line with the header and the asset's names.
TEST_F(AssetTradeTest, PurchaseLinesTotalsAndPosting)
{
    withFirstLine(Purchase, "frmWorkDjZcGz");
    run(QStringLiteral("set txtdat_8 \"\"\ntype txtdat_8 运输设备{Enter}\nset txtdat_9 1\nset txtdat_10 300\nclick CmdAdd\n"
                       "expect-text txtdat_6 3,300.00\n"));
    const QString firstId = form()->lines()->valueAt(0, form()->lines()->FieldIndex(QStringLiteral("myid"))).toText();
    grid()->selectRow(0);
    run(QStringLiteral("expect-text txtdat_8 办公设备\nexpect-text txtdat_10 1,500.00\nset txtdat_9 3\nclick CmdChange\n"
                       "expect-text txtdat_6 4,800.00\n"));
    const QString id = form()->djid();
    run(QStringLiteral("answer Yes\nclick cmdSave\n"));
    ASSERT_TRUE(formGone());
    EXPECT_EQ(said, QStringList{QStringLiteral("Net|1|warehouse|") + id});
    run(QStringLiteral("expect-query \"SELECT zcmc, zcbm, hpsl, hpdj, fyje, zckmzc, zckmmc, fkfs, fkje, kmzc, kmmc, dwbm, djrq || '', djlx "
                       "FROM warehouse ORDER BY fyje\" "
                       "\"运输设备|150102|1|300|300|资产合计|固定资产|工商银行|3000|资产合计|银行存款|DW1|2023-06-01 00:00:00|资产购置\" "
                       "\"办公设备|150101|3|1500|4500|资产合计|固定资产|工商银行|3000|资产合计|银行存款|DW1|2023-06-01 00:00:00|资产购置\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse WHERE myid = '%1'\" 1\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(firstId));
}

// The twins test a further line the other way round: quantity 0 with an
// amount makes a line of value 0 in the purchase and is refused in the
// sale; a blank amount at Change is asked about, and No changes nothing.
TEST_F(AssetTradeTest, TheTwinsLineTests)
{
    for (const auto &[progId, formName] : {std::pair{Purchase, "frmWorkDjZcGz"}, std::pair{Sale, "frmWorkDjzcbm"}}) {
        withFirstLine(progId, formName);
        run(QStringLiteral("set txtdat_9 0\nset txtdat_10 5\nclick CmdAdd\n"));
        if (progId == Purchase) {
            run(QStringLiteral("expect-no-message\nexpect-text txtdat_6 3,000.00\n"));
            EXPECT_EQ(form()->lines()->RecordCount(), 2);
        } else {
            run(QStringLiteral("expect-message 请输入该资产的数量！ 请注意 64\n"));
            EXPECT_EQ(form()->lines()->RecordCount(), 1);
        }
        run(QStringLiteral("set txtdat_9 1\nset txtdat_10 \"\"\nanswer No\nclick CmdChange\n"
                           "expect-message 输入的金额有误！ 请注意 36\nclose\n"));
        ASSERT_TRUE(formGone());
    }
    run(QStringLiteral("expect-query \"SELECT djlx, count(*), sum(fyje) FROM warehouse_cg GROUP BY djlx ORDER BY djlx\" "
                       "资产变卖|1|3000 资产购置|2|3000\n"));
}

// Posting: partner, handler, the account when something changes hands,
// no line; the lock on the stored day; the sale's own texts.
TEST_F(AssetTradeTest, SalePostingRefusals)
{
    closedAt("2023-06-01 08:00:00");
    run(QStringLiteral("create %1\nwindow frmWorkDjzcbm\nclick cmdSave\nexpect-message 在这个日期之前已经做了月结，请选择另一个日期\n"
                       "set MonthViewRq 2023-06-02\nclick cmdSave\nexpect-message 请选择往来单位！ 请注意 0\n"
                       "type txtdat_2 DW1{Enter}\nclick cmdSave\nexpect-message 请选择经手人！\n"
                       "type txtdat_3 ZY1{Enter}\nset txtdat_5 10\nclick cmdSave\nexpect-message 请选择收款方式！\n"
                       "set txtdat_5 0\nclick cmdSave\nexpect-message 请录入原始数据！\n"
                       "answer No\nclick CmdAdd\nexpect-no-message\n")
            .arg(Sale));
    EXPECT_EQ(form()->lines()->RecordCount(), 1);
}

// A pasted asset code is looked up: the line stores the pasted asset's
// code, never the one picked before; Delete empties the locked total.
TEST_F(AssetTradeTest, PastedAssetIsLookedUp)
{
    withFirstLine(Purchase, "frmWorkDjZcGz");
    QLineEdit *asset = form()->box(8);
    asset->setFocus();
    asset->clear();
    QApplication::clipboard()->setText(QStringLiteral("150102"));
    asset->paste();
    run(QStringLiteral("click CmdAdd\nexpect-text txtdat_8 运输设备\ntype txtdat_6 {Delete}\nexpect-text txtdat_6 \"\"\n"));
    Recordset *rs = form()->lines();
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->valueAt(1, rs->FieldIndex(QStringLiteral("zcbm"))).toText(), QStringLiteral("150102"));
}
