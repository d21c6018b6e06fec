#pragma once
// The GSP record window: one form for the four quality records, driven by
// its RecordSpec. It opens a new record, a draft ("~" and its djid) or a
// posted record read-only ("不可修改", "~" and its djid); stores each line
// as it is added, changed, deleted or picked; stamps the header onto the
// draft when it closes (and before another record replaces it through
// Active); posts in one transaction; writes the record to a workbook.
//
// Controls by name: txtdat_0 … (boxes), the labels and buttons beside them
// (each Box's buttonName), Combo (the quality acceptance's category list),
// Label17 (the category written), ComboDW (unit list), HFlexDat (the lines),
// cmdSave, cmdPrint, CmdClose, CmdAdd, CmdDel, CmdChange, MonthView1 … (the
// calendars, in the order of their boxes), Ima (the read-only stamp).
#include "gsprecord.h"

#include "vouchers/frame/draftkeeper.h"

#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"

#include <QHash>
#include <QVector>

class HoverFocus;
class PickerRequest;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
namespace KVTbutton {
class Button;
}

namespace Gsp {

class GspRecordForm : public ComponentForm
{
    Q_OBJECT
public:
    explicit GspRecordForm(const RecordSpec &spec);
    ~GspRecordForm() override;

    void start() override;

    const RecordSpec &spec() const { return m_spec; }
    QString djid() const { return m_djid; }
    QString recordDate() const { return m_recordDate; }
    bool isReadOnly() const { return m_readOnly; }
    QLineEdit *box(int index) const { return m_boxes.value(index); }
    // The rows shown (nullptr once posted).
    Recordset *rows() const;
    // The workbook the last export wrote.
    QString lastExport() const { return m_lastExport; }

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override;
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QCalendarWidget *makeCalendar(int box);
    const Box *boxSpec(int index) const;
    Header header() const;
    LineInput lineInput() const;
    void setText(int index, const QString &text);

    // Opening.
    void beginRecord();
    void readHeader();
    void showRecordDate();
    void renumber();
    void openRows();
    void layoutGrid();
    void showLine();
    void fillUnitList(const QString &conversion, const QString &unit);
    bool isStoredLine() const;

    // Categories (quality acceptance).
    void setCategory(const QString &category);
    void categoryChosen();
    void applyCategory();
    int categoryCode() const;
    const Category *chosenCategory() const;

    // Boxes.
    void boxEdited(int index, const QString &text);
    void boxEnter(int index);
    void boxEnterReleased(int index);
    void boxLeft(int index);
    void resolve(int index);
    void takeGoods(const QString &name, const mOften::BaseRecord &goods, const QList<Default> &defaults,
                   bool chooseCategory);
    void pickFor(int index);
    void toggleCalendar(QCalendarWidget *calendar);
    void calendarChosen(QCalendarWidget *calendar, const QDate &day);

    // Lines.
    bool passes(const QList<Check> &checks);
    bool store();
    void addLine();
    void changeLine();
    void deleteLine();
    void addPickedGoods(const QString &ids);

    // Posting, closing, export.
    void post();
    void showRefusal(const VoucherFrame::Refusal &r);
    // Stamps the header onto the record's draft rows; throws DataError
    // when the write fails.
    void stampIfDraft();
    void exportRecord();
    void focusBox(int index);

    RecordSpec m_spec;
    VoucherFrame::VoucherTypeSpec m_posting;
    QVector<QLineEdit *> m_boxes;
    QHash<int, QWidget *> m_companion;
    QHash<int, QString> m_tags;
    QHash<QCalendarWidget *, int> m_calendarBox; // -1: the record date
    QList<QWidget *> m_editControls;             // disabled in read-only mode
    QComboBox *Combo = nullptr, *ComboDW = nullptr;
    QLabel *Label17 = nullptr, *Ima = nullptr;
    QTableWidget *HFlexDat = nullptr;
    KVTbutton::Button *cmdYxq = nullptr;
    HoverFocus *m_hover = nullptr;
    PickerRequest *m_pick = nullptr;
    clsSuperData m_data;
    VoucherFrame::DraftKeeper *m_keeper = nullptr;
    QString m_djid, m_recordDate, m_category, m_conversion, m_lastExport;
    bool m_readOnly = false;
    bool m_filling = false;
};

} // namespace Gsp
