/*
 * Times the posting of a voucher draft in two ways over the same data: through the voucher frame,
 * and as bare SQLite statements. Each pass writes the draft with writeDraft, posts it and clears
 * up with undoPosting, and the timer runs only for the posting. For a floor that repeats what the
 * frame really wrote, writtenBy posts once untimed and records the added rows, which
 * timeRawPosting then replays. The simpler floor hands the draft's own lines to postRaw. All of it
 * works on the shared encrypted ledger, so every pass has to leave that as it found it.
 */
#include "bench/support/posting.h"

#include "bench/support/ledger.h"

#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/recordset.h"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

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
    // The lines must hold draft.draftId in their djid column, because reading the draft back, the
    // floors' delete and undoPosting all find the rows by it.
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
    // Deletes by value, so draftId must not be one of the ledger's own ids, "D" and the voucher's
    // number, or that voucher's lines would go too.
    cn.Execute(QStringLiteral("DELETE FROM warehouse WHERE djid = ?"), {draft.draftId});
    cn.Execute(QStringLiteral("DELETE FROM warehouse_cg WHERE djid = ?"), {draft.draftId});
    // Follow-ups are found by their type alone, so every warehouse_cg row of that type goes,
    // whichever draft it came from.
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
        // On the first pass this may also open or make the ledger, which the paused timer keeps
        // out of the figure.
        writeDraft(draft);
        clsSuperData lines;
        lines.SetDataBatch(select, {draft.draftId});
        // The context is made over a bare pointer to the recordset, so lines has to keep it until
        // post() has returned.
        const VoucherFrame::PostingContext ctx = contextFor(lines.Rs().get());
        state.ResumeTiming();
        VoucherFrame::VoucherPosting::post(ctx, {});
        state.PauseTiming();
        // Lets go of the lines read from the draft before undoPosting deletes their rows.
        lines.setRs(nullptr);
        undoPosting(draft);
        // The timer must be running when a pass ends, as the benchmark loop itself stops it after
        // the last one.
        state.ResumeTiming();
    }
}

void timeFramePosting(benchmark::State &state, const DraftCase &draft, const VoucherFrame::PostingContext &context)
{
    timeFramePosting(state, draft, [&](Recordset *lines) {
        // Copied for each pass, as each reads the draft into a new recordset; the caller's context
        // stays unchanged.
        VoucherFrame::PostingContext ctx = context;
        ctx.djid = draft.draftId;
        ctx.lines = lines;
        return ctx;
    });
}

RawPosting writtenBy(const DraftCase &draft, const ContextFor &contextFor, const QList<RawPosting::Lookup> &lookups,
                     const QStringList &readColumns)
{
    Connection &cn = *ledger().encrypted;
    const QStringList tables = {QStringLiteral("warehouse"), QStringLiteral("warehouse_cg")};
    // Written before the highest rowids are noted, so that the draft's own rows do not count as
    // added by the posting.
    writeDraft(draft);
    QList<qint64> last;
    // max() over an empty table is NULL; with 0 instead, every row with a positive rowid counts as
    // new.
    for (const QString &t : tables)
        last << cn.firstValue(QStringLiteral("SELECT ifnull(max(_rowid_), 0) FROM %1").arg(t)).toInt64();
    {
        clsSuperData lines;
        lines.SetDataBatch(QStringLiteral("SELECT %1 FROM warehouse_cg WHERE djid = ?")
                               .arg(quoted(readColumns.isEmpty() ? draft.columns : readColumns)),
                           {draft.draftId});
        VoucherFrame::VoucherPosting::post(contextFor(lines.Rs().get()), {});
    }
    RawPosting raw;
    raw.lookups = lookups;
    for (int i = 0; i < tables.size(); ++i) {
        RawPosting::Added added;
        added.table = tables.at(i);
        QList<VariantList> rows;
        QStringList names;
        cn.forEachRow(QStringLiteral("SELECT * FROM %1 WHERE _rowid_ > ? ORDER BY _rowid_").arg(tables.at(i)),
                      {last.at(i)}, [&](const VariantList &row) {
                          rows << row;
                          return true;
                      });
        names = cn.lastColumnNames();
        QList<int> held;
        // Keeps the columns in which at least one row has a value. Rows (1, NULL, 3) and (2, NULL,
        // NULL) keep the first and third, and the second row still carries a NULL in the third.
        for (int c = 0; c < names.size(); ++c)
            if (std::any_of(rows.cbegin(), rows.cend(), [c](const VariantList &r) { return !r.at(c).isNull(); }))
                held << c;
        for (int c : held)
            added.columns << names.at(c);
        for (const VariantList &r : rows) {
            VariantList values;
            for (int c : held)
                values << r.at(c);
            added.rows.push_back(values);
        }
        // Without rows no column is held, and no INSERT could be built from an empty column list.
        if (!rows.isEmpty())
            raw.added << added;
    }
    undoPosting(draft);
    return raw;
}

void timeRawPosting(benchmark::State &state, const DraftCase &draft, const RawPosting &raw)
{
    // Fetched before the loop, so that opening or making the ledger is not timed.
    sqlite3 *db = ledger().encrypted->handle();
    // The caller finalizes the statement. Preparing happens inside the timed part, so it counts
    // towards the floor.
    const auto prepared = [db](const QString &sql) {
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("a posting floor's statement: ") + sqlite3_errmsg(db));
        return st;
    };
    const auto bind = [](sqlite3_stmt *st, const VariantList &values) {
        for (int c = 0; c < values.size(); ++c) {
            const Variant &v = values.at(c);
            // A held column can be NULL in some of the rows, so NULL gets a branch of its own
            // here, which bindRow does not have.
            if (v.isNull()) {
                sqlite3_bind_null(st, c + 1);
            } else if (v.type() == Variant::Type::Double || v.type() == Variant::Type::Integer) {
                sqlite3_bind_double(st, c + 1, v.toNumber());
            } else {
                const QByteArray t = v.toText().toUtf8();
                sqlite3_bind_text(st, c + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
    };
    const QByteArray id = draft.draftId.toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        writeDraft(draft);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const RawPosting::Lookup &l : raw.lookups) {
            sqlite3_stmt *st = prepared(l.sql);
            bind(st, l.params);
            // The rows are thrown away; stepping to the end makes the floor pay for reading them
            // all.
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_finalize(st);
        }
        for (const RawPosting::Added &a : raw.added) {
            const QString marks = QString("?, ").repeated(a.columns.size() - 1) + "?";
            sqlite3_stmt *st =
                prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(a.table, quoted(a.columns), marks));
            for (const VariantList &row : a.rows) {
                bind(st, row);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        sqlite3_stmt *del = prepared(QStringLiteral("DELETE FROM warehouse_cg WHERE djid = ?"));
        sqlite3_bind_text(del, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(del);
        sqlite3_finalize(del);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // Finds the replayed rows only by draftId or a follow-up type; rows with neither would
        // pile up from pass to pass.
        undoPosting(draft);
        state.ResumeTiming();
    }
}

void timeRawPosting(benchmark::State &state, const DraftCase &draft)
{
    Connection &cn = *ledger().encrypted;
    const QString columns = quoted(draft.columns);
    for (auto _ : state) {
        state.PauseTiming();
        writeDraft(draft);
        state.ResumeTiming();
        // postRaw sends its own BEGIN, which SQLite refuses inside an open transaction, so
        // writeDraft must have committed by now.
        postRaw(cn, columns, draft.lines, draft.draftId);
        state.PauseTiming();
        undoPosting(draft);
        state.ResumeTiming();
    }
}

} // namespace Bench
