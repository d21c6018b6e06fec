#pragma once
// The company overview (统计公司经营概况): fifteen totals of a period for the
// own unit or every unit, the stock value, and the twelve monthly sales or
// receipts of a year; its printout of two blocks. Every change of a date, of
// the unit option or 刷新 computes everything afresh in one grouped pass
// (Summaries::Overview) as a job on a worker (docs/jobs.md); the year list
// and the sales/receipts option only show other months of what was read.

#include "reports/Summaries/summaries.h"
#include "core/PlumeMemory/componentform.h"

#include <functional>

class JobRunner;
class PrintHost;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace KVTbutton {
class Button;
}

class FrmCompanyBuss : public ComponentForm
{
    Q_OBJECT
public:
    FrmCompanyBuss();
    ~FrmCompanyBuss() override;
    void start() override;

    void ComputeOverview();
    void FillMonthlyValues();
    // The printout (two blocks, the months' sales and receipts afresh).
    void print();
    // Computations whose figures have come.
    int computations() const { return m_computations; }
    JobRunner *jobs() const { return m_jobs[0]; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;

private:
    void toggleCalendar(int which);
    Summaries::OverviewFilter filter() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void compute(JobRunner *runner, const Summaries::OverviewFilter &f, std::function<void(Summaries::Overview)> done);
    void showOverview(const Summaries::OverviewFilter &f, Summaries::Overview o);
    void print(const Summaries::Overview &fresh);

    QLineEdit *TxT[2] = {nullptr, nullptr};
    QLineEdit *TxtDat[27] = {};
    QLabel *LabDw[27] = {};
    QRadioButton *Option2[2] = {nullptr, nullptr}, *Option1[2] = {nullptr, nullptr};
    QComboBox *Combo1 = nullptr;
    QCalendarWidget *DateView[2] = {nullptr, nullptr};
    PrintHost *m_print = nullptr;
    // The figures shown, the printout's figures; the day sums' rebuild.
    JobRunner *m_jobs[2] = {nullptr, nullptr};
    JobRunner *m_rebuild = nullptr;
    Summaries::Overview m_overview;
    Summaries::OverviewFilter m_filter;
    int m_computations = 0;
    bool m_loading = true;
};
