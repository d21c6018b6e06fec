#pragma once
// The ledger's day sums (table Zj_LedgerDays): per unit (netid, Null as ""),
// voucher type and day ("yyyy-mm-dd", the first ten characters of djrq) of
// the company overview's twelve kinds, the sums of hpje, fkje and fyje, the
// number of lines, and the paid amount counted once per voucher (`once`).
// The overview reads a range of days here in place of every ledger row.
//
// `once`: the overview counts a voucher's fkje once per distinct voucher
// type, month, unit, djid and fkje (a goods, general income or expense
// voucher repeats its payment on every line). Each such group adds its fkje
// to the day of its earliest line. So the day sums give every group whose
// earliest line lies in a range of days; a group with lines on both sides of
// the range's start (lines of one voucher a few days apart) can only be in
// the start's month, which the overview reads from the ledger rows.
//
// The table is derived from the ledger and never a second truth: triggers
// on warehouse keep it in the transaction of every ledger write (posting,
// replication, deleting, a reverse closing), and ensure() rebuilds it from
// the ledger, with its triggers, in one transaction when the triggers of the
// current version are missing (a first use, a new version of the rules, a
// ledger table made anew). docs/summaries.md.

#include "platform/variant.h"

#include <QString>

class Connection;

namespace Summaries::LedgerDays {

// The overview's kinds and those whose paid amount counts once per voucher.
VariantList kinds();
VariantList onceKinds();

// The triggers of the current version are there, so the day sums are in
// step with the ledger (a read).
bool inStep(Connection &cn);
// Makes sure the day sums are in step with the ledger; true when it rebuilt
// them.
bool ensure(Connection &cn);

// Rebuilds the day sums and their triggers from the ledger, in the caller's
// transaction (or one of its own).
void rebuild(Connection &cn);

} // namespace Summaries::LedgerDays
