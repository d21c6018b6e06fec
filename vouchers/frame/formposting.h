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

class ComponentForm;
class JobRunner;
class clsSuperData;

namespace VoucherFrame {

// True when the voucher was posted: the window closes then (the point of
// sale starts its next sale). `committed` runs after the commit, before Net
// is said (the point of sale shows the number posted).
bool postFromForm(ComponentForm &form, clsSuperData &lines, const PostingContext &ctx,
                  const std::function<void(const Refusal &)> &refused,
                  const std::function<void(const Posted &)> &committed = {});

// The same off the painting thread (a type's `postAsJob`), through the
// window's runner (a modal dialog): the type's `prepare` as a read job on a
// copy of the lines, its `tellPrepared` on the painting thread, then the
// transaction as a write job on the process connection. Returns at once;
// `posted` runs once the voucher was posted and Net said, `refused` as
// above. A failed write leaves the window with its lines as they were.
void postAsJobs(JobRunner &jobs, ComponentForm &form, clsSuperData &lines, const PostingContext &ctx,
                const std::function<void(const Refusal &)> &refused, const std::function<void()> &posted);

} // namespace VoucherFrame
