// The point-of-sale settings form with the real hub and database: its
// defaults and refusals, the warehouse typed or picked (and refused when it
// is another unit's), the calendar, and the one row it writes.
#include "vouchers/frame/voucherscenario.h"

void registerPlumeWorkPosSet();

namespace {

// Must equal the name given to registerForm, or the create step finds no form.
const QString ProgId = QStringLiteral("PlumeWorkPosSet.clsWorkPosSet");

class PosSetTest : public VoucherScenario
{
protected:
    // The operator name has to be set before a test opens the form, because load() copies it into
    // the handler box.
    void SetUp() override
    {
        registerPlumeWorkPosSet();
        VoucherScenario::SetUp();
        hub->setSys(HubSys::OperatorName, QStringLiteral("李四"));
    }

    void open() { run(QStringLiteral("create %1\nwindow frmWorkPosSet\n").arg(ProgId)); }
    QString handle() const { return QString::number(object->form()->link()->hwnd()); }

    // Deferred deletions are delivered by hand on each pass, so that the closed form is really
    // destroyed and object turns null while waiting.
    bool closed()
    {
        return TestEnv::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !object;
        });
    }

    // Joins the columns into one text, so a single comparison covers the whole row.
    static QString stored()
    {
        return value(QStringLiteral("SELECT DjBm || '|' || Dt || '|' || CkBm || '|' || CkMC || '|' || DwMc || '|' || ZyMc "
                                    "|| '|' || fkfs || '|' || bz FROM posset"));
    }
};

} // namespace

TEST_F(PosSetTest, DefaultsAndRefusals)
{
    open();
    // Listed by box number, 0 to 6. Warehouse and summary are empty because no settings row exists
    // yet.
    const QStringList defaults = {"WLXS", "2023-06-01", "", "个人", "李四", "现金", ""};
    for (int i = 0; i < defaults.size(); ++i)
        run(QStringLiteral("expect-text txtDat_%1 \"%2\"\n").arg(i).arg(defaults.at(i)));
    // The prefix and date have defaults, so the first attempt is refused for the warehouse. Once
    // the prefix is emptied too, it is named first. The typed ; and ' never reach the box.
    run(QStringLiteral("expect-text Label1 Pos机销售设置\nclick CmdOK\nexpect-message 请选择仓库 请注意 0\n"
                       "set txtDat_0 \"\"\nclick CmdOK\nexpect-message 请输入单号 请注意 0\n"
                       "type txtDat_0 P;O'S\nexpect-text txtDat_0 POS\n"));
    EXPECT_EQ(object->form()->windowTitle(), QStringLiteral("POS机设置"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM posset")), QStringLiteral("0"));
    run(QStringLiteral("click CmdCancle\n"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM posset")), QStringLiteral("0"));
}

TEST_F(PosSetTest, WarehouseOfThisUnitTypedOrPicked)
{
    open();
    // Leaves only the picker request for the comparison below.
    said.clear();
    // Another unit's warehouse, typed by its code: refused, then the picker.
    run(QStringLiteral("type txtDat_2 CK2{Enter}\nexpect-message 分店库不是本公司的仓库 请注意 0\nexpect-text txtDat_2 \"\"\n"));
    EXPECT_EQ(said, QStringList({QStringLiteral("Call|%1|PlumeBaseCk.clsBaseCk|ck").arg(handle())}));
    // The N2 answer is refused and the box stays empty; the N1 answer is taken. The stored row
    // then proves that the picked code CK3 was saved with its name.
    run(QStringLiteral("say Select %1 ck CK2~分店库~N2\nexpect-message 分店库不是本公司的仓库 请注意 0\n"
                       "expect-text txtDat_2 \"\"\nsay Select %1 ck CK3~二号库~N1\nexpect-text txtDat_2 二号库\n"
                       "type txtDat_6 门市{Enter}\nclick cmdDate\nset MonthViewRq 2023-05-20\nexpect-text txtDat_1 2023-05-20\n"
                       "click CmdOK\n")
            .arg(handle()));
    ASSERT_TRUE(closed());
    EXPECT_EQ(stored(), QStringLiteral("WLXS|2023-05-20|CK3|二号库|个人|李四|现金|门市"));

    // Reopened: the stored values and date; a code typed resolves to its
    // name; saving again updates the one row.
    open();
    // The box is emptied first so that the typed code stands alone; Enter turns CK1 into its name.
    run(QStringLiteral("expect-text txtDat_1 2023-05-20\nexpect-text txtDat_2 二号库\nset txtDat_2 \"\"\n"
                       "type txtDat_2 CK1{Enter}\nexpect-text txtDat_2 一号库\nclick CmdOK\n"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(stored(), QStringLiteral("WLXS|2023-05-20|CK1|一号库|个人|李四|现金|门市"));
}

TEST_F(PosSetTest, RowOfARenamedWarehouseIsDropped)
{
    exec("INSERT INTO posset (DjBm, Dt, CkBm, CkMC, DwMc, ZyMc, fkfs, bz) VALUES ('POS', '2023-05-20', 'CK1', '一号库', "
         "'个人', '王五', '现金', '')");
    // The settings row now holds a name its warehouse no longer has. Opening the form removes the
    // row, so the prefix shows WLXS instead of POS and the date is today's again.
    exec("UPDATE BaseCk SET CkMc = '新库' WHERE CkBm = 'CK1'");
    open();
    run(QStringLiteral("expect-text txtDat_0 WLXS\nexpect-text txtDat_1 2023-06-01\nexpect-text txtDat_2 \"\"\n"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM posset")), QStringLiteral("0"));
}
