#pragma once
// frmWorkYJ ("月结"): the month-end window of the own unit. The user picks
// the end of the period, may review goods and money, and closes the period.
// The computations are the MonthEnd library's; the form gathers the date,
// shows the reviews (read jobs) and runs the closing (a write job behind a
// modal dialog, docs/jobs.md).

#include "monthend/MonthEnd/closingrun.h"
#include "core/PlumeMemory/componentform.h"

#include <memory>

class FlexGrid;
class JobRunner;
class QCalendarWidget;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace KVTbutton {
class Button;
}

class frmWorkYJ : public ComponentForm
{
    Q_OBJECT
public:
    frmWorkYJ();
    ~frmWorkYJ() override;
    void start() override;

    // The period's end as accepted by the last pick ("" before one).
    QString ClosingEndDate() const { return m_end; }
    QString ClosingBatchId() const { return m_batchId; }

protected:
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cmdDate2_Click();
    void MonthViewRq2_DateClick(const QDate &day);
    void cmdCheckwl_Click();
    void cmdCheckQl_Click();
    void cmdYj_Click();
    void HFlexDat1_RowColChange();
    void HFlexDat3_RowColChange();

    void runGoodsReview();
    void runMoneyReview();
    void showGoodsReview(const MonthEnd::DetailRows &first);
    void showMoneyReview(const MonthEnd::DetailRows &first);
    void showGoodsDetail(MonthEnd::DetailRows list);
    void showMoneyDetail(MonthEnd::DetailRows list);
    // True when the picked end is later than the unit's newest closing, read
    // now; otherwise shows the pick message.
    bool endStillOpen();
    // A date is entered (else says so) and the end is still open.
    bool reviewCanRun();
    void refusePick(const QString &last);
    void expand();
    QString netid();

    QFrame *Frame1;
    QPlainTextEdit *Text1;
    QLabel *LabelDw;
    KVTbutton::Button *cmdDate2, *cmdCheckwl, *cmdCheckQl, *cmdYj, *cmdClose;
    QLineEdit *txtDat_1;
    QFrame *Lin_1;
    QCalendarWidget *MonthViewRq2;
    FlexGrid *HFlexDat1, *HFlexDat2, *HFlexDat3, *HFlexDat4;
    // The reviews (with their first row's vouchers), another row's
    // vouchers, the closing run.
    JobRunner *m_reads, *m_details, *m_run;

    QString m_end;
    QString m_batchId;
    std::shared_ptr<const MonthEnd::GoodsFlowReview> m_goods;
    std::shared_ptr<const MonthEnd::MoneyFlowReview> m_money;
    QString m_partner;
};
