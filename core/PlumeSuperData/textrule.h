#pragma once
// How the suite compares the texts that name things: units (netid, unitid),
// codes and names (goods, partners, warehouses, staff, batches, voucher
// numbers). There is one rule, the ledger's: ASCII letters without regard to
// case, every other character exactly (Chinese text has no case; a
// full-width letter is not its ASCII twin), as SQLite's COLLATE NOCASE
// compares the text columns (docs/data.md). Surrounding blanks are the
// caller's: most comparisons trim both texts first.
//
//   TextRule::same(netId, shared(HubSys::NetworkId))   // in C++
//   TextRule::fold(code)                               // a hash or set key
//   Condition::sql(TextRule::sql("trim(ifnull(ckmc, ''))") + " = ?", {name})
//
// A text column compares by the rule by itself (`ckmc = ?`). An expression
// over one (ifnull, trim, substr, a CASE) does not: SQLite compares function
// results exactly, so such an expression is written through TextRule::sql.
//
// The rule is for asking whether two texts name the same thing. Asking
// whether a stored text was changed (a stale-row look-up) compares exactly.
#include <QString>
#include <QStringView>

namespace TextRule {

// The text as the rule compares it: ASCII letters in lower case.
QString fold(const QString &text);

// True when the two texts are equal by the rule.
bool same(QStringView a, QStringView b);

// Orders two texts by the rule (negative, 0, positive), as ORDER BY on a
// text column orders them: by character code (SQLite compares the UTF-8
// bytes), ASCII letters folded.
int compare(QStringView a, QStringView b);

// An SQL expression of the program compared by the rule.
QString sql(const QString &expression);

} // namespace TextRule
