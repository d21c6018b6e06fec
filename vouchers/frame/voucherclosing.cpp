// The voucher form's posting and closing: the context the posting engine
// checks, a refusal shown, the post itself, and a draft kept (or an
// untouched voucher dropped) when the window closes.
#include "voucherform.h"
#include "voucherformhelpers.h"

#include "formposting.h"

#include "common/moften.h"

#include "controls/JobRunner/jobrunner.h"

#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QCalendarWidget>
#include <QLineEdit>

namespace VoucherFrame {

PostingContext VoucherForm::context() const
{
    PostingContext c;
    c.spec = &m_spec;
    c.djid = m_djid;
    c.number = m_boxes[0]->text();
    c.dateText = m_boxes[1]->text();
    c.keptDateTime = m_keptDateTime;
    for (const HeaderField &f : m_spec.header + m_spec.line.fields)
        c.boxes[f.box] = m_boxes[f.box]->text();
    c.kept = m_kept;
    c.networkId = shared(HubSys::NetworkId);
    c.networkName = shared(HubSys::NetworkName);
    c.companyId = shared(HubSys::CompanyId);
    c.companyName = shared(HubSys::CompanyName);
    c.lines = lines();
    if (m_spec.top)
        c.top = topLine();
    return c;
}

void VoucherForm::showRefusal(const Refusal &r)
{
    mOften::ShowMessageBox(r.message, 10, r.style, r.title.isEmpty() ? Attention : r.title);
    if (isClosing())
        return;
    if (r.renumber)
        renumber();
    if (r.openCalendar)
        toggleCalendar(MonthViewRq, 1, m_spec.calendarAt);
    else if (!r.focusControl.isEmpty()) {
        if (auto *w = findChild<QWidget *>(r.focusControl))
            w->setFocus();
    } else if (m_boxes.value(r.focusBox))
        m_boxes[r.focusBox]->setFocus();
}

void VoucherForm::post()
{
    HandlerGuard guard(this);
    if (!guard || m_readOnly || !lines())
        return;
    // Typed header text not yet looked up is looked up before the checks.
    for (const HeaderField &f : m_spec.header) {
        if (f.resolve != Resolve::None && m_tags.value(f.box) == QStringLiteral("1"))
            resolveHeader(f);
        if (isClosing() || !lines())
            return;
    }
    const PostingContext ctx = context();
    if (m_spec.postAsJob) {
        // Checked, prepared and posted on workers (a long posting).
        if (!m_jobs) {
            m_jobs = new JobRunner(this, JobRunner::Show::Dialog);
            m_jobs->setText(m_spec.caption);
        }
        const JobPosting p = forJobs(ctx);
        checkAsJob(*m_jobs, p, [this, p](const std::optional<Refusal> &r) {
            HandlerGuard again(this);
            if (!again || isClosing() || !lines())
                return;
            if (r)
                showRefusal(*r);
            else if (confirmed())
                postAsJobs(*m_jobs, *this, m_data, p, [this](const Refusal &refusal) { showRefusal(refusal); },
                           [this] { closeForm(); });
        });
        return;
    }
    if (auto r = VoucherPosting::check(ctx)) {
        showRefusal(*r);
        return;
    }
    if (!confirmed())
        return;
    PostingContext planned = context();
    if (m_spec.hooks.prepare) {
        try {
            planned.prepared = m_spec.hooks.prepare(planned);
        } catch (const DataError &e) {
            mOften::ShowMessageBox(e.message(), 10, MsgStyle::Exclamation, Attention);
            return;
        }
        if (m_spec.hooks.tellPrepared)
            m_spec.hooks.tellPrepared(planned);
        if (isClosing() || !lines())
            return;
    }
    if (postFromForm(*this, m_data, planned, [this](const Refusal &r) { showRefusal(r); }))
        closeForm();
}

bool VoucherForm::confirmed()
{
    const int answer = mOften::ShowMessageBox(m_spec.confirmText, 10, MsgStyle::YesNo | MsgStyle::Question, m_spec.confirmTitle);
    if (isClosing() || !lines())
        return false;
    if (answer == MsgAnswer::No) {
        if (m_boxes.value(m_spec.confirmNoFocus))
            m_boxes[m_spec.confirmNoFocus]->setFocus();
        return false;
    }
    return true;
}

bool VoucherForm::headerBlank() const
{
    for (const HeaderField &f : m_spec.header) {
        if (!f.inBlankTest)
            continue;
        const QString t = trimmed(m_boxes[f.box]);
        if (f.showAsAmount ? !(t.isEmpty() || vb::Val(t) == 0) : !t.isEmpty())
            return false;
    }
    if (const auto &top = m_spec.top) {
        // The top goods' boxes; a quantity or price of 0 counts as empty.
        for (int box : {top->barcodeBox, top->goodsBox, top->batchBox, top->expiryBox}) {
            if (!trimmed(m_boxes.value(box)).isEmpty())
                return false;
        }
        for (int box : {top->quantityBox, top->priceBox}) {
            if (vb::Val(trimmed(m_boxes[box])) != 0)
                return false;
        }
    }
    return true;
}

void VoucherForm::saveDraft()
{
    Recordset *rs = lines();
    if (!rs || m_readOnly)
        return;
    if (rs->RecordCount() > 0 && !rs->Eof() && !rs->Bof()
        && vb::Trim(rs->value(m_spec.line.keyColumn).toText()).isEmpty() && headerBlank()) {
        // Untouched (or emptied): nothing stays behind.
        rs->Delete();
        rs->UpdateBatch();
        return;
    }
    const PostingContext ctx = context();
    VoucherPosting::writeHeader(ctx);
    if (m_spec.top)
        VoucherPosting::addTopRow(*rs, ctx);
    try {
        rs->UpdateBatch();
    } catch (const DataError &) {
        if (m_spec.top) {
            rs->Delete(); // the top row (current, never stored): the next save adds it again
            rs->MoveFirst();
        }
        throw;
    }
}

void VoucherForm::onClosing()
{
    MonthViewRq->hide();
    MonthView1->hide();
    // A posting's transaction under way on a worker (the process connection
    // is claimed: the window's dialog is modal, so the write is its own)
    // ends first, as it did when it ran on this thread: its draft is then
    // posted (and the set dropped), or free to be kept. Saved meanwhile, the
    // draft would be refused and the user asked to drop a voucher that is
    // being posted. Its checks and plan (read jobs) are cancelled instead.
    if (m_jobs && m_jobs->busy() && ProcessConnection::get()->claimed())
        while (m_jobs->busy())
            mOften::WaitMilliseconds(10);
    // Exit, or a close from elsewhere: the window goes; a failed save is
    // tried again until it succeeds or the user drops the voucher.
    m_keeper->done(true);
}

} // namespace VoucherFrame
