// The goods rejection report: the year, month and day of the report date,
// picked goods, the posting checks and the card of the line shown, with the
// real hub and database.
#include "rejectionspec.h"

#include "gsp/GspRecordFrame/gsprecord.h"
#include "gsp/GspRecordFrame/gsprecordform.h"

#include "vouchers/frame/voucherscenario.h"

#include "platform/workbook.h"

#include <QTemporaryDir>

void registerPlumeWorkDjHpJs();

using namespace Gsp;

namespace {

const QString ProgId = QStringLiteral("PlumeWorkDjHpJs.clsWorkDjHpJs");

// Points exports at a temporary folder during each test, so that printing the card writes nothing
// into the user's documents folder.
class RejectionTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkDjHpJs();
        VoucherScenario::SetUp();
        WorkbookFiles::setDocumentsFolder(m_documents.path());
    }
    void TearDown() override
    {
        WorkbookFiles::setDocumentsFolder(QString());
        VoucherScenario::TearDown();
    }
    // Null until a script has created the form.
    GspRecordForm *record() const { return object ? object->formAs<GspRecordForm>() : nullptr; }
    QTemporaryDir m_documents;
};

// The date is spread over three boxes and the number follows it: picking 2023-06-05 turns the day
// box from 01 to 05 and the number from JSBG202306011 to JSBG202306051, which is prefix, day and
// counter.
TEST_F(RejectionTest, ANewReportShowsTodayAndRenumbersByItsDay)
{
    run(QStringLiteral("create %1\nwindow frmWorkDj_HpJs\n"
                       "expect-text txtdat_19 JSBG202306011\n"
                       "expect-text txtdat_16 2023\nexpect-text txtdat_17 06\nexpect-text txtdat_18 01\n"
                       "click cmdTime2\nset MonthView2 2023-06-05\n"
                       "expect-text txtdat_18 05\n"
                       "expect-text txtdat_19 JSBG202306051\n")
            .arg(ProgId));
    // The blank at the end of the expected text shows that a time of day follows the date.
    EXPECT_TRUE(record()->recordDate().startsWith(QStringLiteral("2023-06-05 ")));
    // Taken while the form is still open, to look for its rows after closing.
    const QString id = record()->djid();
    run(QStringLiteral("click CmdClose\n"));
    EXPECT_TRUE(formGone());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM warehouse_cg WHERE djid = '%1'").arg(id)), QStringLiteral("0"));
}

TEST_F(RejectionTest, PickedGoodsTakeTheCardAndPostingAsksForTheBatch)
{
    // The draft of a purchase return: no category, the partner as supplier.
    exec("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ysrq, hpmc, hpgg, hpsl, hpje, ph, hpcd, zymc, dwmc) VALUES "
         "('R1', '2023520a', '拒收报告', 'JSBG202305209', '2023-05-20 10:00:00', '2023-05-20', '阿莫西林', '0.25g', 2, "
         "17, 'A1', '甲厂', '张三', '甲公司')");
    // The stored amount 17 is shown as 17.000 through the box's format. The opinion typed at the
    // end stays in its box and is not stored in the draft's row.
    run(QStringLiteral("create %1 ~R1\nwindow frmWorkDj_HpJs\n"
                       "expect-text txtdat_19 JSBG202305201\n"
                       "expect-text txtdat_15 张三\n"
                       "expect-text txtdat_3 甲公司\n"
                       "expect-text txtdat_5 17.000\n"
                       "expect-text txtdat_9 2023-05-20\n"
                       "set txtdat_12 退回供货方\n")
            .arg(ProgId));
    // Picking adds two rows that start from the boxes shown: partner, quantity 2 and the typed
    // opinion carry over, while batch and amount are emptied and the amount is stored as 0. The
    // draft's own row keeps its batch, its 17 and its empty opinion.
    hub->Say(QStringLiteral("Select"), hwnd(), QStringLiteral("hp"), QStringLiteral("g1~g2~g3"));
    run(QStringLiteral("expect-query \"SELECT hpmc, dwmc, hpsl, COALESCE(ph, ''), hpje, info FROM warehouse_cg ORDER BY rowid\" "
                       "\"阿莫西林|甲公司|2|A1|17|\" \"阿莫西林|甲公司|2||0|退回供货方\" \"人参|甲公司|2||0|退回供货方\"\n"
                       "click cmdSave\n"
                       "expect-message 记录中生产批号/中药自定义号、供货单位不完整,请重新检查 请注意 0\n"
                       "set txtdat_4 B2\nclick CmdChange\n"
                       "click cmdPrint\n"));
    // The card of the line shown, nothing of the header.
    const QString path = record()->lastExport();
    EXPECT_TRUE(path.contains(QStringLiteral("医药商品拒收报告单-"))) << path.toStdString();
    // Builds the card again from the row shown instead of reading the exported file. Cells are
    // given as row and column, so B2 is (2, 2), the batch in F3 is (3, 6), and (12, 2) is B12, the
    // group's opinion, which nobody entered.
    const Sheet card = cardSheet(ProgId, record()->spec().card, [this](const QString &c) { return record()->rows()->value(c); });
    EXPECT_EQ(card.text(2, 2), QString::fromUtf8("人参"));
    EXPECT_EQ(card.text(3, 6), QStringLiteral("B2"));
    EXPECT_EQ(card.text(12, 2), QString());
    EXPECT_EQ(card.text(11, 2), QString::fromUtf8("退回供货方"));
}

} // namespace
