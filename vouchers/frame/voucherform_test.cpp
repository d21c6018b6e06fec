// The frame with a voucher type of its own, unlike the purchase: a date
// form, no month-end lock, line identities kept at Change, no follow-up.
#include "voucherform.h"
#include "voucherlines.h"

#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/vbhelpers.h"
#include "scenario.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

using namespace VoucherFrame;

namespace {

// Drives the voucher form as a user would, through ScenarioRunner scripts, with a voucher type
// described wholly by the spec built here. Boxes 0 and 1 are the number and the date, 2 is the
// warehouse and 3 to 8 belong to the line editor, so boxCount must stay above the highest index
// used. The fixture registers that spec under a ProgID and fixes the clock. The test then adds,
// changes and posts one line and reads the tables back.
VoucherTypeSpec dateFormSpec()
{
    VoucherTypeSpec s;
    s.typeWord = QStringLiteral("盘点报溢");
    s.caption = s.typeWord;
    s.formName = QStringLiteral("frmSynthetic");
    s.prefix = QStringLiteral("PDBY");
    s.dateKind = DateKind::Date;
    s.monthEndLock = false;
    s.postChecks = {PostCheck::Number, PostCheck::NumberUsed, PostCheck::Date, PostCheck::Lock, PostCheck::Header,
                    PostCheck::NoLine};
    HeaderField store;
    store.box = 2;
    store.column = QStringLiteral("ckmc");
    store.caption = QStringLiteral("仓库");
    store.requiredMessage = QStringLiteral("请选择仓库！");
    store.inBlankTest = true;
    s.header = {store};
    s.line.columns = VoucherLines::stockLineColumns();
    s.line.grid = {{QStringLiteral("hpmc"), QStringLiteral("药品名称"), 1500}};
    s.line.idRule = LineIdRule::KeepOnChange;
    // Price, batch and duplicates are left out, so the test can add a line from a goods name and a
    // quantity alone.
    s.line.checks = {LineCheck::Goods, LineCheck::Quantity};
    s.line.barcodeBox = 3;
    s.line.goodsBox = 4;
    s.line.quantityBox = 5;
    s.line.priceBox = 6;
    s.line.price = PriceKind::TextBox;
    s.line.batchBox = 7;
    s.line.expiry = false;
    s.line.infoBox = 8;
    s.boxCount = 9;
    s.linesIncompleteMessage = QStringLiteral("不完整");
    return s;
}

class DateFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerForm<VoucherForm>(QStringLiteral("Synthetic.clsSynthetic"), dateFormSpec());
        vb::setClock([] { return QDateTime(QDate(2023, 6, 1), QTime(9, 30)); });
        hub = std::make_unique<clsMemory>();
        hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
        hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
        // Runs when a script says create. The tag goes into the hub before the component is made,
        // and the component is kept so that the test can reach its form.
        runner.setCreateFunction([this](const QString &progId, const QString &tag) {
            hub->SetStore(7, 0, tag);
            object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(progId));
        });
    }
    void TearDown() override
    {
        // object is a QPointer, so it reads as null if the component has already gone.
        if (object && object->form())
            delete object->form();
        // The clock is set process-wide, so the fixed time must not stay behind for other tests.
        vb::setClock({});
    }
    void run(const QString &script)
    {
        const auto r = runner.run(script);
        ASSERT_TRUE(r.ok) << "line " << r.line << ": " << r.error.toStdString();
    }

    // Declared before runner, so it is destroyed after it; the runner's create function uses the
    // hub.
    std::unique_ptr<clsMemory> hub;
    ScenarioRunner runner;
    QPointer<ComponentObject> object;
};

} // namespace

TEST_F(DateFormTest, PostsBeforeAClosingAtMidnightAndKeepsLineIdentities)
{
    // The closing is dated 30 June and the voucher 1 June. With monthEndLock false the posting
    // below must still go through.
    ProcessConnection::get()->Execute(QStringLiteral(
        "INSERT INTO warehouse (djid, djlx, djrq, unitid, netid) VALUES ('C', '物流月结', '2023-06-30 23:59:59', 'U1', 'N1')"));
    run(QStringLiteral("create Synthetic.clsSynthetic\nwindow frmSynthetic\nset txtdat_2 一号库\n"
                       "set txtdat_4 甲药\nset txtdat_5 2\nclick CmdAdd\n"));
    auto *form = object->formAs<VoucherForm>();
    const QString id = form->lines()->value(QStringLiteral("myid")).toText();
    ASSERT_FALSE(id.isEmpty());
    run(QStringLiteral("set txtdat_5 3\nclick CmdChange\n"));
    EXPECT_EQ(form->lines()->value(QStringLiteral("myid")).toText(), id);
    EXPECT_DOUBLE_EQ(form->lines()->value(QStringLiteral("hpsl")).toNumber(), 3);
    // The answer is queued before the click because the question opens during it. DateKind::Date
    // drops the time: the clock says 09:30, yet the stored djrq is expected at 00:00:00.
    run(QStringLiteral("answer Yes\nclick cmdSave\nexpect-message \"即将过帐……\\r\\n\\r\\n数据过帐后不可以再进行修改！\"\n"
                       "expect-query \"SELECT substr(djrq, 1, 19), djlx, myid, hpsl FROM warehouse WHERE djlx = '盘点报溢'\" "
                       "\"2023-06-01 00:00:00|盘点报溢|%1|3\"\n"
                       "expect-query \"SELECT count(*) FROM warehouse_cg\" 0\n")
            .arg(id));
}
