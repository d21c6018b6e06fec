// The sale as a whole: posting it as a sale (key 4) or a sales return
// (key 7), holding it and opening the held sales (key 6), closing (key 0),
// and keeping an unfinished sale when the screen closes or is asked for
// another sale.
#include "possaleform.h"

#include "vouchers/frame/formposting.h"

#include "common/moften.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QLabel>
#include <QLineEdit>

using namespace VoucherFrame;
using PosKind = PointOfSale::Kind;

namespace {

const QString Attention = QStringLiteral("请注意");
const QString HeldSales = QStringLiteral("Plumeworkposcg.clsWORKPOSCG");

} // namespace

PointOfSale::Header PosSaleForm::header() const
{
    PointOfSale::Header h;
    h.number = Text1[0]->text();
    h.date = Text1[1]->text();
    h.dateTime = m_saleDateTime;
    h.warehouseCode = m_settings.warehouseCode;
    h.warehouse = Text1[2]->text();
    h.handler = Text1[3]->text();
    h.customer = Text1[4]->text();
    h.payment = Text1[5]->text();
    h.remark = Text1[6]->text();
    h.paid = TxtDat[Paid]->text();
    return h;
}

void PosSaleForm::showRefusal(const Refusal &r)
{
    mOften::ShowMessageBox(r.message, 10, r.style, r.title.isEmpty() ? Attention : r.title);
    if (!isClosing() && box(r.focusBox))
        box(r.focusBox)->setFocus();
}

// Key 4: the amount paid must cover the total (to the cent); then the
// checks of the posting engine (a line at all, complete lines, the
// month-end lock), the confirmation, the posting.
void PosSaleForm::postSale()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    if (!VoucherLines::isSoundText(TxtDat[Paid]->text())) {
        // An amount received that the ledger cannot take (201 digits).
        mOften::ShowMessageBox(QStringLiteral("付款金额请填入数字！"), 10, MsgStyle::OkOnly, Attention);
        if (!isClosing())
            TxtDat[Paid]->setFocus();
        return;
    }
    if (!PointOfSale::paidCovers(vb::Val(vb::Trim(TxtDat[Paid]->text())), vb::Val(Label2[0]->text()))) {
        mOften::ShowMessageBox(QStringLiteral("药品总金额大于付款金额,请重新输入付款金额"), 10, MsgStyle::OkOnly, Attention);
        if (!isClosing())
            TxtDat[Paid]->setFocus();
        return;
    }
    const VoucherTypeSpec spec = PointOfSale::spec(PosKind::Sale, m_settings.prefix, doses());
    if (auto r = VoucherPosting::check(PointOfSale::context(spec, m_djid, header(), rs))) {
        showRefusal(*r);
        return;
    }
    const int answer = mOften::ShowMessageBox(QStringLiteral("即将过帐……\r\n\r\n数据过帐后不可以再进行修改！"), 10,
                                              MsgStyle::YesNo | MsgStyle::Question, QStringLiteral("请确认"));
    if (isClosing() || !lines() || answer == MsgAnswer::No)
        return;
    if (!PostSale(PosKind::Sale) || isClosing())
        return;
    newSale();
}

// Key 7: the sale posted as a sales return, numbered in the returns' series,
// without the payment and line checks.
void PosSaleForm::postReturn()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    const VoucherTypeSpec spec = PointOfSale::spec(PosKind::Return, m_settings.prefix, doses());
    if (auto r = VoucherPosting::check(PointOfSale::context(spec, m_djid, header(), rs))) {
        showRefusal(*r);
        return;
    }
    const int answer = mOften::ShowMessageBox(QStringLiteral("请注意，是否进行销售退货操作?"), 10, MsgStyle::YesNo, Attention);
    if (isClosing() || !lines() || answer == MsgAnswer::No)
        return;
    const QString saleNumber = Text1[0]->text();
    Text1[0]->setText(PointOfSale::nextNumber(PosKind::Return, m_settings.prefix, Text1[1]->text()));
    if (!PostSale(PosKind::Return)) {
        if (!isClosing())
            Text1[0]->setText(saleNumber);
        return;
    }
    if (isClosing())
        return;
    for (int b : {Function, Paid, Doses})
        TxtDat[b]->clear();
    newSale();
}

// Posts the sale's lines as the kind, in one transaction with the deletion
// of its draft rows and the follow-up draft; the number is taken inside the
// transaction. Net is said after the commit, with the set already released,
// so a close meanwhile writes nothing. False: nothing was posted, the sale
// stays as it was.
bool PosSaleForm::PostSale(PosKind kind)
{
    const VoucherTypeSpec spec = PointOfSale::spec(kind, m_settings.prefix, doses());
    return postFromForm(*this, m_data, PointOfSale::context(spec, m_djid, header(), lines()),
                        [this](const Refusal &r) { showRefusal(r); },
                        [this](const Posted &posted) {
                            Text1[0]->setText(posted.number);
                            TxtDat[Doses]->clear();
                            TxtDat[Doses]->setEnabled(false);
                        });
}

// Key 6: a sale with lines is held (its draft rows keep the header); an
// empty one opens the held sales.
void PosSaleForm::holdOrList()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    if (!selectedHasName()) {
        say(QString::fromLatin1(HubLabel::Call), Variant(link()->hwnd()), HeldSales, QString());
        return;
    }
    const int answer = mOften::ShowMessageBox(QStringLiteral("请注意，是否进行挂单操作？"), 10, MsgStyle::YesNo, Attention);
    if (isClosing() || !lines() || answer == MsgAnswer::No)
        return;
    if (!keepSale())
        return;
    m_data.setRs(nullptr);
    TxtDat[Doses]->clear();
    TxtDat[Doses]->setEnabled(false);
    newSale();
}

// Key 0: asks first when the sale has lines.
void PosSaleForm::quit()
{
    if (selectedHasName()) {
        const int answer = mOften::ShowMessageBox(QStringLiteral("有单据未曾过帐,请问是否真的退出？"), 10, MsgStyle::YesNo,
                                                  Attention);
        if (isClosing() || answer != MsgAnswer::Yes)
            return;
    }
    if (m_keeper->done(false))
        closeForm();
}

// Keeps what is on screen in warehouse_cg: the header written into every
// line, or, for an empty sale, its placeholder dropped (so the deletions
// of a recalled sale's lines take effect and an empty sale leaves nothing).
void PosSaleForm::saveSale()
{
    Recordset *rs = lines();
    if (!rs)
        return;
    selectGridRow();
    if (!selectedHasName()) {
        if (rs->RecordCount() > 0 && !rs->Eof() && !rs->Bof())
            rs->Delete();
    } else {
        const VoucherTypeSpec spec = PointOfSale::spec(PosKind::Sale, m_settings.prefix);
        VoucherPosting::writeHeader(PointOfSale::context(spec, m_djid, header(), rs));
    }
    rs->UpdateBatch();
}

// A hold: false when the save failed (reported; the sale stays on screen).
bool PosSaleForm::keepSale()
{
    try {
        saveSale();
    } catch (const DataError &e) {
        mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, Attention);
        return false;
    }
    return true;
}

void PosSaleForm::onClosing()
{
    // Exit, or a close from elsewhere: kept as by key 0; a failed save is
    // tried again until it succeeds or the sale is dropped.
    m_keeper->done(true);
}
