/*
 * Keeps a second ledger, in a folder of its own, whose lines are spread over more goods and three
 * netid values and which has been through a month-end closing. stockLedger() moves the process
 * connection to that folder and, when no stamp matches, has make() insert the lines and then run
 * the closing over them. The stamp comes last, so a making cut short is begun again.
 */
#include "stockledger.h"

#include "benchsupport.h"
#include "ledger.h"

#include "monthend/MonthEnd/closingrun.h"



#include <QDir>
#include <QFile>
#include <QLockFile>
#include <cstdio>

namespace Bench {

namespace {

// Raise it also when ledgerRow changes: stockRow builds on that, but the stamp's name does not
// carry ledger.cpp's version.
constexpr int GeneratorVersion = 1;
// Day 500 counted from 2022-01-01. The usual full ledger has 1,000 days, so half lies after the
// closing; the quick one ends on 2022-01-20, well before it.
const QString ClosingMoment = QStringLiteral("2023-05-15 23:59:59");

QString folder()
{
    return dataDir() + QStringLiteral("/stockledger");
}

qint64 ledgerRows()
{
    // Must give the same count as ledger.cpp, since ledgerRow and ledgerOlderLines place the lines
    // by that one.
    return sized<qint64>(1000000, 20000) * scale();
}

int goodsCount()
{
    return sized(20000, 1000);
}

// Line i: the bench ledger's line with its goods and unit spread anew.
VariantList stockRow(qint64 i)
{
    static const int hpbm = int(ledgerColumns().indexOf(QStringLiteral("hpbm")));
    static const int hpmc = int(ledgerColumns().indexOf(QStringLiteral("hpmc")));
    static const int netid = int(ledgerColumns().indexOf(QStringLiteral("netid")));
    VariantList row = ledgerRow(i);
    const int goods = i % 500 == 0 ? 0 : int(i % goodsCount());
    row[hpbm] = QStringLiteral("HP%1").arg(goods);
    row[hpmc] = QStringLiteral("药品%1").arg(goods);
    // By the voucher's number in the usual ledger (older vouchers: negative).
    const qint64 voucher = i / LedgerLinesPerVoucher - ledgerOlderLines() / LedgerLinesPerVoucher;
    // Adding 3 keeps older vouchers in range: for -1, (-1 + 3) % 3 + 1 gives N3, just before
    // voucher 0 with N1.
    row[netid] = QStringLiteral("N%1").arg((voucher % 3 + 3) % 3 + 1);
    return row;
}

QString stamp()
{
    return folder() + QStringLiteral("/stock-%1-v%2.done").arg(ledgerRows()).arg(GeneratorVersion);
}

void make(Connection &cn)
{
    const qint64 rows = ledgerRows();
    std::fprintf(stderr, "making the stock ledger of %lld rows in %s\n", rows, qPrintable(folder()));
    std::vector<VariantList> batch;
    for (qint64 i = 0; i < rows; ++i) {
        batch.push_back(stockRow(i));
        // The second condition writes the last batch even when it is not full.
        if (batch.size() == 50000 || i + 1 == rows) {
            insertRaw(cn, batch);
            batch.clear();
        }
    }
    MonthEnd::RunClosing(cn,
                         MonthEnd::ClosingHeader{QStringLiteral("BENCH-STOCK"), ClosingMoment, QStringLiteral("N1"),
                                                 QString(), QStringLiteral("本单位"), QStringLiteral("U1"),
                                                 QStringLiteral("张三")},
                         {});
}

} // namespace

StockLedger &stockLedger()
{
    static StockLedger l;
    if (l.encrypted)
        return l;
    QDir().mkpath(folder());
    QLockFile lock(folder() + QStringLiteral("/making.lock"));
    lock.setStaleLockTime(0);
    lock.lock();
    const bool ready = QFile::exists(stamp());
    if (!ready)
        for (const QString &f : QDir(folder()).entryList({"*.done", "vesk.kvt*"}, QDir::Files))
            QFile::remove(folder() + "/" + f);
    // The installation's database in the stock ledger's folder, as the
    // process connection.
    ProcessConnection::resetForTests();
    // Comes between dropping the old process connection and asking for a new one, so that get()
    // opens the database in this folder.
    useHome(folder(), false);
    l.encrypted = ProcessConnection::get();
    if (!ready) {
        make(*l.encrypted);
        QFile done(stamp());
        done.open(QIODevice::WriteOnly);
    }
    l.goods = goodsCount();
    l.closing = ClosingMoment;
    // Read from the table instead of ledgerRows(), so that rows the closing may have added to
    // warehouse count as well.
    l.encrypted->forEachRow(QStringLiteral("SELECT max(rowid) FROM warehouse"), {}, [&](const VariantList &r) {
        l.rows = r.at(0).toInt64();
        return false;
    });
    return l;
}

} // namespace Bench
