// The older draft browser through an older hub object: Working opens one
// more window each time, registered and unregistered with the hub object;
// posted vouchers opened read-only by component name; pickers by name;
// printing with its own layout after the busy test; the "草稿" mode.

#include "kvtworkcg.h"

#include "componentfixture.h"
#include "controls/FlexGrid/flexgrid.h"
#include "core/Jobs/jobtesting.h"
#include "drafts/VoucherListFrame/voucherlistform.h"
#include "print/PrintPanel/frmprint.h"
#include "shell/OlderHub/memoclass.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

struct OlderBrowserTest : ComponentFixture<VoucherListForm>
{
    void SetUp() override
    {
        registerKVTWORKCG();
        ComponentFixture::SetUp();
        recorded = {QStringLiteral("Call"), QStringLiteral("Start"), QStringLiteral("Bye")};
        hub->setSys(HubSys::NetworkName, QStringLiteral("总部"));
        hub->setSys(HubSys::CompanyName, QStringLiteral("本公司"));
        exec("INSERT INTO BaseCk (MyID, CkBm, CkMc) VALUES ('c1', 'CK1', '一号库')");
        exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, ckmc, zymc) VALUES "
             "('P1', 'm1', '调拨调出', 'DB20230601-1', '2023-06-01 08:00:00', '一号库', '张三'), "
             "('P2', 'm2', '记帐凭证', 'PZ20230602-1', '2023-06-02 08:00:00', '', '')");
        exec("INSERT INTO warehouse_cg (djid, myid, djlx, djbm, djrq, ckmc, zymc) VALUES "
             "('D1', 'm3', '进货', 'JH20230603-1', '2023-06-03 08:00:00', '一号库', '张三')");
        cg = qobject_cast<KVTWORKCG *>(ProgIdRegistry::create(QStringLiteral("临时票证.KVTWORKCG")));
    }
    void TearDown() override
    {
        // Deleting a window deletes its own top-level children (month views).
        QList<QPointer<VoucherListForm>> forms;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<VoucherListForm *>(w))
                forms << f;
        qDeleteAll(forms);
        delete cg;
        ComponentFixture::TearDown();
    }
    static void exec(const char *sql) { ProcessConnection::get()->Execute(QString::fromUtf8(sql)); }
    // Opens one more window and waits for its list (read on a worker).
    VoucherListForm *open(int index)
    {
        QMetaObject::invokeMethod(cg, "Working", Q_ARG(MemoClass *, &memo), Q_ARG(int, index));
        EXPECT_TRUE(JobTesting::idle());
        return cg->form();
    }
    QString hwndOf(VoucherListForm *f) const { return QString::number(f->link()->hwnd()); }

    MemoClass memo;
    KVTWORKCG *cg = nullptr;
};

} // namespace

TEST_F(OlderBrowserTest, EachWorkingOpensAWindowRegisteredWithTheOlderHub)
{
    VoucherListForm *a = open(3);
    VoucherListForm *b = open(4);
    ASSERT_TRUE(a && b && a != b);
    ASSERT_EQ(memo.windows().size(), 2);
    EXPECT_EQ(memo.windows().at(0).myIndex, 3);
    EXPECT_EQ(memo.windows().at(0).hwnd, a->link()->hwnd());
    EXPECT_EQ(memo.windows().at(1).caption, "草搞单据");
    auto *grid = a->findChild<FlexGrid *>("HFlexDat");
    // Posted vouchers, no unit column: type in column 1, identity in hidden column 5.
    EXPECT_EQ(grid->TextMatrix(1, 1), "记帐凭证");
    EXPECT_EQ(grid->TextMatrix(2, 5), "P1");
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QMetaObject::invokeMethod(a->findChild<QObject *>("CmdSele"), "Click"); // the accounting voucher: nothing
    grid->setRow(2);
    QMetaObject::invokeMethod(a->findChild<QObject *>("CmdSele"), "Click");
    QMetaObject::invokeMethod(a->findChild<QObject *>("cmdCk"), "Click");
    EXPECT_EQ(said.filter("Call|"),
              (QStringList{"Call|" + hwndOf(a) + "|Plumeworkdjdb.clsWORKDJDB~2|不可修改~P1",
                           "Call|" + hwndOf(a) + "|PlumeBaseCk.clsBaseCk|ck~checkbox"}));
    // The warehouse picker answers through the older hub.
    hub->Say(HubLabel::Select, b->link()->hwnd(), QStringLiteral("ck"), QStringLiteral("c1"));
    EXPECT_EQ(a->findChild<QLineEdit *>("txtDat_3")->text(), "");
    hub->Say(HubLabel::Select, a->link()->hwnd(), QStringLiteral("ck"), QStringLiteral("c1"));
    EXPECT_EQ(a->findChild<QLineEdit *>("txtDat_3")->text(), "一号库");
    // Exit and Bye do nothing to it; nothing was said on the suite's hub for it.
    hub->Say(HubLabel::Exit, QStringLiteral("No"));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(said.filter(QRegularExpression("^(Start|Bye)")).isEmpty()) << said.join(' ').toStdString();
    a->close();
    ASSERT_TRUE(TestEnv::waitUntil([&] { return memo.windows().size() == 1; }));
    EXPECT_EQ(memo.windows().at(0).myIndex, 4);
}

TEST_F(OlderBrowserTest, PrintsWithItsOwnLayoutAfterTheBusyTestAndStaysUsable)
{
    VoucherListForm *a = open(3);
    exec("INSERT INTO printformat (DjLx) VALUES ('临时票证')");
    hub->setSys(HubSys::PrintBusy, true);
    QMetaObject::invokeMethod(a->findChild<QObject *>("CmdPrint"), "Click");
    auto shownPreview = []() -> FrmPrint * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<FrmPrint *>(w); f && f->isVisible())
                return f;
        return nullptr;
    };
    EXPECT_EQ(shownPreview(), nullptr) << "refused while another preview is open";
    hub->setSys(HubSys::PrintBusy, false);
    // Posted meanwhile: only the re-run right after the print lists it.
    exec("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq) VALUES ('P3', 'm9', '销售', 'XS20230605-1', '2023-06-05 08:00:00')");
    QMetaObject::invokeMethod(a->findChild<QObject *>("CmdPrint"), "Click");
    FrmPrint *preview = nullptr;
    ASSERT_TRUE(TestEnv::waitUntil([&] { return (preview = shownPreview()) != nullptr; }));
    EXPECT_EQ(preview->state().documentType, "临时票证");
    EXPECT_EQ(preview->document().title1, "总部");
    EXPECT_EQ(preview->document().title2, "总部临时票证记录");
    EXPECT_EQ(preview->document().records->RecordCount(), 2);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(a->isMinimized());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return a->findChild<FlexGrid *>("HFlexDat")->TextMatrix(1, 2) == "XS20230605-1"; }));
    preview->close();
}

TEST_F(OlderBrowserTest, TheDraftModeListsDraftsAndOpensThemToEdit)
{
    memo.setHandOverTag(QStringLiteral("草稿"));
    VoucherListForm *a = open(3);
    auto *grid = a->findChild<FlexGrid *>("HFlexDat");
    EXPECT_EQ(grid->TextMatrix(1, 2), "JH20230603-1");
    EXPECT_EQ(grid->TextMatrix(2, 2), "");
    QMetaObject::invokeMethod(a->findChild<QObject *>("CmdSele"), "Click");
    EXPECT_EQ(said.filter("Call|"), QStringList{"Call|" + hwndOf(a) + "|Plumeworkdjwljh.clsWORKDJWLJH~2|~D1"});
}
