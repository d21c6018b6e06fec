/*
 * Turns the texts of the line editor into the values a voucher line stores and writes them into
 * the current row of a set of lines. Box texts become numbers through numberOrZero, derive makes
 * the amounts from them, and writeGoodsLine puts these into the places lineColumns finds by name.
 * The unit functions all split a conversion text at "=", each part being a number followed by a
 * unit name. The only state kept here between calls is the list of column places of each thread;
 * the memory of the unit switch belongs to the caller.
 */
#include "voucherlines.h"

#include "common/moften.h"
#include "common/recordlookup.h"
#include "common/stockbatch.h"
#include "common/vouchertypes.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/rowidentity.h"
#include "platform/vbhelpers.h"

namespace VoucherFrame::VoucherLines {

namespace {

// A conversion part's leading number and its unit name ("10盒" → 10, 盒).
int numberLength(const QString &part)
{
    // Counts the digits and points at the start: "10盒" gives 2, so mid(2) is the name. A part
    // without a number gives 0 and is all name.
    int n = 0;
    while (n < part.size() && (part.at(n).isDigit() || part.at(n) == QLatin1Char('.')))
        ++n;
    return n;
}

void setIfPresent(Recordset &rs, int column, const Variant &value)
{
    // A set of lines may lack the column, which FieldIndex reports as -1; its value is then
    // skipped.
    if (column >= 0)
        rs.setValue(column, value);
}

// The names of LineColumn's columns, in its order.
const char *const LineColumnNames[] = {"myid",     "hpmc", "hpsl", "hpdj",   "hpje",  "hpzk",   "hpbm",
                                       "hpsubdw",  "hpmaindw", "hpdw", "shpsl", "shpdj", "ph", "hpxx",
                                       "hpcxq",    "hpcd", "hpgg", "hpyszl", "hpyxq", "hppzwh", "hpcodebar"};
// Catches a column added on one side only. Two names in the wrong order still compile and would
// send values to each other's columns.
static_assert(std::size(LineColumnNames) == size_t(LineColumn::Count));

} // namespace

QStringList stockLineColumns(bool withDiscount)
{
    QStringList c = QStringLiteral("hpmc hpcd hpgg hpsl hpdw hpdj hpje djbm djrq ckmc zymc fkfs fkje bz djid myid ckbm "
                                   "zybm hpbm djlx dwmc dwbm netmc netid hpsubdw hpmaindw hpyxq hpcxq ph hpyszl "
                                   "hppzwh fjr hpcodebar shpsl shpdj hpxx unitid xkzh kmzc kmmc unit")
                        .split(QLatin1Char(' '));
    // The place is looked up by name, so it stays right when columns are added before hpmaindw.
    if (withDiscount)
        c.insert(c.indexOf(QStringLiteral("hpmaindw")) + 1, QStringLiteral("hpzk"));
    return c;
}

double numberOrZero(const QString &text)
{
    double value = 0;
    return vb::parseDisplayedNumber(text, &value) ? value : 0; // a text that is no number is 0
}

double storedNumber(const QString &text)
{
    return vb::roundHalfAway(numberOrZero(text), 2);
}

bool isSoundText(const QString &text)
{
    // A text that is no number is written as 0; a number too large to read
    // ("1" and 400 zeros) is refused as one too large to keep.
    const QString t = vb::Trim(text);
    double value = 0;
    if (!vb::IsNumeric(t))
        return true;
    return vb::parseDisplayedNumber(t, &value) && mOften::IsSoundNumber(value);
}

QString shownNumber(const QString &text, const QString &pattern)
{
    const QString shown = vb::formatNumber(numberOrZero(text), pattern);
    // Both texts are compared as a line would store them. A blank or unreadable text counts as 0
    // on both sides, so it comes back as zero in the pattern.
    return storedNumber(shown) == storedNumber(text) ? shown : vb::Trim(text);
}

bool isSound(const Amounts &a)
{
    for (double x : {a.hpsl, a.hpdj, a.hpje, a.shpsl, a.shpdj}) {
        if (!mOften::IsSoundNumber(x))
            return false;
    }
    return true;
}

// The amount is not the product of the stored numbers. Quantity 3 at price "1.234" stores hpdj
// 1.23 but hpje 3.70 (from 3.702), not 3.69; with a discount of 10 it is 3.3318, stored as 3.33.
Amounts derive(const QString &quantityText, const QString &priceText, const QString &conversion,
               const QString &unit, double discount)
{
    Amounts a;
    const double quantity = numberOrZero(quantityText);
    const double price = numberOrZero(priceText);
    a.hpsl = vb::roundHalfAway(quantity, 2);
    a.hpdj = vb::roundHalfAway(price, 2);
    a.hpje = vb::roundHalfAway(discount == 0 ? quantity * price : quantity * price * (100 - discount) / 100, 2);
    a.shpsl = mOften::ToBaseQuantity(vb::Trim(conversion), vb::Trim(unit), a.hpsl);
    // Spreads the stored value over the base quantity and is itself not rounded: hpsl 2 at hpdj 50
    // with shpsl 20 gives 5. The test keeps a unit that does not convert from dividing by 0.
    a.shpdj = a.shpsl != 0 ? a.hpsl * a.hpdj / a.shpsl : 0;
    return a;
}

QStringList unitNames(const QString &conversion)
{
    QStringList names;
    // Splitting an empty text would give one empty part, and so one unit without a name.
    if (vb::Trim(conversion).isEmpty())
        return names;
    // Empty parts are kept, so a place in this list is the same place in unitFactor, which splits
    // the text the same way.
    for (const QString &part : conversion.split(QLatin1Char('=')))
        names << part.mid(numberLength(part));
    return names;
}

double unitFactor(const QString &conversion, int position)
{
    const QStringList parts = conversion.split(QLatin1Char('='));
    if (position < 0 || position >= parts.size())
        return 0;
    return vb::Val(parts.at(position));
}

// The values are brought back by the factor last shown, then on to the new one. With
// "1箱=10盒=100支", 2 at price 50 and position 1 become 20 at 5 with factor 10 remembered; position 2
// then gives 20 × 100 ÷ 10 = 200 at 0.5.
bool switchUnit(UnitSwitchState &state, const QString &lineId, const QString &conversion, int position,
                double &quantity, double &price)
{
    // A state without a line takes this one and keeps its factor; only a change from one line to
    // another clears the factor. This happens even when the switch is refused below.
    if (state.lineId.isEmpty())
        state.lineId = lineId;
    if (state.lineId != lineId) {
        state.factor = 0;
        state.lineId = lineId;
    }
    // With no factor remembered, the values shown count as being in the unit whose number is 1.
    if (state.factor == 0)
        state.factor = 1;
    if (vb::Trim(conversion).isEmpty() || position < 0 || position >= unitNames(conversion).size())
        return false;
    const double factor = unitFactor(conversion, position);
    if (factor == 0)
        return false; // a unit without a number: nothing to convert by
    quantity = quantity * factor / state.factor;
    price = price / factor * state.factor;
    state.factor = factor;
    return true;
}

double priceInBaseUnit(const QString &conversion, const QString &unit, double price)
{
    for (const QString &part : conversion.split(QLatin1Char('='))) {
        // The name must match exactly, without trimming, and the first part that matches decides.
        // In "1箱=10盒" a price of 2 for 盒 gives 10 × 2 = 20.
        if (part.mid(numberLength(part)) == unit)
            return qAbs(vb::Val(part) * price);
    }
    return 0;
}

QString recentPurchasePrices(const QString &code, const QString &name, const QString &conversion,
                             const QString &companyId)
{
    QStringList prices;
    // Goods are matched by code and name together, within the one company. A row whose unit the
    // conversion text does not name still takes a place in the list, with the price 0.
    ProcessConnection::get()->forEachRow(
        QStringLiteral("SELECT hpdw, hpdj FROM warehouse WHERE djlx = ? AND unitid = ? AND hpbm = ? AND hpmc = ? "
                       "ORDER BY djrq DESC LIMIT 5"),
        {QString::fromUtf8(VoucherType::Purchase), companyId, code, name}, [&](const VariantList &row) {
            prices << vb::generalNumberText(priceInBaseUnit(conversion, row.at(0).toText(), row.at(1).toNumber()));
            return true;
        });
    return prices.join(QLatin1Char('!'));
}

void keepGoods(GoodsLine &line, const mOften::BaseRecord &goods)
{
    line.code = goods.code;
    // For goods the record's extra field is the conversion text; header look-ups read other things
    // from the same field.
    line.conversion = goods.extra;
    line.mainUnit = goods.mainUnit;
    line.packSize = goods.packSize;
    line.producer = goods.manufacturer;
    line.approvalNumber = goods.approvalNumber;
    line.category = goods.acceptanceKind;
    line.urgingDays = goods.urgingDays;
}

QString newLineId(Recordset &lines)
{
    QSet<QString> taken;
    const int id = lines.FieldIndex(QStringLiteral("myid"));
    // Reads by row number, so the set stays on its current row, which writeGoodsLine is about to
    // fill. Without a myid column the list of taken identities stays empty.
    for (int r = 0; id >= 0 && r < lines.RecordCount(); ++r)
        taken.insert(lines.valueAt(r, id).toText());
    return RowIdentity::next(taken, RowIdentity::DateForm::Unpadded);
}

const LineColumns &lineColumns(const Recordset &lines)
{
    struct Resolved
    {
        QStringList fields;
        LineColumns columns;
    };
    // The answer refers to this one object per thread, so a later call with other field names
    // changes it. A caller that keeps the places while other sets are asked for must copy them, as
    // writeGoodsLine does.
    thread_local Resolved last;
    const int count = lines.FieldCount();
    bool same = last.fields.size() == count;
    for (int c = 0; same && c < count; ++c)
        same = lines.FieldName(c) == last.fields.at(c);
    if (!same) {
        last.fields.clear();
        for (int c = 0; c < count; ++c)
            last.fields << lines.FieldName(c);
        // The index into LineColumnNames is also the LineColumn value, which is why the two must
        // keep the same order.
        for (size_t c = 0; c < last.columns.at.size(); ++c)
            last.columns.at[c] = lines.FieldIndex(QString::fromLatin1(LineColumnNames[c]));
    }
    return last.columns;
}

// Works on the current row and leaves Update to the caller. Columns the set lacks are skipped,
// apart from myid, which is set by name.
void writeGoodsLine(Recordset &rs, const GoodsLine &line, const LineEditorSpec &spec, bool adding)
{
    const RecordsetValueBatch oneChange(rs); // the grid is told of the line once
    using C = LineColumn;
    const LineColumns col = lineColumns(rs);
    // A row without an identity gets one whatever the rule says; otherwise a changed row keeps its
    // myid unless the rule asks for a new one at each write.
    if (spec.idRule == LineIdRule::NewOnEveryWrite || adding || vb::Trim(rs.value(QStringLiteral("myid")).toText()).isEmpty())
        rs.setValue(QStringLiteral("myid"), newLineId(rs));
    // Without a discount box any text left in the line's discount is ignored, and hpzk is not
    // touched.
    const double discount = spec.discountBox >= 0 ? vb::Val(vb::Trim(line.discount)) : 0;
    const Amounts a = derive(line.quantity, line.price, line.conversion, line.unit, discount);
    if (spec.discountBox >= 0)
        setIfPresent(rs, col[C::Hpzk], discount);
    setIfPresent(rs, col[C::Hpmc], vb::Trim(line.name));
    setIfPresent(rs, col[C::Hpsl], a.hpsl);
    setIfPresent(rs, col[C::Hpdj], a.hpdj);
    setIfPresent(rs, col[C::Hpje], a.hpje);
    setIfPresent(rs, col[C::Hpbm], vb::Trim(line.code));
    setIfPresent(rs, col[C::Hpsubdw], vb::Trim(line.conversion));
    setIfPresent(rs, col[C::Hpmaindw], vb::Trim(line.mainUnit));
    setIfPresent(rs, col[C::Hpdw], vb::Trim(line.unit));
    setIfPresent(rs, col[C::Shpsl], a.shpsl);
    setIfPresent(rs, col[C::Shpdj], a.shpdj);
    setIfPresent(rs, col[C::Ph], vb::Trim(line.batch));
    setIfPresent(rs, col[C::Hpxx], vb::Trim(line.info));
    setIfPresent(rs, col[C::Hpcxq], line.urgingDays);
    setIfPresent(rs, col[C::Hpcd], vb::Trim(line.producer));
    setIfPresent(rs, col[C::Hpgg], vb::Trim(line.packSize));
    setIfPresent(rs, col[C::Hpyszl], vb::Trim(line.category));
    if (spec.batch == BatchKind::StockList) {
        // The expiry and approval number come from the batch's inbound line.
        QString expiry, approval;
        mOften::GetBatchDetails(vb::Trim(line.code), vb::Trim(line.name), vb::Trim(line.batch), expiry, approval);
        // When the batch gives no expiry, both columns keep what the row already holds, the
        // approval number included.
        if (!expiry.isEmpty()) {
            setIfPresent(rs, col[C::Hpyxq], expiry);
            setIfPresent(rs, col[C::Hppzwh], approval);
        }
    } else {
        // A blank expiry and one that is no date both come back empty. The row then gets null or
        // keeps its old value, as the spec chooses.
        const QString expiry = normaliseExpiry(line.expiry);
        if (spec.expiry && !expiry.isEmpty())
            setIfPresent(rs, col[C::Hpyxq], expiry);
        else if (spec.expiry && spec.expiryNullWhenEmpty)
            setIfPresent(rs, col[C::Hpyxq], Variant::null());
        setIfPresent(rs, col[C::Hppzwh], vb::Trim(line.approvalNumber));
    }
    if (spec.storeRecentPrices)
        setIfPresent(rs, col[C::Hpcodebar], line.recentPrices);
}

bool isLineDuplicate(Recordset &lines, const QString &code, const QString &name, const QString &batch)
{
    if (lines.Eof() || lines.Bof() || vb::Trim(lines.value(QStringLiteral("hpmc")).toText()).isEmpty())
        return false;
    // The search moves the set, so the place is noted first. The current row is compared too: a
    // line that already carries these three values counts as a duplicate of itself.
    const int here = lines.AbsolutePosition();
    bool found = false;
    for (lines.MoveFirst(); !lines.Eof() && !found; lines.MoveNext())
        found = TextRule::same(lines.value(QStringLiteral("hpbm")).toText(), code)
                && TextRule::same(lines.value(QStringLiteral("hpmc")).toText(), name)
                && TextRule::same(lines.value(QStringLiteral("ph")).toText(), batch);
    lines.setAbsolutePosition(here);
    return found;
}

QString normaliseExpiry(const QString &typed)
{
    QString t = vb::Trim(typed);
    if (t.isEmpty())
        return t;
    // Two points stand for a full date and one for year and month, which gets the first day:
    // "2024.5" becomes "2024-5-01" before it is read. With any other count the text goes to IsDate
    // as typed.
    const int points = int(t.count(QLatin1Char('.')));
    if (points == 2)
        t.replace(QLatin1Char('.'), QLatin1Char('-'));
    else if (points == 1)
        t = t.replace(QLatin1Char('.'), QLatin1Char('-')) + QStringLiteral("-01");
    return vb::IsDate(t) ? vb::formatDate(vb::parseDate(t), QStringLiteral("yyyy-mm-dd")) : QString();
}

} // namespace VoucherFrame::VoucherLines
