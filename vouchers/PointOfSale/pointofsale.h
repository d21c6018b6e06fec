#pragma once
// The point of sale without widgets: the one row of its settings (table
// posset), the columns and line rules of a sale, its total, and the posting
// of a sale or a return through the voucher frame's posting engine (numbering,
// header, ledger rows, draft deletion and follow-up draft in one transaction).
#include "vouchers/frame/voucherlines.h"
#include "vouchers/frame/voucherposting.h"

#include <optional>

class Connection;
class Recordset;

namespace PointOfSale {

// The settings row (posset), every value as text.
struct Settings
{
    QString prefix;        // DjBm: the number prefix of the sales
    QString date;          // Dt: "yyyy-mm-dd"; empty: the sales take today
    QString warehouseCode; // CkBm
    QString warehouseName; // CkMC
    QString customer;      // DwMc
    QString handler;       // ZyMc (not read by the screen)
    QString payment;       // fkfs
    QString remark;        // bz
};

// The customer and the payment method of the sales when the settings name
// none; the settings form always writes them.
inline const QString DefaultCustomer = QStringLiteral("个人");
inline const QString DefaultPayment = QStringLiteral("现金");

// BaseCK holds a warehouse of exactly this code and name (both trimmed).
bool WarehouseExists(const QString &code, const QString &name);

// The settings row. A first row whose warehouse fails WarehouseExists (the
// warehouse was deleted or renamed) makes every row of posset go, in one
// transaction, and none is answered.
std::optional<Settings> loadSettings();

// Writes the first row of posset, or adds one when the table is empty.
void saveSettings(const Settings &s);

// The 38 columns of a sale's lines, in the order of the screen's grid
// (columns 1 to 38) and of the posted rows.
const QStringList &lineColumns();

// What the line writer follows: the discount taken off the amount, the
// batch and the approval number as the editor holds them, the expiry box
// written when it holds a date, a new line identity at every write.
const VoucherFrame::LineEditorSpec &lineSpec();

// Writes the entry into the set's current row (adding or changing a line).
void writeLine(Recordset &lines, const VoucherFrame::VoucherLines::GoodsLine &line);

// The expiry ("yyyy-mm-dd") of a batch of the goods as the entry shows it:
// that of the newest inbound row of the batch that carries one (a purchase,
// a sales return, an opening line above zero, a transfer in, a stocktake
// surplus, an assembly's or splitting's product, a closing's balance above
// zero), of any unit; empty when none carries one (the box then keeps its
// text).
QString batchExpiry(Connection &cn, const QString &goodsCode, const QString &goodsName, const QString &batch);

// The sum of hpje over the lines, times the doses when they are not 0.
double total(Recordset &lines, double doses);

// The amount paid covers the total, compared in cents.
bool paidCovers(double paid, double total);

enum class Kind { Sale, Return };

// The number prefix of a kind: the settings prefix for a sale, "XSTH" for a
// return.
QString prefixOf(Kind kind, const QString &salePrefix);

// The posting data of a sale ("销售", numbered with the settings prefix) or
// a return ("销售退货", "XSTH"): the header the screen writes, the checks
// (no line, incomplete lines for a sale, the month-end lock), the number
// taken inside the transaction, the follow-up draft of every posted line
// (outbound review or returned goods, no component started). Doses other
// than 0 multiply hpsl, shpsl and hpje of the rows posted (the prices stay).
VoucherFrame::VoucherTypeSpec spec(Kind kind, const QString &salePrefix, double doses = 0);

// The next number of the kind for the header date (empty: today).
QString nextNumber(Kind kind, const QString &salePrefix, const QString &date);

// The header boxes of a posting context.
enum HeaderBox { WarehouseBox = 2, HandlerBox = 3, CustomerBox = 4, PaymentBox = 5, RemarkBox = 6, PaidBox = 7 };

// What the screen shows in its header.
struct Header
{
    QString number, date;
    QString dateTime;      // the sale's date and time, "yyyy-mm-dd hh:mm:ss"
    QString warehouseCode; // from the settings
    QString warehouse, handler, customer, payment, remark;
    QString paid;
};

// The context of a posting, a hold or a close: the header, the lines, the
// unit's shared values (read from the hub).
VoucherFrame::PostingContext context(const VoucherFrame::VoucherTypeSpec &spec, const QString &djid,
                                     const Header &header, Recordset *lines);

} // namespace PointOfSale
