#pragma once
// clsEdit: the definition of one column of the editable grid. Definition i
// of the grid's column list describes grid column i, which shows field i - 1
// of the recordset.

#include <QObject>
#include <QStringList>
#include <memory>

class clsEdit : public QObject
{
    Q_OBJECT
public:
    // The values of iTypes and iStyle.
    enum Type : qint16 { TypeText = 0, TypeUnsigned = 1, TypeSigned = 2, TypeDate = 3, TypeLongText = 4 };
    enum Style : qint16 { StyleText = 0, StyleButton = 1, StyleList = 2, StyleCheck = 3 };

    explicit clsEdit(QObject *parent = nullptr) : QObject(parent) {}

    // The recordset field (compared with field names and KeyFieldName
    // without regard to case).
    QString sFieldName;
    // The header caption.
    QString sFieldShowName;
    // False: no editor is shown in the column.
    bool bEdit = true;
    // Kept for the host; the grid never reads it.
    bool bCheck = false;
    // Characters that may not be typed in the column.
    QString bCheckChar;
    qint16 iTypes = TypeText;
    qint16 iStyle = StyleText;
    // Width in twips; 0 hides the column and the arrow keys skip it.
    qint32 lColWidth = 2000;
    // The list's entries (style 2); the texts for a ticked and a cleared
    // box (style 3, items 1 and 2).
    QStringList Records;
    // The editor refuses typing (picker columns).
    bool iLocked = false;
    // The field's value in the first record made for an empty recordset.
    QString DefaultText;
    // The check box's caption (style 3); equal to Records item 1.
    QString Caption;
};

// The grid's column list: the host and the grid share the definitions.
using EditCollection = QList<std::shared_ptr<clsEdit>>;
