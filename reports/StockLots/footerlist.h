#pragma once
// The workbook of a GSP list with a footer (the maintenance record's and the
// urging list's): row 1 the list's title, row 2 the column titles from
// column A, row 3 empty, the lines from row 4 (numbers as numbers, days as
// dates "yyyy-mm-dd", texts as text), and the footer text in its column of
// row max(12, lines + 5), so that a short list leaves the form's empty rows
// above the footer and a long one moves the footer down with one empty row
// between. Written as a new file "<name>-yyyymmddhhmmss.xlsx" in the
// documents folder.

#include "platform/variant.h"

#include <QList>
#include <QStringList>

namespace FooterList {

struct Sheet
{
    QString name;          // the file's name
    QString title;         // row 1
    QStringList titles;    // row 2, from column A
    QList<VariantList> lines;
    QList<int> dateColumns; // columns (from 1) written as days
    QString footer;        // "养护员："
    int footerColumn = 1;  // from 1
};

struct Cell
{
    int row = 0, column = 0; // from 1
    Variant value;
    bool day = false;
};

// The row of the footer for a list of `lines` lines.
int footerRow(int lines);
// Every cell written, in order.
QList<Cell> cells(const Sheet &sheet);
// Writes the workbook and returns its path. Throws WorkbookError.
QString write(const Sheet &sheet);

} // namespace FooterList
