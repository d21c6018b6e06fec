#pragma once
// The state of one open print preview: the 17 layout settings, the document
// that the host handed over, the column lists, the pagination and the page
// geometry. The control makes one PrintState for each preview it opens (from
// its own SetInit); the preview, its two dialogs, the export and the layouts
// read and write that one. Nothing of it outlives the preview but the special
// paper size, which lasts for the process (PaperSizes).
//
// Lengths are twips unless a name says otherwise; the margins of the settings
// are whole millimetres, the margins of the page (Border*) twips at full size.

#include "common/printlayout.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class Recordset;

namespace PrintText {
inline const QString Portrait = QStringLiteral("竖向");
inline const QString Landscape = QStringLiteral("横向");
inline const QString A4 = QStringLiteral("A4");
inline const QString A3 = QStringLiteral("A3");
inline const QString Special = QStringLiteral("特殊纸");
inline const QString AlignTop = QStringLiteral("靠上对齐");
inline const QString AlignCentre = QStringLiteral("居中对齐");
inline const QString AlignBottom = QStringLiteral("靠下对齐");
inline const QString AlignLeft = QStringLiteral("靠左对齐");
inline const QString AlignRight = QStringLiteral("靠右对齐");
} // namespace PrintText

// Paper sizes in centimetres as the page setup shows them. The special paper
// size is used by every preview of the process; the page setup exchanges
// width and height of all three when the orientation changes.
struct PaperSizes
{
    double a4Width = 21, a4Height = 29.7;
    double a3Width = 29.7, a3Height = 42;
    double specialWidth = 21, specialHeight = 10;

    // The sizes of the process (changed only by a confirmed page setup).
    static PaperSizes &process();
};

// What the host handed over for the preview.
struct PrintDocument
{
    int tag = 1;                        // 1 portrait list, 2 landscape invoice, 3 list with foot texts, 4 two blocks
    std::shared_ptr<Recordset> records; // Tags 1 to 3
    QStringList header;                 // header pairs: label, value, …; even count
    QString title1;
    QString title2;
    QString name;                       // the operator printed in the foot (Tag 1) or closing block (Tag 2)
    QStringList foot1;
    QStringList foot2;
    // Tag 4: two blocks of texts, rows of columns, with their column titles.
    QStringList block1Titles;
    QList<QStringList> block1;
    QStringList block2Titles;
    QList<QStringList> block2;
};

struct PrintState
{
    // The 17 settings. While the preview is open its margins and cell
    // spacing live in the fields below (the page setup may give fractions);
    // settingsToSave() puts them back.
    PrintLayout settings;
    QString documentType;
    qint32 containerHandle = 0;

    // Margins of the page in twips at full size.
    int borderLeft = 850, borderRight = 850, borderTop = 850, borderBottom = 850;
    // Extra width and height of every cell, millimetres.
    double gridWidth = 0, gridHeight = 0;

    // Column lists. hostListField holds every column of the host, the printed
    // ones first and in print order; allTitles its titles in that order.
    QString hostListField;
    QStringList allTitles;
    QStringList selectedTitles;         // titles of the printed columns
    QStringList selectedFields;         // field names of the printed columns
    QStringList candidateColumns;       // "title~field" of each column not printed
    // Per column of the full list in display order (printed first): the
    // widest text found and its width.
    QList<int> columnWidths;
    QStringList columnTexts;
    // Tag 4: the widest text of each column of the two blocks.
    QList<int> block1Widths, block2Widths;
    QStringList block1Texts, block2Texts;

    // Pagination: pageBreaks[p] is the number of records on pages 1 to p;
    // an entry 1 of 0 asks the next drawing to paginate.
    int currentPage = 1;
    int pageCount = 1;
    QList<int> pageBreaks{0, 0};

    // The page picture at the current zoom.
    int pageWidth = 0;
    int pageHeight = 0;

    int selectedFieldCount() const { return int(selectedFields.size()); }
    // Asks the next drawing to paginate again, from page 1.
    void clearPageBreaks();
};

namespace PrintStateOps {

// The field names of a list "~a~b~" ("~~" and "" give none).
QStringList splitFieldList(const QString &listField);
QString joinFieldList(const QStringList &fields);

// Settings of a preview without a stored layout.
PrintLayout defaultSettings(const QString &orientation, const QString &hostListField);

// Prepares a new preview: a loaded layout (Large not 0) applies its field list
// (applySavedFieldList); otherwise the defaults. The margins follow the
// settings (mm to twips). Unless Tag is 4 and no layout is loaded, every host
// column is printed.
void preparePreview(PrintState &state, const QString &orientation, int tag);

// Applies the saved ListField against the host's columns: the saved fields the
// host offers are printed in their saved order, the others become candidates;
// a saved field the host no longer offers is dropped from ListField.
void applySavedFieldList(PrintState &state);

// Splits ListField again into selectedFields.
void refreshSelectedFields(PrintState &state);

// The page picture's size in twips for the paper kind, orientation and zoom;
// a zoom other than 200, 100, 75 and 50 keeps `previous`.
QSize sizePage(const QString &pageLx, const QString &selectH, int large, const PaperSizes &paper,
               QSize previous);
// Sets state.pageWidth and pageHeight for the state's settings at `large`.
void sizePage(PrintState &state, int large);

// Whole millimetres to twips and back, as the page setup converts margins.
int mmToTwips(double mm);
int twipsToWholeMm(int twips);

// The 17 settings that PrintSave carries: the state's settings with the
// margins of the page in whole millimetres and the cell spacing as it is
// (the store rounds it).
VariantList settingsToSave(const PrintState &state);

} // namespace PrintStateOps
