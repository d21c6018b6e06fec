// The voucher frame on the shared ledger of a million warehouse rows:
//   Post       VoucherPosting::post of a 50-line purchase draft: the number
//              check, the lines into warehouse, the draft deleted, the
//              follow-up draft (floor: the number looked up, then one
//              prepared insert per table of the rows the posting adds, the
//              lines and the 50-row follow-up draft, and the delete of the
//              draft, in one transaction; Bench::writtenBy)
//   BatchStock the batch lists of 50 goods in one window (a StockBatchList:
//              the unit and network read once) (floor: per goods item the
//              newest closing and the grouped sums of its batches since it,
//              Bench::BatchFloor)
//   OpenDraft  the purchase voucher opening a 50-line draft (form, lines,
//              grid, editor), closed untimed
//   Scan       a bar code entered into an open sales voucher: the goods
//              look-up, the batch list, the line checks, the line added with
//              its batch details and the grid refreshed; the line removed
//              untimed (floor: the goods of the bar code, the newest closing
//              and the goods' batches since it, the first batch's inbound
//              details)
//   PosScan    a bar code entered into the point-of-sale screen, to a
//              finished line: the goods look-up, the batch list and the
//              batch's expiry, the line checks, the line written, the total
//              and the grid refreshed; the line removed untimed (floor: as
//              Scan's, the batch's expiry in place of its details)
//   PosPost    PointOfSale's posting of a 50-line sale: the number taken in
//              the transaction, the lines into warehouse, the sale's draft
//              rows deleted, the outbound review of every line (floor: the
//              day's count and the number check, then the rows the posting
//              adds, as Post's)
// The floors' statements are prepared once, as the suite keeps its own.
// Goals, one line each after the table:
//   ratio vouchers/post <suite / floor> goal 3
//   ratio vouchers/batch-stock <suite / floor> goal 2
//   time vouchers/batch-stock <ms> goal 50
//   time vouchers/open-draft <ms> goal 100
//   ratio vouchers/scan <suite / floor> goal 2
//   time vouchers/scan <ms> goal 100
//   ratio vouchers/pos-scan <suite / floor> goal 2
//   time vouchers/pos-scan <ms> goal 100
//   ratio vouchers/pos-post <suite / floor> goal 3
// Run: scripts/bench vouchers_bench.

#include "vouchers/PlumeWorkDjWlJH/purchasespec.h"
#include "vouchers/PlumeWorkPosSale/possaleform.h"
#include "vouchers/PointOfSale/pointofsale.h"
#include "vouchers/PlumeWorkDjwlXs/salesspec.h"
#include "vouchers/frame/voucherform.h"
#include "vouchers/frame/voucherposting.h"

#include "common/stockbatch.h"

#include "bench/support/batchfloor.h"
#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"
#include "bench/support/posting.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <sqlite3.h>


namespace {

constexpr int Lines = 50;
const QString DraftId = QStringLiteral("BENCHDRAFT");

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    VoucherFrame::VoucherTypeSpec spec;
    std::vector<VariantList> lines; // the draft's rows in the ledger's column order
};

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::Ledger &l = Bench::ledger();
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    f.spec = PurchaseVoucher::spec();
    const int djid = Bench::ledgerColumns().indexOf(QStringLiteral("djid"));
    const int djbm = Bench::ledgerColumns().indexOf(QStringLiteral("djbm"));
    const int myid = Bench::ledgerColumns().indexOf(QStringLiteral("myid"));
    for (int i = 0; i < Lines; ++i) {
        VariantList row = Bench::ledgerRow(l.rows + i);
        row[djid] = DraftId;
        row[djbm] = QStringLiteral("WLJH20991231%1").arg(1);
        row[myid] = QStringLiteral("BENCHLINE%1").arg(i);
        f.lines.push_back(row);
    }
    // Leftovers of an interrupted run.
    l.encrypted->Execute(QStringLiteral("DELETE FROM warehouse WHERE djid = ?; DELETE FROM warehouse_cg WHERE djid = ?; "
                                        "DELETE FROM warehouse_cg WHERE djlx IN ('质量验收', '出库复核'); "
                                        "DELETE FROM BaseHp WHERE MyID LIKE 'BENCHSCAN%'; DELETE FROM BaseCk WHERE MyID = 'BENCHCK'; "
                                        "DELETE FROM posset"),
                         {DraftId, DraftId});
    // The point of sale's settings and their warehouse (removed at the end).
    l.encrypted->Execute(QStringLiteral("INSERT INTO BaseCk (MyID, CkBm, CkMc, NetId) VALUES ('BENCHCK', 'BENCHCK', '门市库', 'N1'); "
                                        "INSERT INTO posset (DjBm, Dt, CkBm, CkMC) VALUES ('POS', '2099-12-31', 'BENCHCK', '门市库')"));
    // The ledger's 5,000 goods with bar codes and sales prices, for the scan
    // (removed at the end).
    Transaction tx(*l.encrypted);
    for (int g = 0; g < 5000; ++g)
        l.encrypted->Execute(QStringLiteral("INSERT INTO BaseHp (MyID, hpBm, HpMc, HpDw, HpSubDw, xsdw, HpDj, HpZk, HpYsZl, "
                                            "hpcodebar) VALUES (?, ?, ?, '盒', '1盒', '盒', 8.5, 10, '非药品类', ?)"),
                             {QStringLiteral("BENCHSCAN%1").arg(g), QStringLiteral("HP%1").arg(g),
                              QStringLiteral("药品%1").arg(g), QStringLiteral("69%1").arg(g, 6, 10, QLatin1Char('0'))});
    tx.commit();
    return f;
}

const Bench::DraftCase &draftCase()
{
    static const Bench::DraftCase c{Bench::ledgerColumns(), fixture().lines, DraftId,
                                    {QStringLiteral("质量验收"), QStringLiteral("出库复核")}};
    return c;
}

void writeDraft() { Bench::writeDraft(draftCase()); }
void undoPosting() { Bench::undoPosting(draftCase()); }

// The purchase's posting context (the draft's id and lines added by the
// posting case).
const VoucherFrame::PostingContext &purchaseContext()
{
    static const VoucherFrame::PostingContext ctx = [] {
        VoucherFrame::PostingContext c;
        c.spec = &fixture().spec;
        c.number = fixture().lines.front().at(Bench::ledgerColumns().indexOf(QStringLiteral("djbm"))).toText();
        c.dateText = QStringLiteral("2099-12-31");
        c.keptDateTime = QStringLiteral("2099-12-31 10:00:00");
        c.companyId = QStringLiteral("U1");
        c.networkId = QStringLiteral("N1");
        return c;
    }();
    return ctx;
}

// The number check of a posting: the number looked up among the unit's.
Bench::RawPosting::Lookup numberUsed(const QString &number)
{
    return {QStringLiteral("SELECT 1 FROM warehouse WHERE djbm = ? AND unitid = ? LIMIT 1"), {number, QStringLiteral("U1")}};
}

void PostSuite(benchmark::State &state) { Bench::timeFramePosting(state, draftCase(), purchaseContext()); }

// The number checked, the 50 lines into warehouse, the draft deleted, the
// 50-line follow-up draft (quality acceptance) into warehouse_cg.
void PostFloor(benchmark::State &state)
{
    static const Bench::RawPosting raw = Bench::writtenBy(
        draftCase(),
        [](Recordset *lines) {
            VoucherFrame::PostingContext c = purchaseContext();
            c.djid = DraftId;
            c.lines = lines;
            return c;
        },
        {numberUsed(purchaseContext().number)});
    Bench::timeRawPosting(state, draftCase(), raw);
}

const VoucherFrame::VoucherTypeSpec &posSpec()
{
    static const VoucherFrame::VoucherTypeSpec spec = PointOfSale::spec(PointOfSale::Kind::Sale, QStringLiteral("POS"));
    return spec;
}

VoucherFrame::PostingContext posContext(Recordset *lines)
{
    PointOfSale::Header header;
    header.date = QStringLiteral("2099-12-31");
    header.dateTime = QStringLiteral("2099-12-31 10:00:00");
    header.warehouseCode = QStringLiteral("BENCHCK");
    header.warehouse = QStringLiteral("门市库");
    header.customer = QStringLiteral("个人");
    return PointOfSale::context(posSpec(), DraftId, header, lines);
}

void PosPostSuite(benchmark::State &state)
{
    Bench::timeFramePosting(state, draftCase(), posContext, PointOfSale::lineColumns());
}

// The day's sales counted and the next number checked, the 50 lines into
// warehouse, the draft deleted, the outbound review's 50 rows into
// warehouse_cg.
void PosPostFloor(benchmark::State &state)
{
    static const Bench::RawPosting raw = Bench::writtenBy(
        draftCase(), posContext,
        {{QStringLiteral("SELECT count(DISTINCT djid) FROM warehouse WHERE djlx IN (?) AND unitid = ? AND djrq >= ? "
                         "AND djrq <= ?"),
          {QStringLiteral("销售"), QStringLiteral("U1"), QStringLiteral("2099-12-31 00:00:00"),
           QStringLiteral("2099-12-31 23:59:59")}},
         numberUsed(QStringLiteral("POS209912311"))},
        PointOfSale::lineColumns());
    Bench::timeRawPosting(state, draftCase(), raw);
}

// The goods of the draft's 50 lines.
QList<QPair<QString, QString>> goods()
{
    QList<QPair<QString, QString>> g;
    const int code = Bench::ledgerColumns().indexOf(QStringLiteral("hpbm"));
    const int name = Bench::ledgerColumns().indexOf(QStringLiteral("hpmc"));
    for (const VariantList &row : fixture().lines)
        g.append({row.at(code).toText(), row.at(name).toText()});
    return g;
}

Bench::BatchFloor &floor()
{
    static Bench::BatchFloor f(Bench::ledger().encrypted->handle());
    return f;
}

// The batch lists of the draft's 50 goods as the line editor builds them in
// one window: the window's list reads the unit and network once.
void BatchStockSuite(benchmark::State &state)
{
    const auto items = goods();
    QComboBox combo;
    int listed = 0;
    for (auto _ : state) {
        listed = 0;
        mOften::StockBatchList window;
        for (const auto &item : items) {
            window.fill(&combo, item.first, item.second, QString());
            listed += combo.count();
        }
    }
    state.counters["batches"] = listed;
}

// Each goods item's newest closing, then its batches since it.
void BatchStockFloor(benchmark::State &state)
{
    const auto items = goods();
    int listed = 0;
    for (auto _ : state) {
        listed = 0;
        for (const auto &item : items)
            listed += int(floor().batchList(item.first, item.second, QStringLiteral("U1"), QStringLiteral("N1")).size());
    }
    state.counters["batches"] = listed;
}

void OpenDraftSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    writeDraft();
    for (auto _ : state) {
        f.hub->SetStore(7, 0, QStringLiteral("~") + DraftId);
        auto *form = new VoucherFrame::VoucherForm(f.spec);
        form->start();
        benchmark::DoNotOptimize(form->lines());
        state.PauseTiming();
        form->closeForm();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    undoPosting();
}

// The bar codes of the draft's 50 goods.
QStringList barcodes()
{
    QStringList codes;
    for (const auto &g : goods())
        codes << QStringLiteral("69%1").arg(g.first.mid(2).toInt(), 6, 10, QLatin1Char('0'));
    return codes;
}

void ScanSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    const QStringList codes = barcodes();
    f.hub->SetStore(7, 0, QString());
    auto *form = new VoucherFrame::VoucherForm(SalesVoucher::spec());
    form->start();
    QCoreApplication::processEvents(); // shown and active, as at the counter
    QLineEdit *barcode = form->box(form->spec().line.barcodeBox);
    int i = 0, added = 0;
    for (auto _ : state) {
        barcode->setText(codes.at(i++ % codes.size()));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(barcode, &enter);
        state.PauseTiming();
        Recordset *rs = form->lines();
        added += rs->RecordCount();
        rs->MoveLast();
        rs->Delete();
        form->refresh();
        barcode->setFocus(); // the clerk's next scan arrives in the bar code box
        state.ResumeTiming();
    }
    state.counters["lines"] = double(added) / double(qMax<qint64>(1, state.iterations()));
    form->closeForm();
    delete form;
    QCoreApplication::processEvents();
}

void PosScanSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    const QStringList codes = barcodes();
    f.hub->SetStore(7, 0, QString());
    auto *form = new PosSaleForm;
    form->start();
    QCoreApplication::processEvents(); // shown and active, as at the counter
    QLineEdit *barcode = form->box(PosSaleForm::Barcode);
    const auto scan = [barcode](const QString &code) {
        barcode->setText(code);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(barcode, &enter);
    };
    scan(codes.last()); // the sale's first line: each timed scan adds the second
    barcode->setFocus(); // the clerk's next scan arrives in the bar code box
    int i = 0, added = 0;
    for (auto _ : state) {
        scan(codes.at(i++ % codes.size()));
        state.PauseTiming();
        Recordset *rs = form->lines();
        added += rs->RecordCount() - 1;
        rs->MoveLast();
        rs->Delete();
        rs->MoveFirst();
        barcode->setFocus();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(added) / double(qMax<qint64>(1, state.iterations()));
    form->closeForm();
    delete form;
    QCoreApplication::processEvents();
}

// The raw look-ups of a scan: the goods of the bar code, the newest
// closing and the goods' batches since it, then the line's first batch: its
// inbound details (the sales voucher) or its expiry (the point of sale).
template <class BatchLookUp>
void scanFloor(benchmark::State &state, BatchLookUp batchLookUp)
{
    const auto items = goods();
    const QStringList codes = barcodes();
    int i = 0, listed = 0;
    for (auto _ : state) {
        const int k = i++ % int(codes.size());
        const QString code = floor().goods(codes.at(k));
        if (code != items.at(k).first) {
            state.SkipWithError("the floor found other goods");
            return;
        }
        const QStringList batches = floor().batchList(code, items.at(k).second, QStringLiteral("U1"), QStringLiteral("N1"));
        listed += int(batches.size());
        benchmark::DoNotOptimize(batchLookUp(code, items.at(k).second, batches.value(0)));
    }
    state.counters["batches"] = double(listed) / double(qMax<qint64>(1, state.iterations()));
}

void ScanFloor(benchmark::State &state)
{
    scanFloor(state, [](const QString &code, const QString &name, const QString &batch) {
        QString approval;
        return floor().details(code, name, batch, approval);
    });
}

void PosScanFloor(benchmark::State &state)
{
    scanFloor(state, [](const QString &code, const QString &name, const QString &batch) {
        return floor().expiry(code, name, batch);
    });
}

} // namespace

BENCHMARK(PostSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(PostFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BatchStockSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(BatchStockFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDraftSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(PosScanSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(PosScanFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(PosPostSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(PosPostFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("vouchers");
    QApplication app(argc, argv);
    fixture(); // the ledger, the hub and the draft rows before any timed loop
    Bench::ratioGoal("vouchers/post", "PostSuite", "PostFloor", 3);
    Bench::ratioGoal("vouchers/batch-stock", "BatchStockSuite", "BatchStockFloor", 2);
    Bench::timeGoal("vouchers/batch-stock", "BatchStockSuite", 50);
    Bench::timeGoal("vouchers/open-draft", "OpenDraftSuite", 100);
    Bench::ratioGoal("vouchers/scan", "ScanSuite", "ScanFloor", 2);
    Bench::timeGoal("vouchers/scan", "ScanSuite", 100);
    Bench::ratioGoal("vouchers/pos-scan", "PosScanSuite", "PosScanFloor", 2);
    Bench::timeGoal("vouchers/pos-scan", "PosScanSuite", 100);
    Bench::ratioGoal("vouchers/pos-post", "PosPostSuite", "PosPostFloor", 3);
    const int status = Bench::run(argc, argv);
    Bench::ledger().encrypted->Execute(QStringLiteral("DELETE FROM BaseHp WHERE MyID LIKE 'BENCHSCAN%'; "
                                                      "DELETE FROM BaseCk WHERE MyID = 'BENCHCK'; DELETE FROM posset"));
    fixture().hub.reset();
    return status;
}
