#pragma once
// The preview's export to a workbook: the header pairs at the top, two to a
// row, the column titles under them and one row per record with the printed
// columns in print order. Numbers are written as numbers ("#,##0.00"),
// dates as dates (shown "yyyy-mm-dd"), other values as trimmed text.

#include "printstate.h"

#include <QDateTime>
#include <functional>

struct ExportCell
{
    enum class Kind { Text, Number, Date };
    int row = 0;      // from 1
    int column = 0;   // from 1
    Kind kind = Kind::Text;
    QString text;
    double number = 0;
    QDateTime date;
};

namespace WorkbookExport {

// Every cell of the export in order. `progress` is told the number of each
// record before its cells (1..record count).
void forEachCell(const PrintState &state, const PrintDocument &doc,
                 const std::function<void(const ExportCell &)> &cell,
                 const std::function<void(int record)> &progress = {});

// Writes the export to a new workbook "<document type>-yyyymmddhhmmss.xlsx"
// in the documents folder and returns its path. Throws WorkbookError when
// it cannot be written (and DataError when the recordset fails).
QString write(const PrintState &state, const PrintDocument &doc,
              const std::function<void(int record)> &progress = {});

} // namespace WorkbookExport
