// The held sales list with the real hub and database: what it lists and how
// its filters narrow it, the pickers, printing refused on an empty list, the
// list re-run when a window says Bye, and a chosen sale handed back to the
// point-of-sale screen.
#include "drafts/VoucherListFrame/voucherlistform.h"
#include "drafts/VoucherListFrame/voucherlistquery.h"
#include "vouchers/PlumeWorkPosSale/possaleform.h"

#include "vouchers/frame/voucherscenario.h"

void registerPlumeWorkPoscG();
void registerPlumeWorkPosSale();

namespace {

const QString ListId = QStringLiteral("Plumeworkposcg.clsWORKPOSCG");
const QString ScreenId = QStringLiteral("PlumeWorkPosSale.clsWorkPosSale");

class HeldSalesTest : public VoucherScenario
{
protected:
    void SetUp() override
    {
        registerPlumeWorkPoscG();
        registerPlumeWorkPosSale();
        VoucherScenario::SetUp();
        exec("INSERT INTO posset (DjBm, Dt, CkBm, CkMC) VALUES ('POS', '', 'CK1', '一号库')");
    }

    // A held sale (or another draft) of one line.
    static void draft(const char *id, const char *type, const char *number, const char *day, const char *warehouse,
                      const char *handler, const char *customer = "个人")
    {
        ProcessConnection::get()->Execute(
            QStringLiteral("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ckmc, zymc, dwmc, unit, hpmc) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '本公司', '阿莫西林')"),
            {QString::fromUtf8(id), QStringLiteral("m-") + QString::fromUtf8(id), QString::fromUtf8(type),
             QString::fromUtf8(number), QString::fromUtf8(day), QString::fromUtf8(warehouse), QString::fromUtf8(handler),
             QString::fromUtf8(customer)});
    }

    VoucherListForm *list() const { return m_list ? m_list->formAs<VoucherListForm>() : nullptr; }
    QString listHandle() const { return QString::number(list()->link()->hwnd()); }

    void openList()
    {
        run(QStringLiteral("create %1\nwindow frmWorkPoscG\n").arg(ListId));
        m_list = object;
        ASSERT_TRUE(list());
    }

    // The numbers listed, in order, once the list has re-run.
    void expectListed(const char *expected)
    {
        QString numbers;
        TestEnv::waitUntil([&] {
            QStringList n;
            for (int r = 0; r < list()->rows().count(); ++r)
                n << list()->rows().value(r, QStringLiteral("djbm")).toText();
            numbers = n.join(QLatin1Char(' '));
            return numbers == QString::fromUtf8(expected);
        }, 2000);
        EXPECT_EQ(numbers, QString::fromUtf8(expected));
    }

    QPointer<ComponentObject> m_list;
};

} // namespace

TEST_F(HeldSalesTest, AnEmptyListShowsOneBlankRowThatCannotBeChosen)
{
    draft("P1", "进货", "WLJH1", "2023-06-01 09:00:00", "一号库", "张三");
    draft("S1", "销售", "WLXS1", "2023-06-01 09:00:00", "一号库", "张三", "甲公司");
    openList();
    EXPECT_EQ(list()->windowTitle(), QStringLiteral("临时票证"));
    said.clear();
    run(QStringLiteral("expect-enabled CmdPrint 0\nexpect-visible FrameEdit 0\nexpect-cell HFlexDat 1 3 \"\"\n"
                       "click CmdSele\ndblclick HFlexDat\nexpect-window frmWorkPoscG 1\n"));
    EXPECT_TRUE(said.isEmpty());
    EXPECT_EQ(list()->rows().count(), 0);
}

TEST_F(HeldSalesTest, FiltersNarrowTheList)
{
    draft("H1", "销售", "POS202306011", "2023-06-01 09:00:00", "一号库", "张三");
    draft("H2", "销售", "POS%1", "2023-05-30 18:00:00", "二号库", "李四");
    draft("H3", "销售", "WLXS202306011", "2023-06-02 08:00:00", "分店库", "张三"); // a sales voucher's draft for 个人
    draft("H4", "销售", "WLXS202306012", "2023-06-01 10:00:00", "一号库", "张三", "甲公司");
    openList();
    run(QStringLiteral("expect-enabled CmdPrint 1\nclick CmdEdit\nexpect-visible FrameEdit 1\nexpect-text CmdEdit 收敛(&O)\n"));
    expectListed("WLXS202306011 POS202306011 POS%1");
    run(QStringLiteral("type txtDat_0 POS%\n"));
    expectListed("POS%1");
    run(QStringLiteral("set txtDat_0 \"\"\nclick cmdFrom\nset MonthViewRq1 2023-06-01\nexpect-text txtDat_1 2023-06-01\n"));
    expectListed("WLXS202306011 POS202306011");
    run(QStringLiteral("type txtDat_1 {Delete}\nexpect-text txtDat_1 \"\"\nclick cmdTo\nset MonthViewRq2 2023-06-01\n"));
    expectListed("POS202306011 POS%1");
    run(QStringLiteral("type txtDat_2 {Backspace}\n"));

    // Two warehouses ticked in the picker: their names in the answer's order.
    said.clear();
    run(QStringLiteral("click cmdCk\nsay Select %1 ck c3~c1\nexpect-text txtDat_3 二号库~一号库\n").arg(listHandle()));
    EXPECT_EQ(said.value(0), QStringLiteral("Call|%1|Plumebaseck.clsBASECK|ck~checkbox").arg(listHandle()));
    expectListed("POS202306011 POS%1");
    run(QStringLiteral("type txtDat_3 {Delete}\n"));
    expectListed("WLXS202306011 POS202306011 POS%1");

    // A handler that is no staff code or name: emptied, and the staff picker.
    said.clear();
    run(QStringLiteral("type txtDat_4 赵六{Enter}\nexpect-text txtDat_4 \"\"\n"));
    EXPECT_EQ(said.value(0), QStringLiteral("Call|%1|Plumebasezy.clsBASEZY|zy").arg(listHandle()));
    run(QStringLiteral("type txtDat_4 ZY1{Enter}\nexpect-text txtDat_4 张三\n"));
    expectListed("WLXS202306011 POS202306011");
}

TEST_F(HeldSalesTest, AChosenSaleGoesBackToTheScreen)
{
    run(QStringLiteral("create %1\nwindow frmWorkPosSale\n").arg(ScreenId));
    QPointer<ComponentObject> screen = object;
    auto *pos = screen->formAs<PosSaleForm>();
    // The launcher: the running screen is asked for by its ProgID.
    onSaid = [&](const QString &label) {
        const QStringList last = said.last().split(QLatin1Char('|'));
        if (HubLabel::is(label, HubLabel::Call) && last.value(2).compare(ScreenId, Qt::CaseInsensitive) == 0 && screen) {
            hub->SetStore(pos->link()->MyIndex(), last.value(1).toInt(), last.value(3));
            hub->Say(QString::fromLatin1(HubLabel::Active), Variant(int(pos->link()->hwnd())));
        }
    };
    openList();
    expectListed("");
    // The screen keeps a sale when it closes; the list shows it after its Bye.
    run(QStringLiteral("window frmWorkPosSale\ntype TxtDat_0 6902{Enter}\n"));
    const QString held = pos->djid();
    pos->closeForm();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return !screen; }));
    expectListed("POS202306011");

    // A new screen; the sale chosen in the list opens there, and the list closes.
    run(QStringLiteral("create %1\nwindow frmWorkPosSale\n").arg(ScreenId));
    screen = object;
    pos = screen->formAs<PosSaleForm>();
    said.clear();
    const QString handle = listHandle();
    run(QStringLiteral("window frmWorkPoscG\nclick CmdSele\n"));
    EXPECT_EQ(said.value(0), QStringLiteral("Call|%1|Plumeworkpossale.clsWORKPOSSALE|%2").arg(handle, held));
    ASSERT_TRUE(TestEnv::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !m_list;
    }));
    EXPECT_EQ(pos->djid(), held);
    EXPECT_EQ(pos->lines()->value(QStringLiteral("hpmc")).toText(), QStringLiteral("口罩"));
}
