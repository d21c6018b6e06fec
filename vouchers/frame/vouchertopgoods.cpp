// The voucher form's top goods (the product assembled, the item split):
// their boxes and lists, look-ups, picker, unit change and the top row read
// back from a draft.
#include "voucherform.h"
#include "voucherformhelpers.h"

#include "formparts.h"

#include "controls/KVTbutton/kvtbutton.h"

#include "common/pickerrequest.h"
#include "common/recordlookup.h"
#include "common/stockbatch.h"

#include "core/PlumeSuperData/recordset.h"

#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace VoucherFrame {

// Needs m_spec.top set and the line edits in m_boxes created beforehand; only the labels, buttons
// and lists are made here. A box number below 0 in the spec means that the form does without that
// box.
void VoucherForm::buildTopGoods(QVBoxLayout *root)
{
    const TopGoodsSpec &t = *m_spec.top;
    auto *grid = new QGridLayout;
    // Registers the label as the companion of its box. With -1, as for the unit list, there is no
    // box to tie it to and the label is only placed in the grid.
    auto label = [this](const QString &text, int box) {
        auto *l = new QLabel(text, this);
        if (box >= 0)
            m_companion[box] = l;
        return l;
    };
    grid->addWidget(label(QStringLiteral("条形码:"), t.barcodeBox), 0, 0);
    grid->addWidget(m_boxes[t.barcodeBox], 0, 1);
    auto *pick = commandButton(this, t.buttonName, t.buttonCaption);
    // The goods box has the picker button as its companion in place of a label.
    m_companion[t.goodsBox] = pick;
    m_editButtons << pick;
    connect(pick, &ButtonCore::Click, this, [this] { pickTopGoods(); });
    grid->addWidget(pick, 0, 2);
    grid->addWidget(m_boxes[t.goodsBox], 0, 3);
    grid->addWidget(label(QStringLiteral("单 位:"), -1), 0, 4);
    m_topUnits = new QComboBox(this);
    m_topUnits->setObjectName(t.unitListName);
    m_topUnits->installEventFilter(this);
    // activated fires on a choice by the user and not on setCurrentIndex, so refilling the list in
    // takeTopGoods or readTopRow does not convert quantity and price.
    connect(m_topUnits, qOverload<int>(&QComboBox::activated), this, [this](int i) { topUnitChosen(i); });
    grid->addWidget(m_topUnits, 0, 5);
    grid->addWidget(label(QStringLiteral("数 量:"), t.quantityBox), 1, 0);
    grid->addWidget(m_boxes[t.quantityBox], 1, 1);
    grid->addWidget(label(QStringLiteral("单 价:"), t.priceBox), 1, 2);
    grid->addWidget(m_boxes[t.priceBox], 1, 3);
    grid->addWidget(label(QStringLiteral("生产批号:"), t.batchBox), 1, 4);
    // The batch is either a plain box or an editable list. m_topBatches is set only in the second
    // case, and the other methods test that pointer to know where the batch is kept.
    if (t.batchBox >= 0) {
        grid->addWidget(m_boxes[t.batchBox], 1, 5);
    } else {
        m_topBatches = new QComboBox(this);
        m_topBatches->setObjectName(t.batchListName);
        // Editable, so a batch that is not in the list can be typed; topLine reads the current
        // text and not the chosen item.
        m_topBatches->setEditable(true);
        m_topBatches->installEventFilter(this);
        grid->addWidget(m_topBatches, 1, 5);
    }
    if (t.expiryBox >= 0) {
        auto *cmdTime = commandButton(this, t.expiryButtonName, QStringLiteral("有效期(&Q)"));
        m_companion[t.expiryBox] = cmdTime;
        m_editButtons << cmdTime;
        connect(cmdTime, &ButtonCore::Click, this,
                [this] { toggleCalendar(MonthView1, m_spec.top->expiryBox, m_spec.top->expiryCalendarAt); });
        grid->addWidget(cmdTime, 2, 0);
        grid->addWidget(m_boxes[t.expiryBox], 2, 1);
    }
    root->addLayout(grid);
}

bool VoucherForm::isTopBox(int index) const
{
    // The negative check matters because absent boxes are -1 in the spec: with expiryBox at -1, an
    // index of -1 would otherwise count as a top box.
    if (!m_spec.top || index < 0)
        return false;
    const TopGoodsSpec &t = *m_spec.top;
    return index == t.barcodeBox || index == t.goodsBox || index == t.quantityBox || index == t.priceBox
           || index == t.batchBox || index == t.expiryBox;
}

// Starts from m_top, which holds what has no box of its own, such as code, conversion and
// producer, and overlays what the user sees and may have edited. The result is a copy, so m_top
// stays as it was.
VoucherLines::GoodsLine VoucherForm::topLine() const
{
    const TopGoodsSpec &t = *m_spec.top;
    VoucherLines::GoodsLine l = m_top;
    l.name = m_boxes[t.goodsBox]->text();
    l.quantity = m_boxes[t.quantityBox]->text();
    l.price = m_boxes[t.priceBox]->text();
    l.unit = m_topUnits->currentText();
    l.batch = m_topBatches ? m_topBatches->currentText() : m_boxes[t.batchBox]->text();
    l.expiry = t.expiryBox >= 0 ? m_boxes[t.expiryBox]->text() : QString();
    return l;
}

// Shared end of the picker, the look-up by name and the barcode scan. It replaces m_top as a whole
// so that nothing of the previous goods remains, and leaves quantity and price alone. The callers
// raise m_filling around it.
void VoucherForm::takeTopGoods(const QString &name, const mOften::BaseRecord &goods)
{
    const TopGoodsSpec &t = *m_spec.top;
    m_top = {};
    VoucherLines::keepGoods(m_top, goods);
    if (!t.keepsApproval)
        m_top.approvalNumber.clear();
    m_boxes[t.goodsBox]->setText(name);
    m_topUnits->clear();
    m_topUnits->addItems(VoucherLines::unitNames(goods.extra));
    // The first unit is preselected; an empty list gets -1, meaning no selection.
    m_topUnits->setCurrentIndex(m_topUnits->count() > 0 ? 0 : -1);
    if (m_topBatches)
        m_batchList.fill(m_topBatches, goods.code, vb::Trim(name), QString());
}

void VoucherForm::topGoodsPicked(const PickerAnswer &a)
{
    if (m_readOnly)
        return;
    // hpBm~HpMc~HpSubDw~HpDw~HpDj~HpZk~xsdw~HpGG~Hppzwh~Hpcd~Hpcxq~HpYsZl
    mOften::BaseRecord r;
    // The numbers follow the field order above, counted from 0: the name is field 1 and is passed
    // separately, and fields 4 to 6 are not used.
    r.code = a.field(0);
    r.extra = a.field(2);
    r.mainUnit = a.field(3);
    r.packSize = a.field(7);
    r.approvalNumber = a.field(8);
    r.manufacturer = a.field(9);
    r.urgingDays = vb::Val(a.field(10));
    r.acceptanceKind = a.field(11);
    m_filling = true;
    takeTopGoods(a.field(1), r);
    m_filling = false;
    m_boxes[m_spec.top->goodsBox]->setFocus();
    // Set after the text and the focus have changed, so the picked name counts as settled and
    // resolveTopGoods does not look it up again.
    m_tags[m_spec.top->goodsBox] = QStringLiteral("0");
}

void VoucherForm::pickTopGoods()
{
    QLineEdit *goods = m_boxes[m_spec.top->goodsBox];
    goods->setFocus();
    // The request is the picker tag and the typed text joined by a tilde: tag T and text " abc "
    // give "T~abc".
    m_pick->ask(m_spec.line.goodsPickerProgId, m_spec.top->pickerTag + QLatin1Char('~') + vb::Trim(goods->text()));
}

// Turns typed text into goods. It acts only while the tag of the box is "1", so settled or blank
// text is left alone. A hit by code or name is taken over at once; otherwise the picker opens with
// the text.
void VoucherForm::resolveTopGoods()
{
    QLineEdit *goods = m_boxes[m_spec.top->goodsBox];
    const int box = m_spec.top->goodsBox;
    if (m_readOnly || m_tags.value(box) != QStringLiteral("1") || vb::Trim(goods->text()).isEmpty())
        return;
    // Reset before the look-up, so a further call for the same text returns at once.
    m_tags[box] = QStringLiteral("0");
    mOften::BaseRecord r;
    const QString name = mOften::ResolveBaseRecord(vb::Trim(goods->text()), QStringLiteral("hpbm"),
                                                   QStringLiteral("hpmc"), QStringLiteral("BaseHP"), r);
    if (!name.isEmpty()) {
        m_filling = true;
        takeTopGoods(name, r);
        m_filling = false;
        return;
    }
    pickTopGoods();
    // The picker has received the typed text by now, so the box can be emptied. This is skipped
    // when the form is closing.
    if (!isClosing())
        goods->clear();
}

// Takes the goods of a scanned code, sets the quantity to 0 so that the previous one does not
// carry over, and empties the barcode box for the next scan.
void VoucherForm::topBarcodeEntered()
{
    const TopGoodsSpec &t = *m_spec.top;
    QLineEdit *barcode = m_boxes[t.barcodeBox];
    mOften::BaseRecord r;
    const QString name = mOften::FindGoodsByBarcode(barcode->text(), r);
    m_filling = true;
    takeTopGoods(name, r);
    m_boxes[t.quantityBox]->setText(QStringLiteral("0"));
    barcode->clear();
    m_filling = false;
    m_tags[t.goodsBox] = QStringLiteral("0");
    barcode->setFocus();
}

void VoucherForm::topBoxEnter(int index)
{
    const TopGoodsSpec &t = *m_spec.top;
    // By default Enter moves to the box with the next number. value() gives null where there is
    // none, and the focus then stays.
    QWidget *next = m_boxes.value(index + 1);
    if (index == t.barcodeBox && !m_readOnly && !trimmed(m_boxes[index]).isEmpty()) {
        topBarcodeEntered(); // the box keeps the focus for the next scan
        return;
    }
    if (index == t.barcodeBox) {
        m_tags[index] = QStringLiteral("0");
    } else if (index == t.goodsBox) {
        resolveTopGoods();
        // The unit list has no box number, so the step from the goods box to it must be named
        // here. A read-only form goes on to the next box instead.
        if (!m_readOnly)
            next = m_topUnits;
    } else if (index == t.priceBox && m_topBatches && !m_readOnly) {
        // Likewise for the batch list, which exists only when the spec has no batch box.
        next = m_topBatches;
    }
    // Checked again here because resolveTopGoods may have opened the picker in between.
    if (!isClosing() && next)
        next->setFocus();
}

// Converts quantity and price to the unit at this position in the list. switchUnit changes both
// numbers in place; when it returns false the boxes keep their text.
void VoucherForm::topUnitChosen(int position)
{
    if (m_readOnly)
        return;
    const TopGoodsSpec &t = *m_spec.top;
    double quantity = vb::Val(m_boxes[t.quantityBox]->text());
    double price = vb::Val(m_boxes[t.priceBox]->text());
    if (!VoucherLines::switchUnit(m_topSwitch, m_lineId, m_top.conversion, position, quantity, price))
        return;
    // Both are written back with two decimals, so 12.5 shows as 12.50.
    m_boxes[t.quantityBox]->setText(vb::formatNumber(quantity, QStringLiteral("0.00")));
    m_boxes[t.priceBox]->setText(vb::formatNumber(price, QStringLiteral("0.00")));
}

// Counterpart of topLine: rebuilds m_top and the boxes from the current row of lines(), so the
// recordset must stand on the top row. The goods are taken as stored, without a new look-up in the
// base table.
void VoucherForm::readTopRow()
{
    const TopGoodsSpec &t = *m_spec.top;
    Recordset &rs = *lines();
    auto v = [&rs](const char *c) { return rs.value(QString::fromLatin1(c)); };
    m_top = {};
    m_top.code = v("hpbm").toText();
    m_top.conversion = v("hpsubdw").toText();
    m_top.mainUnit = v("hpmaindw").toText();
    m_top.packSize = v("hpgg").toText();
    m_top.producer = v("hpcd").toText();
    m_top.category = v("hpyszl").toText();
    m_top.urgingDays = vb::Val(v("hpcxq").toText());
    if (t.keepsApproval)
        m_top.approvalNumber = v("hppzwh").toText();
    m_boxes[t.goodsBox]->setText(v("hpmc").toText());
    m_boxes[t.quantityBox]->setText(format3(v("hpsl")));
    m_boxes[t.priceBox]->setText(format3(v("hpdj")));
    m_topUnits->clear();
    m_topUnits->addItems(VoucherLines::unitNames(m_top.conversion));
    const int unit = m_topUnits->findText(v("hpdw").toText());
    // Selects the stored unit if the conversion text still yields it, else the first one. With two
    // units and no match, findText gives -1 and index 0 is chosen; an empty list stays at -1.
    m_topUnits->setCurrentIndex(unit >= 0 ? unit : (m_topUnits->count() > 0 ? 0 : -1));
    if (m_topBatches) {
        // The stored batch as the list's only item.
        m_topBatches->clear();
        m_topBatches->addItem(v("ph").toText());
        m_topBatches->setCurrentIndex(0);
    } else {
        m_boxes[t.batchBox]->setText(v("ph").toText());
    }
    if (t.expiryBox >= 0)
        m_boxes[t.expiryBox]->setText(dayOf(v("hpyxq")));
}

} // namespace VoucherFrame
