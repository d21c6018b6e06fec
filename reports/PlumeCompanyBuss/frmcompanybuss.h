#pragma once
// The company overview (统计公司经营概况): fifteen totals of a period for the
// own unit or every unit, the stock value, and the twelve monthly sales or
// receipts of a year; its printout of two blocks. Every change of a date, of
// the unit option or 刷新 computes everything afresh in one grouped pass
// (Summaries::Overview); the year list and the sales/receipts option only
// show other months of what was read.

#include "reports/Summaries/summaries.h"
#include "core/PlumeMemory/componentform.h"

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
    int computations() const { return m_computations; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;

private:
    void toggleCalendar(int which);
    Summaries::OverviewFilter filter() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QLineEdit *TxT[2] = {nullptr, nullptr};
    QLineEdit *TxtDat[27] = {};
    QLabel *LabDw[27] = {};
    QRadioButton *Option2[2] = {nullptr, nullptr}, *Option1[2] = {nullptr, nullptr};
    QComboBox *Combo1 = nullptr;
    QCalendarWidget *DateView[2] = {nullptr, nullptr};
    PrintHost *m_print = nullptr;
    Summaries::Overview m_overview;
    Summaries::OverviewFilter m_filter;
    int m_computations = 0;
    bool m_loading = true;
};
