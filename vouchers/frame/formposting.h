#pragma once
// Posting from a voucher window, alike for every voucher frame (VoucherForm,
// the grid vouchers' GridVoucherForm): the engine's one transaction; once
// the drafts are gone the window drops its line set, so that closing writes
// nothing; Net (and a follow-up's Call) said after the commit while the
// window is open. A refusal found inside the transaction (the number taken
// meanwhile) goes to `refused`; a failed write shows its message and leaves
// the window with its lines as they were.
#include "voucherposting.h"

#include <functional>
#include <memory>
#include <optional>

class ComponentForm;
class JobRunner;
class clsSuperData;
class Recordset;

namespace VoucherFrame {

// True when the voucher was posted: the window closes then (the point of
// sale starts its next sale). `committed` runs after the commit, before Net
// is said (the point of sale shows the number posted).
bool postFromForm(ComponentForm &form, clsSuperData &lines, const PostingContext &ctx,
                  const std::function<void(const Refusal &)> &refused,
                  const std::function<void(const Posted &)> &committed = {});

// A posting off the painting thread (a type's `postAsJob`), through the
// window's runner (a modal dialog). The worker reads copies of its own: the
// type's data, and the lines as they are when the copy is made (pending
// edits included); the window's set is never touched off the painting
// thread.
struct JobPosting
{
    PostingContext ctx;        // its spec and lines are the copies
    std::shared_ptr<const VoucherTypeSpec> spec;
    std::shared_ptr<Recordset> lines;
};
JobPosting forJobs(const PostingContext &ctx);

// The type's checks as a read job; `checked` gets the refusal, or nothing
// when they pass.
void checkAsJob(JobRunner &jobs, const JobPosting &p, const std::function<void(const std::optional<Refusal> &)> &checked);

// After the confirmation: the type's `prepare` as a read job, its
// `tellPrepared` on the painting thread, then the transaction as a write job
// on the process connection. Returns at once; `posted` runs once the voucher
// was posted and Net said, `refused` as above. A failed write leaves the
// window with its lines as they were.
void postAsJobs(JobRunner &jobs, ComponentForm &form, clsSuperData &lines, const JobPosting &p,
                const std::function<void(const Refusal &)> &refused, const std::function<void()> &posted);

} // namespace VoucherFrame
