#pragma once
// Meeting arrangements: meetings filed under categories of a tree, with
// title, place, time, participants and text.

#include "office/OfficeForm/officedata.h"
#include "office/OfficeForm/treerecordform.h"

class CalendarPopup;
class QLineEdit;
class QPlainTextEdit;

class FrmPubMeet : public TreeRecordForm
{
    Q_OBJECT
public:
    FrmPubMeet();
    void start() override;

    void Add();
    void Change();
    void Delete();

protected:
    void beforeTreeStart() override;
    void showRecord() override;

private:
    // The four one-line boxes (title, place, time, participants) trimmed.
    QStringList trimmedBoxes() const;
    QList<OfficeData::Match> fiveFields() const;

    QLineEdit *m_boxes[4];
    QPlainTextEdit *m_text;
    CalendarPopup *m_calendar;
};
