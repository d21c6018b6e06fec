#pragma once
// VoucherListForm: the one window of the voucher lists (docs/drafts.md).
// A list is this form with a VoucherListSpec:
//
//   void registerPlumeWORKCG()
//   {
//       registerForm<VoucherListForm>("PlumeWorkCG.clsWORKCG", VoucherList::draftBrowser());
//   }
//
// Controls (objectNames): HFlexDat (the list), ctDjLx (the type list),
// CmdSele, CmdPrint, CmdEdit, CmdClose, the frame FrameEdit with txtDat_0
// (number), txtDat_1 and txtDat_2 (dates, from the month views MonthViewRq1
// and MonthViewRq2 only), txtDat_3 (warehouses, from the picker only),
// txtDat_4 (handler), the date buttons (spec), cmdCk, cmdZy and OptionFk_0
// to OptionFk_2 (payment).
//
// The list is re-run on every filter change, on activation and on Bye
// (as the list's `VoucherListSpec` says), after the print preview; a re-run asked for while a
// broadcast is under way waits for its end, and several asked together run
// once. A re-run after which the table did not change reads nothing. A
// re-run that must read the table reads it as a job on a worker (a bar over
// the foot of the list shows it) and fills the list when the rows come;
// narrowing the rows held (a key typed) stays on the painting thread.

#include "drafts/VoucherListFrame/voucherlistquery.h"
#include "drafts/VoucherListFrame/voucherlistspec.h"
#include "core/PlumeMemory/componentform.h"

#include <QTimer>
#include <array>

class ButtonCore;
class CalendarPopup;
class FlexGrid;
class JobRunner;
class MemoClass;
class PickText;
class PrintHost;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class VoucherListHub;

class VoucherListForm : public ComponentForm
{
    Q_OBJECT
public:
    // A list on the suite's hub.
    explicit VoucherListForm(VoucherList::VoucherListSpec spec);
    // A list on an older hub object, with the index its Working was handed.
    VoucherListForm(VoucherList::VoucherListSpec spec, MemoClass *memo, int myIndex);
    ~VoucherListForm() override;

    void start() override;

    const VoucherList::VoucherListSpec &spec() const { return m_spec; }
    // The filter as the boxes hold it.
    VoucherList::Filter filter() const;
    const VoucherList::Rows &rows() const { return m_rows; }
    // The identity of the row chosen last.
    QString DjId() const { return m_djId; }
    // Re-runs the list now (what a scheduled re-run does): at once when the
    // rows held serve the filter, else once the job that reads them ends.
    void refreshNow();
    // The job that reads the list (busy() while one runs).
    JobRunner *jobs() const { return m_jobs; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void place();
    void scheduleRefresh();
    void showRows();
    void openChosen();
    void printList();
    void toggleFrame();
    void resolveHandler();
    void askWarehouses();
    void askHandler();
    void warehousesAnswered(const QString &answer);
    void handlerAnswered(const QString &answer);
    void markFocus(int box, bool focused);
    int boxOf(QObject *o) const;

    VoucherList::VoucherListSpec m_spec;
    VoucherListHub *m_hub = nullptr;
    VoucherList::Rows m_rows;
    JobRunner *m_jobs = nullptr;
    QString m_reading;   // the key of the read under way
    QTimer m_refresh;
    int m_heightTwips = 0;

    FlexGrid *HFlexDat = nullptr;
    PickText *ctDjLx = nullptr;
    ButtonCore *CmdSele = nullptr, *CmdPrint = nullptr, *CmdEdit = nullptr, *CmdClose = nullptr;
    ButtonCore *cmdFrom = nullptr, *cmdTo = nullptr, *cmdCk = nullptr, *cmdZy = nullptr;
    QLabel *lblType = nullptr, *lblNumber = nullptr;
    QFrame *FrameEdit = nullptr;
    QFrame *lin = nullptr;
    std::array<QLineEdit *, 5> txtDat{};
    std::array<QString, 5> m_tag{}; // the edit flags: "1" typed into, "0" after Enter or a fill
    std::array<QRadioButton *, 3> OptionFk{};
    CalendarPopup *MonthViewRq1 = nullptr, *MonthViewRq2 = nullptr;
    PrintHost *m_print = nullptr;
    QString m_djId;
    QString m_handlerCode;
};
