// The money vouchers on the shared ledger of a million warehouse rows, with
// 20,000 posted opening balances of the own network added for the run:
//   Checkdw     the opening voucher's partner check, of a partner with a
//               posted opening line and of one without
//   NumberUsed  the number check of posting (IsVoucherNumberUsed) of a
//               number in the ledger and of a free one
//   Post        VoucherPosting::post of a 50-line expense draft: the number
//               check, the lines into warehouse, the draft deleted (floor:
//               the number looked up, one prepared insert of the rows the
//               posting adds and the delete of the draft, in one
//               transaction; Bench::writtenBy)
// Goals, one line each after the table:
//   time moneyvouchers/checkdw <ms> goal 5
//   time moneyvouchers/number-check <ms> goal 5
//   ratio moneyvouchers/post <suite / floor> goal 2
// Run: scripts/bench moneyvouchers_bench.

#include "vouchers/PlumeWorkDjFykz/expensespec.h"
#include "vouchers/PlumeWorkDjSFQC/openingbalancespec.h"
#include "vouchers/frame/voucherposting.h"

#include "common/vouchernumber.h"

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"
#include "bench/support/posting.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include <QApplication>
#include <benchmark/benchmark.h>


namespace {

constexpr int Lines = 50;
const QString DraftId = QStringLiteral("BENCHMONEYDRAFT");
const QString OpeningId = QStringLiteral("BENCHOPENING");

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    VoucherFrame::VoucherTypeSpec spec;
    int openings = 0;
    QStringList columns;             // the expense voucher's line columns
    std::vector<VariantList> lines;  // the draft's rows in that order
    QString postedNumber;            // a number of the ledger
};

void removeBenchRows()
{
    Bench::ledger().encrypted->Execute(
        QStringLiteral("DELETE FROM warehouse WHERE djid IN (?, ?); DELETE FROM warehouse_cg WHERE djid = ?"),
        {DraftId, OpeningId, DraftId});
}

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::Ledger &l = Bench::ledger();
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    f.spec = ExpenseIncome::spec(ExpenseIncome::Kind::Expense);
    f.columns = f.spec.line.columns;
    removeBenchRows(); // leftovers of an interrupted run

    // The posted opening balances, one voucher of one line per partner.
    f.openings = Bench::sized(20000, 2000);
    std::vector<VariantList> openings;
    const QString type = QStringLiteral("应收应付期初数");
    for (int i = 0; i < f.openings; ++i)
        openings.push_back({OpeningId, QStringLiteral("QC%1").arg(i), type, QStringLiteral("QCYSYDK202201011"),
                            QStringLiteral("2022-01-01 08:00:00"), QStringLiteral("N1"), QStringLiteral("U1"),
                            QStringLiteral("QCDW%1").arg(i, 5, 10, QLatin1Char('0')), double(i % 2 ? i : -i)});
    Transaction tx(*l.encrypted);
    for (const VariantList &row : openings)
        l.encrypted->Execute(QStringLiteral("INSERT INTO warehouse (djid, myid, djlx, djbm, djrq, netid, unitid, dwbm, fkje) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             row);
    tx.commit();

    // The 50-line expense draft: types of three second-level accounts.
    for (int i = 0; i < Lines; ++i) {
        VariantList row;
        for (const QString &c : f.columns) {
            if (c == QLatin1String("djid"))
                row << DraftId;
            else if (c == QLatin1String("myid"))
                row << QStringLiteral("BENCHMONEY%1").arg(i);
            else if (c == QLatin1String("fylx"))
                row << QStringLiteral("费用%1").arg(i);
            else if (c == QLatin1String("fyje"))
                row << double(100 + i);
            else if (c == QLatin1String("zckmzc"))
                row << QStringLiteral("支出类");
            else if (c == QLatin1String("zckmmc"))
                row << (i % 3 ? QStringLiteral("管理费用") : QStringLiteral("营业费用"));
            else if (c == QLatin1String("djbm"))
                row << QStringLiteral("FYKZ209912311");
            else
                row << QString();
        }
        f.lines.push_back(row);
    }
    f.postedNumber = Bench::ledgerVoucherNumber(int(l.rows / Bench::LedgerLinesPerVoucher / 2));
    return f;
}

const Bench::DraftCase &draftCase()
{
    static const Bench::DraftCase c{fixture().columns, fixture().lines, DraftId, {}};
    return c;
}

void Checkdw(benchmark::State &state)
{
    const int n = fixture().openings;
    const QString posted = QStringLiteral("QCDW%1").arg(n / 2, 5, 10, QLatin1Char('0'));
    int found = 0;
    for (auto _ : state) {
        found = OpeningBalance::Checkdw(posted, QStringLiteral("N1")) + OpeningBalance::Checkdw(QStringLiteral("NOSUCH"), QStringLiteral("N1"));
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found; // 1: the posted partner only
}

void NumberUsed(benchmark::State &state)
{
    const QString posted = fixture().postedNumber;
    int used = 0;
    for (auto _ : state) {
        used = int(mOften::IsVoucherNumberUsed(posted)) + int(mOften::IsVoucherNumberUsed(QStringLiteral("FYKZ209912311")));
        benchmark::DoNotOptimize(used);
    }
    state.counters["used"] = used; // 1: the ledger's number only
}

VoucherFrame::PostingContext context(Recordset *lines)
{
    VoucherFrame::PostingContext ctx;
    ctx.spec = &fixture().spec;
    ctx.djid = DraftId;
    ctx.lines = lines;
    ctx.number = QStringLiteral("FYKZ209912311");
    ctx.dateText = QStringLiteral("2099-12-31");
    ctx.companyId = QStringLiteral("U1");
    ctx.networkId = QStringLiteral("N1");
    ctx.boxes = {{2, QStringLiteral("张三")}, {3, QStringLiteral("现金")}, {4, QStringLiteral("100")}};
    ctx.kept = {{QStringLiteral("zybm"), QStringLiteral("ZY1")}, {QStringLiteral("kmzc"), QStringLiteral("资产合计")},
                {QStringLiteral("kmmc"), QStringLiteral("现金")}};
    return ctx;
}

void PostSuite(benchmark::State &state) { Bench::timeFramePosting(state, draftCase(), context); }

// The number looked up among the unit's, the rows the posting adds (the 50
// lines with the header's values), the draft deleted.
void PostFloor(benchmark::State &state)
{
    static const Bench::RawPosting raw = Bench::writtenBy(
        draftCase(), context,
        {{QStringLiteral("SELECT 1 FROM warehouse WHERE djbm = ? AND unitid = ? LIMIT 1"),
          {QStringLiteral("FYKZ209912311"), QStringLiteral("U1")}}});
    Bench::timeRawPosting(state, draftCase(), raw);
}

} // namespace

BENCHMARK(Checkdw)->Unit(benchmark::kMillisecond);
BENCHMARK(NumberUsed)->Unit(benchmark::kMillisecond);
BENCHMARK(PostSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(PostFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("moneyvouchers");
    QApplication app(argc, argv);
    fixture(); // the ledger, the hub, the opening balances and the draft rows before any timed loop
    Bench::timeGoal("moneyvouchers/checkdw", "Checkdw", 5);
    Bench::timeGoal("moneyvouchers/number-check", "NumberUsed", 5);
    Bench::ratioGoal("moneyvouchers/post", "PostSuite", "PostFloor", 2);
    const int status = Bench::run(argc, argv);
    removeBenchRows();
    fixture().hub.reset();
    return status;
}
