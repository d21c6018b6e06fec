/*
 * Fills and wires a window with two grids and a filter panel, in one of four variants described by
 * constant spec tables. A refresh copies the panel's filter, runs the analysis on a worker and
 * hands back the summary together with the first line's detail; showResult then binds the upper
 * grid and lets the row handler choose what the lower one shows. m_item ties the two grids and the
 * detail print together as an index into the lines of m_result. The controls must exist before the
 * hub link is made, and the link must exist before start() runs.
 */
#include "analysisform.h"

#include "common/formlook.h"
#include "common/moften.h"
#include "controls/FlexGrid/flexgrid.h"
#include "controls/JobRunner/jobrunner.h"
#include "print/PrintPanel/printhost.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"

#include "platform/units.h"
#include "platform/vbhelpers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <utility>

namespace {

// VB colours keep red in the lowest byte, so 0xFFC0CA reads as red 0xCA, green 0xC0, blue 0xFF.
const QColor lilac = Units::vbColor(0xFFC0CA); // RGB 202, 192, 255

// Empty parts are kept, which matters for the detail titles: "单位|||经手人" gives two blank titles
// between its names, so 经手人 still lands on column 13.
QStringList split(const char *titles)
{
    return QString::fromUtf8(titles).split(QLatin1Char('|'));
}

// Entry 0 is the fixed column, so the 14 widths serve 13 titles. The zeros at 11 and 12 hide the
// two untitled columns; column 11 is still read when a line is opened.
const QList<int> detailWidths = {200, 1750, 1000, 1500, 1500, 800, 1000, 1000, 1000, 500, 1000, 0, 0, 1000};
const QStringList &detailTitles()
{
    static const QStringList t = split("日期|单据类型|单据编号|仓库名称|单位名称|药品编码|药品名称|药品总数|药品总金额|单位|||经手人");
    return t;
}
const QStringList &salesTitles()
{
    static const QStringList t = split("药品编码|药品名称|规格|药品总数|单位|成本单价|药品总金额");
    return t;
}

// Fields and titles are matched by position: ten names between the tildes, ten titles. Adding or
// moving a field means doing the same to its title.
AnalysisPrint salesDetailPrint(const char *key)
{
    return {QString::fromUtf8(key), QStringLiteral("~djrq~djlx~djbm~ckmc~dwmc~hpmc~sshpsl~sshpje~hpdw~zymc~"),
            split("单据日期|单据类型|单据编码|仓库名称|单位名称|药品名称|药品总数|药品总金额|药品单位|职员名称")};
}

AnalysisPrint purchaseTotalPrint()
{
    return {QStringLiteral("进货分析总表"), QStringLiteral("~hpbm~hpmc~hpgg~sshpsl~hpmaindw~shpdj~sshpje~"),
            split("药品编码|药品名称|规格|药品总数|药品单位|成本单价|药品总金额")};
}

// Unlike the sales detail, the partner name dwmc comes next to last here, and 单位名称 sits at the
// same place among the titles.
AnalysisPrint purchaseDetailPrint()
{
    return {QStringLiteral("进货分析明细"), QStringLiteral("~djrq~djlx~djbm~ckmc~hpmc~sshpsl~sshpje~hpdw~dwmc~zymc~"),
            split("单据日期|单据类型|单据编码|仓库名称|药品名称|药品总数|药品总金额|药品单位|单位名称|职员名称")};
}

// The purchase analysis' panel (both builds): a frame 5090 wide.
ReportPanelLayout purchasePanel(int frameLeft)
{
    return {frameLeft, 5090, 3255, {720, 2610}, 225, 450, 405, {720, 1215, 1710, 2160}, 1890, 2415,
            {765, 1260, 1755, 2205}, 2790, {90, 1215, 2655, 4005}, 6300, {2084, 2569}};
}

} // namespace

// The form keeps a reference to its spec, not a copy, so each spec is a function-local static that
// outlives any window. The trailing blanks in the 规格 title are part of its text. Positions are
// twips and depend on each other: the summary ends at 135 + 6675 = 6810, just left of the panel at
// 6840, so widening one means moving the other.
const AnalysisSpec &profitAnalysis()
{
    static const AnalysisSpec s{
        Analysis::Kind::Profit,
        QStringLiteral("利润分析"),
        11800, 6885, 11800,
        {{6840, 4875, 3255, {630, 2610}, 270, 540, 495, {720, 1215, 1710, 2160}, 2025, 2505, {765, 1260, 1755, 2205},
          2790, {45, 1125, 2520, 3825}, 6210, {2025, 2475}},
         ReportPanelSpec::Settling::Typed, true, false, false},
        135, 6675, 135, 11580,
        {200, 800, 1200, 900, 1200, 700, 1200},
        split("药品编码|药品名称|规格        |药品总数|单位|利润"),
        {200, 1750, 1000, 1500, 1500, 1000, 1000, 1000, 1000, 500, 1000, 0, 0, 1000},
        detailTitles(),
        QStringLiteral("ck~CheckBox"), QStringLiteral("hp~CheckBox~"),
        QStringLiteral("所地仓库："),
        true,
        HubSys::CompanyName,
        {QStringLiteral("利润分析总表"), QStringLiteral("~hpbm~hpmc~hpgg~sshpsl~hpmaindw~sshpje~"),
         split("药品编码|药品名称|规格|药品总数|药品单位|利润")},
        salesDetailPrint("利润分析明细"),
        false};
    return s;
}

// The printed titles are a list of their own and need not equal the grid's: the amount column is
// 药品总金额 on screen and 药品金额 on paper.
const AnalysisSpec &salesAnalysis()
{
    static const AnalysisSpec s{
        Analysis::Kind::Sales,
        QStringLiteral("销售分析"),
        11800, 6885, 11800,
        {{6795, 4890, 3255, {855, 2835}, 270, 585, 585, {720, 1215, 1710, 2115}, 2115, 2370, {765, 1260, 1710, 2160},
          2790, {45, 1125, 2520, 3825}, 6300, {2084, 2569}},
         ReportPanelSpec::Settling::Typed, true, true, false},
        90, 6675, 90, 11625,
        {200, 800, 1000, 800, 900, 800, 900, 1200},
        salesTitles(),
        detailWidths,
        detailTitles(),
        QStringLiteral("ck~CheckBox"), QStringLiteral("hp~CheckBox~"),
        QStringLiteral("所地仓库："),
        true,
        HubSys::CompanyName,
        {QStringLiteral("销售分析总表"), QStringLiteral("~hpbm~hpmc~hpgg~sshpsl~hpmaindw~shpdj~sshpje~"),
         split("药品编码|药品名称|规格|药品总数|药品单位|成本单价|药品金额")},
        salesDetailPrint("销售分析明细"),
        false};
    return s;
}

// The picker tags are lower case here, unlike the profit and sales ones, and go out to the hub as
// written.
const AnalysisSpec &purchaseAnalysis()
{
    static const AnalysisSpec s{
        Analysis::Kind::Purchase,
        QStringLiteral("进货分析"),
        11800, 6885, 11800,
        {purchasePanel(6645), ReportPanelSpec::Settling::Typed, false, true, true},
        135, 6480, 135, 11580,
        {200, 800, 1100, 800, 800, 800, 900, 1200},
        salesTitles(),
        detailWidths,
        detailTitles(),
        QStringLiteral("ck~checkbox"), QStringLiteral("hp~checkbox~"),
        QStringLiteral("所在仓库："),
        false,
        HubSys::CompanyName,
        purchaseTotalPrint(),
        purchaseDetailPrint(),
        false};
    return s;
}

// The tags are empty because the older link is created without any. The narrower window moves the
// same panel left to 5925, and the summary shrinks to end at 135 + 5715 = 5850.
const AnalysisSpec &olderPurchaseAnalysis()
{
    static const AnalysisSpec s{
        Analysis::Kind::Purchase,
        QString(),
        11190, 6885, 11190,
        {purchasePanel(5925), ReportPanelSpec::Settling::WhenEmpty, false, true, false},
        135, 5715, 135, 10860,
        {200, 800, 1200, 800, 800, 800, 1000, 1200},
        salesTitles(),
        detailWidths,
        detailTitles(),
        QString(), QString(),
        QStringLiteral("所在仓库："),
        false,
        HubSys::NetworkName,
        purchaseTotalPrint(),
        purchaseDetailPrint(),
        true};
    return s;
}

// The delegated constructor has already built Frame1, which the link's callback uses when a pick
// arrives.
AnalysisForm::AnalysisForm(const AnalysisSpec &spec) : AnalysisForm(spec, 0)
{
    m_link = ReportLink::current(this, spec.warehouseTag, spec.goodsTag,
                                 [this](const QString &tag, const QString &ids) { Frame1->applyPick(tag, ids); });
}

AnalysisForm::AnalysisForm(MemoClass *memo, int lIndex) : AnalysisForm(olderPurchaseAnalysis(), 0)
{
    m_link = ReportLink::older(this, memo, lIndex, true,
                               [this](const QString &tag, const QString &ids) { Frame1->applyPick(tag, ids); });
}

// The unnamed int merely sets this signature apart from the public constructor. m_link is still
// null while build() runs, so nothing in there may use it directly.
AnalysisForm::AnalysisForm(const AnalysisSpec &spec, int) : ComponentForm(Kind::Work, nullptr, Qt::Window), m_spec(spec)
{
    build();
}

AnalysisForm::~AnalysisForm() = default;

void AnalysisForm::build()
{
    // Both purchase builds share one object name; the tests find and close the windows by these
    // names.
    setObjectName(m_spec.kind == Analysis::Kind::Profit  ? QStringLiteral("frmZj_FxLY")
                  : m_spec.kind == Analysis::Kind::Sales ? QStringLiteral("frmZj_FxSale")
                                                         : QStringLiteral("frmZj_FxJH"));
    FormLook::paint(this, 0xFFC0CA);

    HFlexDat1 = new FlexGrid(this);
    HFlexDat1->setObjectName(QStringLiteral("HFlexDat1"));
    FormLook::setTwips(HFlexDat1, m_spec.summaryLeft, 45, m_spec.summaryWidth, 3165);
    HFlexDat2 = new FlexGrid(this);
    HFlexDat2->setObjectName(QStringLiteral("HFlexDat2"));
    FormLook::setTwips(HFlexDat2, m_spec.detailLeft, 3285, m_spec.detailWidth, 3120);
    // The event filter compares against both grids, so both are created before it is installed on
    // either.
    for (FlexGrid *g : {HFlexDat1, HFlexDat2}) {
        g->setBackColorFixed(lilac);
        g->installEventFilter(this);
    }

    m_jobs = new JobRunner(this);
    // A failed run is shown as an empty result, so figures from an earlier filter do not stay up
    // as if they answered the new one. The result carries the window's kind because showResult
    // picks the columns by that kind.
    m_jobs->setFailed([this](const QString &error) {
        mOften::ShowMessageBox(error, 10, 48, QStringLiteral("请注意"));
        Analysis::Result none;
        none.kind = m_spec.kind;
        showResult(Shown{std::make_shared<const Analysis::Result>(none), Analysis::summaryRows(none), {}});
    });
    // Detail reads have their own runner, since starting a job cancels the one before it on the
    // same runner and choosing a line must not stop a run.
    m_detailJobs = new JobRunner(this);

    Frame1 = new ReportPanel(this, m_spec.panel);
    connect(Frame1, &ReportPanel::refresh, this, &AnalysisForm::RefreshAnalysis);
    // The link is looked up when the signal fires, not when it is connected, because it does not
    // exist yet at this point.
    connect(Frame1, &ReportPanel::askWarehouses, this, [this] { m_link->askWarehouses(); });
    connect(Frame1, &ReportPanel::askGoods, this, [this](const QString &search) { m_link->askGoods(search); });
    connect(Frame1, &ReportPanel::print, this, &AnalysisForm::print);
    connect(Frame1, &ReportPanel::closeAsked, this, [this] { closeForm(); });

    // The older build is not minimised, keeps no layout the preview saves
    // and refreshes right after printing; the current builds refresh when
    // their preview closes.
    m_print = new PrintHost(this, PrintHost::Options{true, !m_spec.older, !m_spec.older});
    if (!m_spec.older)
        m_print->setRefresh([this] { RefreshAnalysis(); });

    // Binding rows can move the current cell. Handling that here would use up the ready detail
    // early, and showResult's own call would then read the same lines again.
    connect(HFlexDat1, &FlexGrid::RowColChange, this, [this] {
        if (!m_filling)
            HFlexDat1_RowColChange();
    });
    connect(HFlexDat2, &FlexGrid::DblClick, this, &AnalysisForm::HFlexDat2_DblClick);
}

void AnalysisForm::start()
{
    // Top edge at 0, centred by the design width.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The available area need not begin at 0,0, for instance beside a docked taskbar, so its
    // origin is added to the centring offset.
    move(screen.x() + (screen.width() - Units::twipsToPixels(m_spec.designWidthTwips)) / 2, screen.y());
    resize(Units::twipsToPixels(m_spec.widthTwips), Units::twipsToPixels(m_spec.heightTwips));
    setWindowTitle(m_spec.caption);
    // The title has to be set before this call, which passes it on to the hub; the older build
    // thus registers with an empty caption.
    m_link->load(windowTitle());
    RefreshAnalysis();
    show();
}

void AnalysisForm::onClosing()
{
    // Takes the window off its hub; on the older hub its entry leaves the list of windows.
    m_link->unload();
}

QString AnalysisForm::PickedGoodsCodes() const
{
    return Frame1->pickedCodes();
}

void AnalysisForm::ApplyWarehousePick(const QString &key, const QString &ids)
{
    // An empty pick leaves the box as it was instead of clearing it. The last argument, false,
    // holds back the refresh that a pick arriving through the link brings.
    if (key == QLatin1String("frmzj_fxjh_ck") && !ids.isEmpty())
        Frame1->applyPick(QStringLiteral("ck"), ids, false);
}

void AnalysisForm::ApplyGoodsPick(const QString &key, const QString &ids)
{
    if (key == QLatin1String("frmzj_fxjh_hp") && !ids.isEmpty())
        Frame1->applyPick(QStringLiteral("hp"), ids, false);
}

bool AnalysisForm::eventFilter(QObject *watched, QEvent *event)
{
    for (FlexGrid *g : {HFlexDat1, HFlexDat2}) {
        // The focused grid is drawn flat and the other sunken. The event is then passed on, so the
        // grid still handles its own focus.
        if (watched == g && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            g->setFrameShadow(event->type() == QEvent::FocusIn ? QFrame::Plain : QFrame::Sunken);
    }
    return ComponentForm::eventFilter(watched, event);
}

// ---- the lists

void AnalysisForm::RefreshAnalysis()
{
    if (isClosing())
        return;
    // A detail read still under way belongs to the result about to be replaced.
    m_detailJobs->cancel();
    const Analysis::Kind kind = m_spec.kind;
    // The filter is taken from the controls here, on the window's thread, and copied into the job,
    // which must not touch widgets.
    const Analysis::Filter filter = Frame1->filter(m_link->shared(HubSys::NetworkId).toText());
    m_jobs->run(
        Jobs::Kind::Read,
        [kind, filter](Jobs::Context &ctx) {
            auto result = std::make_shared<const Analysis::Result>(
                Analysis::run(ctx.cn(), kind, filter, [&ctx](qint64 done, qint64 total) { ctx.progress(done, total); }));
            Shown shown{result, Analysis::summaryRows(*result), {}};
            if (!result->lines.isEmpty())
                shown.firstDetail = Analysis::detailRows(ctx.cn(), *result, 0);
            return shown;
        },
        [this](Shown shown) { showResult(std::move(shown)); });
}

void AnalysisForm::showResult(Shown shown)
{
    m_result = std::move(shown.result);
    // With no lines, both m_item and m_readyLine are -1, which can never match a real line, so no
    // detail is taken as ready.
    m_item = m_result->lines.isEmpty() ? -1 : 0;
    m_readyLine = m_item;
    m_ready = std::move(shown.firstDetail);
    m_filling = true;
    HFlexDat1->bindRows(Analysis::summaryColumns(m_spec.kind), shown.summary);
    HFlexDat1->setColWidths(m_spec.summaryWidths);
    // Column 0 is the fixed one, so title 0 goes to column 1. The titles are written after
    // binding, over whatever header the binding left.
    for (int c = 0; c < m_spec.summaryTitles.size(); ++c)
        HFlexDat1->setTextMatrix(0, c + 1, m_spec.summaryTitles.at(c));
    m_filling = false;
    // The handler was muted during the fill, so it is called once by hand to bring selection and
    // detail in line with the new rows.
    HFlexDat1_RowColChange();
}

// The selection follows the grid's row: the line of that row, never a
// search by the row's texts.
void AnalysisForm::HFlexDat1_RowColChange()
{
    const int line = HFlexDat1->Row() - 1;
    if (line >= 0 && line < m_result->lines.size()) {
        m_item = line;
        m_selectedCode = m_result->lines.at(line).code;
        m_selectedName = m_result->lines.at(line).name;
        ShowGoodsDetail();
        return;
    }
    // The total row: no goods item. The older build keeps the lines it
    // shows (and the item the detail print names).
    m_selectedCode.clear();
    m_selectedName.clear();
    if (m_spec.older && HFlexDat2->Rows() > 1)
        return;
    m_item = -1;
    ShowGoodsDetail();
}

// The lines of the chosen item: the first line's came with the run, any
// other is read by a job of its own (a newer choice cancels it); the lines
// shown before are taken away meanwhile.
void AnalysisForm::ShowGoodsDetail()
{
    // The ready detail serves once: the marker is reset and the rows are moved out. Coming back to
    // the first line later reads it afresh, as does choosing another line first, which drops the
    // rows below.
    if (m_item >= 0 && m_item == m_readyLine) {
        m_readyLine = -1;
        showDetail(std::exchange(m_ready, {}));
        return;
    }
    m_readyLine = -1;
    m_ready.clear();
    showDetail({});
    if (m_item < 0) {
        // Without this, a read begun for the line chosen before could still fill the list that has
        // just been emptied.
        m_detailJobs->cancel();
        return;
    }
    // The job holds its own share of the result, so the lines it reads stay alive even if a new
    // run replaces m_result meanwhile.
    m_detailJobs->run(
        Jobs::Kind::Read,
        [result = m_result, line = m_item](Jobs::Context &ctx) { return Analysis::detailRows(ctx.cn(), *result, line); },
        [this](QList<VariantList> rows) { showDetail(rows); });
}

void AnalysisForm::showDetail(const QList<VariantList> &rows)
{
    m_detail = rows;
    QList<VariantList> shown = m_detail;
    // An empty detail is shown as one blank row. It goes into the copy alone: m_detail stays
    // empty, so the print gets no blank record.
    if (shown.isEmpty())
        shown << VariantList(Analysis::detailColumns().size(), Variant(QString()));
    HFlexDat2->bindRows(Analysis::detailColumns(), shown);
    HFlexDat2->setColWidths(m_spec.detailWidths);
    for (int c = 0; c < m_spec.detailTitles.size(); ++c)
        HFlexDat2->setTextMatrix(0, c + 1, m_spec.detailTitles.at(c));
}

void AnalysisForm::HFlexDat2_DblClick()
{
    // Column 11, hidden by its zero width, holds the voucher's id, such as P2 for the purchase
    // JH2.
    m_link->openGridLine(this, HFlexDat2, 11);
}

// ---- printing

void AnalysisForm::print(bool total)
{
    HandlerGuard guard(this);
    if (!guard)
        return;
    const AnalysisPrint &p = total ? m_spec.total : m_spec.detail;
    QStringList header;
    if (total) {
        header = Frame1->totalHeader(m_spec.summaryWarehouseLabel);
    } else {
        // m_item is -1 on the current builds' total row and after an empty run, so the index is
        // checked before a line is read.
        const bool item = m_item >= 0 && m_item < m_result->lines.size();
        QString names = vb::Trim(Frame1->box(1)->text());
        QString codes = m_spec.detailPrintCodes ? Frame1->pickedCodes() : QString();
        // Text in the goods box wins over the selection. With the box empty, the header names the
        // selected line: row 3 of the purchase test gives code XY9 and name 甲. With text in it,
        // the purchase analyses leave the code blank, while profit and sales list the picked
        // codes.
        if (names.isEmpty()) {
            codes = item ? m_result->lines.at(m_item).code : QString();
            names = item ? m_result->lines.at(m_item).name : QString();
        }
        header = Frame1->detailHeader(codes, names);
    }
    PrintRequest r = m_link->print(m_spec.companyValue, p.key, p.fields, p.titles, header);
    // The preview keeps its own rows: a refresh meanwhile replaces nothing it shows.
    r.records = total ? FlexGrid::rowsRecordset(Analysis::summaryColumns(m_spec.kind), Analysis::summaryRows(*m_result))
                      : FlexGrid::rowsRecordset(Analysis::detailColumns(), m_detail);
    const bool opened = m_print->print(r);
    // The older build gave its print host no refresh callback, so it refreshes here, and not when
    // the print was refused.
    if (opened && m_spec.older)
        RefreshAnalysis();
}
