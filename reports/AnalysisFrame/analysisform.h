#pragma once
// AnalysisForm: the one window of the goods-movement analyses (profit
// "利润分析", sales "销售分析", purchase "进货分析", and the purchase
// analysis's older build). Above, the summary (a line per goods item, then
// "合 计"); below, the voucher lines of the item chosen above; on the right,
// the report windows' filter panel (`ReportPanel`). The figures are
// `Analysis::run`'s; the window gathers the filter, shows the lists, opens a
// line's voucher read-only and prints both lists. The run and a line's
// detail are read as jobs on a worker (docs/jobs.md): the window keeps
// painting, a bar shows their progress, a hub message that asks for a
// refresh (a picker's answer) returns at once, a second refresh cancels the
// running one and starts again, closing the window cancels both.
//
// What differs between the analyses is data (`AnalysisSpec`: the engine's
// kind, caption, sizes, columns, print keys and texts, the panel's layout
// and settling) and the hub (`ReportLink`: a component on the suite's hub,
// or the older hub handed to `Working`).

#include "reports/AnalysisFrame/analysisengine.h"
#include "reports/ReportPanel/reportpanel.h"
#include "core/PlumeMemory/componentform.h"

#include <QList>
#include <QStringList>
#include <memory>

class FlexGrid;
class JobRunner;
class MemoClass;
class PrintHost;

// One printed list.
struct AnalysisPrint
{
    QString key;        // the layout's key and the end of the second title
    QString fields;     // "~hpbm~hpmc~…~"
    QStringList titles; // one per field
};

struct AnalysisSpec
{
    Analysis::Kind kind;
    QString caption; // set at load (the older build: none)
    int widthTwips, heightTwips, designWidthTwips;
    ReportPanelSpec panel;
    int summaryLeft, summaryWidth, detailLeft, detailWidth; // twips
    QList<int> summaryWidths;  // twips from the fixed column
    QStringList summaryTitles; // grid columns 1…
    QList<int> detailWidths;
    QStringList detailTitles;
    QString warehouseTag, goodsTag; // the current build's picker tags
    QString summaryWarehouseLabel;  // the summary print's warehouse label
    bool detailPrintCodes;          // the detail print names the picked codes (else none) while goods are filtered
    int companyValue;               // the shared value of the title lines
    AnalysisPrint total, detail;
    bool older; // the older build: the total row keeps the detail; printing refreshes at once
};

const AnalysisSpec &profitAnalysis();
const AnalysisSpec &salesAnalysis();
const AnalysisSpec &purchaseAnalysis();
const AnalysisSpec &olderPurchaseAnalysis();

class AnalysisForm : public ComponentForm
{
    Q_OBJECT
public:
    // A current build (a component on the hub).
    explicit AnalysisForm(const AnalysisSpec &spec);
    // The older build, entered by Working with an older hub and index.
    AnalysisForm(MemoClass *memo, int lIndex);
    ~AnalysisForm() override;
    void start() override;

    // The older build's two public methods: a key "frmzj_fxjh_ck" (resp.
    // "frmzj_fxjh_hp") and picked MyIDs fill the box without refreshing.
    Q_INVOKABLE void ApplyWarehousePick(const QString &key, const QString &ids);
    Q_INVOKABLE void ApplyGoodsPick(const QString &key, const QString &ids);

    void RefreshAnalysis();

    const AnalysisSpec &spec() const { return m_spec; }
    const Analysis::Result &result() const { return *m_result; }
    QString PickedGoodsCodes() const;
    QString SelectedGoodsCode() const { return m_selectedCode; }
    QString SelectedGoodsName() const { return m_selectedName; }
    ReportPanel *panel() const { return Frame1; }
    JobRunner *jobs() const { return m_jobs; }
    JobRunner *detailJobs() const { return m_detailJobs; }

protected:
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AnalysisForm(const AnalysisSpec &spec, int);
    void build();
    void HFlexDat1_RowColChange();
    // What a run's job hands back: the result, the summary's texts and the
    // first line's detail, all read on the worker.
    struct Shown
    {
        std::shared_ptr<const Analysis::Result> result;
        QList<VariantList> summary;
        QList<VariantList> firstDetail;
    };
    void showResult(Shown shown);
    void ShowGoodsDetail();
    void showDetail(const QList<VariantList> &rows);
    void HFlexDat2_DblClick();
    void print(bool total);

    const AnalysisSpec &m_spec;
    std::unique_ptr<ReportLink> m_link;
    ReportPanel *Frame1;
    FlexGrid *HFlexDat1, *HFlexDat2;
    PrintHost *m_print;
    JobRunner *m_jobs, *m_detailJobs;

    bool m_filling = false;
    QString m_selectedCode, m_selectedName;
    int m_item = -1; // the summary line the detail belongs to
    std::shared_ptr<const Analysis::Result> m_result = std::make_shared<Analysis::Result>();
    QList<VariantList> m_detail;
    // The first line's detail, read by the run's job with it.
    int m_readyLine = -1;
    QList<VariantList> m_ready;
};
