#pragma once
// The summary report window of the expense summary (费用开支), the general
// income summary (总结一般收入), the fixed-asset summary (固定资产) and the
// receivables and payables by partner (往来单位应收应付): a summary grid, the
// detail of its selected row, a type (asset, partner) box filled from a
// picker, two date boxes filled from calendars, refresh, two prints and
// close. One form, parameterised by a SummaryReportSpec per member: its
// places, captions, columns, print values and its computation (the engines
// of reports/Summaries).
//
// Every refresh computes the summary afresh as a job on a worker
// (docs/jobs.md: a bar over the foot of the window, a second refresh starts
// again, closing cancels) and shows the detail of the selected row; the detail has no date bound. A double-click on a detail
// line opens its voucher read-only (start type 2). A failing query is shown
// ("请注意" with the reason); the grids keep their rows.

#include "reports/Summaries/summaries.h"
#include "core/PlumeMemory/componentform.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class FlexGrid;
class JobRunner;
class PickerRequest;
class PrintHost;
class QCalendarWidget;
class QFrame;
class QLineEdit;
class QRadioButton;
class KVTtimer;
namespace KVTbutton {
class Button;
}

namespace SummaryReports {

// What a refresh reads from the window.
struct ReportFilter
{
    QString netid;       // the own unit (NetworkId)
    bool allUnits = false;
    QString type;        // the type (asset, partner) box, trimmed
    QDate start, end;
};

// A refresh's result: the summary rows, and the detail of a selected
// summary row (column 1's text; "" for none).
class SummarySource
{
public:
    virtual ~SummarySource() = default;
    virtual Summaries::Table summary() = 0;
    // On the painting thread, through the process connection (a type's or
    // an asset's lines through its index; a partner's from the summary's
    // own pass).
    virtual Summaries::Table detail(Connection &cn, const QString &selected) = 0;
};

struct GridSpec
{
    QRect place;              // twips
    QStringList headers;      // from column 1 ("" keeps none)
    QList<int> widths;        // from column 0
};

struct PrintSpec
{
    QString titleSuffix;      // after CompanyName
    QString layoutKey;
    QStringList columnTitles;
    QString fields;           // "~fylx~hjfyje~"
};

struct SummaryReportSpec
{
    QString formName, caption, progId;
    int width = 0, height = 0; // the window, twips
    GridSpec summaryGrid, detailGrid;
    QRect frame;
    QRect boxes[3];
    QRect typeButton, dateButtons[2], refresh, print1, print2, close;
    QPoint calendars[2];       // where each calendar is shown (form twips)
    QString typeButtonName, typeButtonCaption, typeTip;
    QString pickerProgId, pickerTag;
    // The header's first label ("费用类型：").
    QString typeLabel;
    PrintSpec summaryPrint, detailPrint;
    // The summary's field naming the row in the detail print when the type
    // box is empty.
    QString summaryNameField;
    // The detail's voucher type and identity fields.
    QString djlxField = QStringLiteral("djlx"), djidField = QStringLiteral("djid");
    // The voucher types a double-click opens (exactly); empty: the partner
    // report's nineteen kinds of the voucher type table.
    QStringList voucherTypes;
    // The computation (on a worker).
    std::function<std::unique_ptr<SummarySource>(Connection &, const ReportFilter &)> compute;

    // The partner report's extras: the unit options, the typed partner box
    // (refused keys, settling on Enter or leaving, resolved as a partner
    // code or name), the timer after a preview, the unit in the print
    // header, no refresh on a box's change.
    bool partner = false;
};

// A report window's command button: "宋体" 9 pt on the window's colour,
// placed in twips (the summary, overview and salesman windows).
KVTbutton::Button *reportButton(QWidget *parent, const QString &name, const QString &caption, const QRect &twips,
                                const QColor &back);

SummaryReportSpec expenseSummary();
SummaryReportSpec incomeSummary();
SummaryReportSpec assetSummary();
SummaryReportSpec partnerBalances();

class SummaryReportForm : public ComponentForm
{
    Q_OBJECT
public:
    explicit SummaryReportForm(const SummaryReportSpec &spec);
    ~SummaryReportForm() override;
    void start() override;

    void RefreshReport();
    const SummaryReportSpec &spec() const { return m_spec; }
    const Summaries::Table &summaryRows() const { return m_summary; }
    const Summaries::Table &detailRows() const { return m_detail; }
    // The summary row's name that the detail shows ("" for none).
    QString selected() const { return m_selected; }
    // Refreshes whose summary has come.
    int refreshes() const { return m_refreshes; }
    bool timerOn() const;
    JobRunner *jobs() const { return m_jobs; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReportFilter filter() const;
    void showSummary();
    void summaryRowChanged();
    void showDetail();
    void detailDoubleClicked();
    void toggleCalendar(int which);
    void dateChosen(int which, const QDate &day);
    void boxChanged(int box);
    void settle(int box, bool fromEnter);
    void printSummary(bool detail);
    QStringList printHeader(bool detail) const;

    SummaryReportSpec m_spec;
    FlexGrid *HFlexDat1 = nullptr, *HFlexDat2 = nullptr;
    QFrame *Frame1 = nullptr;
    QLineEdit *txtDat[3] = {nullptr, nullptr, nullptr};
    QFrame *Line3[3] = {nullptr, nullptr, nullptr};
    KVTbutton::Button *typeButton = nullptr, *dateButton[2] = {nullptr, nullptr};
    QCalendarWidget *MonthViewRq[2] = {nullptr, nullptr};
    QRadioButton *OptionFw[2] = {nullptr, nullptr};
    PickerRequest *m_pick = nullptr;
    PrintHost *m_print = nullptr;
    std::shared_ptr<KVTtimer> Timer1;
    bool m_tag[3] = {false, false, false}; // a box changed since it was last settled
    JobRunner *m_jobs = nullptr;
    std::shared_ptr<SummarySource> m_source;
    Summaries::Table m_summary, m_detail;
    QString m_selected;
    int m_refreshes = 0;
    bool m_loading = true;
};

} // namespace SummaryReports
