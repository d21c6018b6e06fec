#pragma once
// TreeFileForm: the tree window that also prints its records (attendance,
// business cards): the tree on top, one box under it with Print and Close,
// and the edit frame with Add, Delete and Change. After loading, after the
// print preview closes and after a delete no record is current until one is
// chosen; an added or changed record becomes current.

#include "treerecordform.h"

#include <QStringList>

class ButtonCore;
class PrintHost;
class QLineEdit;

struct TreeFileSpec
{
    TreeRecordSpec records;
    QString printKey;
    QString title2;
    QStringList columnTitles;
    QString fields;
};

class TreeFileForm : public TreeRecordForm
{
    Q_OBJECT
public:
    TreeFileForm(const QString &formName, const QString &caption, int widthTwips, int heightTwips,
                 const TreeFileSpec &spec);

    // Reloads and enables printing when there are records.
    void refresh(int mode, const QString &id = QString());
    void Print();

protected:
    // Lays out the top part: the tree, box 0 with its label and underline,
    // Print and Close; and the edit frame with its three buttons.
    void layTop(int treeHeight, const QString &box0Name, const QString &box0Label);
    QWidget *editFrame(int top, int height);
    // The print header pairs.
    virtual QStringList printHeader() = 0;

    QLineEdit *m_box0 = nullptr;
    ButtonCore *m_cmdPrint = nullptr;
    ButtonCore *m_cmdAdd = nullptr;
    ButtonCore *m_cmdDel = nullptr;
    ButtonCore *m_cmdChange = nullptr;
    QLabel *m_box0Label = nullptr;

private:
    TreeFileSpec m_file;
    PrintHost *m_print;
    int m_width;
};
