// The voucher form's look-ups and pickers: a scanned bar code, typed goods
// and header text resolved against the base data, the pickers asked when
// the text finds nothing, and their answers taken into the boxes.
#include "voucherform.h"
#include "voucherformhelpers.h"

#include "common/moften.h"
#include "common/pickerrequest.h"
#include "common/recordlookup.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QComboBox>
#include <QLineEdit>

namespace VoucherFrame {

// Looks the scanned code up and, where the type adds on scan, adds the line at once. There are two
// ways: the straight one builds the line without filling the goods boxes and appends it; the other
// fills the boxes and calls addLine, which says what is missing.
void VoucherForm::barcodeEntered()
{
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *barcode = m_boxes[ls.barcodeBox];
    const QString code = barcode->text();
    // An empty box is no scan; the tag is cleared so that nothing stays marked for look-up.
    if (vb::Trim(code).isEmpty()) {
        m_tags[ls.barcodeBox] = QStringLiteral("0");
        return;
    }
    // The scan's look-ups (the goods, the closing, the batches, the batch's
    // details) read the ledger as one.
    ReadScope read(*ProcessConnection::get());
    mOften::BaseRecord r;
    const QString name = mOften::FindGoodsByBarcode(code, r);
    const bool adds = ls.addOnScan && !name.isEmpty();
    // A line the scan adds is then shown from the set, which sets every box
    // the goods would set (where the price is a box), so the goods go
    // straight into the line and the boxes are filled once. A refused line
    // shows the goods in the boxes, as a scan that adds nothing does.
    std::optional<HandlerGuard> guard;
    // The guard is asked for only when each condition of the straight way holds, and it may still
    // be denied, so it is tested again before use.
    if (adds && !ComboDj && ls.price == PriceKind::TextBox && !m_readOnly && lines())
        guard.emplace(this); // Add's guard
    const bool straight = guard && *guard;
    const TakenGoods taken = takenGoods(name, r, true);
    // m_filling is on while code and not the user sets the boxes. Each way out of such a stretch
    // has to switch it off again.
    m_filling = true;
    if (straight)
        VoucherLines::keepGoods(m_goods, r);
    else
        takeGoods(name, r, true);
    if (ComboPh)
        fillBatchesOf(taken.name, QString());
    std::optional<VoucherLines::GoodsLine> line;
    if (straight) {
        line = lineOf(taken);
        // A refused line falls back to the other way: the boxes are filled after all, and the
        // empty `line` sends the code below to addLine.
        if (lineRefusal(*line, true)) {
            takeGoods(name, r, true);
            line.reset();
        }
    }
    barcode->clear();
    m_filling = false;
    // resolveGoods works only on the tag "1", so the goods just found are not looked up a second
    // time.
    m_tags[ls.goodsBox] = QStringLiteral("0");
    barcode->setFocus();
    if (adds) {
        // With every check; refused, the focus is on the box to complete.
        m_scannedBatches = batchKeyOf(taken.name);
        if (line) {
            appendLine(*line);
        } else {
            read.end(); // the refusal is said in a message box
            // This is Add's guard, so it is given back before addLine runs.
            guard.reset();
            addLine();
        }
        m_scannedBatches.clear();
    }
}

// Resolves typed goods text once. A hit fills the boxes; a miss opens the picker with the text
// typed.
void VoucherForm::resolveGoods()
{
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *goods = m_boxes[ls.goodsBox];
    if (m_readOnly || m_tags.value(ls.goodsBox) != QStringLiteral("1") || vb::Trim(goods->text()).isEmpty())
        return;
    // Cleared before the look-up, so a second call while the picker is being asked finds nothing
    // to do.
    m_tags[ls.goodsBox] = QStringLiteral("0");
    mOften::BaseRecord r;
    const QString name = mOften::ResolveBaseRecord(vb::Trim(goods->text()), QStringLiteral("hpbm"),
                                                   QStringLiteral("hpmc"), QStringLiteral("BaseHP"), r);
    m_filling = true;
    if (!name.isEmpty()) {
        takeGoods(name, r);
        if (ls.priceFromGoods)
            m_boxes[ls.quantityBox]->setText(QStringLiteral("1"));
        if (ComboPh)
            fillBatches(QString());
        m_filling = false;
        return;
    }
    m_filling = false;
    pickGoods();
    // pickGoods reads the box for its request, so the text is cleared only afterwards, and not
    // when the form has begun to close meanwhile.
    if (!isClosing())
        goods->clear();
}

void VoucherForm::pickGoods()
{
    const LineEditorSpec &ls = m_spec.line;
    QLineEdit *goods = m_boxes[ls.goodsBox];
    goods->setFocus();
    // The request is "hp~", the mode, "~" and the typed text. Both values go in with one arg call,
    // so a "%1" typed by the user is not taken for a place to fill.
    m_pick->ask(ls.goodsPickerProgId, QStringLiteral("hp~%1~%2").arg(ls.goodsPickerMode, vb::Trim(goods->text())));
}

void VoucherForm::goodsPicked(const QString &ids)
{
    if (m_readOnly)
        return;
    addPickedGoods(ids);
    const LineEditorSpec &ls = m_spec.line;
    m_boxes[ls.focusQuantityAfterPick ? ls.quantityBox : ls.goodsBox]->setFocus();
    // Cleared last, since filling the boxes and moving the focus come before it; the picked goods
    // need no look-up.
    m_tags[ls.goodsBox] = QStringLiteral("0");
}

// Adds one line of quantity 1 for each picked id; the ids come joined with "~". The boxes are used
// as the workplace for each line in turn, and the grid is refreshed once at the end.
void VoucherForm::addPickedGoods(const QString &ids)
{
    const LineEditorSpec &ls = m_spec.line;
    // Runs before the ids are looked at, so an empty answer clears the boxes too. With
    // pickKeepsPrice the bar code and price boxes keep their text.
    for (int i = ls.barcodeBox; i <= ls.infoBox && i < m_boxes.size(); ++i) {
        if (!ls.pickKeepsPrice || (i != ls.barcodeBox && i != ls.priceBox))
            m_boxes[i]->clear();
    }
    Recordset *rs = lines();
    if (vb::Trim(ids).isEmpty() || !rs)
        return;
    rs->MoveFirst();
    // The row of the first line to be added: 1 when the set holds only the blank line, else one
    // past the end, so 4 after three lines.
    m_gridRow = vb::Trim(rs->value(ls.keyColumn).toText()).isEmpty() ? 1 : rs->RecordCount() + 1;
    for (const QString &id : ids.split(QLatin1Char('~'))) {
        mOften::BaseRecord goods;
        const QString name = mOften::FindGoodsById(id, goods);
        if (name.isEmpty())
            continue;
        m_filling = true;
        takeGoods(name, goods);
        m_boxes[ls.quantityBox]->setText(QStringLiteral("1"));
        if (ComboPh)
            fillBatches(QString());
        m_filling = false;
        rs->MoveLast();
        // A blank last row is filled in place; only when it is already used does a new row start,
        // which then needs the voucher's djid.
        const bool adding = !vb::Trim(rs->value(ls.keyColumn).toText()).isEmpty();
        if (adding) {
            rs->AddNew();
            rs->setValue(QStringLiteral("djid"), m_djid);
        }
        // Passed as new even for the blank row, so that it gets an identity of its own.
        VoucherLines::writeGoodsLine(*rs, editorLine(), ls, true);
        rs->Update();
    }
    refresh();
}

// Resolves the text of a header box once and keeps the codes that belong to the name. A name not
// found, or a warehouse that is refused, empties the box and leads to the picker.
void VoucherForm::resolveHeader(const HeaderField &f)
{
    QLineEdit *box = m_boxes[f.box];
    if (m_readOnly || m_tags.value(f.box) != QStringLiteral("1") || vb::Trim(box->text()).isEmpty()
        || f.resolve == Resolve::None)
        return;
    m_tags[f.box] = QStringLiteral("0");
    const QString typed = vb::Trim(box->text());
    QString name;
    mOften::BaseRecord r;
    QString code, top, level2;
    if (f.resolve == Resolve::Account)
        name = mOften::ResolveAccount(typed, f.accountCategory, code, top, level2);
    else
        name = mOften::ResolveBaseRecord(typed, f.codeColumn, f.nameColumn, f.table, r);
    m_filling = true;
    const QString refused = name.isEmpty() ? QString() : warehouseRefusal(f, r.code, name, r.extra);
    if (!refused.isEmpty()) {
        box->clear();
        // The codes go with the text; otherwise an empty box would still post the warehouse kept
        // before.
        m_kept.remove(f.keptKey());
        m_kept.remove(f.keptExtra);
        // Off before the message box, which lets other events of the form run. For the same reason
        // isClosing is asked after it.
        m_filling = false;
        mOften::ShowMessageBox(refused, 10, MsgStyle::OkOnly, Attention);
        if (!isClosing())
            callPicker(f);
        return;
    }
    if (name.isEmpty()) {
        box->clear();
        m_filling = false;
        callPicker(f);
        return;
    }
    box->setText(name);
    if (f.resolve == Resolve::Account) {
        // An account keeps its top and second level, and its code only where the spec names a
        // column for it. A NameOnly field keeps nothing beside its text.
        m_kept[f.keptKey()] = top;
        m_kept[f.keptExtra] = level2;
        if (!f.accountCodeColumn.isEmpty())
            m_kept[f.accountCodeColumn] = code;
    } else if (f.resolve != Resolve::NameOnly) {
        if (!f.keptCode.isEmpty())
            m_kept[f.keptKey()] = r.code;
        if (!f.keptExtra.isEmpty())
            m_kept[f.keptExtra] = r.extra;
    }
    m_filling = false;
}

// Gives the message to show, or an empty text when the warehouse is accepted. Warehouse takes only
// those of the own network id; AnyWarehouse leaves the decision to the type's hook and accepts all
// without one.
QString VoucherForm::warehouseRefusal(const HeaderField &f, const QString &code, const QString &name,
                                      const QString &netId) const
{
    if (f.resolve == Resolve::Warehouse)
        return !TextRule::same(vb::Trim(netId), shared(HubSys::NetworkId)) ? name + QStringLiteral("不是本公司的仓库") : QString();
    if (f.resolve == Resolve::AnyWarehouse && m_spec.hooks.refuseWarehouse)
        return m_spec.hooks.refuseWarehouse(f, code, name, netId, context());
    return QString();
}

void VoucherForm::callPicker(const HeaderField &f)
{
    if (f.pickerProgId.isEmpty())
        return;
    if (m_spec.pickerFocusFirst)
        m_boxes[f.box]->setFocus();
    m_pick->ask(f.pickerProgId, f.pickerTag);
}

// Takes a picker's answer into the box and the kept values. Part 1 is the name shown and part 0
// the code; part 2 is the network id for a warehouse and the path for an account.
void VoucherForm::applySelect(const HeaderField &f, const PickerAnswer &answer)
{
    if (m_readOnly)
        return;
    auto part = [&answer](int i) { return answer.field(i); };
    QLineEdit *box = m_boxes[f.box];
    m_filling = true;
    switch (f.resolve) {
    case Resolve::Warehouse:
    case Resolve::AnyWarehouse:
        // Tested before anything is written, so a refused pick leaves the box and the kept codes
        // as they were.
        if (const QString refused = warehouseRefusal(f, part(0), part(1), part(2)); !refused.isEmpty()) {
            m_filling = false;
            mOften::ShowMessageBox(refused, 10, MsgStyle::OkOnly, Attention);
            if (isClosing())
                return;
            if (f.resolve == Resolve::AnyWarehouse)
                callPicker(f); // the same picker again
            else
                box->setFocus();
            return;
        }
        m_kept[f.keptKey()] = part(0);
        if (!f.keptExtra.isEmpty())
            m_kept[f.keptExtra] = part(2);
        box->setText(part(1));
        break;
    case Resolve::Account: {
        QString account;
        mOften::GetAccountNameByPath(part(2), part(1), account);
        // Here the top level is the field's own root, and only the level below is worked out from
        // the path.
        m_kept[f.keptKey()] = f.accountRoot;
        m_kept[f.keptExtra] = account;
        if (!f.accountCodeColumn.isEmpty())
            m_kept[f.accountCodeColumn] = part(0);
        box->setText(part(1));
        break;
    }
    case Resolve::NameOnly:
        box->setText(part(1));
        break;
    default:
        if (!f.keptCode.isEmpty())
            m_kept[f.keptKey()] = part(0);
        box->setText(part(1));
        if (!f.keptExtra.isEmpty())
            m_kept[f.keptExtra] = part(2);
        break;
    }
    m_filling = false;
    // After an account the focus stays where it is.
    if (f.resolve != Resolve::Account)
        box->setFocus();
    m_tags[f.box] = QStringLiteral("0");
}

} // namespace VoucherFrame
