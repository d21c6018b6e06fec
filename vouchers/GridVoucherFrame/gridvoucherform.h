#pragma once
// The grid voucher form: one window for the vouchers whose lines are edited
// in the editable grid (docs/vouchers.md "The grid vouchers"), driven by a
// GridVoucherSpec. It opens a new voucher, a draft ("~" and its djid) or a
// posted voucher read-only ("不可修改", "~" and its djid); the grid edits the
// lines in a batch set of the voucher's rows; posting goes through the
// voucher frame's engine (VoucherPosting); closing in edit mode stores the
// lines as the draft.
//
// Controls by name: Frame1 (header), txtdat_0 number, txtdat_1 date,
// txtdat_2 handler, txtdat_3 remark, labeldw_0 … (labels and totals),
// cmdDate, MonthView1, CmdZy, Ima (the stamp of a posted voucher), Lin1,
// EditGrid1, Frame2 (foot), cmdAdd, cmdDel, CmdPrint, CmdSave, cmdClose,
// and the hidden print control datRSprint1 (PrintHost).
#include "gridvoucherspec.h"

#include "vouchers/frame/draftkeeper.h"
#include "vouchers/frame/voucherposting.h"

#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QVector>

namespace KVTbutton {
class Button;
}
class EditGrid;
class HoverFocus;
class PickerRequest;
class PrintHost;
struct PickerAnswer;
class QCalendarWidget;
class QFrame;
class QLabel;
class QLineEdit;

namespace GridVoucherFrame {

class GridVoucherForm : public ComponentForm
{
    Q_OBJECT
public:
    explicit GridVoucherForm(const GridVoucherSpec &spec);
    ~GridVoucherForm() override;

    void start() override;

    const GridVoucherSpec &spec() const { return m_spec; }
    QString djid() const { return m_djid; }
    bool isReadOnly() const { return m_readOnly; }
    bool isNewVoucher() const { return m_isNew; }
    QString handlerCode() const { return m_handlerCode; }
    // The voucher date written into djrq ("yyyy-mm-dd hh:mm:ss").
    QString voucherDate() const { return m_keptDateTime; }
    // The line set (nullptr once posted or closed).
    Recordset *lines() const;
    EditGrid *grid() const { return EditGrid1; }
    QLineEdit *box(int index) const { return m_boxes.value(index); }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void beginVoucher();
    void readHeaderFromLine();
    void setUpLineGrid();
    void showTotals();
    VoucherFrame::PostingContext context() const;

    void lineLeft(int &oldRow);
    void cellCommand(const Variant &key, const QString &field);
    void handlerPicked(const PickerAnswer &a);
    void linePicked(const PickerAnswer &a);
    void toggleCalendar();
    void dateChosen(const QDate &day);

    void post();
    void showRefusal(const VoucherFrame::Refusal &r);
    void print();
    // Writes the header into every line and stores them as the draft; the
    // line being edited is written first, accepted as it is. Throws
    // DataError when the write fails, everything left as it was.
    void storeDraft();

    GridVoucherSpec m_spec;
    QVector<QLineEdit *> m_boxes;
    QVector<QLabel *> m_labels;
    QFrame *Frame1 = nullptr, *Frame2 = nullptr, *Lin1 = nullptr;
    QLabel *Ima = nullptr;
    QCalendarWidget *MonthView1 = nullptr;
    EditGrid *EditGrid1 = nullptr;
    QList<KVTbutton::Button *> m_editButtons; // disabled in read-only mode
    PrintHost *m_print = nullptr;
    PickerRequest *m_pick = nullptr;
    HoverFocus *m_hover = nullptr;

    clsSuperData m_data;
    VoucherFrame::DraftKeeper *m_keeper = nullptr;
    QString m_djid;
    bool m_isNew = true;
    bool m_readOnly = false;
    bool m_acceptLines = false;  // closing: the line check accepts
    QString m_keptDateTime;
    QString m_handlerCode;
    QString m_pickerKey;
};

} // namespace GridVoucherFrame
