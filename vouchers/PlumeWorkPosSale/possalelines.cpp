// Line entry of the point-of-sale screen: the three roads by which goods
// reach the entry panel (bar code, typed code or name, goods picker), the
// unit list and its switch, the batch and its expiry, the line checks, and
// writing, changing and deleting lines in the sale's set.
#include "possaleform.h"

#include "controls/PickText/picktext.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "common/stockbatch.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>

using namespace VoucherFrame;

namespace {

const QString Attention = QStringLiteral("请注意");
const QString NonDrug = QStringLiteral("非药品类");

} // namespace

void PosSaleForm::takeGoods(const QString &name, const mOften::BaseRecord &goods)
{
    m_goods = {};
    VoucherLines::keepGoods(m_goods, goods);
    m_price = goods.price;
    m_discount = goods.discount;
    m_salesUnit = goods.salesUnit;
    TxtDat[Goods]->setText(name);
}

void PosSaleForm::FillSaleUnits(const QString &conversion)
{
    // The text goes straight to the first unit (a text the box already
    // shows is not set again).
    QScopedValueRollback<bool> filling(m_filling, true);
    ComboDw->Clear();
    const QStringList units = VoucherLines::unitNames(conversion);
    for (const QString &u : units)
        ComboDw->AddItem(u);
    ComboDw->setText(units.value(0));
}

// What a goods road shows once the goods are known: the sales unit, one of
// them at the goods' price and discount, the first batch in stock (or the
// preset) and its expiry.
void PosSaleForm::showUnit(const QString &unit)
{
    QScopedValueRollback<bool> filling(m_filling, true);
    ComboDw->setText(unit);
}

void PosSaleForm::stepUnit(int by)
{
    if (vb::Trim(m_goods.conversion).isEmpty())
        return;
    const int to = m_unitPosition + by;
    if (to < 0 || to >= ComboDw->ListCount())
        return;
    m_unitPosition = to;
    ComboDw->setText(ComboDw->List(to)); // the switch follows the change of the text
}

// The unit shown changed (a stepping key, the list): quantity and price
// follow it through the voucher frame's unit switch.
void PosSaleForm::unitChanged()
{
    if (ComboDw->Text().isEmpty()) {
        Recordset *rs = lines();
        const QString unit = rs && !rs->Eof() && !rs->Bof() ? rs->value(QStringLiteral("hpdw")).toText() : QString();
        showUnit(!unit.isEmpty() ? unit : ComboDw->List(0));
    }
    int position = -1;
    for (int i = 0; i < ComboDw->ListCount(); ++i) {
        if (ComboDw->List(i) == ComboDw->Text()) {
            position = i;
            break;
        }
    }
    double quantity = vb::Val(TxtDat[Quantity]->text());
    double price = vb::Val(TxtDat[Price]->text());
    if (!VoucherLines::switchUnit(m_unitSwitch, m_lineId, m_goods.conversion, position, quantity, price))
        return;
    QScopedValueRollback<bool> filling(m_filling, true);
    TxtDat[Quantity]->setText(vb::formatNumber(quantity, QStringLiteral("0.00")));
    TxtDat[Price]->setText(vb::formatNumber(price, QStringLiteral("0.00")));
}

void PosSaleForm::fillBatches(const QString &preset)
{
    m_batchList.fill(ComboPh, m_goods.code, vb::Trim(TxtDat[Goods]->text()), preset);
}

// The expiry of the batch's newest inbound line that has one; a batch
// without one keeps the box's text.
void PosSaleForm::FindBatchExpiry(const QString &batch)
{
    const QString expiry = PointOfSale::batchExpiry(*ProcessConnection::get(), m_goods.code,
                                                    vb::Trim(TxtDat[Goods]->text()), vb::Trim(batch));
    if (!expiry.isEmpty())
        TxtDat[Expiry]->setText(expiry);
}

// The goods values a look-up found, shown as a new entry.
void PosSaleForm::showGoods(const QString &name, const mOften::BaseRecord &goods, const QString &batchPreset)
{
    QScopedValueRollback<bool> filling(m_filling, true);
    takeGoods(name, goods);
    FillSaleUnits(goods.extra);
    showUnit(m_salesUnit);
    TxtDat[Quantity]->setText(QStringLiteral("1"));
    TxtDat[Price]->setText(vb::generalNumberText(m_price));
    TxtDat[Discount]->setText(vb::generalNumberText(m_discount));
    fillBatches(batchPreset);
    m_unitPosition = 0;
    FindBatchExpiry(ComboPh->currentText());
}

// Road 1: a bar code. Goods found are added at once, through the line
// checks; an unknown code empties the entry and adds nothing.
void PosSaleForm::barcodeRoad()
{
    mOften::BaseRecord r;
    const QString name = mOften::FindGoodsByBarcode(vb::Trim(TxtDat[Barcode]->text()), r);
    showGoods(name, r, QString());
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        TxtDat[Barcode]->clear();
    }
    TxtDat[Barcode]->setFocus();
    AddSaleLine();
}

// Road 2: a typed goods code or name; not found, the goods picker with the
// text (its answer is road 3).
void PosSaleForm::goodsRoad(bool entered)
{
    m_tags[Goods] = QStringLiteral("0");
    const QString typed = vb::Trim(TxtDat[Goods]->text());
    mOften::BaseRecord r;
    const QString name = typed.isEmpty() ? QString()
                                         : mOften::ResolveBaseRecord(typed, QStringLiteral("hpbm"), QStringLiteral("hpmc"),
                                                                     QStringLiteral("BaseHP"), r);
    if (name.isEmpty()) {
        m_pick->ask(QString::fromLatin1(Pickers::Goods), QStringLiteral("hp~checkbox~") + typed);
        if (!isClosing()) {
            QScopedValueRollback<bool> filling(m_filling, true);
            TxtDat[Goods]->clear();
        }
        return;
    }
    // Left without Enter, the batch shown stays chosen when the goods hold it.
    showGoods(name, r, entered ? QString() : ComboPh->currentText());
    if (entered)
        ComboDw->setFocus();
}

// Road 3: the goods ticked in the picker, one line each, written without
// the line checks (posting checks the lines).
void PosSaleForm::AddPickedSaleGoods(const QString &ids)
{
    if (vb::Trim(ids).isEmpty() || !lines())
        return;
    for (const QString &id : ids.split(QLatin1Char('~'))) {
        mOften::BaseRecord r;
        const QString name = mOften::FindGoodsById(id, r);
        if (name.isEmpty())
            continue;
        showGoods(name, r, QString());
        if (selectedHasName())
            appendLine();
        WriteSaleLine();
        m_keepBatches = true;
        RefreshSale();
    }
}

VoucherLines::GoodsLine PosSaleForm::entry() const
{
    VoucherLines::GoodsLine l = m_goods;
    l.name = TxtDat[Goods]->text();
    l.quantity = TxtDat[Quantity]->text();
    l.price = TxtDat[Price]->text();
    l.unit = ComboDw->Text();
    l.batch = ComboPh->currentText();
    l.discount = TxtDat[Discount]->text();
    l.expiry = TxtDat[Expiry]->text();
    return l;
}

bool PosSaleForm::lineChecksPass()
{
    const auto refuse = [this](const char *message, QWidget *focus) {
        mOften::ShowMessageBox(QString::fromUtf8(message), 10, MsgStyle::OkOnly, Attention);
        if (!isClosing())
            focus->setFocus();
        return false;
    };
    if (vb::Trim(TxtDat[Goods]->text()).isEmpty())
        return false;
    // A quantity or price the line would store as 0 ("0.004") is none, and
    // so is a number the ledger cannot take; the price box refuses silently.
    const QString quantity = TxtDat[Quantity]->text(), price = TxtDat[Price]->text();
    if (VoucherLines::storedNumber(quantity) == 0 || !VoucherLines::isSoundText(quantity))
        return refuse("数量不正确，请检查！", TxtDat[Quantity]);
    if (VoucherLines::storedNumber(price) == 0 || !VoucherLines::isSoundText(price))
        return false;
    const double discount = vb::Val(vb::Trim(TxtDat[Discount]->text()));
    if (discount < 0 || discount > 100)
        return refuse("折扣必须在0到100之间,请重新输入", TxtDat[Discount]);
    if (!VoucherLines::isSound(VoucherLines::derive(quantity, price, m_goods.conversion, ComboDw->Text(), discount)))
        return refuse("数量不正确，请检查！", TxtDat[Quantity]);
    if (vb::Trim(ComboPh->currentText()).isEmpty() && vb::Trim(m_goods.category) != NonDrug)
        return refuse("请输入生产批号", ComboPh);
    return true;
}

void PosSaleForm::AddSaleLine()
{
    if (!lines() || !lineChecksPass())
        return;
    if (selectedHasName())
        appendLine();
    WriteSaleLine();
    m_keepBatches = true;
    RefreshSale();
}

void PosSaleForm::ModifySaleLine()
{
    if (!lines() || !lineChecksPass())
        return;
    WriteSaleLine();
    m_keepBatches = true;
    RefreshSale();
}

// A new line of the sale after the last, selected (the placeholder of an
// empty sale takes the first line itself).
void PosSaleForm::appendLine()
{
    Recordset *rs = lines();
    rs->AddNew();
    rs->setValue(QStringLiteral("djid"), m_djid);
    m_gridRow = rs->RecordCount();
}

// The entry into the selected line; a changed line takes a new identity.
void PosSaleForm::WriteSaleLine()
{
    Recordset *rs = lines();
    PointOfSale::writeLine(*rs, entry());
    rs->Update();
}

void PosSaleForm::DeleteSaleLine()
{
    Recordset *rs = lines();
    if (!rs || (rs->RecordCount() == 1 && !selectedHasName()))
        return;
    const int answer = mOften::ShowMessageBox(QStringLiteral("真的删除吗？"), 10, MsgStyle::YesNo | MsgStyle::Question,
                                              QStringLiteral("请确认"));
    if (isClosing() || !lines() || answer == MsgAnswer::No)
        return;
    rs->Delete();
    rs->MoveNext();
    if (rs->Eof())
        rs->MovePrevious();
    m_gridRow = qMax(1, m_gridRow - 1);
    RefreshSale();
}
