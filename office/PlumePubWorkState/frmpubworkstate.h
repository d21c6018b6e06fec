#pragma once
// Attendance records: one record per overtime, leave, late arrival or early
// departure of a member of staff, filed in a tree of categories.

#include "office/OfficeForm/treefileform.h"

class PickText;

class FrmPubWorkState : public TreeFileForm
{
    Q_OBJECT
public:
    FrmPubWorkState();
    void start() override;

    void Add();
    void Change();
    void Delete();

protected:
    void showRecord() override;
    QStringList printHeader() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The date checks of adding and changing; false after the message.
    bool datesChecked();
    void completeName();
    PairList values() const;

    QLineEdit *m_box[5];
    PickText *m_type;
    QString m_staffCode;
    bool m_nameMarked = false;
};
