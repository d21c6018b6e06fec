/*
 * Shows a stock summary in the upper grid and, for the line picked there, its documents in the
 * lower grid, and prints either list. Two static specs describe two layouts of the same window;
 * the constructor used picks the spec and the link to the rest of the program. A refresh takes the
 * filters from the panel and reads the summary together with the first line's detail in one job,
 * while moving to another row starts a detail job of its own. m_result, m_filter and m_item
 * describe the last finished run, and later detail reads and prints work from them. Constructing
 * the form only builds it: start() loads the link, derives missing stock totals and launches the
 * first run.
 */
#include "frmzjkc2.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "common/stocktotals.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "print/PrintPanel/printhost.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace {

// The bytes stand in the order blue, green, red: FF is blue 255, C0 green 192, CA red 202.
const QColor lilac = Units::vbColor(0xFFC0CA); // RGB 202, 192, 255

const QString Caption = QStringLiteral("仓库查询");

// The summary as the grid asks for it: a row is formatted only when shown.
class SummaryRows : public FlexGridRows
{
public:
    // The spec is held by reference and must outlive these rows; the result is shared, so it stays
    // alive while the grid is bound to it, even after the form has moved on to a newer one.
    SummaryRows(const StockQuery::Spec &spec, std::shared_ptr<const StockQuery::Result> result)
        : m_spec(spec), m_result(std::move(result))
    {
    }
    // One row more than there are lines, for the total: 3 lines give 4 rows, and an empty result
    // still gives the total row.
    int rowCount() const override { return int(m_result->lines.size()) + 1; }
    int columnCount() const override { return int(m_spec.summaryColumns.size()); }
    Variant value(int row, int column) const override
    {
        // Cells are asked for one at a time, so the last formatted row is kept: reading the 7
        // columns of one row formats it once. The start value -1 matches no row, which forces the
        // first formatting.
        if (row != m_row) {
            m_cached = StockQuery::summaryRow(m_spec, *m_result, row);
            m_row = row;
        }
        return m_cached.value(column);
    }

private:
    const StockQuery::Spec &m_spec;
    std::shared_ptr<const StockQuery::Result> m_result;
    mutable int m_row = -1;
    mutable VariantList m_cached;
};

QStringList split(const char *titles)
{
    return QString::fromUtf8(titles).split(QLatin1Char('|'));
}

} // namespace

const StockWindow &currentStockWindow()
{
    // The values are positional and must follow the field order of the struct. Width lists start
    // with the untitled column 0, so they hold one entry more than the title lists: 8 widths for 7
    // summary titles, 15 for 14 detail titles. The two empty detail titles fall on columns 12 and
    // 13, whose width is 0, which hides them; a column added before them moves both lists.
    static const StockWindow w{
        &StockQuery::current(),
        11800, 6720, 11715,
        {{6705, 5025, 3165, {900, 2610}, 225, 585, 540, {675, 1125, 1620, 2070}, 2070, 2460, {720, 1170, 1665, 2115},
          2745, {45, 1170, 2610, 3960}, 6300, {4032, 4838}},
         ReportPanelSpec::Settling::Typed},
        6570, 11625,
        {200, 800, 1100, 800, 1000, 500, 1000, 1200},
        split("药品编码|药品名称|规格|库存量|单位|成本单价|库存金额"),
        {200, 1750, 1000, 1000, 800, 800, 800, 1200, 800, 900, 1000, 1000, 0, 0, 1000},
        split("日期|单据类型|单据编码|仓库名称|单位名称|药品编码|药品名称|总数量|总单价|药品总金额|药品单位|||经手人"),
        12,
        5,
        {QStringLiteral("库存查询总表"), QStringLiteral("~hpbm~hpmc~hpgg~sshpsl~hpmaindw~shpdj~sshpje~"),
         split("药品编码|药品名称|规格|库存量|药品单位|成本单价|库存金额")},
        {QStringLiteral("库存查询明细"), QStringLiteral("~djrq~djlx~djbm~ckmc~dwmc~hpmc~sshpsl~sshpdj~shpje~hpdw~zymc~"),
         split("单据日期|单据类型|单据编码|仓库名称|单位名称|药品名称|数量|总单价|药品金额|药品单位|职员姓名")},
        false};
    return w;
}

const StockWindow &olderStockWindow()
{
    // The same shape with fewer columns: no specification and no unit price in the detail. Here
    // the hidden detail columns are 11 and 12. EveryChange also decides which caption start()
    // hands to the link.
    static const StockWindow w{
        &StockQuery::older(),
        10980, 6720, 10890,
        {{5805, 4980, 3165, {900, 2610}, 225, 585, 540, {675, 1125, 1620, 2070}, 2070, 2460, {720, 1170, 1665, 2115},
          2745, {45, 1170, 2610, 3960}, 6300, {4032, 4838}},
         ReportPanelSpec::Settling::EveryChange},
        5670, 10680,
        {200, 1000, 1000, 1000, 500, 1100, 1000},
        split("药品编码|药品名称|库存量|单位|成本单价|库存金额"),
        {200, 1750, 1000, 1000, 1500, 800, 1500, 1000, 1100, 1000, 1000, 0, 0, 1000},
        split("日期|单据类型|单据编码|仓库名称|药品编码|药品名称|药品总数量|药品总金额|药品单位|单位名称|||经手人"),
        11,
        3,
        {QStringLiteral("库存查询总表"), QStringLiteral("~hpbm~hpmc~sshpsl~hpmaindw~shpdj~sshpje~"),
         split("药品编码|药品名称|库存量|药品单位|成本单价|库存金额")},
        {QStringLiteral("库存查询明细"), QStringLiteral("~djrq~djlx~djbm~ckmc~hpmc~shpsl~shpje~hpdw~dwmc~zymc~"),
         split("单据日期|单据类型|单据编码|仓库名称|药品名称|数量|药品金额|药品单位|单位名称|职员姓名")},
        true};
    return w;
}

frmZj_kc2::frmZj_kc2() : frmZj_kc2(currentStockWindow())
{
    m_link = ReportLink::current(this, QStringLiteral("ck~CheckBox"), QStringLiteral("hp~CheckBox~"),
                                 [this](const QString &tag, const QString &ids) { applyPick(tag, ids); });
}

frmZj_kc2::frmZj_kc2(MemoClass *memo, int lIndex) : frmZj_kc2(olderStockWindow())
{
    m_link = ReportLink::older(this, memo, lIndex, false,
                               [this](const QString &tag, const QString &ids) { applyPick(tag, ids); });
}

// Both public constructors delegate here, so build() has finished before they set m_link. The
// handlers connected in build() therefore look m_link up when a signal arrives and must not be
// triggered during the build.
frmZj_kc2::frmZj_kc2(const StockWindow &spec) : ComponentForm(Kind::Work, nullptr, Qt::Window), m_spec(spec)
{
    build();
}

frmZj_kc2::~frmZj_kc2() = default;

void frmZj_kc2::build()
{
    setObjectName(QStringLiteral("frmZj_kc2"));
    FormLook::paint(this, 0xFFC0CA);

    HFlexDat1 = new FlexGrid(this);
    HFlexDat1->setObjectName(QStringLiteral("HFlexDat1"));
    FormLook::setTwips(HFlexDat1, 90, 45, m_spec.summaryWidthTwips, 3030);
    HFlexDat2 = new FlexGrid(this);
    HFlexDat2->setObjectName(QStringLiteral("HFlexDat2"));
    FormLook::setTwips(HFlexDat2, 90, 3150, m_spec.detailWidthTwips, 3120);
    for (FlexGrid *g : {HFlexDat1, HFlexDat2}) {
        g->setBackColorFixed(lilac);
        g->installEventFilter(this);
    }
    // The bars take their position from the grids, so the runners are made after the grids have
    // their geometry.
    m_summaryJobs = runnerUnder(HFlexDat1, QStringLiteral("SummaryProgress"));
    m_detailJobs = runnerUnder(HFlexDat2, QStringLiteral("DetailProgress"));

    Frame1 = new ReportPanel(this, m_spec.panel);
    connect(Frame1, &ReportPanel::refresh, this, &frmZj_kc2::RefreshStock);
    connect(Frame1, &ReportPanel::askWarehouses, this, [this] { m_link->askWarehouses(); });
    connect(Frame1, &ReportPanel::askGoods, this, [this](const QString &search) { m_link->askGoods(search); });
    connect(Frame1, &ReportPanel::goodsResolved, this, [this](const QString &code) { m_selectedCode = code; });
    connect(Frame1, &ReportPanel::print, this, &frmZj_kc2::print);
    connect(Frame1, &ReportPanel::closeAsked, this, [this] { closeForm(); });

    m_print = new PrintHost(this, PrintHost::Options{true, !m_spec.refreshAfterPrinting, !m_spec.refreshAfterPrinting});
    // Two ways to refresh after printing: either the print host calls back, or a 20 second timer
    // repeats the refresh. The timer is created stopped and print() starts it; in the other layout
    // it does not exist, so each use tests Timer1 first.
    if (!m_spec.refreshAfterPrinting)
        m_print->setRefresh([this] { RefreshStock(); });
    else {
        Timer1 = new QTimer(this);
        Timer1->setObjectName(QStringLiteral("Timer1"));
        Timer1->setInterval(20000);
        connect(Timer1, &QTimer::timeout, this, &frmZj_kc2::Timer1_Timer);
    }

    // Binding new rows can move the current cell. m_filling keeps such moves from starting a
    // detail read; showSummary() looks at the row itself once the grid is filled.
    connect(HFlexDat1, &FlexGrid::RowColChange, this, [this] {
        if (!m_filling)
            HFlexDat1_RowColChange();
    });
    connect(HFlexDat2, &FlexGrid::DblClick, this, &frmZj_kc2::HFlexDat2_DblClick);
}

void frmZj_kc2::start()
{
    // Top edge at 0, centred by the design width.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The available area need not begin at 0, for instance with a taskbar on the left, so its own
    // x is added to the centring offset.
    move(screen.x() + (screen.width() - Units::twipsToPixels(m_spec.designWidthTwips)) / 2, screen.y());
    resize(Units::twipsToPixels(m_spec.widthTwips), Units::twipsToPixels(m_spec.heightTwips));
    // The current build announces itself with its caption; the older one
    // registers with the caption of the moment and takes its own at the end.
    if (m_spec.panel.settling == ReportPanelSpec::Settling::Typed)
        setWindowTitle(Caption);
    else
        setWindowTitle(QStringLiteral("库存"));
    m_link->load(windowTitle());
    setWindowTitle(Caption);
    // The stock totals that a run without days reads: when not kept, derived
    // by jobs behind a progress dialog before the first run (a run
    // reads the rows when they are not there). The alarm program's start
    // also checks their count.
    bool derive = false;
    // A check that fails with a data error leaves derive false, so the window goes straight to its
    // first run instead of deriving.
    try {
        derive = !StockTotals::ready(*ProcessConnection::get());
    } catch (const DataError &) {
    }
    if (!derive) {
        RefreshStock();
        show();
        return;
    }
    show();
    // This one runner carries the preparing, grouping and storing steps in turn, so the failure
    // handler set below covers the jobs of deriveTotals() too: whichever step fails, the first run
    // still follows.
    m_totalsJobs = new JobRunner(this, JobRunner::Show::Dialog);
    m_totalsJobs->setText(QStringLiteral("库存汇总"));
    // The grouping is a read job: no 取消 on it either, the first run follows.
    m_totalsJobs->setCancellable(false);
    // Not derived (another write holds the database): the runs read the rows.
    m_totalsJobs->setFailed([this](const QString &) { RefreshStock(); });
    // The job's true carries no information; it only gives the callback a value. Grouping starts
    // from that callback, so it never runs before the preparation is done.
    m_totalsJobs->run(
        Jobs::Kind::Write,
        [](Jobs::Context &ctx) {
            StockTotals::prepare(ctx.cn());
            return true;
        },
        [this](bool) { deriveTotals(0); });
}

// tries counts the attempts already made, starting at 0. Each attempt is two jobs chained through
// their callbacks, and each path out of the chain ends in RefreshStock(), since nothing else would
// fill the lists.
void frmZj_kc2::deriveTotals(int tries)
{
    // The groups read by a read job (seconds, the writer free), then written
    // by a short write job; read again when the ledger changed meanwhile.
    m_totalsJobs->run(
        Jobs::Kind::Read,
        [](Jobs::Context &ctx) {
            ctx.phase(QString::fromUtf8(StockTotals::GroupingStep));
            return std::make_shared<const StockTotals::Grouped>(StockTotals::group(ctx.cn()));
        },
        [this, tries](std::shared_ptr<const StockTotals::Grouped> grouped) {
            // The shared pointer is copied into the write job, which keeps the groups alive after
            // this callback has returned.
            m_totalsJobs->run(
                Jobs::Kind::Write,
                [grouped](Jobs::Context &ctx) {
                    ctx.phase(QString::fromUtf8(StockTotals::StoringStep));
                    return StockTotals::store(ctx.cn(), *grouped) == StockTotals::Stored::Changed;
                },
                [this, tries](bool changed) {
                    // With a limit of 3, attempts 0 and 1 may be followed by another and attempt 2
                    // may not: 2 + 1 is no longer below 3. After the last one the run goes ahead
                    // even if the ledger changed again.
                    if (changed && tries + 1 < StockTotals::GroupingTries)
                        deriveTotals(tries + 1);
                    else
                        RefreshStock();
                });
        });
}

QSize frmZj_kc2::sizeHint() const
{
    return QSize(Units::twipsToPixels(m_spec.widthTwips), Units::twipsToPixels(m_spec.heightTwips));
}

void frmZj_kc2::showEvent(QShowEvent *event)
{
    ComponentForm::showEvent(event);
    // Taken into the main window's work area, it opens there at its size.
    if (!m_placed && parentWidget()) {
        m_placed = true;
        placeInHostArea(this);
    }
}

void frmZj_kc2::onClosing()
{
    // Stopped before the link is unloaded, so that no tick asks for a refresh in between;
    // RefreshStock() also turns back on its own while the form closes.
    if (Timer1)
        Timer1->stop();
    m_link->unload();
}

// ---- filters

QString frmZj_kc2::PickedHpbmList() const
{
    return Frame1->pickedCodes();
}

void frmZj_kc2::applyPick(const QString &tag, const QString &ids)
{
    Frame1->applyPick(tag, ids);
}

void frmZj_kc2::ApplyWarehousePick(const QString &key, const QString &ids)
{
    // An empty list of ids is ignored, so the earlier pick stays in force. Keys of other windows
    // are ignored as well.
    if (key == QLatin1String("frmzj_kc2_ck") && !ids.isEmpty())
        applyPick(QStringLiteral("ck"), ids);
}

void frmZj_kc2::ApplyGoodsPick(const QString &key, const QString &ids)
{
    if (key == QLatin1String("frmzj_kc2_hp") && !ids.isEmpty())
        applyPick(QStringLiteral("hp"), ids);
}

bool frmZj_kc2::eventFilter(QObject *watched, QEvent *event)
{
    for (FlexGrid *g : {HFlexDat1, HFlexDat2}) {
        // A focused grid is drawn flat and an unfocused one sunken. The event is passed on below,
        // so the grid still handles its focus itself.
        if (watched == g && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            g->setFrameShadow(event->type() == QEvent::FocusIn ? QFrame::Plain : QFrame::Sunken);
    }
    return ComponentForm::eventFilter(watched, event);
}

// ---- the lists

// A runner whose bar lies over the foot of the grid, shown while its job runs.
JobRunner *frmZj_kc2::runnerUnder(FlexGrid *grid, const QString &name)
{
    auto *bar = new QProgressBar(this);
    bar->setObjectName(name);
    bar->setTextVisible(true);
    const int height = 18;
    // The bar is a sibling created after the grid and so lies above it. For a grid at y 10 with
    // height 200 it starts at 10 + 200 - 18 = 192 and ends level with the grid's foot.
    bar->setGeometry(grid->x(), grid->y() + grid->height() - height, grid->width(), height);
    bar->hide();
    auto *runner = new JobRunner(this, JobRunner::Show::Bar, bar);
    runner->setFailed([](const QString &why) { mOften::ShowMessageBox(why, 10, 48, QStringLiteral("提醒")); });
    return runner;
}

void frmZj_kc2::RefreshStock()
{
    if (isClosing())
        return;
    const StockQuery::Spec *query = m_spec.query;
    // The filter is copied here, before the job starts, and the job captures no this: it works on
    // the copy and the query pointer. The same copy travels on to showSummary(), so what is stored
    // belongs to the rows shown, not to what was typed during the run.
    const StockQuery::Filter filter = Frame1->filter(m_link->shared(HubSys::NetworkId).toText());
    struct Read
    {
        std::shared_ptr<const StockQuery::Result> result;
        QList<VariantList> detail; // of the first line
    };
    // A detail read still under way belongs to the old summary and must not fill the lower grid
    // any more.
    m_detailJobs->cancel();
    m_summaryJobs->run(
        Jobs::Kind::Read,
        [query, filter](Jobs::Context &ctx) {
            ctx.phase(QStringLiteral("正在查询库存……"));
            auto r = std::make_shared<StockQuery::Result>(StockQuery::run(ctx.cn(), *query, filter));
            Read read;
            // Read in the same job while the picked lists still exist, which is why this stands
            // before the resets. It also spares a second job for the line selected in the usual
            // case.
            if (!r->lines.isEmpty())
                read.detail = StockQuery::detailRows(ctx.cn(), *query, *r, r->lines.first().key);
            // Its picked lists are tables of this job's connection: they go
            // with it (a detail read later counts the same rows again).
            r->warehouses.reset();
            r->goods.reset();
            read.result = std::move(r);
            return read;
        },
        [this, filter](Read read) { showSummary(std::move(read.result), filter, std::move(read.detail)); });
}

void frmZj_kc2::showSummary(std::shared_ptr<const StockQuery::Result> result, const StockQuery::Filter &filter,
                            QList<VariantList> firstDetail)
{
    const StockQuery::Spec &query = *m_spec.query;
    m_result = std::move(result);
    m_filter = filter;
    // -1 means that there is no line to name; print() checks for it.
    m_item = m_result->lines.isEmpty() ? -1 : 0;
    m_filling = true;
    HFlexDat1->bindRows(std::make_shared<SummaryRows>(query, m_result));
    HFlexDat1->setColWidths(m_spec.summaryWidths);
    for (int c = 0; c < m_spec.summaryTitles.size(); ++c)
        HFlexDat1->setTextMatrix(0, c + 1, m_spec.summaryTitles.at(c));
    m_filling = false;
    if (HFlexDat1->Row() != 1) {
        HFlexDat1_RowColChange();
        return;
    }
    // The first line's detail came with the summary.
    m_selectedCode = m_item == 0 ? m_result->lines.first().key.value(0) : QString();
    m_selectedName = m_item == 0 ? m_result->lines.first().key.value(1) : QString();
    // Moving through the old summary while the new one was being read may have started another
    // detail job; its rows would overwrite those set next.
    m_detailJobs->cancel();
    m_detail = std::move(firstDetail);
    showDetail();
}

void frmZj_kc2::HFlexDat1_RowColChange()
{
    const int line = HFlexDat1->Row() - 1;
    if (line >= 0 && line < m_result->lines.size()) {
        m_item = line;
        m_selectedCode = m_result->lines.at(line).key.value(0);
        m_selectedName = m_result->lines.at(line).key.value(1);
        ShowItemDetails();
        return;
    }
    // The total row: no item; the line the detail print names stays.
    m_selectedCode.clear();
    m_selectedName.clear();
    ShowItemDetails();
}

void frmZj_kc2::ShowItemDetails()
{
    const int line = HFlexDat1->Row() - 1;
    // The total row has no documents of its own. The running read is cancelled first, otherwise
    // its rows would appear beside the total.
    if (line < 0 || line >= m_result->lines.size()) {
        m_detailJobs->cancel();
        m_detail.clear();
        showDetail();
        return;
    }
    const StockQuery::Spec *query = m_spec.query;
    const StockBook::Key key = m_result->lines.at(line).key;
    // The picked lists went with the summary's connection, so the rows are counted again with the
    // stored filter. Passing the summary's lastRow ties the count to the same rows, so that the
    // detail agrees with the line above it.
    m_detailJobs->run(
        Jobs::Kind::Read,
        [query, filter = m_filter, last = m_result->lastRow, key](Jobs::Context &ctx) {
            const StockQuery::Result counted = StockQuery::counted(ctx.cn(), *query, filter, last);
            return StockQuery::detailRows(ctx.cn(), *query, counted, key);
        },
        [this](QList<VariantList> rows) {
            m_detail = std::move(rows);
            showDetail();
        });
}

void frmZj_kc2::showDetail()
{
    const StockQuery::Spec &query = *m_spec.query;
    // The blank row goes into a copy for display. m_detail stays empty, so a print of the detail
    // does not receive it.
    QList<VariantList> shown = m_detail;
    if (shown.isEmpty())
        shown << VariantList(query.detailColumns.size(), Variant(QString()));
    HFlexDat2->bindRows(query.detailColumns, shown);
    HFlexDat2->setColWidths(m_spec.detailWidths);
    for (int c = 0; c < m_spec.detailTitles.size(); ++c)
        HFlexDat2->setTextMatrix(0, c + 1, m_spec.detailTitles.at(c));
}

void frmZj_kc2::HFlexDat2_DblClick()
{
    m_link->openGridLine(this, HFlexDat2, m_spec.detailIdColumn);
}

// ---- printing

void frmZj_kc2::print(bool total)
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    const StockPrint &p = total ? m_spec.total : m_spec.detail;
    QStringList header;
    if (total) {
        header = Frame1->totalHeader(QStringLiteral("所在仓库："));
    } else {
        QString codes = Frame1->pickedCodes(), names = vb::Trim(Frame1->box(1)->text());
        if (names.isEmpty()) {
            const StockBook::Key key = m_item >= 0 && m_item < m_result->lines.size() ? m_result->lines.at(m_item).key
                                                                                      : StockBook::Key();
            codes = key.value(0);
            names = key.value(1);
        }
        header = Frame1->detailHeader(codes, names);
    }
    PrintRequest r = m_link->print(m_spec.companyValue, p.key, p.fields, p.titles, header);
    // The preview keeps its own rows: a refresh meanwhile replaces nothing it shows.
    r.records = total ? FlexGrid::rowsRecordset(m_spec.query->summaryColumns,
                                                StockQuery::summaryRows(*m_spec.query, *m_result))
                      : FlexGrid::rowsRecordset(m_spec.query->detailColumns, m_detail);
    // The older build: the timer waits while the preview opens, then runs
    // from the first print on, and the lists are refreshed at once.
    const bool ticking = Timer1 && Timer1->isActive();
    if (Timer1)
        Timer1->stop();
    const bool opened = m_print->print(r);
    if (Timer1 && (opened || ticking))
        Timer1->start();
    if (Timer1 && opened)
        RefreshStock();
}

// A skipped tick is not made up for. If a run takes 50 seconds from one tick, the ticks at 20 and
// 40 pass without effect and the one at 60 refreshes again.
void frmZj_kc2::Timer1_Timer()
{
    // A run still under way is not started again: it would never end when
    // a run takes longer than the timer's period.
    if (!m_summaryJobs->busy())
        RefreshStock();
}
