#pragma once
// frmZj_kc2 ("仓库查询"): the stock query window, one class for both builds.
// Above, the summary (a line per goods item: stock, average cost, value,
// then the total); below, the voucher lines of the item chosen above; on the
// right, the filters (scope, warehouses, goods, start and end date) and the
// commands. The figures are StockQuery's; the window gathers the filter,
// shows the lists, opens a line's voucher and prints both lists.
//
// What differs between the builds is data (`StockWindow`: sizes, columns,
// titles, print texts, the filter panel's layout and settling, the timer)
// and the hub the window talks to (`ReportLink`): the current build is
// a component on the hub (Start/Bye, pickers and vouchers by Call, Select,
// PrintSave/PrintOff, Exit); the older build is entered through `Working`
// with an older hub (MemoClass: registered by index, components by name,
// SelectData).
//
// The summary and the detail are read by jobs on workers, each with a bar at
// the foot of its grid: a refresh while the summary is read starts it again
// (the older build's timer waits for it instead), a line chosen while its
// detail is read reads the new one, closing the window drops both. The
// detail's job counts the rows the summary's run counted (its filter, up to
// the same highest row).

#include "reports/ReportPanel/reportpanel.h"
#include "reports/StockQuery/stockquery.h"
#include "core/PlumeMemory/componentform.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class FlexGrid;
class JobRunner;
class MemoClass;
class QProgressBar;
class PrintHost;
class QTimer;

// One printed list.
struct StockPrint
{
    QString key;          // the layout's key and the end of the second title
    QString fields;       // "~hpbm~hpmc~…~"
    QStringList titles;   // one per field
};

// What one build of the window is.
struct StockWindow
{
    const StockQuery::Spec *query;
    int widthTwips, heightTwips; // the size set at load
    int designWidthTwips;        // the width it is centred by
    ReportPanelSpec panel;
    int summaryWidthTwips, detailWidthTwips;
    QList<int> summaryWidths; // twips from the fixed column
    QStringList summaryTitles; // grid columns 1…
    QList<int> detailWidths;
    QStringList detailTitles;
    int detailIdColumn; // the grid column of the voucher's identity
    int companyValue; // the shared value of the title line
    StockPrint total, detail;
    // The lists are refreshed every 20 seconds from the first print on.
    bool refreshAfterPrinting;
};

// The two builds.
const StockWindow &currentStockWindow();
const StockWindow &olderStockWindow();

class frmZj_kc2 : public ComponentForm
{
    Q_OBJECT
public:
    // The current build; with an older hub, the older build entered by
    // Working with the index lIndex.
    frmZj_kc2();
    frmZj_kc2(MemoClass *memo, int lIndex);
    ~frmZj_kc2() override;
    void start() override;

    // The older build's two public methods: a key "frmzj_kc2_ck" (resp.
    // "frmzj_kc2_hp") and picked MyIDs fill the warehouse (goods) box.
    Q_INVOKABLE void ApplyWarehousePick(const QString &key, const QString &ids);
    Q_INVOKABLE void ApplyGoodsPick(const QString &key, const QString &ids);

    void RefreshStock();
    // The older build's timer tick.
    void Timer1_Timer();

    const StockWindow &spec() const { return m_spec; }
    const StockQuery::Result &result() const { return *m_result; }
    QString PickedHpbmList() const;
    QString SelectedHpbm() const { return m_selectedCode; }
    QString SelectedHpmc() const { return m_selectedName; }
    QTimer *timer() const { return Timer1; }
    JobRunner *summaryJobs() const { return m_summaryJobs; }
    JobRunner *detailJobs() const { return m_detailJobs; }
    // The stock totals' derivation at the start (nullptr when they were kept).
    JobRunner *totalsJobs() const { return m_totalsJobs; }

    // A picker's answer (MyIDs joined by "~") for the warehouse ("ck") or
    // goods ("hp") box.
    void applyPick(const QString &tag, const QString &ids);

    // The size the window opens at.
    QSize sizeHint() const override;

protected:
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    explicit frmZj_kc2(const StockWindow &spec);
    void build();
    JobRunner *runnerUnder(FlexGrid *grid, const QString &name);
    void showSummary(std::shared_ptr<const StockQuery::Result> result, const StockQuery::Filter &filter,
                     QList<VariantList> firstDetail);
    void HFlexDat1_RowColChange();
    void ShowItemDetails();
    void showDetail();
    void HFlexDat2_DblClick();
    void print(bool total);
    // Reads the stock totals' groups and writes them; `tries` so far.
    void deriveTotals(int tries);

    const StockWindow &m_spec;
    std::unique_ptr<ReportLink> m_link;

    ReportPanel *Frame1;
    FlexGrid *HFlexDat1, *HFlexDat2;
    PrintHost *m_print;
    QTimer *Timer1 = nullptr;
    JobRunner *m_summaryJobs = nullptr, *m_detailJobs = nullptr, *m_totalsJobs = nullptr;

    bool m_filling = false;
    bool m_placed = false;
    QString m_selectedCode, m_selectedName;
    int m_item = -1; // the summary line the detail belongs to (kept on the total row)
    std::shared_ptr<const StockQuery::Result> m_result = std::make_shared<StockQuery::Result>();
    StockQuery::Filter m_filter; // the filter m_result was run with
    QList<VariantList> m_detail;
};
