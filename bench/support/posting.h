#pragma once
// The posting cases that the voucher benchmarks share: a draft of N lines
// written into warehouse_cg before each run, posted by the voucher frame's
// posting (the suite) or by the raw SQLite doing the same writes (the floor),
// and what the posting wrote removed after it. Only the posting is timed.
#include "vouchers/frame/voucherposting.h"

#include "platform/variant.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

class Recordset;

namespace Bench {

struct DraftCase
{
    QStringList columns;              // the draft's columns, in the order of each line's values
    std::vector<VariantList> lines;   // the draft's rows
    QString draftId;                  // `djid` of every row
    QStringList followUpTypes;        // `djlx` of follow-up drafts the posting writes (removed after each run)
};

// Writes the draft's rows into warehouse_cg in one transaction.
void writeDraft(const DraftCase &draft);
// Removes the posted rows, what is left of the draft and its follow-ups.
void undoPosting(const DraftCase &draft);

// The suite: the draft read back as the frame reads it (`readColumns`, the
// draft's own columns when empty), then posted with the context `contextFor`
// makes over those lines.
using ContextFor = std::function<VoucherFrame::PostingContext(Recordset *lines)>;
void timeFramePosting(benchmark::State &state, const DraftCase &draft, const ContextFor &contextFor,
                      const QStringList &readColumns = {});
// The same with a context filled but for its draft id and lines.
void timeFramePosting(benchmark::State &state, const DraftCase &draft, const VoucherFrame::PostingContext &context);
// The floor: postRaw of the same lines.
void timeRawPosting(benchmark::State &state, const DraftCase &draft);

// What a posting does to the data, as a floor repeats it: the look-ups of
// its number (each statement stepped to its end) and the rows it adds to
// each table, then the draft's rows deleted.
struct RawPosting
{
    struct Lookup
    {
        QString sql;
        VariantList params;
    };
    struct Added
    {
        QString table;
        QStringList columns; // those any added row holds a value in
        std::vector<VariantList> rows;
    };
    QList<Lookup> lookups;
    QList<Added> added;
};
// Posts the draft once through the suite (untimed, undone after) and gives
// the rows it added to warehouse and warehouse_cg, beside `lookups`.
RawPosting writtenBy(const DraftCase &draft, const ContextFor &contextFor, const QList<RawPosting::Lookup> &lookups,
                     const QStringList &readColumns = {});
// The floor of such a posting: in one transaction the look-ups, one prepared
// insert per table of the added rows, and the draft's delete, straight on
// SQLite.
void timeRawPosting(benchmark::State &state, const DraftCase &draft, const RawPosting &raw);

} // namespace Bench
