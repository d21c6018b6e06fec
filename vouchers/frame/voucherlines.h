#pragma once
// Goods lines of a voucher, without widgets: the values a line derives from
// the editor (rounding, base quantity and price), the unit list and the unit
// switch, the recent purchase prices, the line writer, the duplicate test.
#include "voucherspec.h"

#include <QSet>

#include <array>

class Recordset;
namespace mOften {
struct BaseRecord;
}

namespace VoucherFrame::VoucherLines {

// The 41 columns of the stock vouchers' lines in grid order; with
// `withDiscount` hpzk follows hpmaindw (42 columns).
QStringList stockLineColumns(bool withDiscount = false);

// The trimmed text's number when the text is one, else 0.
double numberOrZero(const QString &text);

// The refusals of a number the ledger cannot take, where the type has no
// message of its own for the box, and of a typed expiry that is no date.
inline const LineMessage QuantityWrong{QStringLiteral("数量不正确，请检查！"), 0, QStringLiteral("请注意")};
inline const LineMessage PriceWrong{QStringLiteral("单价不正确，请检查！"), 0, QStringLiteral("请注意")};
inline const LineMessage ExpiryWrong{QStringLiteral("有效期不正确，请重新输入！"), 0, QStringLiteral("请注意")};

// The number a line stores for a box's text: rounded to cents (0 when the
// text is no number), so "0.004" is 0 as the stored line will be.
double storedNumber(const QString &text);
// True when the text is blank or holds a number the ledger takes
// (mOften::IsSoundNumber): "1e308" and 201 digits are refused.
bool isSoundText(const QString &text);

// A number box's text when the box is left: the number in `pattern`
// ("0.000"), unless that would change what a line stores to the cent
// ("0.0049" shown "0.005" would store 0.01): then the text as typed.
QString shownNumber(const QString &text, const QString &pattern);

struct Amounts
{
    double hpsl = 0, hpdj = 0, hpje = 0, shpsl = 0, shpdj = 0;
};
// True when every amount of the line is one the ledger takes.
bool isSound(const Amounts &a);

// hpsl and hpdj rounded to cents; hpje from the unrounded texts less the
// discount in percent, then rounded; shpsl from the stored hpsl through the
// conversion text; shpdj hpsl × hpdj ÷ shpsl (the undiscounted price), or 0
// when shpsl is 0.
Amounts derive(const QString &quantityText, const QString &priceText, const QString &conversion,
               const QString &unit, double discount = 0);

// The unit names of a conversion text ("1箱=10盒=100支" → 箱, 盒, 支); the
// empty text gives none.
QStringList unitNames(const QString &conversion);
// The leading number of the conversion text's part at `position` (0 when
// the part has none or there is no such part).
double unitFactor(const QString &conversion, int position);

// The unit switch's memory: the factor of the unit last shown and the line
// it belongs to.
struct UnitSwitchState
{
    double factor = 0;
    QString lineId;
};

// Switches the quantity and price shown to the unit at `position`. Answers
// false (nothing changed) when the conversion text is empty, the position
// is not in the list, or the unit's part has no number (no division by 0).
bool switchUnit(UnitSwitchState &state, const QString &lineId, const QString &conversion, int position,
                double &quantity, double &price);

// The price per base unit of a purchase line: the number of the conversion
// part named `unit` times `price`, as a positive number; 0 when no part
// names the unit.
double priceInBaseUnit(const QString &conversion, const QString &unit, double price);

// The own unit's last five purchase prices of the goods, newest first, each
// per base unit of `conversion`, joined with "!".
QString recentPurchasePrices(const QString &code, const QString &name, const QString &conversion,
                             const QString &companyId);

// What the line editor holds for one line.
struct GoodsLine
{
    QString name, quantity, price, unit, batch, expiry, info, discount;
    // Kept goods fields.
    QString code, conversion, mainUnit, packSize, producer, approvalNumber, category, recentPrices;
    double urgingDays = 0;
};

// Takes a goods record's kept fields (code, conversion text, base unit,
// pack size, producer, approval number, category, urging days) into
// the line; its other fields stay.
void keepGoods(GoodsLine &line, const mOften::BaseRecord &goods);

// A new line identity (date without leading zeros) that no row of the set
// carries.
QString newLineId(Recordset &lines);

// The columns of a goods line, by place in a set of lines.
enum class LineColumn {
    Myid, Hpmc, Hpsl, Hpdj, Hpje, Hpzk, Hpbm, Hpsubdw, Hpmaindw, Hpdw, Shpsl, Shpdj,
    Ph, Hpxx, Hpcxq, Hpcd, Hpgg, Hpyszl, Hpyxq, Hppzwh, Hpcodebar, Count
};
struct LineColumns
{
    std::array<int, int(LineColumn::Count)> at{};
    int operator[](LineColumn c) const { return at[size_t(c)]; }
};
// The places of the goods line's columns in the set (FieldIndex: -1 for a
// column it lacks). They are found by name once per list of field names:
// a call compares the set's names with those last resolved (on this
// thread) and looks the places up again only when they differ.
const LineColumns &lineColumns(const Recordset &lines);

// Writes the editor into the set's current row (Part of Add and Change).
// `adding`: the row is new (the money vouchers' rule keeps a row's myid at
// Change).
void writeGoodsLine(Recordset &lines, const GoodsLine &line, const LineEditorSpec &spec, bool adding);

// True when a row of the set carries the code, name and batch; a current
// row without a goods name (the blank line) has no duplicates. The set
// returns to the row it was on.
bool isLineDuplicate(Recordset &lines, const QString &code, const QString &name, const QString &batch);

// Expiry text as typed: "2024.5" → "2024-05-01", "2024.5.3" → "2024-05-03",
// a date → "yyyy-mm-dd", anything else → "".
QString normaliseExpiry(const QString &typed);

} // namespace VoucherFrame::VoucherLines
