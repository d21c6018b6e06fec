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

const QString NonDrug = QStringLiteral("非药品类");

} // namespace

void VoucherForm::clearTags(const QString &value)
{
    for (int i = 0; i < m_boxes.size(); ++i)
        m_tags[i] = value;
}

void VoucherForm::selectLine()
{
    Recordset *rs = lines();
    if (!rs || rs->RecordCount() == 0)
        return;
    clearTags(QString());
    rs->setAbsolutePosition(qBound(1, m_gridRow, rs->RecordCount()));
    if (!m_spec.line.fields.isEmpty()) {
        selectFieldLine();
        clearTags(QStringLiteral("0"));
        return;
    }
    const LineEditorSpec &ls = m_spec.line;
    using C = VoucherLines::LineColumn;
    const VoucherLines::LineColumns &col = VoucherLines::lineColumns(*rs);
    auto v = [rs, &col](C c) { return col[c] >= 0 ? rs->value(col[c]) : Variant(); };
    m_filling = true;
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
    fillUnitList(m_goods.conversion, v(C::Hpdw).toText());
    const QString name = v(C::Hpmc).toText();
    const QString price = format3(v(C::Hpdj));
    showText(m_boxes[ls.goodsBox], name);
    showText(m_boxes[ls.quantityBox], format3(v(C::Hpsl)));
    if (ComboDj) {
        if (!m_readOnly)
            fillPrices(m_goods.recentPrices, price);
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
    const int i = ComboDW->findText(unit);
    ComboDW->setCurrentIndex(i >= 0 ? i : (ComboDW->count() > 0 ? 0 : -1));
}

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
    if (ComboPh)
        m_batchList.fill(ComboPh, m_goods.code, vb::Trim(m_boxes[m_spec.line.goodsBox]->text()), batch);
}

QString VoucherForm::batchKey() const
{
    return m_goods.code + QLatin1Char('\n') + vb::Trim(m_boxes[m_spec.line.goodsBox]->text());
}

// ---------------------------------------------------------------- line editor

VoucherLines::GoodsLine VoucherForm::editorLine() const
{
    const LineEditorSpec &ls = m_spec.line;
    VoucherLines::GoodsLine l = m_goods;
    l.name = m_boxes[ls.goodsBox]->text();
    l.quantity = m_boxes[ls.quantityBox]->text();
    l.price = ComboDj ? ComboDj->currentText() : m_boxes.value(ls.priceBox) ? m_boxes[ls.priceBox]->text() : QString();
    l.unit = ComboDW->currentText();
    l.batch = ComboPh ? ComboPh->currentText() : m_boxes[ls.batchBox]->text();
    l.discount = ls.discountBox >= 0 ? m_boxes[ls.discountBox]->text() : QString();
    l.expiry = ls.expiry ? m_boxes[ls.expiryBox]->text() : QString();
    l.info = m_boxes[ls.infoBox]->text();
    return l;
}

void VoucherForm::takeGoods(const QString &name, const mOften::BaseRecord &goods)
{
    const LineEditorSpec &ls = m_spec.line;
    VoucherLines::keepGoods(m_goods, goods);
    m_boxes[ls.goodsBox]->setText(name);
    fillUnitList(goods.extra, ls.showSalesUnit ? goods.salesUnit : goods.mainUnit);
    if (ComboDj) {
        m_goods.recentPrices =
            VoucherLines::recentPurchasePrices(goods.code, vb::Trim(name), goods.extra, shared(HubSys::CompanyId));
        fillPrices(m_goods.recentPrices, QString());
    }
    if (ls.priceFromGoods) {
        if (m_boxes.value(ls.priceBox))
            m_boxes[ls.priceBox]->setText(vb::generalNumberText(goods.price));
        if (m_boxes.value(ls.discountBox))
            m_boxes[ls.discountBox]->setText(vb::generalNumberText(goods.discount));
    }
}

bool VoucherForm::lineChecksPass(bool adding)
{
    const LineEditorSpec &ls = m_spec.line;
    const VoucherLines::GoodsLine l = editorLine();
    auto refuse = [this](const LineMessage &m, QWidget *focus) {
        if (!m.text.isEmpty())
            mOften::ShowMessageBox(m.text, 10, m.style, m.title);
        if (!isClosing() && focus)
            focus->setFocus();
        return false;
    };
    QWidget *priceWidget = ComboDj ? static_cast<QWidget *>(ComboDj) : m_boxes.value(ls.priceBox);
    QWidget *batchWidget = ComboPh ? static_cast<QWidget *>(ComboPh) : m_boxes.value(ls.batchBox);
    const LineMessage &batchMessage = !adding && !ls.batchMessageChange.text.isEmpty() ? ls.batchMessageChange : ls.batchMessage;
    const LineMessage &duplicateMessage =
        !adding && !ls.duplicateMessageChange.text.isEmpty() ? ls.duplicateMessageChange : ls.duplicateMessage;
    for (LineCheck c : adding || ls.changeChecks.isEmpty() ? ls.checks : ls.changeChecks) {
        switch (c) {
        case LineCheck::Goods:
            if (vb::Trim(l.name).isEmpty())
                return refuse({}, m_boxes[ls.goodsBox]);
            break;
        case LineCheck::Quantity:
            // A quantity the line would store as 0 ("0.004") is none.
            if (VoucherLines::storedNumber(l.quantity) == 0 || !VoucherLines::isSoundText(l.quantity))
                return refuse(ls.quantityMessage, m_boxes[ls.quantityBox]);
            break;
        case LineCheck::Price:
            if (VoucherLines::storedNumber(l.price) == 0 || !VoucherLines::isSoundText(l.price))
                return refuse(ls.priceMessage, priceWidget);
            break;
        case LineCheck::Discount: {
            const double discount = vb::Val(vb::Trim(l.discount));
            if (discount < 0 || discount > 100)
                return refuse(ls.discountMessage, m_boxes.value(ls.discountBox));
            break;
        }
        case LineCheck::QuantityAndPrice:
            if (VoucherLines::storedNumber(l.quantity) == 0 || VoucherLines::storedNumber(l.price) == 0
                || !VoucherLines::isSoundText(l.quantity) || !VoucherLines::isSoundText(l.price))
                return refuse(ls.quantityMessage, m_boxes[ls.quantityBox]);
            break;
        case LineCheck::Batch:
            if (vb::Trim(m_goods.category) != NonDrug && vb::Trim(l.batch).isEmpty())
                return refuse(batchMessage, batchWidget);
            break;
        case LineCheck::Duplicate: {
            Recordset *rs = lines();
            const QString code = vb::Trim(l.code), name = vb::Trim(l.name), batch = vb::Trim(l.batch);
            const bool same = !adding && TextRule::same(rs->value(QStringLiteral("hpbm")).toText(), code)
                              && TextRule::same(rs->value(QStringLiteral("hpmc")).toText(), name)
                              && TextRule::same(rs->value(QStringLiteral("ph")).toText(), batch);
            if ((ls.alreadyPosted && ls.alreadyPosted(name, batch))
                || (!same && VoucherLines::isLineDuplicate(*rs, code, name, batch)))
                return refuse(duplicateMessage, m_boxes[ls.goodsBox]);
            break;
        }
        case LineCheck::Conversion: {
            const VoucherLines::Amounts a = VoucherLines::derive(l.quantity, l.price, l.conversion, l.unit);
            if (a.hpsl != 0 && a.shpsl == 0)
                return refuse(ls.conversionMessage, ComboDW);
            break;
        }
        }
    }
    // Whatever the type checks, no number the ledger cannot take reaches a
    // line (a quantity or price of 201 digits, a product beyond 15 digits),
    // and a typed expiry is a date.
    const LineMessage quantityWrong = ls.quantityMessage.text.isEmpty() ? VoucherLines::QuantityWrong : ls.quantityMessage;
    if (!VoucherLines::isSoundText(l.quantity))
        return refuse(quantityWrong, m_boxes[ls.quantityBox]);
    if (!VoucherLines::isSoundText(l.price))
        return refuse(ls.priceMessage.text.isEmpty() ? VoucherLines::PriceWrong : ls.priceMessage, priceWidget);
    if (!VoucherLines::isSound(VoucherLines::derive(l.quantity, l.price, l.conversion, l.unit,
                                                    VoucherLines::numberOrZero(l.discount))))
        return refuse(quantityWrong, m_boxes[ls.quantityBox]);
    if (ls.expiry && !vb::Trim(l.expiry).isEmpty() && VoucherLines::normaliseExpiry(l.expiry).isEmpty())
        return refuse(VoucherLines::ExpiryWrong, m_boxes[ls.expiryBox]);
    return true;
}

void VoucherForm::addLine()
{
    if (!m_spec.line.fields.isEmpty()) {
        addFieldLine();
        return;
    }
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    Recordset *rs = lines();
    if (vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty()) {
        // Add's checks and texts, then the line is written into the blank one.
        if (!lineChecksPass(true))
            return;
        VoucherLines::writeGoodsLine(*rs, editorLine(), m_spec.line, true);
        rs->Update();
    } else {
        if (!lineChecksPass(true))
            return;
        rs->AddNew();
        rs->setValue(QStringLiteral("djid"), m_djid);
        VoucherLines::writeGoodsLine(*rs, editorLine(), m_spec.line, true);
        rs->Update();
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
    const bool onlyBlank = rs->RecordCount() == 1 && vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty();
    if (!onlyBlank) {
        const QString question = QStringLiteral("真的删除吗？"), title = m_spec.line.deleteTitle;
        const int style = MsgStyle::YesNo | MsgStyle::Question;
        const int answer = m_spec.line.plainDeleteQuestion ? MsgBox(question, style, title)
                                                           : mOften::ShowMessageBox(question, 10, style, title);
        if (isClosing() || !lines())
            return;
        if (answer != MsgAnswer::No) {
            rs->Delete();
            rs->MoveNext();
            if (rs->Eof())
                rs->MovePrevious();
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
    return m_spec.line.goodsBox;
}

void VoucherForm::unitChosen(int position)
{
    if (m_readOnly)
        return;
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *priceBox = ComboDj ? ComboDj->lineEdit() : m_boxes.value(ls.priceBox);
    double quantity = vb::Val(m_boxes[ls.quantityBox]->text());
    double price = priceBox ? vb::Val(priceBox->text()) : 0.0;
    if (!VoucherLines::switchUnit(m_unitSwitch, m_lineId, m_goods.conversion, position, quantity, price))
        return;
    m_boxes[ls.quantityBox]->setText(vb::formatNumber(quantity, ls.unitSwitchFormat));
    if (priceBox)
        priceBox->setText(vb::formatNumber(price, ls.unitSwitchFormat));
}

} // namespace VoucherFrame
