/*
 * Posts a voucher from its window, either directly or through the window's job runner. Both ways
 * end in the callback built by afterPosting, which drops the window's line set and then announces
 * the result. Direct posting reads the window's own lines; jobs read the copies made by forJobs.
 * Refusals go back to the caller through `refused`, while data errors are shown in a message box.
 */
#include "formposting.h"

#include "common/moften.h"

#include "controls/JobRunner/jobrunner.h"
#include "core/PlumeMemory/componentform.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include "platform/messagebox.h"

#include <QPointer>

namespace VoucherFrame {

namespace {

void showFailure(const QString &message)
{
    mOften::ShowMessageBox(message, 10, MsgStyle::Exclamation, QStringLiteral("请注意"));
}

// What runs once the posting committed (on the painting thread): the window
// drops its line set, `committed`, then Net while the window is open.
std::function<void(const Posted &)> afterPosting(ComponentForm &form, clsSuperData &lines, const VoucherTypeSpec &spec,
                                                 const std::function<void(const Posted &)> &committed)
{
    QPointer<ComponentForm> alive(&form);
    // Read now, while the window surely exists; the callback itself may run after it is gone.
    const Variant hwnd(form.link()->hwnd());
    // `lines` and `spec` are held by reference, so whoever keeps this callback must keep both
    // alive until it has run.
    return [alive, &lines, &spec, committed, hwnd](const Posted &posted) {
        if (!alive)
            return;
        // Comes first because postFromForm takes a missing set as the sign that the commit went
        // through, even if a later step throws.
        lines.setRs(nullptr);
        if (committed)
            committed(posted);
        VoucherPosting::announce(
            posted, spec,
            [alive](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                // Tested again for each message, since the window can go while the announcement is
                // still running.
                if (alive)
                    alive->say(label, one, two, three);
            },
            [alive] { return alive && !alive->isClosing(); }, hwnd);
    };
}

// The lines as they are now (pending edits included), in memory: what a
// worker reads while the window keeps its own set.
std::shared_ptr<Recordset> copyOf(Recordset &rs)
{
    // The fields are defined before the set opens, then the rows are added one by one. Source rows
    // are read by number, so the window's current row is not moved here.
    auto copy = std::make_shared<Recordset>();
    for (int i = 0; i < rs.FieldCount(); ++i)
        copy->appendField(rs.FieldName(i), rs.FieldType(i));
    copy->openInMemory();
    for (int row = 0; row < rs.RecordCount(); ++row) {
        copy->AddNew();
        for (int i = 0; i < rs.FieldCount(); ++i)
            copy->setValue(i, rs.valueAt(row, i));
        copy->Update();
    }
    // Adding rows leaves the copy on its last one, so readers are put back at the start; an empty
    // copy has no first row to go to.
    if (copy->RecordCount() > 0)
        copy->MoveFirst();
    return copy;
}

// Carries a refusal out of the write job as an ordinary result, so that it reaches `refused` and
// not the runner's failure handler.
struct Outcome
{
    bool posted = false;
    Refusal refusal;
};

} // namespace

bool postFromForm(ComponentForm &form, clsSuperData &lines, const PostingContext &ctx,
                  const std::function<void(const Refusal &)> &refused,
                  const std::function<void(const Posted &)> &committed)
{
    try {
        VoucherPosting::post(ctx, afterPosting(form, lines, *ctx.spec, committed));
    } catch (const PostingRefused &e) {
        refused(e.refusal);
        return false;
    } catch (const DataError &e) {
        showFailure(e.message());
        // Rolled back: the voucher stays as it was. Without a set it was
        // posted, and only what was said afterwards failed.
        if (lines.Rs() && lines.Rs()->isOpen())
            return false;
    }
    return true;
}

JobPosting forJobs(const PostingContext &ctx)
{
    // The context holds plain pointers, the shared pointers beside it own the copies. Assigning
    // ctx has to come before the two pointers are redirected, or it would set them back to the
    // window's data. Copies of a JobPosting share the same spec and lines, which live as long as
    // the last of them. Both pointers in ctx must be set, as they are dereferenced here.
    JobPosting p;
    p.spec = std::make_shared<const VoucherTypeSpec>(*ctx.spec);
    p.lines = copyOf(*ctx.lines);
    p.ctx = ctx;
    p.ctx.spec = p.spec.get();
    p.ctx.lines = p.lines.get();
    return p;
}

void checkAsJob(JobRunner &jobs, const JobPosting &p, const std::function<void(const std::optional<Refusal> &)> &checked)
{
    jobs.setFailed(showFailure);
    jobs.run(
        Jobs::Kind::Read,
        [p](Jobs::Context &job) {
            job.phase(QStringLiteral("正在检查……"));
            return VoucherPosting::check(p.ctx);
        },
        checked);
}

void postAsJobs(JobRunner &jobs, ComponentForm &form, clsSuperData &lines, const JobPosting &p,
                const std::function<void(const Refusal &)> &refused, const std::function<void()> &posted)
{
    // The window and the runner can both be gone when the first job ends, so the second step looks
    // at them through guarded pointers.
    QPointer<ComponentForm> alive(&form);
    QPointer<JobRunner> runner(&jobs);
    jobs.setFailed(showFailure);
    jobs.run(
        Jobs::Kind::Read,
        [p](Jobs::Context &job) {
            job.phase(QStringLiteral("正在准备过帐……"));
            // The captured posting is const inside the lambda, so the result of `prepare` goes
            // into a copy, which is handed on to the next step.
            JobPosting prepared = p;
            if (p.spec->hooks.prepare)
                prepared.ctx.prepared = p.spec->hooks.prepare(p.ctx);
            return prepared;
        },
        [alive, runner, &lines, refused, posted](const JobPosting &prepared) {
            if (prepared.spec->hooks.tellPrepared)
                prepared.spec->hooks.tellPrepared(prepared.ctx);
            // When the window has gone or dropped its lines meanwhile, the chain ends here:
            // nothing is written, and neither `posted` nor `refused` runs.
            if (!alive || alive->isClosing() || !runner || !lines.Rs())
                return;
            // Built here, not in the worker, because it reads the window's handle. It refers to
            // the spec owned by `prepared`, which is why the inner callback captures that too.
            const auto announce = afterPosting(*alive, lines, *prepared.spec, {});
            runner->run(
                Jobs::Kind::Write,
                [prepared, announce](Jobs::Context &job) {
                    job.phase(QStringLiteral("正在过帐……"));
                    Outcome o;
                    try {
                        // The copies stay alive until the announcement ran.
                        VoucherPosting::post(prepared.ctx, [prepared, announce](const Posted &done) { announce(done); });
                        // Reached only when post() returned without throwing; a DataError is not
                        // caught here and leaves the job.
                        o.posted = true;
                    } catch (const PostingRefused &e) {
                        o.refusal = e.refusal;   // rolled back: nothing written
                    }
                    return o;
                },
                [refused, posted](const Outcome &o) {
                    if (o.posted)
                        posted();
                    else
                        refused(o.refusal);
                });
        });
}

} // namespace VoucherFrame
