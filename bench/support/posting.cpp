#include "bench/support/posting.h"

#include "bench/support/ledger.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

namespace Bench {

namespace {

QString quoted(const QStringList &columns)
{
    QStringList q;
    for (const QString &c : columns)
        q << QLatin1Char('"') + c + QLatin1Char('"');
    return q.join(QStringLiteral(", "));
}

} // namespace

void writeDraft(const DraftCase &draft)
{
    Connection &cn = *ledger().encrypted;
    const QString marks = QString("?, ").repeated(draft.columns.size() - 1) + "?";
    const QString sql = QStringLiteral("INSERT INTO warehouse_cg (%1) VALUES (%2)").arg(quoted(draft.columns), marks);
    Transaction tx(cn);
    for (const VariantList &row : draft.lines)
        cn.Execute(sql, row);
    tx.commit();
}

void undoPosting(const DraftCase &draft)
{
    Connection &cn = *ledger().encrypted;
    Transaction tx(cn);
    cn.Execute(QStringLiteral("DELETE FROM warehouse WHERE djid = ?"), {draft.draftId});
    cn.Execute(QStringLiteral("DELETE FROM warehouse_cg WHERE djid = ?"), {draft.draftId});
    for (const QString &type : draft.followUpTypes)
        cn.Execute(QStringLiteral("DELETE FROM warehouse_cg WHERE djlx = ?"), {type});
    tx.commit();
}

void timeFramePosting(benchmark::State &state, const DraftCase &draft, const ContextFor &contextFor,
                      const QStringList &readColumns)
{
    const QString select = QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?")
                               .arg(quoted(readColumns.isEmpty() ? draft.columns : readColumns));
    for (auto _ : state) {
        state.PauseTiming();
        writeDraft(draft);
        clsSuperData lines;
        lines.SetDataBatch(select, {draft.draftId});
        const VoucherFrame::PostingContext ctx = contextFor(lines.Rs().get());
        state.ResumeTiming();
        VoucherFrame::VoucherPosting::post(ctx, {});
        state.PauseTiming();
        lines.setRs(nullptr);
        undoPosting(draft);
        state.ResumeTiming();
    }
}

void timeFramePosting(benchmark::State &state, const DraftCase &draft, const VoucherFrame::PostingContext &context)
{
    timeFramePosting(state, draft, [&](Recordset *lines) {
        VoucherFrame::PostingContext ctx = context;
        ctx.djid = draft.draftId;
        ctx.lines = lines;
        return ctx;
    });
}

void timeRawPosting(benchmark::State &state, const DraftCase &draft)
{
    Connection &cn = *ledger().encrypted;
    const QString columns = quoted(draft.columns);
    for (auto _ : state) {
        state.PauseTiming();
        writeDraft(draft);
        state.ResumeTiming();
        postRaw(cn, columns, draft.lines, draft.draftId);
        state.PauseTiming();
        undoPosting(draft);
        state.ResumeTiming();
    }
}

} // namespace Bench
