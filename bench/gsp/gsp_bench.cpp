// The GSP record frame on the shared ledger of a million warehouse rows and
// 100,000 further one-line drafts in warehouse_cg:
//   Post       Gsp::post of a 200-line quality acceptance draft: the number
//              checked again, every row with the header into warehouse, the
//              draft deleted, in one transaction (floor: one prepared insert
//              of the 200 rows and the delete of the draft, in one
//              transaction, straight on SQLite)
//   OpenDraft  the quality acceptance window opening a 200-line draft: the
//              header, the rows, the grid, the line shown; closed untimed
//   Export     the workbook of a 1,000-line record: its cells from the rows
//              and the file written (floor: the same cells written by a
//              bare libxlsxwriter loop)
// Goals, one line each after the table:
//   ratio gsp/post <suite / floor> goal 2
//   time gsp/open-draft <ms> goal 100
//   ratio gsp/export <suite / floor> goal 1.5
// Run: scripts/bench gsp_bench.

#include "gsp/GspRecordFrame/gsprecord.h"
#include "gsp/GspRecordFrame/gsprecordform.h"
#include "gsp/PlumeWorkDjZlys/acceptancespec.h"

#include "bench/support/benchsupport.h"
#include "bench/support/ledger.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/workbook.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>


namespace {

const QString DraftId = QStringLiteral("BENCHGSPDRAFT");
const QString ExportId = QStringLiteral("BENCHGSPEXPORT");
constexpr int PostedLines = 200;
constexpr int ExportedLines = 1000;

struct Fixture
{
    std::unique_ptr<clsMemory> hub;
    Gsp::RecordSpec spec;
    QString columnList;
    std::vector<VariantList> lines; // the 200-line draft in the record type's column order
    std::unique_ptr<QTemporaryDir> documents;
};

VariantList line(const Gsp::RecordSpec &spec, const QString &djid, int i)
{
    VariantList row;
    for (const QString &c : spec.columns) {
        if (c == QStringLiteral("djid"))
            row << djid;
        else if (c == QStringLiteral("myid"))
            row << QStringLiteral("%1-%2").arg(djid).arg(i);
        else if (c == QStringLiteral("djlx"))
            row << QStringLiteral("质量验收");
        else if (c == QStringLiteral("hpyszl"))
            row << QStringLiteral("药品类");
        else if (c == QStringLiteral("djrq"))
            row << QStringLiteral("2099-12-31 10:00:00");
        else if (c == QStringLiteral("ysrq") || c == QStringLiteral("hpyxq"))
            row << QStringLiteral("2099-12-31");
        else if (c == QStringLiteral("hpsl") || c == QStringLiteral("hpjs"))
            row << double(i % 50 + 1);
        else if (c == QStringLiteral("djbm"))
            row << QStringLiteral("ZLYS209912311");
        else
            row << QStringLiteral("%1%2").arg(c).arg(i % 97);
    }
    return row;
}

Fixture &fixture();

// Writes rows of the record type's columns into warehouse_cg (untimed).
void writeRows(const std::vector<VariantList> &rows)
{
    Connection &cn = *Bench::ledger().encrypted;
    const QString marks = QString("?, ").repeated(int(fixture().spec.columns.size()) - 1) + "?";
    Transaction tx(cn);
    for (const VariantList &row : rows)
        cn.Execute(QStringLiteral("INSERT INTO warehouse_cg (%1) VALUES (%2)").arg(fixture().columnList, marks), row);
    tx.commit();
}

void removeOwnRows()
{
    Bench::ledger().encrypted->Execute(
        QStringLiteral("DELETE FROM warehouse WHERE djid = ?; DELETE FROM warehouse_cg WHERE djid LIKE 'BENCHGSP%'"), {DraftId});
}

Fixture &fixture()
{
    static Fixture f;
    if (f.hub)
        return f;
    Bench::ledger();
    f.hub = std::make_unique<clsMemory>();
    f.hub->setSys(HubSys::CompanyId, QStringLiteral("U1"));
    f.hub->setSys(HubSys::NetworkId, QStringLiteral("N1"));
    f.spec = QualityAcceptance::spec();
    QStringList quoted;
    for (const QString &c : f.spec.columns)
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    f.columnList = quoted.join(QStringLiteral(", "));
    for (int i = 0; i < PostedLines; ++i)
        f.lines.push_back(line(f.spec, DraftId, i));
    f.documents = std::make_unique<QTemporaryDir>();
    WorkbookFiles::setDocumentsFolder(f.documents->path());
    WorkbookFiles::setOpener([](const QString &) {});

    removeOwnRows(); // leftovers of an interrupted run
    // 100,000 one-line drafts of other records, and the 1,000-line record to export.
    std::vector<VariantList> others;
    const int drafts = Bench::sized(100000, 2000);
    for (int i = 0; i < drafts; ++i)
        others.push_back(line(f.spec, QStringLiteral("BENCHGSP%1").arg(i), i));
    for (int i = 0; i < ExportedLines; ++i)
        others.push_back(line(f.spec, ExportId, i));
    writeRows(others);
    return f;
}

Gsp::Header header(const QString &djid)
{
    Gsp::Header h;
    h.djid = djid;
    h.boxes = {{0, QStringLiteral("ZLYS209912311")}, {1, QStringLiteral("2099-12-31")}, {2, QStringLiteral("张三")},
               {3, QStringLiteral("2099-12-31")}};
    h.recordDate = QStringLiteral("2099-12-31 10:00:00");
    h.networkId = QStringLiteral("N1");
    h.companyId = QStringLiteral("U1");
    return h;
}

void undoPosting()
{
    Bench::ledger().encrypted->Execute(QStringLiteral("DELETE FROM warehouse WHERE djid = ?; DELETE FROM warehouse_cg WHERE djid = ?"),
                                       {DraftId, DraftId});
}

void PostSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        writeRows(f.lines);
        state.ResumeTiming();
        Gsp::post(f.spec, header(DraftId), {});
        state.PauseTiming();
        undoPosting();
        state.ResumeTiming();
    }
}

void PostFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    Connection &cn = *Bench::ledger().encrypted;
    for (auto _ : state) {
        state.PauseTiming();
        writeRows(f.lines);
        state.ResumeTiming();
        Bench::postRaw(cn, f.columnList, f.lines, DraftId);
        state.PauseTiming();
        undoPosting();
        state.ResumeTiming();
    }
}

void OpenDraftSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    writeRows(f.lines);
    for (auto _ : state) {
        f.hub->SetStore(7, 0, QStringLiteral("~") + DraftId);
        auto *form = new Gsp::GspRecordForm(f.spec);
        form->start();
        benchmark::DoNotOptimize(form->rows());
        state.PauseTiming();
        if (!form->rows() || form->rows()->RecordCount() != PostedLines)
            state.SkipWithError("the draft did not open whole");
        form->closeForm();
        delete form;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    undoPosting();
}

void ExportSuite(benchmark::State &state)
{
    Fixture &f = fixture();
    clsSuperData rows;
    Gsp::openRows(rows, f.spec, ExportId);
    const Gsp::ExportLayout &layout = f.spec.categories.first().layout;
    for (auto _ : state) {
        const QString path = Gsp::writeSheet(Gsp::linesSheet(layout, *rows.Rs(), header(ExportId)));
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

void ExportFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    clsSuperData rows;
    Gsp::openRows(rows, f.spec, ExportId);
    const Gsp::Sheet sheet = Gsp::linesSheet(f.spec.categories.first().layout, *rows.Rs(), header(ExportId));
    // The cells as plain values, prepared untimed.
    struct Cell
    {
        int row, column;
        bool number;
        double value;
        QByteArray text;
    };
    std::vector<Cell> cells;
    for (const Gsp::SheetCell &c : sheet.cells)
        cells.push_back({c.row - 1, c.column - 1, c.value.isNumeric(), c.value.toNumber(), c.value.toText().toUtf8()});
    const QByteArray path = (f.documents->path() + QStringLiteral("/floor.xlsx")).toUtf8();
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(path.constData());
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        lxw_format *number = workbook_add_format(book);
        format_set_num_format(number, "0.00");
        for (const Cell &c : cells) {
            if (c.number)
                worksheet_write_number(ws, lxw_row_t(c.row), lxw_col_t(c.column), c.value, number);
            else
                worksheet_write_string(ws, lxw_row_t(c.row), lxw_col_t(c.column), c.text.constData(), nullptr);
        }
        workbook_close(book);
    }
    state.counters["cells"] = double(cells.size());
}

} // namespace

BENCHMARK(PostSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(PostFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDraftSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportSuite)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    Bench::useOffscreenWindowsAndOwnHub("gsp");
    QApplication app(argc, argv);
    fixture(); // the ledger, the drafts and the hub before any timed loop
    Bench::ratioGoal("gsp/post", "PostSuite", "PostFloor", 2);
    Bench::timeGoal("gsp/open-draft", "OpenDraftSuite", 100);
    Bench::ratioGoal("gsp/export", "ExportSuite", "ExportFloor", 1.5);
    const int status = Bench::run(argc, argv);
    removeOwnRows();
    WorkbookFiles::setDocumentsFolder(QString());
    fixture().hub.reset();
    return status;
}
