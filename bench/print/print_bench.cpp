// The print control on a 10,000-row list, each figure beside its floor.
//
//   DataPrint     dataPrint to the first page shown (measuring every row
//                 included); goal under 200 ms
//   Export        the workbook export of 10,000 rows × 10 columns
//   ExportFloor   a bare libxlsxwriter loop writing the same cells
//   PrintPdf      paginating and printing a 10,000-row, 8-column list to PDF
//                 through the printed page layout
//   PrintFloor    a bare QPainter loop drawing the same texts and rules at
//                 the same places into a PDF
//
// The lines after the table give the medians' ratios and times against
// their goals (bench/support).
//
// Run: QT_QPA_PLATFORM=offscreen print_bench

#include "print/PrintPanel/datrsprint.h"
#include "print/PrintPanel/frmprint.h"
#include "print/PrintPanel/layouttesting.h"
#include "print/PrintPanel/qtsurface.h"
#include "print/PrintPanel/workbookexport.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/workbook.h"
#include "bench/support/benchsupport.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>


namespace {

const int Rows = Bench::sized(10000, 500);

// Created on first use and deleted with its contents when the process ends; the benchmarks' output
// files go here.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// 10,000 rows of 10 columns: codes, names, pack sizes, units, makers,
// batches (text), quantity, price and amount (numbers) and a date.
std::shared_ptr<Recordset> rows()
{
    // Built once and shared by all the benchmarks, so they work on identical data.
    static std::shared_ptr<Recordset> rs = [] {
        auto r = std::make_shared<Recordset>();
        const char *text[] = {"hpbm", "hpmc", "hpgg", "hpdw", "hpcd", "ph"};
        // The order of appending fixes the column numbers used below and in ExportFloor: 0 to 5
        // are text, 6 to 8 numbers, 9 the date.
        for (const char *f : text)
            r->appendField(QString::fromLatin1(f), FieldType::Text);
        r->appendField(QStringLiteral("hpsl"), FieldType::Double);
        r->appendField(QStringLiteral("hpdj"), FieldType::Currency);
        r->appendField(QStringLiteral("hpje"), FieldType::Currency);
        r->appendField(QStringLiteral("djrq"), FieldType::Date);
        r->openInMemory();
        for (int i = 0; i < Rows; ++i) {
            r->AddNew();
            // Padded to six digits, so row 42 gets HP000042 and the codes have equal length for up
            // to a million rows.
            r->setValue(0, QStringLiteral("HP%1").arg(i, 6, 10, QLatin1Char('0')));
            r->setValue(1, QStringLiteral("阿莫西林胶囊%1").arg(i % 997));
            r->setValue(2, QStringLiteral("0.25g×%1粒").arg(12 + i % 36));
            r->setValue(3, i % 2 ? QStringLiteral("盒") : QStringLiteral("瓶"));
            r->setValue(4, QStringLiteral("制药厂%1").arg(i % 53));
            r->setValue(5, QStringLiteral("B%1").arg(200400 + i % 311));
            r->setValue(6, double(1 + i % 90));
            r->setValue(7, 3.5 + (i % 200) * 0.25);
            // Repeats the quantity and price formulas of the two lines above, so the three must
            // change together. Row 5 has quantity 6 and price 3.5 + 5 × 0.25 = 4.75, which gives
            // 28.5.
            r->setValue(8, (1 + i % 90) * (3.5 + (i % 200) * 0.25));
            // The day stays within 1 to 28, so it exists in every month. Row 40 gives month 1 + 4
            // and day 1 + 12, that is 2004-05-13.
            r->setValue(9, QDateTime(QDate(2004, 1 + i % 12, 1 + i % 28), QTime()));
            r->Update();
        }
        return r;
    }();
    return rs;
}

// Names the fields in the order rows() appends them. AllTitles pairs with them by position, so a
// field added or moved here needs the same change there.
const QString AllFields = QStringLiteral("~hpbm~hpmc~hpgg~hpdw~hpcd~ph~hpsl~hpdj~hpje~djrq~");
const QStringList AllTitles{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("规格"),
                            QStringLiteral("单位"), QStringLiteral("产地"), QStringLiteral("批号"),
                            QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"),
                            QStringLiteral("日期")};

// ---- dataPrint to the first page shown

void DataPrint(benchmark::State &state)
{
    // The host form's own hub client keeps the process connected to the
    // hub, as in the suite.
    clsMemory hostMemo;
    QWidget host;
    // The host owns the control and deletes it at the end of the benchmark; one control serves all
    // iterations.
    auto *control = new datRSprint(&host);
    for (auto _ : state) {
        control->SetInit(QStringLiteral("药品"), {});
        control->dataPrint(rows(), {QStringLiteral("类别："), QStringLiteral("全部")}, AllTitles,
                           QStringLiteral("某某医药公司"), QStringLiteral("药品列表"), AllFields,
                           QStringLiteral("张三"), 1);
        // The time stops once dataPrint returns; looking at the page and closing the preview are
        // not counted.
        state.PauseTiming();
        // A QPointer turns null if closing deletes the form, so it never dangles.
        QPointer<FrmPrint> preview = control->preview();
        benchmark::DoNotOptimize(preview->pageImage().width());
        preview->close();
        QApplication::processEvents();
        // processEvents() does not carry out deferred deletions, so they are sent explicitly;
        // otherwise closed previews could pile up across iterations.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// ---- the export

PrintState exportState()
{
    PrintState st;
    st.documentType = QStringLiteral("药品");
    st.selectedTitles = AllTitles;
    st.selectedFields = PrintStateOps::splitFieldList(AllFields);
    return st;
}

void Export(benchmark::State &state)
{
    // Points the exporter at the temporary folder. The exporter picks the file name itself, so the
    // path it returns is what gets removed after each run.
    WorkbookFiles::setDocumentsFolder(workDir().path());
    const PrintState st = exportState();
    PrintDocument doc;
    doc.records = rows();
    doc.header = {QStringLiteral("类别："), QStringLiteral("全部")};
    for (auto _ : state) {
        const QString path = WorkbookExport::write(st, doc);
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

// Makes the workbook with direct library calls. The header goes in row 0, row 1 stays empty, the
// titles go in row 2 and the data starts in row 3, so with 10,000 records the last one lands in
// row 10,002 (counted from 0).
void ExportFloor(benchmark::State &state)
{
    const Recordset &rs = *rows();
    const QString path = workDir().filePath(QStringLiteral("floor.xlsx"));
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        lxw_format *number = workbook_add_format(book);
        format_set_num_format(number, "#,##0.00");
        lxw_format *date = workbook_add_format(book);
        format_set_num_format(date, "yyyy-mm-dd");
        worksheet_write_string(sheet, 0, 0, "类别：", nullptr);
        worksheet_write_string(sheet, 0, 1, "全部", nullptr);
        for (int c = 0; c < AllTitles.size(); ++c)
            worksheet_write_string(sheet, 2, lxw_col_t(c), AllTitles[c].toUtf8().constData(), nullptr);
        for (int r = 0; r < Rows; ++r) {
            const lxw_row_t row = lxw_row_t(r + 3);
            // The library takes UTF-8 text; the temporary byte array lives until the call ends.
            for (int c = 0; c < 6; ++c)
                worksheet_write_string(sheet, row, lxw_col_t(c), rs.valueAt(r, c).toText().toUtf8().constData(),
                                       nullptr);
            for (int c = 6; c < 9; ++c)
                worksheet_write_number(sheet, row, lxw_col_t(c), rs.valueAt(r, c).toNumber(), number);
            const QDateTime d = rs.valueAt(r, 9).toDate();
            // A workbook stores a date as a number, so the cell needs the date format to show as
            // one. The time of day is left at zero.
            lxw_datetime dt{d.date().year(), d.date().month(), d.date().day(), 0, 0, 0};
            worksheet_write_datetime(sheet, row, 9, &dt, date);
        }
        // This is where the library assembles and writes the file, so it belongs inside the
        // timing. It also frees the workbook with its sheet and formats, which is why each
        // iteration creates them anew.
        workbook_close(book);
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}

// ---- printing to PDF

// The 8-column list measured as a preview does (its first drawing).
struct PrintJob
{
    // Shared by PrintPdf and PrintFloor, which both change its current page and page breaks as
    // they go.
    PrintState st;
    PrintDocument doc;
};

// Built on the first call and kept until the process ends, so the reference stays valid. Its st
// carries the measurements that both PDF benchmarks start from.
PrintJob &printJob()
{
    static PrintJob *job = [] {
        auto *j = new PrintJob;
        j->st.settings.large = 0;
        j->st.hostListField = QStringLiteral("~hpbm~hpmc~hpgg~hpdw~hpcd~ph~hpsl~hpje~");
        // Leaves out the titles of unit price (7) and date (9), matching the field list above,
        // which has no hpdj or djrq.
        j->st.allTitles = AllTitles.mid(0, 6) + QStringList{AllTitles[6], AllTitles[8]};
        j->doc.tag = 1;
        j->doc.records = rows();
        j->doc.title1 = QStringLiteral("某某医药公司");
        j->doc.title2 = QStringLiteral("药品列表");
        j->doc.name = QStringLiteral("张三");
        PrintStateOps::preparePreview(j->st, QStringLiteral("竖向"), 1);
        PrintStateOps::sizePage(j->st, 100);
        QImage device(1, 1, QImage::Format_RGB32);
        // 3780 dots per metre are 96 dots per inch (3780 × 0.0254 ≈ 96), so the measuring does not
        // depend on the machine's screen.
        device.setDotsPerMeterX(3780);
        device.setDotsPerMeterY(3780);
        FontMeasurer measurer(&device);
        NullSurface none;
        // The drawing itself is thrown away; the pass is run for what it leaves in j->st.
        PageLayout::draw(j->st, j->doc, PageLayout::Pass::Begin, none, measurer);
        return j;
    }();
    return *job;
}

// Call it before a QPainter opens the printer, as the format and file name cannot change once
// printing has begun. Full page and zero margins put the origin at the paper's corner, so
// positions are not shifted.
void preparePdf(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

void PrintPdf(benchmark::State &state)
{
    PrintJob &job = printJob();
    const QString path = workDir().filePath(QStringLiteral("suite.pdf"));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        preparePdf(printer, path);
        QPainter painter(&printer);
        FontMeasurer measurer(&printer);
        // The job still holds the breaks of the previous printing; clearing them makes each
        // iteration paginate again.
        job.st.clearPageBreaks();
        // Page 1 is drawn whatever pageCount says, and the count is read again on each turn
        // because drawing can change it. With three pages, newPage() runs before pages 2 and 3
        // only, so no blank sheet comes first.
        for (int page = 1; page == 1 || page <= job.st.pageCount; ++page) {
            if (page > 1)
                printer.newPage();
            job.st.currentPage = page;
            painter.save();
            // The layout counts 1440 units to the inch. At 1200 dots per inch the factor is 0.833,
            // so 720 units, half an inch, become 600 dots.
            PainterSurface surface(painter, printer.resolution() / 1440.0);
            // Limits the width only; the height of 1e7 is far beyond any page. The save and
            // restore around it keep the clip from reaching the next page.
            painter.setClipRect(QRectF(0, 0, PageLayout::printedPageWidth(job.st), 1e7));
            PageLayout::draw(job.st, job.doc, PageLayout::Pass::Print, surface, measurer);
            painter.restore();
        }
        // Ending the painter completes the document, so that work is timed too.
        painter.end();
        state.counters["pages"] = job.st.pageCount;
    }
}

// The same texts and rules at the same places, drawn by a bare loop.
void PrintFloor(benchmark::State &state)
{
    PrintJob &job = printJob();
    // Filled before the timed loop: the layout runs once into recording surfaces, and the loop
    // merely replays them, without measuring or paginating.
    QList<RecordingSurface> pages;
    {
        // Serves only to measure fonts at the resolution PrintPdf uses, so that texts and breaks
        // fall in the same places; no painter is opened on it.
        QPrinter printer(QPrinter::HighResolution);
        preparePdf(printer, workDir().filePath(QStringLiteral("probe.pdf")));
        FontMeasurer measurer(&printer);
        job.st.clearPageBreaks();
        for (int page = 1; page == 1 || page <= job.st.pageCount; ++page) {
            job.st.currentPage = page;
            RecordingSurface s;
            PageLayout::draw(job.st, job.doc, PageLayout::Pass::Print, s, measurer);
            pages.append(s);
        }
    }
    const QString path = workDir().filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        preparePdf(printer, path);
        QPainter painter(&printer);
        const double scale = printer.resolution() / 1440.0;
        // Scales the painter as a whole, so the recorded coordinates can be used as they are.
        painter.setTransform(QTransform::fromScale(scale, scale));
        QFont font = PrintFont::face(10);
        QPen pen(Qt::black);
        // A cosmetic pen keeps its width in device dots, whatever the scale set above.
        pen.setCosmetic(true);
        painter.setPen(pen);
        bool first = true;
        for (const RecordingSurface &page : pages) {
            if (!first)
                printer.newPage();
            first = false;
            for (const auto &r : page.rules)
                painter.drawLine(QLineF(r.x1, r.y1, r.x2, r.y2));
            // No text has size -1, so the first text of each page sets the font; after that it
            // changes only when the size does.
            double size = -1;
            double ascent = 0;
            for (const auto &t : page.texts) {
                if (t.size != size) {
                    size = t.size;
                    // With 1440 units to the inch a point is 20 units, so size 10 becomes 200.
                    font.setPixelSize(int(size * 20));
                    painter.setFont(font);
                    ascent = size * 20 * PrintFont::EmBoxAscent;
                }
                // drawText places the baseline, while the recorded y is the top of the text, so
                // the ascent is added.
                painter.drawText(QPointF(t.x, t.y + ascent), t.text);
            }
        }
        painter.end();
    }
}

// The fixed count of one keeps the library from choosing its own number of iterations for these
// long runs.
BENCHMARK(DataPrint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ExportFloor)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PrintPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PrintFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, so it is set up first and torn down last.
    Bench::PrivateInstallation installation("print");
    QApplication app(argc, argv);
    // Builds the shared data ahead of the benchmarks. DataPrint calls rows() inside its timed loop
    // and would otherwise be charged for filling the list. printJob() measures fonts, so it has to
    // come after QApplication.
    rows();
    printJob();
    Bench::timeGoal("print/DataPrint", "DataPrint", 200);
    // The strings are the names of the functions registered above; rename one and its goal must
    // follow.
    Bench::ratioGoal("print/Export", "Export", "ExportFloor", 2);
    Bench::ratioGoal("print/PrintPdf", "PrintPdf", "PrintFloor", 3);
    return Bench::run(argc, argv);
}
