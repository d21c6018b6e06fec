#pragma once
// The personal calendar: appointments in folders of a tree, each with a day,
// a time, a subject, a text and optionally a reminder time; every change
// rebuilds today's reminder times (shared value 18).

#include "office/OfficeForm/treerecordform.h"

#include <QHash>

class CalendarPopup;
class ButtonCore;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class FrmPerDate : public TreeRecordForm
{
    Q_OBJECT
public:
    FrmPerDate();
    void start() override;

    void Add();
    void Modify();
    void Delete();

protected:
    void showRecord() override;

private:
    // The chosen record's fields as stored now (date, timer, title, heart,
    // checktag, warntimer); empty when it has gone.
    QHash<QString, QString> stored() const;
    // Checks 2 to 7 of adding and modifying; false after the message.
    bool checked();
    PairList values() const;
    QString kind() const;
    void showMonthView();
    void rebuildReminders();

    QLineEdit *m_date;
    QLineEdit *m_time;
    QLineEdit *m_title;
    QPlainTextEdit *m_text;
    QCheckBox *m_check;
    QComboBox *m_timer;
    // The fields of the record last shown, and its identity.
    QHash<QString, QString> m_shown;
    QString m_shownId;
    ButtonCore *m_cmdDate;
    CalendarPopup *m_calendar;
};
