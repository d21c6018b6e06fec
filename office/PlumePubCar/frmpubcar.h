#pragma once
// The vehicle use log: one record per use of a company vehicle, listed in a
// grid, edited in a ruled panel of boxes below it, completed through the
// vehicle and staff pickers and printed as a usage report.

#include "common/moften.h"
#include "office/OfficeForm/officeform.h"
#include "core/PlumeSuperData/clssuperdata.h"

class ButtonCore;
class CalendarPopup;
class FlexGrid;
class PrintHost;
class QLineEdit;

class FrmPubCar : public OfficeForm
{
    Q_OBJECT
public:
    FrmPubCar();
    void start() override;

    // Lists the rows of the filter again and fills the boxes.
    void List();
    void Add();
    void Change();
    void Delete();
    void Print();

    QLineEdit *box(int i) const { return m_box[i]; }

protected:
    void onClosing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RowFill();
    bool onlyPlaceholder();
    // Positions the rows on the grid's row; false when there is none.
    bool currentRow();
    // The date checks 2 to 4 of adding and changing; false after the message.
    bool datesChecked();
    bool duplicate(const QString &ownId);
    PairList values() const;
    void complete(int i);
    void showCalendar(int i);

    clsSuperData m_data;
    QString m_filter;
    FlexGrid *m_grid;
    QLineEdit *m_box[13];
    QString m_mark[13];
    ButtonCore *m_cmdPrint;
    CalendarPopup *m_calendars[2];
    PrintHost *m_print;
};
