#pragma once
// What a voucher hands to the print control: its lines with the header
// texts, column titles, titles, foot rows and layout key of its PrintSpec,
// the values read when the user prints (the boxes, the partner's or the own
// company's licence and telephone, the total in capitals and in figures).
// No widgets: the form gives its boxes and lines, PrintHost prints.
#include "voucherspec.h"

#include "print/PrintPanel/printhost.h"

#include <functional>

class clsSuperData;

namespace VoucherFrame::VoucherPrint {

struct Source
{
    std::function<QString(int box)> box; // the text of txtdat(box)
    QString topUnit, topBatch;          // the top goods' unit and batch, as shown
    clsSuperData *lines = nullptr;      // the voucher's line set
    QString companyName;                // shared value CompanyName
    QString operatorName;               // shared value OperatorName
};

// The print request of a voucher by its type's PrintSpec.
PrintRequest request(const PrintSpec &spec, const Source &source);

// The total as the vouchers print it in figures: rounded to cents, ".00"
// after a whole number, otherwise its shortest text (150.5 prints 150.5).
QString totalInFigures(double total);

} // namespace VoucherFrame::VoucherPrint
