#pragma once
// The expiry urging list ("药品催销表"): the own company's batches with an
// expiry date whose urge date (expiry less the urge lead) has come and that
// hold stock, computed when the window opens and again when the warehouse
// picker ("仓库(&K)", tag "ck") chooses a warehouse of the own network; a
// warehouse of another network is refused with "<name>不是本公司的仓库". The
// list exports to a workbook.
//
// The list is read by a job on a worker (a bar at the foot of the window
// while it runs); a warehouse picked meanwhile starts it again, closing the
// window drops it.

#include "reports/StockLots/gsplists.h"

#include "core/PlumeMemory/componentform.h"

#include <memory>

class FlexGrid;
class JobRunner;
class PickerRequest;
class Recordset;
class QLineEdit;
namespace KVTbutton {
class Button;
}

class frmZj_CS : public ComponentForm
{
    Q_OBJECT
public:
    frmZj_CS();
    ~frmZj_CS() override;
    void start() override;

    QList<GspLists::UrgingLine> lines() const { return m_lines; }
    JobRunner *jobs() const { return m_jobs; }

private:
    void compute();   // starts the list's job
    // `start` of the list: binds the rows (made of m_lines when none are
    // given), placeholder, export.
    void showLines(std::shared_ptr<Recordset> rows = nullptr);
    void cmdPrint_Click();

    FlexGrid *HFlexDat = nullptr;
    QLineEdit *TxtDat3 = nullptr;
    KVTbutton::Button *cmdck = nullptr;
    KVTbutton::Button *cmdPrint = nullptr;
    KVTbutton::Button *CmdClose = nullptr;
    PickerRequest *m_pick = nullptr;
    JobRunner *m_jobs = nullptr;
    QList<GspLists::UrgingLine> m_lines;
};

void registerPlumeZJCS();
