// The voucher form's goods line editor: showing the selected line, the
// unit, price and batch lists, the checks, and Add, Change and Delete.
#include "voucherform.h"
#include "voucherformhelpers.h"

#include "common/moften.h"
#include "common/recordlookup.h"
#include "common/stockbatch.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QLineEdit>

namespace VoucherFrame {

namespace {

// Moves a goods line between the recordset, m_goods and the editor's boxes. selectLine loads the
// record at m_gridRow; m_goods keeps the parts that have no box, such as the code and the unit
// conversion, and editorLine joins them with the box texts again. Add and Change check that joined
// line with lineRefusal before writing it, then call refresh. m_gridRow counts from 1, and the
// recordset's current record is the one that Change and Delete act on, so the two must stay in
// step. Types with line fields of their own branch off to separate methods.
const QString NonDrug = QStringLiteral("非药品类");

} // namespace

void VoucherForm::clearTags(const QString &value)
{
    for (int i = 0; i < m_boxes.size(); ++i)
        m_tags[i] = value;
}

// Makes the record at m_gridRow current and shows it in the editor. Nothing happens without a
// recordset or with no records in it.
void VoucherForm::selectLine()
{
    Recordset *rs = lines();
    if (!rs || rs->RecordCount() == 0)
        return;
    clearTags(QString());
    // The row is clamped to the records there are: with 3 lines, a m_gridRow of 5 goes to record 3
    // and 0 goes to record 1.
    rs->setAbsolutePosition(qBound(1, m_gridRow, rs->RecordCount()));
    if (!m_spec.line.fields.isEmpty()) {
        selectFieldLine();
        clearTags(QStringLiteral("0"));
        return;
    }
    const LineEditorSpec &ls = m_spec.line;
    using C = VoucherLines::LineColumn;
    const VoucherLines::LineColumns &col = VoucherLines::lineColumns(*rs);
    // A column the recordset lacks has index -1 and reads as an empty value, so a type may leave
    // columns out of its lines.
    auto v = [rs, &col](C c) { return col[c] >= 0 ? rs->value(col[c]) : Variant(); };
    // Tells the grid's row handler to ignore row changes until the boxes are filled.
    m_filling = true;
    // Emptied first, so that nothing of the line shown before survives in a member that is not
    // assigned below.
    m_goods = {};
    m_goods.conversion = v(C::Hpsubdw).toText();
    m_goods.mainUnit = v(C::Hpmaindw).toText();
    m_goods.code = v(C::Hpbm).toText();
    m_goods.producer = v(C::Hpcd).toText();
    m_goods.packSize = v(C::Hpgg).toText();
    m_goods.category = v(C::Hpyszl).toText();
    m_goods.approvalNumber = v(C::Hppzwh).toText();
    m_goods.urgingDays = vb::Val(v(C::Hpcxq).toText());
    m_goods.recentPrices = v(C::Hpcodebar).toText();
    m_lineId = v(C::Myid).toText();
    // Needs the line's own conversion, since the units to choose from are made out of it.
    fillUnitList(m_goods.conversion, v(C::Hpdw).toText());
    const QString name = v(C::Hpmc).toText();
    const QString price = format3(v(C::Hpdj));
    showText(m_boxes[ls.goodsBox], name);
    showText(m_boxes[ls.quantityBox], format3(v(C::Hpsl)));
    if (ComboDj) {
        if (!m_readOnly)
            fillPrices(m_goods.recentPrices, price);
        // Sets the line's own price even when it is empty. fillPrices shows the first recent price
        // in that case, and a line without a price must not seem to have one.
        ComboDj->setEditText(price);
    } else if (ls.price == PriceKind::TextBox) {
        showText(m_boxes[ls.priceBox], price);
    }
    if (ls.discountBox >= 0)
        showText(m_boxes[ls.discountBox], v(C::Hpzk).toText());
    if (ls.expiry)
        showText(m_boxes[ls.expiryBox], dayOf(v(C::Hpyxq)));
    if (ComboPh) {
        const QString batch = v(C::Ph).toText();
        if (m_readOnly) {
            // The line's batch only, no list to choose from.
            ComboPh->clear();
            ComboPh->setEditText(batch);
        } else if (vb::Trim(name).isEmpty()) {
            ComboPh->clear();
        } else if (!m_scannedBatches.isEmpty() && m_scannedBatches == batchKey()) {
            // The line a scan has just added: its list is the one built a moment ago.
            ComboPh->setEditText(batch);
        } else {
            fillBatches(batch);
        }
    } else {
        showText(m_boxes[ls.batchBox], v(C::Ph).toText());
    }
    showText(m_boxes[ls.infoBox], v(C::Hpxx).toText());
    m_filling = false;
    // The tags turn to 0 only once the boxes hold the line's texts; they were blank while these
    // were being filled.
    clearTags(QStringLiteral("0"));
}

void VoucherForm::fillUnitList(const QString &conversion, const QString &unit)
{
    // The list is built again only when its units change: the same units
    // give the same items, and the unit is chosen as after a new list.
    const QStringList units = VoucherLines::unitNames(conversion);
    bool same = ComboDW->count() == units.size();
    for (int i = 0; same && i < units.size(); ++i)
        same = ComboDW->itemText(i) == units.at(i);
    if (!same) {
        ComboDW->clear();
        ComboDW->addItems(units);
    }
    // A unit missing from the list falls back to the first one, and an empty list to no choice
    // (-1). lineOf repeats this rule and has to change with it.
    const int i = ComboDW->findText(unit);
    ComboDW->setCurrentIndex(i >= 0 ? i : (ComboDW->count() > 0 ? 0 : -1));
}

// Offers the recent prices, which are stored as one text with exclamation marks between them:
// "12.5!12" gives two items. The edit text is set last, after clear and addItems have had their
// effect on it: the price passed in if there is one, else the first item, else nothing.
void VoucherForm::fillPrices(const QString &prices, const QString &shown)
{
    if (!ComboDj)
        return;
    ComboDj->clear();
    if (!vb::Trim(prices).isEmpty())
        ComboDj->addItems(prices.split(QLatin1Char('!')));
    ComboDj->setEditText(!shown.isEmpty() ? shown : (ComboDj->count() > 0 ? ComboDj->itemText(0) : QString()));
}

void VoucherForm::fillBatches(const QString &batch)
{
    fillBatchesOf(m_boxes[m_spec.line.goodsBox]->text(), batch);
}

void VoucherForm::fillBatchesOf(const QString &goodsName, const QString &batch)
{
    // Types with a plain batch box have no list, so the call does nothing for them.
    if (ComboPh)
        m_batchList.fill(ComboPh, m_goods.code, vb::Trim(goodsName), batch);
}

QString VoucherForm::batchKey() const
{
    return batchKeyOf(m_boxes[m_spec.line.goodsBox]->text());
}

QString VoucherForm::batchKeyOf(const QString &goodsName) const
{
    // The line break keeps code and name apart: code A1 with name 2 and code A with name 12 would
    // otherwise give the same key.
    return m_goods.code + QLatin1Char('\n') + vb::Trim(goodsName);
}

// ---------------------------------------------------------------- line editor

VoucherLines::GoodsLine VoucherForm::editorLine() const
{
    const LineEditorSpec &ls = m_spec.line;
    // Starts from m_goods so that code, conversion, category and the other parts without a box
    // travel with the line.
    VoucherLines::GoodsLine l = m_goods;
    l.name = m_boxes[ls.goodsBox]->text();
    l.quantity = m_boxes[ls.quantityBox]->text();
    // The list comes first, then the price box; value gives null for an index outside the boxes,
    // so a type without a price gets an empty text.
    l.price = ComboDj ? ComboDj->currentText() : m_boxes.value(ls.priceBox) ? m_boxes[ls.priceBox]->text() : QString();
    l.unit = ComboDW->currentText();
    l.batch = ComboPh ? ComboPh->currentText() : m_boxes[ls.batchBox]->text();
    l.discount = ls.discountBox >= 0 ? m_boxes[ls.discountBox]->text() : QString();
    l.expiry = ls.expiry ? m_boxes[ls.expiryBox]->text() : QString();
    l.info = m_boxes[ls.infoBox]->text();
    return l;
}

VoucherForm::TakenGoods VoucherForm::takenGoods(const QString &name, const mOften::BaseRecord &goods, bool scanned) const
{
    const LineEditorSpec &ls = m_spec.line;
    // Each text as its box keeps it (no longer than the box takes).
    auto fit = [this](int box, const QString &text) { return text.left(m_boxes[box]->maxLength()); };
    TakenGoods t;
    t.name = fit(ls.goodsBox, name);
    t.conversion = goods.extra;
    t.unit = ls.showSalesUnit ? goods.salesUnit : goods.mainUnit;
    // An index outside m_boxes yields null, so these say whether the type has such a box at all.
    const bool priceBox = m_boxes.value(ls.priceBox), discountBox = m_boxes.value(ls.discountBox);
    if (ls.priceFromGoods) {
        if (priceBox)
            t.price = fit(ls.priceBox, vb::generalNumberText(goods.price));
        if (discountBox)
            t.discount = fit(ls.discountBox, vb::generalNumberText(goods.discount));
    }
    // Runs after the goods' own price is taken, so a price set for scans replaces it. With both in
    // the spec, a scan ends with priceAfterBarcode and a pick from the list with goods.price.
    if (scanned) {
        if (!ls.quantityAfterBarcode.isEmpty())
            t.quantity = fit(ls.quantityBox, ls.quantityAfterBarcode);
        if (!ls.priceAfterBarcode.isEmpty() && priceBox)
            t.price = fit(ls.priceBox, ls.priceAfterBarcode);
    }
    return t;
}

// Puts chosen or scanned goods into the editor without writing a line. All texts are worked out by
// takenGoods before a box changes, and lineOf predicts the outcome from the same values, so a
// change here usually needs one there.
void VoucherForm::takeGoods(const QString &name, const mOften::BaseRecord &goods, bool scanned)
{
    const LineEditorSpec &ls = m_spec.line;
    const TakenGoods t = takenGoods(name, goods, scanned);
    VoucherLines::keepGoods(m_goods, goods);
    m_boxes[ls.goodsBox]->setText(t.name);
    fillUnitList(t.conversion, t.unit);
    if (ComboDj) {
        m_goods.recentPrices =
            VoucherLines::recentPurchasePrices(goods.code, vb::Trim(name), goods.extra, shared(HubSys::CompanyId));
        fillPrices(m_goods.recentPrices, QString());
    }
    // A value left unset keeps what the box holds: goods picked by hand do not wipe a quantity
    // already typed.
    if (t.quantity)
        m_boxes[ls.quantityBox]->setText(*t.quantity);
    if (t.price)
        m_boxes[ls.priceBox]->setText(*t.price);
    if (t.discount)
        m_boxes[ls.discountBox]->setText(*t.discount);
}

VoucherLines::GoodsLine VoucherForm::lineOf(const TakenGoods &taken) const
{
    // What editorLine reads once takeGoods has filled the boxes: the unit
    // is the one fillUnitList chooses, the price the price box's.
    VoucherLines::GoodsLine l = editorLine();
    l.name = taken.name;
    const QStringList units = VoucherLines::unitNames(taken.conversion);
    const int unit = int(units.indexOf(taken.unit));
    // An unknown unit gives the first name, and an empty list gives an empty text, as currentText
    // does when nothing is chosen.
    l.unit = unit >= 0 ? units.at(unit) : units.value(0);
    if (taken.quantity)
        l.quantity = *taken.quantity;
    // With a price list the price stays the one editorLine read, since takeGoods writes t.price to
    // the box and not to the list.
    if (taken.price && !ComboDj)
        l.price = *taken.price;
    if (taken.discount)
        l.discount = *taken.discount;
    return l;
}

// Checks the editor's texts and, if they are refused, shows the message and moves the focus to the
// control at fault. The verdict itself comes from lineRefusal, which shows nothing and changes
// nothing.
bool VoucherForm::lineChecksPass(bool adding)
{
    const std::optional<LineRefusal> refusal = lineRefusal(editorLine(), adding);
    if (!refusal)
        return true;
    // A refusal may carry no text, as for a missing goods name; then only the focus moves.
    if (!refusal->message.text.isEmpty())
        mOften::ShowMessageBox(refusal->message.text, 10, refusal->message.style, refusal->message.title);
    // The form can start closing while the message is open, so the focus is set only if it has
    // not.
    if (!isClosing() && refusal->focus)
        refusal->focus->setFocus();
    return false;
}

std::optional<VoucherForm::LineRefusal> VoucherForm::lineRefusal(const VoucherLines::GoodsLine &l, bool adding) const
{
    const LineEditorSpec &ls = m_spec.line;
    using Refusal = std::optional<LineRefusal>;
    QWidget *priceWidget = ComboDj ? static_cast<QWidget *>(ComboDj) : m_boxes.value(ls.priceBox);
    QWidget *batchWidget = ComboPh ? static_cast<QWidget *>(ComboPh) : m_boxes.value(ls.batchBox);
    // A type may word a refusal differently for Change; where it does not, the message for Add
    // serves both.
    const LineMessage &batchMessage = !adding && !ls.batchMessageChange.text.isEmpty() ? ls.batchMessageChange : ls.batchMessage;
    const LineMessage &duplicateMessage =
        !adding && !ls.duplicateMessageChange.text.isEmpty() ? ls.duplicateMessageChange : ls.duplicateMessage;
    // Each text's number, read once.
    const double quantity = VoucherLines::storedNumber(l.quantity), price = VoucherLines::storedNumber(l.price);
    const bool quantitySound = VoucherLines::isSoundText(l.quantity), priceSound = VoucherLines::isSoundText(l.price);
    // Adding always uses checks; changing uses changeChecks unless that list is empty. The first
    // check to fail ends the loop, so their order in the spec decides which message the user sees.
    for (LineCheck c : adding || ls.changeChecks.isEmpty() ? ls.checks : ls.changeChecks) {
        switch (c) {
        case LineCheck::Goods:
            if (vb::Trim(l.name).isEmpty())
                return Refusal({{}, m_boxes[ls.goodsBox]});
            break;
        case LineCheck::Quantity:
            // A quantity the line would store as 0 ("0.004") is none.
            if (quantity == 0 || !quantitySound)
                return Refusal({ls.quantityMessage, m_boxes[ls.quantityBox]});
            break;
        case LineCheck::Price:
            if (price == 0 || !priceSound)
                return Refusal({ls.priceMessage, priceWidget});
            break;
        case LineCheck::Discount: {
            // A blank discount counts as 0 and passes; 0 and 100 themselves are allowed.
            const double discount = vb::Val(vb::Trim(l.discount));
            if (discount < 0 || discount > 100)
                return Refusal({ls.discountMessage, m_boxes.value(ls.discountBox)});
            break;
        }
        case LineCheck::QuantityAndPrice:
            // One message covers both numbers, and the focus goes to the quantity even when the
            // price is the one at fault.
            if (quantity == 0 || price == 0 || !quantitySound || !priceSound)
                return Refusal({ls.quantityMessage, m_boxes[ls.quantityBox]});
            break;
        case LineCheck::Batch:
            // Goods in the non-drug category may go without a batch. The category is read from
            // m_goods and not from l, so m_goods must already describe the goods being checked.
            if (vb::Trim(m_goods.category) != NonDrug && vb::Trim(l.batch).isEmpty())
                return Refusal({batchMessage, batchWidget});
            break;
        case LineCheck::Duplicate: {
            Recordset *rs = lines();
            const QString code = vb::Trim(l.code), name = vb::Trim(l.name), batch = vb::Trim(l.batch);
            // On Change the current record is itself among the lines. If its code, name and batch
            // are unchanged, the search would find that very record, so it is skipped;
            // alreadyPosted is still asked.
            const bool same = !adding && TextRule::same(rs->value(QStringLiteral("hpbm")).toText(), code)
                              && TextRule::same(rs->value(QStringLiteral("hpmc")).toText(), name)
                              && TextRule::same(rs->value(QStringLiteral("ph")).toText(), batch);
            if ((ls.alreadyPosted && ls.alreadyPosted(name, batch))
                || (!same && VoucherLines::isLineDuplicate(*rs, code, name, batch)))
                return Refusal({duplicateMessage, m_boxes[ls.goodsBox]});
            break;
        }
        case LineCheck::Conversion: {
            const VoucherLines::Amounts a = VoucherLines::derive(l.quantity, l.price, l.conversion, l.unit);
            // Refuses a quantity that is not 0 in the chosen unit but comes to 0 after conversion,
            // and points at the unit list.
            if (a.hpsl != 0 && a.shpsl == 0)
                return Refusal({ls.conversionMessage, ComboDW});
            break;
        }
        }
    }
    // Whatever the type checks, no number the ledger cannot take reaches a
    // line (a quantity or price of 201 digits, a product beyond 15 digits),
    // and a typed expiry is a date.
    const LineMessage quantityWrong = ls.quantityMessage.text.isEmpty() ? VoucherLines::QuantityWrong : ls.quantityMessage;
    if (!quantitySound)
        return Refusal({quantityWrong, m_boxes[ls.quantityBox]});
    if (!priceSound)
        return Refusal({ls.priceMessage.text.isEmpty() ? VoucherLines::PriceWrong : ls.priceMessage, priceWidget});
    // Each number can be sound while their product is not, so the derived amounts are tested as
    // well, with the discount included.
    if (!VoucherLines::isSound(VoucherLines::derive(l.quantity, l.price, l.conversion, l.unit,
                                                    VoucherLines::numberOrZero(l.discount))))
        return Refusal({quantityWrong, m_boxes[ls.quantityBox]});
    // A blank expiry passes; only a text that cannot be turned into a date is refused.
    if (ls.expiry && !vb::Trim(l.expiry).isEmpty() && VoucherLines::normaliseExpiry(l.expiry).isEmpty())
        return Refusal({VoucherLines::ExpiryWrong, m_boxes[ls.expiryBox]});
    return std::nullopt;
}

void VoucherForm::addLine()
{
    if (!m_spec.line.fields.isEmpty()) {
        addFieldLine();
        return;
    }
    HandlerGuard guard(this);
    // The checks come last because they may open a message, which must not happen on a read-only
    // form or without lines.
    if (!guard || m_readOnly || !lines() || !lineChecksPass(true))
        return;
    appendLine(editorLine());
}

// Writes the line into the current record if its key column is blank, else into a new one. It
// makes no checks itself, so the caller must have made them, and lines() must not be null.
void VoucherForm::appendLine(const VoucherLines::GoodsLine &line)
{
    Recordset *rs = lines();
    if (vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty()) {
        // The line is written into the blank one.
        VoucherLines::writeGoodsLine(*rs, line, m_spec.line, true);
        rs->Update();
    } else {
        rs->AddNew();
        // A new record carries no voucher id yet; the line has to get m_djid before Update stores
        // it.
        rs->setValue(QStringLiteral("djid"), m_djid);
        VoucherLines::writeGoodsLine(*rs, line, m_spec.line, true);
        rs->Update();
        // Points at the line just added: with three lines before, the count is 4 and selectLine
        // will go to the fourth.
        m_gridRow = rs->RecordCount();
    }
    refresh();
    m_boxes[m_spec.line.goodsBox]->setFocus();
}

void VoucherForm::changeLine()
{
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    if (!m_spec.line.fields.isEmpty()) {
        changeFieldLine();
        return;
    }
    if (!lineChecksPass(false))
        return;
    // Overwrites the current record, the one selectLine moved to. The last argument marks a change
    // and not a new line; under KeepOnChange the line must come out with the same myid.
    VoucherLines::writeGoodsLine(*lines(), editorLine(), m_spec.line, false);
    lines()->Update();
    refresh();
    m_boxes[m_spec.line.goodsBox]->setFocus();
}

void VoucherForm::deleteLine()
{
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    Recordset *rs = lines();
    // When the only record is the blank one there is nothing to delete, so no question is asked
    // and only the focus moves.
    const bool onlyBlank = rs->RecordCount() == 1 && vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty();
    if (!onlyBlank) {
        const QString question = QStringLiteral("真的删除吗？"), title = m_spec.line.deleteTitle;
        const int style = MsgStyle::YesNo | MsgStyle::Question;
        const int answer = m_spec.line.plainDeleteQuestion ? MsgBox(question, style, title)
                                                           : mOften::ShowMessageBox(question, 10, style, title);
        // The question runs while the form stays alive to other events. If the form is closing or
        // the lines have gone by then, rs must not be used any more.
        if (isClosing() || !lines())
            return;
        // Any answer other than No deletes the line.
        if (answer != MsgAnswer::No) {
            rs->Delete();
            // Leaves the deleted record for the next one, or for the one before if it was the
            // last, so that the recordset does not rest past its end.
            rs->MoveNext();
            if (rs->Eof())
                rs->MovePrevious();
            // The selection moves up one row: deleting row 3 selects row 2, and deleting row 1
            // stays at 1.
            m_gridRow = qMax(1, m_gridRow - 1);
            refresh();
        }
    }
    if (QLineEdit *key = m_boxes.value(keyBox()))
        key->setFocus();
}

// The box of the line's key column: the goods box, or the key field's.
int VoucherForm::keyBox() const
{
    for (const HeaderField &f : m_spec.line.fields) {
        if (f.column == m_spec.line.keyColumn)
            return f.box;
    }
    // Reached by goods types, whose fields list is empty, and by field types where no field has
    // the key column.
    return m_spec.line.goodsBox;
}

// Converts the quantity and price in the editor when the user picks another unit. switchUnit
// replaces both numbers in place, using the line's id and conversion; if it returns false the
// boxes stay as they are. The record itself changes only with Add or Change.
void VoucherForm::unitChosen(int position)
{
    if (m_readOnly)
        return;
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *priceBox = ComboDj ? ComboDj->lineEdit() : m_boxes.value(ls.priceBox);
    double quantity = vb::Val(m_boxes[ls.quantityBox]->text());
    // Without a price control 0 goes in and the converted price is dropped.
    double price = priceBox ? vb::Val(priceBox->text()) : 0.0;
    if (!VoucherLines::switchUnit(m_unitSwitch, m_lineId, m_goods.conversion, position, quantity, price))
        return;
    m_boxes[ls.quantityBox]->setText(vb::formatNumber(quantity, ls.unitSwitchFormat));
    if (priceBox)
        priceBox->setText(vb::formatNumber(price, ls.unitSwitchFormat));
}

} // namespace VoucherFrame
