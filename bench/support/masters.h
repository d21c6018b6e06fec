#pragma once
// The shared bench master data: 100,000 goods in 200 categories (ten top
// categories of twenty each) and 100,000 trading partners in twenty
// categories, in the bench ledger's database (ledger.h), so that a benchmark
// can read goods and partners beside the ledger's lines. Goods item `i` has
// the code "HP<i>" and the name "药品<i>", as the ledger's lines name it;
// partner `i` the code "D<i>" and the name "单位<i>". Every value follows
// from the number, so every run sees the same rows.
//
// Made once, after the ledger, and reused; a benchmark that writes into
// these tables puts the rows back as they were.

#include <QString>

namespace Bench {

struct Masters
{
    int goods = 0;    // 100,000; 5,000 in quick mode
    int partners = 0; // as many
};

// Makes the master data when it is missing (the ledger first), and opens the
// ledger's database as the process connection.
const Masters &masters();

// Goods item i's category path and partner i's.
QString goodsCategory(int i);
QString partnerCategory(int i);

} // namespace Bench
