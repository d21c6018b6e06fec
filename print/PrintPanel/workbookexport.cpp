/*
 * Turns a print state and its document into a stream of positioned cells, then writes that stream
 * to a workbook. forEachCell decides every position and kind and knows nothing of the file; write
 * only passes each cell to the matching Workbook call. Cells come in the order header, titles,
 * records.
 */
#include "workbookexport.h"

#include "layoutengine.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"
#include "platform/workbook.h"

namespace WorkbookExport {

void forEachCell(const PrintState &state, const PrintDocument &doc,
                 const std::function<void(const ExportCell &)> &cell,
                 const std::function<void(int)> &progress)
{
    auto text = [&](int row, int column, const QString &value) {
        ExportCell c;
        c.row = row;
        c.column = column;
        c.text = value;
        cell(c);
    };

    // Header pairs: pair k on row Int((k + 1) / 2), odd pairs in columns 1
    // and 2, even pairs in columns 5 and 6.
    const int pairs = int(doc.header.size()) / 2;
    // Pair 3 takes header entries 4 and 5 to row 2, columns 1 and 2; pair 4 takes entries 6 and 7
    // to columns 5 and 6 of that row. An unpaired last entry is left out.
    for (int k = 1; k <= pairs; ++k) {
        const int row = (k + 1) / 2;
        const int column = k % 2 == 1 ? 1 : 5;
        text(row, column, doc.header.value(2 * k - 2));
        text(row, column + 1, doc.header.value(2 * k - 1));
    }
    // Four pairs fill rows 1 and 2, the titles go on row 6 and the first record on row 7.
    const int titleRow = pairs + 2;
    for (int c = 0; c < state.selectedTitles.size(); ++c)
        text(titleRow, c + 1, state.selectedTitles[c]);

    const Recordset *rs = doc.records.get();
    // Without a recordset the export still has its header and titles.
    if (!rs)
        return;
    const int columns = state.selectedFieldCount();
    QList<int> fieldIndex(columns, -1), fieldType(columns, 0);
    for (int c = 0; c < columns; ++c) {
        // Field positions and types are looked up once here, not again for each record.
        fieldIndex[c] = rs->FieldIndex(state.selectedFields[c]);
        if (fieldIndex[c] >= 0)
            fieldType[c] = rs->FieldType(fieldIndex[c]);
    }
    const int records = rs->RecordCount();
    for (int i = 1; i <= records; ++i) {
        if (progress)
            progress(i);
        for (int c = 0; c < columns; ++c) {
            if (fieldIndex[c] < 0)
                continue; // a printed column the recordset lacks stays empty
            // Records count from 1 for progress and rows, but from 0 in the recordset.
            const Variant v = rs->valueAt(i - 1, fieldIndex[c]);
            if (v.isNull())
                continue;
            ExportCell out;
            out.row = titleRow + i;
            out.column = c + 1;
            // A date field whose value is no valid date falls through to the tests below.
            if (fieldType[c] == FieldType::Date && v.toDate().isValid()) {
                out.kind = ExportCell::Kind::Date;
                out.date = v.toDate();
            } else if (PageLayout::isNumericFieldType(fieldType[c])) {
                out.kind = ExportCell::Kind::Number;
                out.number = v.toNumber();
            } else {
                out.text = vb::Trim(v.toText());
            }
            cell(out);
        }
    }
}

QString write(const PrintState &state, const PrintDocument &doc, const std::function<void(int)> &progress)
{
    Workbook book(WorkbookFiles::newExportPath(state.documentType));
    forEachCell(state, doc, [&book](const ExportCell &c) {
        switch (c.kind) {
        case ExportCell::Kind::Text: book.writeText(c.row, c.column, c.text); break;
        case ExportCell::Kind::Number: book.writeNumber(c.row, c.column, c.number); break;
        case ExportCell::Kind::Date: book.writeDate(c.row, c.column, c.date); break;
        }
    }, progress);
    book.close();
    return book.path();
}

} // namespace WorkbookExport
