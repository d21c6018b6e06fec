#pragma once
// The GSP record files: a shared catalogue of the pharmacy's record files in
// folders of a tree, each a subject, a summary and the path of its file.

#include "office/OfficeForm/treerecordform.h"

class QLineEdit;

class FrmGSP : public TreeRecordForm
{
    Q_OBJECT
public:
    FrmGSP();
    void start() override;

    void Add();
    void Modify();
    void Delete();
    void Open();

    // The stored path as shown: the folder marker stands for the program
    // folder.
    static QString shownPath(const QString &stored);

protected:
    void showRecord() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Checks 2 to 4 of adding and modifying; false after the message.
    bool checked();

    QLineEdit *m_search;
    QLineEdit *m_box[3]; // subject, summary, path
};
