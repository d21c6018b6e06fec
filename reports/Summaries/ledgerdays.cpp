#include "ledgerdays.h"

#include "common/vouchertypes.h"
#include "core/PlumeSuperData/connection.h"

#include <QStringList>

namespace Summaries::LedgerDays {

namespace {

// Raise when the rules of the sums change: the triggers of another version
// are dropped and the sums rebuilt.
constexpr int Version = 1;

QString triggerName(const char *what)
{
    return QStringLiteral("zj_ledgerdays_v%1_%2").arg(Version).arg(QString::fromLatin1(what));
}

const char *const Kinds[] = {VoucherType::Sale,         VoucherType::Purchase,         VoucherType::Receipt,
                             VoucherType::Payment,      VoucherType::PurchaseReturn,   VoucherType::SaleReturn,
                             VoucherType::Income,       VoucherType::Expense,          VoucherType::StocktakeLoss,
                             VoucherType::StocktakeSurplus, VoucherType::TransferOut, VoucherType::TransferIn};
const char *const OnceKinds[] = {VoucherType::Sale,           VoucherType::Purchase,   VoucherType::PurchaseReturn,
                                 VoucherType::SaleReturn,     VoucherType::Income,     VoucherType::Expense};

template <size_t N>
VariantList values(const char *const (&list)[N])
{
    VariantList out;
    for (const char *k : list)
        out << QString::fromUtf8(k);
    return out;
}

// A type among the kinds, as a trigger tests it: literals, since a trigger
// takes no parameters (the words are the program's own, without quotes),
// and a chain of comparisons rather than IN, whose list SQLite would build
// anew for each row.
template <size_t N>
QString oneOf(const QString &column, const char *const (&list)[N])
{
    QStringList out;
    for (const char *k : list)
        out << QStringLiteral("%1 = '%2'").arg(column, QString::fromUtf8(k));
    return QLatin1Char('(') + out.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The parts of the triggers, for the row X (NEW or OLD).
struct Parts
{
    QString x;

    QString day() const { return QStringLiteral("ifnull(substr(%1.djrq, 1, 10), '')").arg(x); }
    QString key() const { return QStringLiteral("netid = ifnull(%1.netid, '') AND djlx = %1.djlx").arg(x); }
    QString counted() const { return oneOf(x + QStringLiteral(".djlx"), Kinds); }
    QString once() const { return oneOf(x + QStringLiteral(".djlx"), OnceKinds); }
    // The earliest day of the other lines of X's group (Null when X is its
    // only line): found through the index on djid, the only one the
    // subquery may use (the unary + keeps the type and unit from choosing
    // the index on type, unit and day, which would read every line of the
    // unit's type).
    QString othersFirst() const
    {
        return QStringLiteral("(SELECT min(ifnull(substr(w.djrq, 1, 10), '')) FROM warehouse w WHERE "
                              "w.djid IS %1.djid AND +w.djlx = %1.djlx AND +w.netid IS %1.netid AND "
                              "+w.fkje IS %1.fkje AND substr(w.djrq, 1, 7) IS substr(%1.djrq, 1, 7) AND "
                              "w.rowid <> %1.rowid)")
            .arg(x);
    }
    // Another line of X's group lies on X's day or before it: X is not the
    // group's earliest line.
    QString earlierOther() const
    {
        return QStringLiteral("EXISTS (SELECT 1 FROM warehouse w WHERE w.djid IS %1.djid AND +w.djlx = %1.djlx AND "
                              "+w.netid IS %1.netid AND +w.fkje IS %1.fkje AND substr(w.djrq, 1, 7) IS "
                              "substr(%1.djrq, 1, 7) AND ifnull(substr(w.djrq, 1, 10), '') <= %2 AND "
                              "w.rowid <> %1.rowid)")
            .arg(x, day());
    }
    // The others' earliest day when X lies before all of them (Null
    // otherwise): the cheap test first, so that the lines of one voucher
    // written one after another each find an earlier line at once.
    QString othersFirstWhenEarliest() const
    {
        return QStringLiteral("(CASE WHEN NOT %1 THEN %2 END)").arg(earlierOther(), othersFirst());
    }
    QString paid() const { return QStringLiteral("ifnull(%1.fkje, 0)").arg(x); }
    // X's day has its row.
    QString dayRow() const
    {
        return QStringLiteral("INSERT OR IGNORE INTO Zj_LedgerDays (netid, djlx, day) SELECT ifnull(%1.netid, ''), "
                              "%1.djlx, %2 WHERE %3;")
            .arg(x, day(), counted());
    }

    // The line sums: X leaves its day (the day's row goes with its last
    // line), or enters it.
    QString leaveSums() const
    {
        return QStringLiteral("UPDATE Zj_LedgerDays SET hpje = hpje - ifnull(%1.hpje, 0), fkje = fkje - %2, "
                              "fyje = fyje - ifnull(%1.fyje, 0), lines = lines - 1 WHERE %3 AND day = %4 AND %5; "
                              "DELETE FROM Zj_LedgerDays WHERE %3 AND day = %4 AND lines <= 0 AND %5;")
            .arg(x, paid(), key(), day(), counted());
    }
    QString enterSums() const
    {
        return dayRow() + QStringLiteral(" UPDATE Zj_LedgerDays SET hpje = hpje + ifnull(%1.hpje, 0), fkje = fkje + "
                                         "%2, fyje = fyje + ifnull(%1.fyje, 0), lines = lines + 1 WHERE %3 AND "
                                         "day = %4 AND %5;")
                              .arg(x, paid(), key(), day(), counted());
    }
    // The paid amount once per group, on the day of its earliest line: X
    // leaves (when it was the earliest and others remain, the amount moves
    // to their earliest day), or enters (when it is the earliest, the
    // amount moves from the others' earliest day to X's).
    QString leaveOnce() const
    {
        return QStringLiteral("UPDATE Zj_LedgerDays SET once = once - %1 WHERE %2 AND day = %3 AND %4 AND NOT %5; "
                              "UPDATE Zj_LedgerDays SET once = once + %1 WHERE %2 AND day = %6 AND %3 < day AND %4;")
            .arg(paid(), key(), day(), once(), earlierOther(), othersFirstWhenEarliest());
    }
    QString enterOnce() const
    {
        return dayRow() + QStringLiteral(" UPDATE Zj_LedgerDays SET once = once - %1 WHERE %2 AND day = %3 AND "
                                         "%4 < day AND %5; UPDATE Zj_LedgerDays SET once = once + %1 WHERE %2 AND "
                                         "day = %4 AND %5 AND NOT %6;")
                              .arg(paid(), key(), othersFirstWhenEarliest(), day(), once(), earlierOther());
    }
};

QStringList triggerNames()
{
    QStringList out;
    for (const char *t : {"insert_sums", "insert_once", "update_sums", "update_once", "delete_sums", "delete_once"})
        out << triggerName(t);
    return out;
}

// The line sums of the twelve kinds and the once-paid amounts of six of
// them, each kept by its own triggers (the once-paid ones only fire for
// their kinds). Either trigger of a write may fire first: each makes the
// day's row it adds to.
void createTriggers(Connection &cn)
{
    const Parts oldRow{QStringLiteral("OLD")}, newRow{QStringLiteral("NEW")};
    const QStringList names = triggerNames();
    const QString columns = QStringLiteral("djlx, djrq, netid, djid, hpje, fkje, fyje");
    cn.Execute(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON warehouse WHEN %2 BEGIN %3 END")
                   .arg(names.at(0), newRow.counted(), newRow.enterSums()));
    cn.Execute(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON warehouse WHEN %2 BEGIN %3 END")
                   .arg(names.at(1), newRow.once(), newRow.enterOnce()));
    cn.Execute(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON warehouse WHEN %3 OR %4 BEGIN %5 %6 END")
                   .arg(names.at(2), columns, oldRow.counted(), newRow.counted(), oldRow.leaveSums(),
                        newRow.enterSums()));
    cn.Execute(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON warehouse WHEN %3 OR %4 BEGIN %5 %6 END")
                   .arg(names.at(3), columns, oldRow.once(), newRow.once(), oldRow.leaveOnce(), newRow.enterOnce()));
    cn.Execute(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON warehouse WHEN %2 BEGIN %3 END")
                   .arg(names.at(4), oldRow.counted(), oldRow.leaveSums()));
    cn.Execute(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON warehouse WHEN %2 BEGIN %3 END")
                   .arg(names.at(5), oldRow.once(), oldRow.leaveOnce()));
}

} // namespace

VariantList kinds()
{
    return values(Kinds);
}

VariantList onceKinds()
{
    return values(OnceKinds);
}

bool inStep(Connection &cn)
{
    const QStringList names = triggerNames();
    VariantList params;
    for (const QString &n : names)
        params << n;
    int present = 0;
    cn.forEachRow(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN (%1)")
                      .arg(QStringLiteral("?, ").repeated(names.size() - 1) + QStringLiteral("?")),
                  params, [&](const VariantList &r) {
                      present = int(r.value(0).toNumber());
                      return false;
                  });
    return present == names.size();
}

bool ensure(Connection &cn)
{
    if (inStep(cn))
        return false;
    Transaction tx(cn);
    rebuild(cn);
    tx.commit();
    return true;
}

void rebuild(Connection &cn)
{
    Transaction tx(cn);
    QStringList old;
    cn.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'zj_ledgerdays_%'"),
                  {}, [&](const VariantList &r) {
                      old << r.value(0).toText();
                      return true;
                  });
    for (const QString &t : std::as_const(old))
        cn.Execute(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(t));
    cn.Execute(QStringLiteral("DELETE FROM Zj_LedgerDays"));
    // The lines by day, and each group's fkje on its earliest day (the
    // groups as the overview's DISTINCT tells them apart).
    const QString counted = QStringLiteral("?, ").repeated(kinds().size() - 1) + QStringLiteral("?");
    const QString once = QStringLiteral("?, ").repeated(onceKinds().size() - 1) + QStringLiteral("?");
    cn.Execute(QStringLiteral("INSERT INTO Zj_LedgerDays (netid, djlx, day, hpje, fkje, fyje, once, lines) "
                              "SELECT n, t, d, total(h), total(k), total(y), total(o), sum(c) FROM ("
                              "SELECT ifnull(netid, '') AS n, djlx AS t, ifnull(substr(djrq, 1, 10), '') AS d, "
                              "hpje AS h, fkje AS k, fyje AS y, 0 AS o, 1 AS c FROM warehouse WHERE djlx IN (%1) "
                              "UNION ALL SELECT ifnull(netid, ''), djlx, min(ifnull(substr(djrq, 1, 10), '')), "
                              "0, 0, 0, fkje, 0 FROM warehouse WHERE djlx IN (%2) "
                              "GROUP BY djlx, substr(djrq, 1, 7), netid, djid, fkje) "
                              "GROUP BY n COLLATE NOCASE, t COLLATE NOCASE, d")
                   .arg(counted, once),
               kinds() + onceKinds());
    createTriggers(cn);
    tx.commit();
}

} // namespace Summaries::LedgerDays
