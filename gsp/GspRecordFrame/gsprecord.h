#pragma once
// The GSP record's rules without widgets: the line write from the boxes, the
// unit list, the checks of Add, Change and posting in the member's order, the
// look-up of a typed name, the header stamped onto the draft, posting (the
// voucher frame's one transaction: every draft row with the header into
// `warehouse`, the draft gone, Net after the commit) and the workbook's
// cells. The record window gathers the boxes and calls these.
#include "gspspec.h"

#include "vouchers/frame/voucherposting.h"

#include "common/recordlookup.h"

#include <QHash>
#include <functional>
#include <optional>

class Recordset;
class clsSuperData;

namespace Gsp {

// What the boxes and lists hold for the line being written.
struct LineInput
{
    QHash<int, QString> boxes;
    QString unit;        // the unit list's text
    QString conversion;  // the goods' unit conversion text
    QString category;    // the category written with the line
    QString goodsCategory; // the current goods category (the checks' category)
    QString chosen;      // the chosen category (quality acceptance), else empty
    QString djid;
};

// The columns and values the line write gives, in the member's order, then
// djid and djlx.
QList<QPair<QString, Variant>> lineValues(const RecordSpec &spec, const LineInput &in);
// Writes them into the current row of the set (in memory).
void writeLineFields(Recordset &rows, const RecordSpec &spec, const LineInput &in);

// The unit names of a conversion text ("1盒=10板=100片" → 盒, 板, 片).
QStringList fillUnitList(const QString &conversion);

// The first failing check of Add or Change, or none. `category` is the
// current goods category, `chosen` the chosen one.
std::optional<VoucherFrame::Refusal> checkLine(const QList<Check> &checks, const LineInput &in);
// The same, then what holds for every member: each number the line writes
// (Number, Quantity) is one the ledger takes, each typed expiry a date.
std::optional<VoucherFrame::Refusal> checkLine(const RecordSpec &spec, const QList<Check> &checks, const LineInput &in);

// A typed name in a box with a look-up.
struct LookUpResult
{
    enum Kind {
        Found,     // `name` and (goods) `record` resolved
        Kept,      // not found, but kept as typed ("个人", the operator's name)
        Undone,    // goods of "非药品类": the box gets the current line's name back
        Missed,    // not found: the picker opens with the typed text, the box is emptied
    } kind = Missed;
    QString name;
    mOften::BaseRecord record;
};
LookUpResult lookUp(const Box &box, const QString &typed, const QString &operatorName);

// The record's header as the window holds it.
struct Header
{
    QString djid;
    QHash<int, QString> boxes;
    QString recordDate; // "yyyy-mm-dd hh:mm:ss"
    QString networkId, networkName, companyId, companyName;
};

// The date text whose next number box 0 takes when it is blank at posting.
QString numberDate(const RecordSpec &spec, const Header &header);

// The first failing check of posting before the confirmation, or none;
// the draft rows are read from `warehouse_cg`. A row without supplier
// answers its category in `failingCategory` (the acceptance record shows
// that category).
std::optional<VoucherFrame::Refusal> checkPosting(const RecordSpec &spec, const Header &header,
                                                  QString *failingCategory = nullptr);

// True when the record has a stored line in `warehouse_cg`.
bool hasStoredLines(const QString &djid);
// True when a posted voucher has this identity.
bool isPosted(const QString &djid);

// The voucher frame's data for posting this record: the type word, the
// prefix, the record date kept, the stamped columns as header fields.
VoucherFrame::VoucherTypeSpec postingSpec(const RecordSpec &spec);
VoucherFrame::PostingContext postingContext(const VoucherFrame::VoucherTypeSpec &posting, const Header &header,
                                            Recordset *rows);

// Opens the record's rows (the member's columns) in `data` as a batch set:
// the draft rows, or the posted ones; with a category only those of it.
void openRows(clsSuperData &data, const RecordSpec &spec, const QString &djid, bool posted = false,
              const QString &category = QString());

// The header's columns stamped onto the rows.
QList<QPair<QString, Variant>> stampValues(const RecordSpec &spec, const Header &header);
// Stamps the header onto every draft row of the record, in one transaction
// (closing a record, or a record replaced by another through Active).
void stampDraft(const RecordSpec &spec, const Header &header);

// Posts the record in one transaction (see the voucher frame's posting);
// `announce` runs after the commit. Throws PostingRefused or DataError;
// then nothing was written.
VoucherFrame::Posted post(const RecordSpec &spec, const Header &header,
                          const std::function<void(const VoucherFrame::Posted &)> &announce);

// ------------------------------------------------------------ the workbook

struct SheetCell
{
    int row = 0, column = 0; // from 1
    Variant value;
    bool asDate = false;
};

struct Sheet
{
    QString name;
    QList<SheetCell> cells;
    // The text at a cell ("B2"), empty when nothing is written there.
    QString text(int row, int column) const;
};

// The lines of the record (placeholder rows left out) under the layout's
// title and headings; the set's position is kept.
Sheet linesSheet(const ExportLayout &layout, Recordset &rows, const Header &header);
// The card of one line: each label left of its cell (above it in column A).
Sheet cardSheet(const QString &name, const QList<CardCell> &card, const std::function<Variant(const QString &)> &value);

// Writes the sheet as a new workbook "<name>-yyyymmddhhmmss.xlsx" in the
// documents folder and returns its path. Throws WorkbookError.
QString writeSheet(const Sheet &sheet);

// "B12" → row 12, column 2.
bool cellAddress(const QString &cell, int &row, int &column);

} // namespace Gsp
