#pragma once
// The shared stock ledger: a million voucher lines of the bench ledger's
// kinds (ledger.h) spread over 20,000 goods and three units (netid N1, N2,
// N3, by voucher), every 500th line of goods item HP0 (2,000 lines and
// more), and a closing of unit N1 in the middle of the ledger
// (2023-05-15 23:59:59), made by the month-end closing itself. The stock
// reports and the stock alarm measure on it.
//
// Under Bench::scale() n it holds n million lines, the older history before
// the usual ledger's (ledger.h), with the same goods, units and closing: the
// rows after the closing are the usual stock ledger's.
//
// Made once in <Bench::dataDir()>/stockledger (an installation's encrypted
// database) and reused; stockLedger() opens it as the process connection
// (the program folder becomes that folder). A benchmark that writes into it
// removes its rows again (rows above `rows` by rowid).

#include "core/PlumeSuperData/connection.h"

#include <memory>

namespace Bench {

struct StockLedger
{
    qint64 rows = 0; // every row, the closing's included
    int goods = 0;   // 20,000; 1,000 in quick mode
    QString closing; // N1's closing moment
    std::shared_ptr<Connection> encrypted;
};

// Makes the stock ledger when it is missing or incomplete and opens it as
// the process connection (the shared ledger's connection, when one was open,
// is let go).
StockLedger &stockLedger();

} // namespace Bench
