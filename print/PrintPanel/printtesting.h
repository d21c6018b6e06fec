#pragma once
// Tests print to a PDF file: the printer dialog answered without showing.

#include "frmprint.h"

#include <QPrinter>
#include <QString>

// Prints the chosen pages (0, 0: all) to a PDF file instead of showing the
// printer dialog.
inline void printToPdf(const QString &path, int from = 0, int to = 0)
{
    FrmPrint::setPrintDialog([=](QPrinter &printer, int, int, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        return true;
    });
}
