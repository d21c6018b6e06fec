#pragma once
// Posting a voucher, without widgets: the checks in the type's order, the
// header write, and the move of the draft lines into the ledger.
//
// post() is all or nothing, in one transaction: the number is checked again
// (another window may have posted it while the user confirmed), or taken
// there (`numberTakenInPosting`), every line
// is written into `warehouse` with the header, the draft rows of the voucher
// leave `warehouse_cg`, the follow-up draft and the member's extra rows are
// written, and only then the transaction commits. What is said about it
// (Net for each posted voucher, then Call of the follow-up component) runs
// after the commit. A failure at any write rolls everything back and leaves
// the caller's line set as it was, so the form keeps its lines.
#include "voucherlines.h"
#include "voucherspec.h"

#include <QHash>
#include <stdexcept>

class Recordset;

namespace VoucherFrame {

// What the checks and the header write read from the form.
struct PostingContext
{
    const VoucherTypeSpec *spec = nullptr;
    QString djid;
    QString number;            // box 0, as typed
    QString dateText;          // box 1
    QString keptDateTime;      // date-and-time forms: "yyyy-mm-dd hh:mm:ss" (or a stored djrq)
    QHash<int, QString> boxes; // header boxes by index
    QHash<QString, QString> kept; // the kept header codes by column (dwbm, xkzh, ckbm, zybm, kmzc, kmmc)
    // Shared values of the hub.
    QString networkId, networkName, companyId, companyName;
    Recordset *lines = nullptr;
    std::any prepared;         // what the type's `prepare` hook answered
    // The top goods as the form holds them (types with a TopGoodsSpec).
    VoucherLines::GoodsLine top;
};

// A refusal found inside the posting transaction (the number taken
// meanwhile): the transaction was rolled back.
class PostingRefused : public std::runtime_error
{
public:
    explicit PostingRefused(Refusal r) : std::runtime_error("posting refused"), refusal(std::move(r)) {}
    Refusal refusal;
};

struct Posted
{
    QString djid;
    QStringList ownIds;        // the vouchers the rows made (the type's shapeRows), else djid
    QStringList extraIds;      // further vouchers the member's hook wrote
    QString followUpId;        // empty: no follow-up draft
    QString number;            // the number the voucher was posted under
};

namespace VoucherPosting {

// The djrq the header write gives: the kept date and time (date-and-time
// forms) or the date box at midnight (date forms); empty (written as Null)
// when the date box is blank.
QString djrqToWrite(const PostingContext &ctx);

// Locked when a closing exists and the voucher's djrq is not later than it.
bool isLocked(const QString &djrq, const QString &newestClosing);

// The checks of the voucher type, in its order; the first failure, or none.
std::optional<Refusal> check(const PostingContext &ctx);

// Every line has a batch (unless its category is "非药品类"), a quantity and,
// when `withPrice`, a price other than 0; a Null column passes its part. The
// set stays on the first failing line, or goes back to the first row.
bool areLinesComplete(Recordset &lines, bool withPrice);
// The same for the batch alone (a stocktake counts 0 as well).
bool areBatchesComplete(Recordset &lines);
// No line holds a quantity (hpsl not 0) that is 0 in the base unit.
bool areConversionsSound(Recordset &lines);

// Every number of the rows is finite, and every quantity, price and amount
// (hpsl, hpdj, hpje, shpsl, shpdj, fkje, fyje) is one the ledger takes
// (mOften::IsSoundNumber). Posting refuses anything else, whatever path
// wrote it: the checks before the confirmation, and the rows as they go
// into the ledger (doses and other shaping included).
bool areNumbersSound(Recordset &rows);

// Every line holds each of `required` (neither Null nor blank) and each of
// `nonZero` (neither Null nor 0). The set goes back to its first row.
bool areLinesFilled(Recordset &lines, const QStringList &required, const QStringList &nonZero);

// The header columns and their values, in writing order, of the lines or
// of the top row (types with top goods: the fields written to that kind
// of row, and its role in cklx).
QList<QPair<QString, Variant>> headerColumns(const PostingContext &ctx, WrittenTo row = WrittenTo::Lines);

// Writes the header into every line of the set (in memory).
void writeHeader(const PostingContext &ctx);

// The top row's columns: its header columns, then the top goods under a
// new identity (quantity, price and amount as a line's, the batch, the
// expiry or Null, the approval number where the type keeps it).
QList<QPair<QString, Variant>> topRowColumns(const PostingContext &ctx);
// Adds the top row to the set (in memory; the set's columns only).
void addTopRow(Recordset &rows, const PostingContext &ctx);

// The number proposed for a date (empty: today): the type's `nextNumber`
// hook, else its own count (GetNextVoucherNumber with its prefix).
QString nextNumber(const VoucherTypeSpec &spec, const QString &dateText);

// The follow-up number: the prefix in place of the posted number's own
// prefix `ownPrefix`; a posted number that does not begin with it loses its
// first four characters.
QString followUpNumber(const QString &prefix, const QString &postedNumber, const QString &ownPrefix);

// Waits the seconds without handling any event or hub message.
void pauseSeconds(int seconds);

// Posts. `announce` runs after the commit (never when it rolls back).
// Throws PostingRefused (number taken) or DataError (a write failed); in
// both cases nothing was written.
Posted post(const PostingContext &ctx, const std::function<void(const Posted &)> &announce);

// What posting says: after the type's pause (announcePauseSeconds), Net ("1", "warehouse", id) for the voucher and each
// further one, then, while `stillOpen()` and when there is a follow-up with
// a component, Call (window handle, component, "~" + follow-up id).
using SayFn = std::function<void(const QString &label, const Variant &one, const Variant &two, const Variant &three)>;
void announce(const Posted &posted, const VoucherTypeSpec &spec, const SayFn &say,
              const std::function<bool()> &stillOpen, const Variant &windowHandle);

} // namespace VoucherPosting
} // namespace VoucherFrame
