#include "common/ledgertesting.h"
#include "common/vouchernumber.h"

using namespace mOften;

namespace {

class Numbering : public LedgerTest
{
};

LedgerLine voucher(const char *type, const QString &djid, const QString &number, const QString &when,
                   const Variant &unit = QStringLiteral("U1"))
{
    LedgerLine l;
    l.djlx = QString::fromUtf8(type);
    l.djid = djid;
    l.djbm = number;
    l.djrq = when;
    l.unitid = unit;
    return l;
}

} // namespace

TEST_F(Numbering, CountsThePostedVouchersOfTypeUnitAndDay)
{
    // Nine purchases of U1 on 1 June: one of ten lines, one at each end of the day.
    for (int line = 0; line < 10; ++line)
        post(voucher("进货", "D1", "WLJH202306011", "2023-06-01 00:00:00"));
    post(voucher("进货", "D2", "WLJH202306012", "2023-06-01 23:59:59"));
    for (int i = 3; i <= 9; ++i)
        post(voucher("进货", QStringLiteral("D%1").arg(i), QStringLiteral("WLJH20230601%1").arg(i), "2023-06-01 12:00:00"));
    // Not counted: a draft, another unit, no unit, the days before and after, another type.
    LedgerLine draft = voucher("进货", "D10", "WLJH2023060110", "2023-06-01 12:00:00");
    draft.table = QStringLiteral("warehouse_cg");
    post(draft);
    post(voucher("进货", "D11", "WLJH202306011", "2023-06-01 12:00:00", QStringLiteral("U2")));
    post(voucher("进货", "D12", "WLJH2023060150", "2023-06-01 12:00:00", Variant()));
    post(voucher("进货", "D13", "WLJH202306021", "2023-06-02 00:00:00"));
    post(voucher("进货", "D14", "WLJH202305311", "2023-05-31 23:59:59"));
    post(voucher("销售", "D15", "WLXS202306011", "2023-06-01 12:00:00"));
    today(QDate(2023, 6, 2));

    struct Case { const char *prefix; const char *type; const char *date; const char *number; };
    const Case cases[] = {
        {"WLJH", "进货", "2023-06-01", "WLJH2023060110"},       // 9 posted: no leading zeros
        {"WLJH", "进货", "2023/6/1 18:30", "WLJH2023060110"},   // a time part is ignored
        {"WLJH", "进货", "2023年6月1日", "WLJH2023060110"},
        {"WLJH", "进货", "20230601", "WLJH2023060110"},
        {"WLJH", "进货", "", "WLJH202306022"},                  // no date: today, in the digits and the count
        {"WLJH", "进货", "abc", "WLJH202306022"},
        {"WLXS", "销售", "2023-06-01", "WLXS202306012"},
        {"JHTH", "进货退货", "2023-06-01", "JHTH202306011"},
        {"WLJH", "", "2023-06-01", ""},                         // no type: no number
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetNextVoucherNumber(QString::fromUtf8(c.prefix), QString::fromUtf8(c.type), QString::fromUtf8(c.date)),
                  QString::fromUtf8(c.number))
            << c.type << " " << c.date;
}

TEST_F(Numbering, NumberCheckCountsEveryTypeAndDayOfTheUnitButNoDraft)
{
    post(voucher("销售", "D1", "WLXS202306011", "2023-06-01 12:00:00"));
    post(voucher("进货", "D2", "WLJH202306011", "2023-06-01 12:00:00", QStringLiteral("U2")));
    LedgerLine draft = voucher("进货", "D3", "WLJH202306019", "2023-06-01 12:00:00");
    draft.table = QStringLiteral("warehouse_cg");
    post(draft);

    struct Case { const char *number; bool used; };
    const Case cases[] = {
        {"WLXS202306011", true},
        {"  WLXS202306011 ", true},   // surrounding blanks are not part of the number
        {"WLXS20230601", false},
        {"WLJH202306011", false},     // taken by another unit only
        {"WLJH202306019", false},     // a draft's number is free
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsVoucherNumberUsed(QString::fromUtf8(c.number)), c.used) << c.number;
}

TEST_F(Numbering, StepsPastNumbersAlreadyTaken)
{
    // A deleted voucher left a gap: 1 and 3 posted, so count + 1 = 3 is taken.
    post(voucher("盘点报溢", "A1", "PDBY202306011", "2023-06-01 09:00:00"));
    post(voucher("盘点报溢", "A3", "PDBY202306013", "2023-06-01 11:00:00"));
    EXPECT_EQ(GetNextVoucherNumber("PDBY", "盘点报溢", "2023-06-01"), "PDBY202306014");

    // The day's first sale got a typed number that the count would give next.
    post(voucher("销售", "S1", "WLXS202306012", "2023-06-01 09:00:00"));
    EXPECT_EQ(GetNextVoucherNumber("WLXS", "销售", "2023-06-01"), "WLXS202306013");

    // A stocktake dated yesterday numbered its automatic loss voucher for today.
    post(voucher("盘点报损", "L1", "PDBS202306021", "2023-06-01 17:00:00"));
    today(QDate(2023, 6, 2));
    EXPECT_EQ(GetNextVoucherNumber("PDBS", "盘点报损", ""), "PDBS202306022");

    // Another unit's number blocks nothing.
    post(voucher("进货", "X1", "WLJH202306021", "2023-06-01 17:00:00", QStringLiteral("U2")));
    EXPECT_EQ(GetNextVoucherNumber("WLJH", "进货", ""), "WLJH202306021");
}

TEST_F(Numbering, ANewOwnUnitCountsFromTheNextCall)
{
    post(voucher("进货", "A1", "WLJH202306011", "2023-06-01 09:00:00"));
    post(voucher("进货", "B1", "WLJH202306011", "2023-06-01 09:00:00", QStringLiteral("U2")));
    post(voucher("进货", "B2", "WLJH202306012", "2023-06-01 10:00:00", QStringLiteral("U2")));

    struct Case { const char *unit; bool secondUsed; const char *next; };
    const Case cases[] = {{"U1", false, "WLJH202306012"}, {"U2", true, "WLJH202306013"}, {"U1", false, "WLJH202306012"}};
    for (const Case &c : cases) {
        hub->setSys(HubSys::CompanyId, QString::fromUtf8(c.unit));
        EXPECT_EQ(IsVoucherNumberUsed("WLJH202306012"), c.secondUsed) << c.unit;
        EXPECT_EQ(GetNextVoucherNumber("WLJH", "进货", "2023-06-01"), c.next) << c.unit;
    }
}

TEST_F(Numbering, TransfersCountBothTypesTogether)
{
    // A transfer between two local warehouses: out and in vouchers, one number.
    post(voucher("调拨调出", "T1", "DB202306011", "2023-06-01 09:00:00"));
    post(voucher("调拨调入", "T2", "DB202306011", "2023-06-01 09:00:00"));
    EXPECT_EQ(GetNextTransferNumber("DB", "2023-06-01"), "DB202306013");
    // One received from a remote warehouse: only the in voucher.
    post(voucher("调拨调入", "T3", "DB202306013", "2023-06-01 10:00:00"));
    EXPECT_EQ(GetNextTransferNumber("DB", "2023-06-01 18:00:00"), "DB202306014");
    EXPECT_EQ(GetNextTransferNumber("DB", "2023-06-02"), "DB202306021");
}

TEST_F(Numbering, SumLineAmountsEndsOnTheFirstRow)
{
    clsSuperData sd;
    sd.SetData(QStringLiteral("SELECT 1.5 AS hpje UNION ALL SELECT NULL UNION ALL SELECT 2.25"));
    sd.Rs()->MoveLast();
    EXPECT_DOUBLE_EQ(SumLineAmounts(sd), 3.75);
    EXPECT_EQ(sd.Rs()->AbsolutePosition(), 1);

    sd.SetData(QStringLiteral("SELECT hpje FROM warehouse WHERE 0"));
    EXPECT_EQ(SumLineAmounts(sd), 0.0);
    EXPECT_TRUE(sd.Rs()->Eof());
}
