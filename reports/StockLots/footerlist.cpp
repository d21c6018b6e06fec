/*
 * Lays a list out as cells with fixed places and then writes them into a new workbook. cells()
 * decides position and content without touching a file, and write() chooses each cell's type.
 */
#include "footerlist.h"

#include "platform/workbook.h"

#include <QDate>
#include <QTimeZone>

namespace FooterList {

int footerRow(int lines)
{
    // Seven lines end in row 10 and leave the footer in row 12; eight end in row 11 and move it to
    // row 13.
    return std::max(12, lines + 5);
}

QList<Cell> cells(const Sheet &sheet)
{
    QList<Cell> out;
    out << Cell{1, 1, sheet.title, false};
    for (int c = 0; c < sheet.titles.size(); ++c)
        out << Cell{2, c + 1, sheet.titles.at(c), false};
    for (int i = 0; i < sheet.lines.size(); ++i) {
        const VariantList &line = sheet.lines.at(i);
        for (int c = 0; c < line.size(); ++c) {
            const Variant &v = line.at(c);
            // Empty values give no cell, but a numeric 0 does.
            if (v.isEmptyOrNull() || (!v.isNumeric() && v.toText().isEmpty()))
                continue;
            out << Cell{4 + i, c + 1, v, sheet.dateColumns.contains(c + 1)};
        }
    }
    out << Cell{footerRow(int(sheet.lines.size())), sheet.footerColumn, sheet.footer, false};
    return out;
}

QString write(const Sheet &sheet)
{
    Workbook book(WorkbookFiles::newExportPath(sheet.name));
    for (const Cell &c : cells(sheet)) {
        if (c.day) {
            // A day column whose text is no valid date falls through and is written as number or
            // text.
            const QDate day = QDate::fromString(c.value.toText().trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
            if (day.isValid()) {
                book.writeDate(c.row, c.column, QDateTime(day, QTime(0, 0), QTimeZone::utc()));
                continue;
            }
        }
        if (c.value.isNumeric())
            book.writeNumber(c.row, c.column, c.value.toNumber(), QStringLiteral("0.00"));
        else
            book.writeText(c.row, c.column, c.value.toText());
    }
    book.close();
    return book.path();
}

} // namespace FooterList
