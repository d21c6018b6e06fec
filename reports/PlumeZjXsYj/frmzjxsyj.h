#pragma once
// The salesman performance (销售业绩统计表): the sales lines of one salesman
// in one calendar month, every unit, with the month's total; printed with
// the layout "销售业绩"; a double-click opens the sale read-only. The month
// is read as a job on a worker (docs/jobs.md).

#include "reports/Summaries/summaries.h"
#include "core/PlumeMemory/componentform.h"

class FlexGrid;
class JobRunner;
class PickerRequest;
class PrintHost;
class QLabel;
class QLineEdit;
class QSpinBox;
class QFrame;
namespace KVTbutton {
class Button;
}

class FrmZjXsYj : public ComponentForm
{
    Q_OBJECT
public:
    FrmZjXsYj();
    ~FrmZjXsYj() override;
    void start() override;

    void QuerySalesRows();
    const Summaries::Table &rows() const { return m_rows; }
    JobRunner *jobs() const { return m_jobs; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SetUpSalesGrid();
    void print();
    void openVoucher();

    QFrame *Frame1 = nullptr;
    QLineEdit *TxtDat[3] = {nullptr, nullptr, nullptr};
    QSpinBox *UpDown1 = nullptr, *UpDown2 = nullptr;
    FlexGrid *HFlexDat1 = nullptr;
    KVTbutton::Button *CmdOK = nullptr, *CmdPrint = nullptr, *CmdClose = nullptr;
    PrintHost *m_print = nullptr;
    JobRunner *m_jobs = nullptr;
    PickerRequest *m_pick = nullptr;
    Summaries::Table m_rows;
    int m_queryYear = 0, m_queryMonth = 0;
};
