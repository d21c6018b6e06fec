/*
 * Fills the goods and partner tables of the bench ledger's encrypted database with rows computed
 * from their numbers. masters() opens the ledger first, since it needs its connection and folder,
 * then works under a lock of its own and makes the rows only when no stamp matches. Each table
 * goes in through insert(), which asks a callback for one row at a time and commits them all as
 * one transaction.
 */
#include "masters.h"

#include "benchsupport.h"
#include "ledger.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace Bench {

namespace {

// Raise when the rows change, so that older data is made again.
constexpr int GeneratorVersion = 1;

void insert(Connection &cn, const char *table, const QStringList &columns, int count,
            const std::function<VariantList(int)> &row)
{
    const QString marks = QString("?, ").repeated(columns.size() - 1) + "?";
    const QByteArray sql = QString("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QString::fromLatin1(table), columns.join(", "), marks)
                               .toUtf8();
    sqlite3 *db = cn.handle();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db));
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        bindRow(st, row(i));
        if (sqlite3_step(st) != SQLITE_DONE) {
            // Copied at once, because the next calls on db may replace the message.
            const std::string why = sqlite3_errmsg(db);
            sqlite3_finalize(st);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw std::runtime_error("insert: " + why);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

QString goodsCategory(int i)
{
    // Item 245 gives c = 45, so top category 45 / 20 = 2 and group 45 % 20 = 5.
    const int c = i % 200;
    return QStringLiteral("类%1\\组%2").arg(c / 20).arg(c % 20);
}

QString partnerCategory(int i)
{
    // Halving first lets odd and even numbers both reach all ten regions: 6 and 7 both give 3,
    // while i % 10 alone would leave each kind only five.
    return (i % 2 ? QStringLiteral("客户\\区%1") : QStringLiteral("供应商\\区%1")).arg((i / 2) % 10);
}

const Masters &masters()
{
    static Masters m;
    if (m.goods)
        return m;
    Ledger &l = ledger();
    // Even the quick 5,000 covers the goods numbers 0 to 4,999 that ledgerRow gives.
    const int n = sized(100000, 5000);
    const QString folder = dataDir() + QStringLiteral("/ledger");
    QLockFile lock(folder + QStringLiteral("/masters.lock"));
    lock.setStaleLockTime(0);
    lock.lock();
    const QString done = folder + QStringLiteral("/masters-%1-v%2.done").arg(n).arg(GeneratorVersion);
    if (!QFile::exists(done)) {
        std::fprintf(stderr, "making the bench master data: %d goods, %d partners\n", n, n);
        // A making cut short may have committed rows without leaving a stamp, so both tables are
        // emptied first.
        l.encrypted->Execute(QStringLiteral("DELETE FROM BaseHp; DELETE FROM BaseDw"));
        insert(*l.encrypted, "BaseHp",
               {"MyID", "hpBm", "HpMc", "HpZl", "HpXh", "HpGG", "HpDw", "HpSubDw", "xsdw", "HpDj", "HpZk", "Hpcd",
                "Hpcxq", "Hppzwh", "HpYsZl", "hpcodebar", "HpXx", "bjxs", "bjss", "bjlx"},
               n, [](int i) -> VariantList {
                   // Code, name and price follow the same formulas as ledgerRow, so item 617 costs
                   // 20.5 in both; change them together.
                   return {QString("G%1").arg(i), QString("HP%1").arg(i), QString("药品%1").arg(i), goodsCategory(i),
                           "片剂", "10mg*24片", "盒", "1盒=24片", "盒", 3.5 + i % 100, 100.0, "某某制药厂", "30",
                           QString("国药准字H%1").arg(i, 6, 10, QChar('0')), "药品类",
                           QString("69%1").arg(i, 11, 10, QChar('0')), "", 0.0, 0.0, "1"};
               });
        insert(*l.encrypted, "BaseDw",
               {"MyID", "Dwbm", "DwMc", "dwsh", "dwyh", "dwlxr", "dwtel", "Sygd", "XkZh", "dwdz", "bz", "dwzl"}, n,
               [](int i) -> VariantList {
                   return {QString("P%1").arg(i), QString("D%1").arg(i), QString("单位%1").arg(i), "", "", "", "",
                           0.0, QString("XK%1").arg(i), "", "", partnerCategory(i)};
               });
        // Stamps of other counts or versions no longer describe these tables, so they go before
        // the new one is written.
        for (const QString &f : QDir(folder).entryList({"masters-*.done"}, QDir::Files))
            QFile::remove(folder + "/" + f);
        QFile stamp(done);
        stamp.open(QIODevice::WriteOnly);
    }
    m.goods = n;
    m.partners = n;
    return m;
}

} // namespace Bench
