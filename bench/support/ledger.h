#pragma once
// The shared bench ledger: voucher lines in the `warehouse` table, five
// lines a voucher, 200 vouchers a day from 2022-01-01, eight voucher types
// taken in turn, two units, 5,000 goods; every value follows from the line's
// number, so every run and every benchmark sees the same rows.
//
// Under Bench::scale() n (PLUME_BENCH_SCALE) the ledger holds n times the
// lines: its history starts (n - 1) × 1,000 days earlier and ends on the
// same day, and its last million lines are the usual ledger's lines, so a
// month's report reads the same rows on both (the growth figures).
//
// It is made once in <Bench::dataDir()>/ledger, in two files of the same
// content: the installation's encrypted database (vesk.kvt, with every
// registered table and index) and a plain SQLite file (plain.db), and reused
// by later runs and by every benchmark that asks for it. A benchmark that
// writes into it removes its rows again (rows above `rows` by rowid).

#include "core/PlumeSuperData/connection.h"

#include <QDate>
#include <QStringList>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace Bench {

struct Ledger
{
    qint64 rows = 0; // 1,000,000; 20,000 in quick mode; times Bench::scale()
    std::shared_ptr<Connection> encrypted; // the process connection
    std::shared_ptr<Connection> plain;
};

// Makes the ledger when it is missing or incomplete, and opens both files;
// the process's program folder becomes the ledger folder (PLUME_HOME, with
// the key in PLUME_DB_KEY). Waits while another process is making it.
Ledger &ledger();

// Makes `folder` (emptied first when `fresh`) this process's installation,
// with the benchmarks' database key, and returns the folder.
QString useHome(const QString &folder, bool fresh, const QByteArray &key = "plume-bench-key");

// The ledger's columns, in the order of ledgerRow's values.
const QStringList &ledgerColumns();
// The columns quoted and joined by commas, for SELECT and INSERT texts.
QString ledgerColumnList();

constexpr int LedgerLinesPerVoucher = 5;
constexpr int LedgerVouchersPerDay = 200;

// Line `i` of the ledger (a line beyond `rows` is a new line of the same
// kind).
VariantList ledgerRow(qint64 i);
// The lines that a longer ledger (scale above 1) holds before the usual
// ledger's first line: line i of it is line i - ledgerOlderLines() of the
// usual one (negative numbers for the older history).
qint64 ledgerOlderLines();
// The day, the number and the unit of voucher `voucher` (line i belongs to
// voucher i / LedgerLinesPerVoucher).
QDate ledgerDay(int voucher);
QString ledgerVoucherNumber(int voucher);
QString ledgerUnit(int voucher);

// The floor of writing lines: one prepared insert of every row in one
// transaction, straight on SQLite.
void insertRaw(Connection &cn, const std::vector<VariantList> &rows);
// The floor of posting a draft: one prepared insert of the rows into
// warehouse (`columnList` quoted and joined, as ledgerColumnList gives them)
// and the delete of the draft's rows from warehouse_cg, in one transaction,
// straight on SQLite.
void postRaw(Connection &cn, const QString &columnList, const std::vector<VariantList> &rows, const QString &draftId);
// Binds a row's values to the parameters 1, 2, … of a prepared statement
// (numbers as doubles, everything else as text), as insertRaw does.
void bindRow(sqlite3_stmt *st, const VariantList &row);

} // namespace Bench
