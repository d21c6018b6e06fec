#pragma once
// Voucher numbers: the type's prefix, the day as yyyymmdd and the day's
// running count without leading zeros ("WLJH202306013"). The count is one
// more than the posted vouchers (distinct `djid` in `warehouse`) of the type
// that the own unit (the hub's CompanyId) dated that day; drafts and other
// units' vouchers do not count. A proposed number that is taken already (a
// gap left by a deletion, a typed number, a voucher numbered for another
// day) steps on to the next free one.
//
// A number is not reserved: the posting checks it again, inside its
// transaction, with IsVoucherNumberUsed.

#include <QString>

class clsSuperData;

namespace mOften {

// An empty voucher type gives an empty number without reading anything.
// The day is the date dateText holds (any date text the forms accept, a
// time part ignored), otherwise today.
QString GetNextVoucherNumber(const QString &prefix, const QString &voucherType, const QString &dateText);
// Transfers number their two types ("调拨调入", "调拨调出") together.
QString GetNextTransferNumber(const QString &prefix, const QString &dateText);

// True when a posted row of the own unit carries the number (surrounding
// blanks removed), whatever its type or date.
bool IsVoucherNumberUsed(const QString &number);

// The sum of `hpje` over every row of the data object's recordset (a row
// without an amount adds nothing). The recordset is left on its first row;
// an empty one is left alone and gives 0.
double SumLineAmounts(clsSuperData &data);

} // namespace mOften
