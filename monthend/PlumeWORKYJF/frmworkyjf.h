#pragma once
// frmWorkYjF ("反月结向导"): the reverse-closing wizard. Page one explains,
// page two lists the own unit's closings and deletes the rows of the chosen
// one (物流月结, 钱流月结 and 资产负债 of its moment) in one transaction (a
// write job behind a modal dialog, docs/jobs.md), then tells the network
// each deleted row.

#include "monthend/MonthEnd/closingrun.h"
#include "core/PlumeMemory/componentform.h"

class FlexGrid;
class JobRunner;
class QFrame;
class QLabel;
class QPlainTextEdit;
namespace KVTbutton {
class Button;
}

class frmWorkYjF : public ComponentForm
{
    Q_OBJECT
public:
    frmWorkYjF();
    ~frmWorkYjF() override;
    void start() override;

private:
    void cmdnext_Click();
    void cmdPrev_Click();
    void cmdDel_Click();
    void ListClosingDates();
    void showClosingDates();

    QFrame *Frame1, *Frame2;
    QPlainTextEdit *Text1, *Text2;
    FlexGrid *HFlexdat;
    QLabel *Image1;
    KVTbutton::Button *cmdPrev, *cmdnext, *cmdDel, *cmdOk;
    JobRunner *m_reads, *m_delete;
    QList<MonthEnd::ClosingEntry> m_closings;
};
