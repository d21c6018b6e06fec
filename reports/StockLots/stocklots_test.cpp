/*
 * Checks the GSP stock lists against a real ledger connection, and the numbering of batch and
 * producer keys on its own. The ledger tests post rows, ask for a list at a time they pass in
 * themselves, and compare the lines as short strings, so results do not depend on the day of the
 * run. What a test expects therefore covers the row selection, the lot pairing and the list rules
 * together. The footer test works on lines built by hand and touches the disk only for its last
 * workbook.
 */
#include "footerlist.h"
#include "gsplists.h"
#include "lotpairing.h"

#include "common/ledgertesting.h"

#include "platform/workbook.h"

#include <QTemporaryDir>
#include <ctime>

namespace {

using namespace GspLists;

// The list helpers flatten lines to text, so one comparison covers which lines come, their order,
// the quantities and one further column.
class GspListsTest : public LedgerTest
{
protected:
    // The company name given here is what the posting test expects to find in the unit column of
    // the posted rows.
    static Unit unit() { return Unit{QStringLiteral("U1"), QStringLiteral("N1"), QStringLiteral("总店"), QStringLiteral("本公司")}; }

    // A batch line: goods 药<code>, batch A, producer 甲厂, expiry 2024-12-31.
    static Row lot(const char *type, const char *code, double qty, const char *when)
    {
        // A further with() added to the result replaces a value set here; the cases below use that
        // to change the producer or to clear the expiry.
        return goods(type, code, qty, qty, when) + with("hpcd", "甲厂") + with("hpyxq", "2024-12-31");
    }

    static QDateTime at(const char *text)
    {
        // The format needs the seconds too: a text without them gives an invalid QDateTime, not
        // midnight.
        return QDateTime::fromString(QString::fromUtf8(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }

    // Maintenance lines as "goods|quantity|storage place".
    QStringList maintenance(const char *now)
    {
        QStringList out;
        // arg() writes a double in its shortest form, so a quantity of 10 reads "10" and 2.5 reads
        // "2.5".
        for (const MaintenanceLine &l : maintenanceList(*cn, unit(), at(now)))
            out << QStringLiteral("%1|%2|%3").arg(l.hpmc).arg(l.hpsl).arg(l.ckdd);
        return out;
    }

    // Urging lines as "goods|quantity|remark".
    QStringList urging(const char *today, const QString &warehouse = QString())
    {
        QStringList out;
        for (const UrgingLine &l :
             urgingList(*cn, unit(), warehouse, QDate::fromString(QString::fromUtf8(today), QStringLiteral("yyyy-MM-dd"))))
            out << QStringLiteral("%1|%2|%3").arg(l.hpmc).arg(l.quantity).arg(l.bz);
        return out;
    }
};

TEST_F(GspListsTest, LotsAreDueNinetyDaysAfterTheirReceipt)
{
    post(lot("进货", "A", 10, "2023-03-03 10:00:00"));
    post(lot("进货", "B", 10, "2023-03-03 10:00:01"));
    // 90 days after A's receipt, 89 days 23:59:59 after B's.
    EXPECT_EQ(maintenance("2023-06-01 10:00:00"), (QStringList{"药A|10|"}));
    // One hour earlier A is 89 days and 23 hours old and not yet due: the age counts to the time
    // of day, not by calendar days.
    EXPECT_EQ(maintenance("2023-06-01 09:00:00"), QStringList{});
}

TEST_F(GspListsTest, OutboundIsTakenFirstInFirstOutAcrossTheBatchsLots)
{
    // The receipts lie far more than 90 days before the fixed time of the query and no checks are
    // posted, so only the pairing decides the result. In the first case the sale of 15 takes the
    // first lot from 10 to 0 and the second from 10 to 5; the emptied lot is not listed.
    struct Case
    {
        const char *name;
        QList<Row> rows;
        QStringList lines;
    } cases[] = {
        {"received on two dates, more sold than the first receipt",
         {lot("进货", "A", 10, "2023-01-01 10:00:00"), lot("进货", "A", 10, "2023-01-05 10:00:00"),
          lot("销售", "A", 15, "2023-01-20 10:00:00")},
         {"药A|5|"}},
        {"more sold than received: nothing below zero",
         {lot("进货", "A", 10, "2023-01-01 10:00:00"), lot("销售", "A", 25, "2023-01-20 10:00:00")},
         {}},
        {"another producer's sale leaves the lot",
         {lot("进货", "A", 10, "2023-01-01 10:00:00"), lot("销售", "A", 4, "2023-01-20 10:00:00") + with("hpcd", "乙厂")},
         {"药A|10|"}},
        {"a closing lot carries no producer and takes any producer's sale",
         {lot("物流月结", "A", 10, "2022-12-31 23:00:00") + with("hpcd", Variant::null()),
          lot("销售", "A", 4, "2023-01-20 10:00:00")},
         {"药A|6|"}},
        {"a negative opening line and a negative closing row count as outbound",
         {lot("进货", "A", 10, "2023-01-01 10:00:00"), lot("药品期初数", "A", -3, "2023-01-02 10:00:00"),
          lot("物流月结", "B", -4, "2022-12-31 23:00:00") + with("hpcd", Variant::null()),
          lot("进货", "B", 10, "2023-01-01 10:00:00")},
         {"药A|7|", "药B|6|"}},
        {"goods without expiry pair like any other",
         {lot("进货", "A", 10, "2023-01-01 10:00:00") + with("hpyxq", Variant::null()),
          lot("销售", "A", 2, "2023-01-20 10:00:00") + with("hpyxq", Variant::null())},
         {"药A|8|"}},
    };
    for (const Case &c : cases) {
        // The cases reuse goods A and B with the same batch, so rows left from one case would be
        // paired with those of the next.
        cn->Execute(QStringLiteral("DELETE FROM warehouse"));
        for (const Row &r : c.rows)
            post(r);
        EXPECT_EQ(maintenance("2023-06-01 10:00:00"), c.lines) << c.name;
    }
}

TEST_F(GspListsTest, TheLatestEarlierCheckDecides)
{
    // The lot's own place differs from the places of the checks, so the expected text shows which
    // row the place was taken from.
    post(lot("进货", "A", 10, "2023-01-01 10:00:00") + with("ckdd", "架1"));
    auto check = [&](const char *day, double qty, const char *place) {
        post(lot("商品养护", "A", qty, day) + with("ckdd", place) + with("hpxx", "良好") + with("djid", "YH"));
    };
    // The check's quantity of 12 covers the 10 in stock; with a smaller one the lot would be held
    // back however old the check is.
    check("2023-02-01 00:00:00", 12, "架2");
    // Its check is 120 days old: listed with the check's texts.
    EXPECT_EQ(maintenance("2023-06-01 10:00:00"), (QStringList{"药A|10|架2"}));
    // A later check, 90 days old to the second: held back.
    check("2023-03-03 10:00:00", 12, "架3");
    // At exactly 90 days a check still holds the lot back, while a receipt of exactly 90 days is
    // already due. The February check would let the lot through, but it no longer counts once a
    // later one exists.
    EXPECT_EQ(maintenance("2023-06-01 10:00:00"), QStringList{});
    EXPECT_EQ(maintenance("2023-06-01 10:00:01"), (QStringList{"药A|10|架3"}));
    // The stock grew above the latest check's quantity: held back.
    post(lot("进货", "A", 5, "2023-01-01 10:00:00") + with("ckdd", "架1"));
    // The second receipt has the same time and place as the first, so both count as one lot of 15,
    // which is more than the 12 checked.
    EXPECT_EQ(maintenance("2023-06-01 10:00:01"), QStringList{});
}

TEST_F(GspListsTest, PostingWritesEveryLineWithItsOwnIdentity)
{
    post(lot("进货", "A", 10, "2023-01-01 10:00:00"));
    post(lot("进货", "B", 5, "2023-01-02 10:00:00") + with("hpyxq", Variant::null()));
    const QList<MaintenanceLine> lines = maintenanceList(*cn, unit(), at("2023-06-01 10:00:00"));
    ASSERT_EQ(lines.size(), 2);
    // The posted lines are maintenance checks themselves, dated midnight of the same day. At 10:00
    // they are ten hours old, which is why the list at the end of this test is empty.
    postMaintenance(*cn, QStringLiteral("YH1"), lines, unit());
    EXPECT_EQ(value("SELECT count(DISTINCT myid) FROM warehouse WHERE djid = 'YH1' AND myid <> ''").toNumber(), 2);
    // In SQL, joining a null makes the whole text null and group_concat leaves it out, so ifnull
    // keeps B's line visible. The cast makes the index read "1" even if it is stored as a real
    // number.
    EXPECT_EQ(value("SELECT group_concat(CAST(\"index\" AS INTEGER) || '|' || djrq || '|' || ifnull(hpyxq, 'null') || '|' || unit, ';') "
                    "FROM warehouse WHERE djid = 'YH1'")
                  .toText(),
              QStringLiteral("1|2023-06-01 00:00:00|2024-12-31|本公司;2|2023-06-01 00:00:00|null|本公司"));
    const QList<MaintenanceLine> posted = postedMaintenance(*cn, QStringLiteral("YH1"));
    // Stops the test here if lines are absent, since at(1) below must not reach past the end.
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.at(1).hpmc, QStringLiteral("药B"));
    EXPECT_EQ(posted.at(1).index, 2);
    // The checks hold both back now.
    EXPECT_TRUE(maintenanceList(*cn, unit(), at("2023-06-01 10:00:00")).isEmpty());
}

TEST_F(GspListsTest, ABatchIsUrgedFromItsExpiryLessItsLead)
{
    struct Case
    {
        // A lead may have a fraction: 2.5 days before midnight of 2003-05-10 is noon of
        // 2003-05-07, so the batch is urged from the 7th. A lead of 0 urges on the expiry day
        // itself.
        Variant lead;
        const char *firstDay;
    } cases[] = {{30, "2003-04-10"}, {2.5, "2003-05-07"}, {0, "2003-05-10"}};
    for (const Case &c : cases) {
        cn->Execute(QStringLiteral("DELETE FROM warehouse"));
        post(lot("进货", "A", 10, "2003-01-01 10:00:00") + with("hpyxq", "2003-05-10") + with("hpcxq", c.lead));
        const QDate first = QDate::fromString(QString::fromUtf8(c.firstDay), QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(urgeDay(QStringLiteral("2003-05-10"), c.lead), QString::fromUtf8(c.firstDay));
        // The three dates fix the lower bound to the day and show that there is no upper one: an
        // expired batch stays listed while it has stock.
        EXPECT_TRUE(urgingList(*cn, unit(), {}, first.addDays(-1)).isEmpty()) << c.firstDay;
        EXPECT_EQ(urgingList(*cn, unit(), {}, first).size(), 1) << c.firstDay;
        EXPECT_EQ(urgingList(*cn, unit(), {}, QDate(2003, 8, 1)).size(), 1) << "after the expiry";
    }

    // A lead of whole days is as many days where daylight saving changes
    // between them.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // The zone belongs to the whole process, so it is put back below. qgetenv gives an empty array
    // both for an unset and for an empty TZ, hence the separate flag.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take up the changed TZ; the same call is needed again after the old
    // value is restored.
    tzset();
    // Berlin lost an hour on 2024-03-31. Going back 31 times 24 hours from midnight of April 1
    // would end at 23:00 on February 29, a day too early, so the lead has to be taken in calendar
    // days.
    EXPECT_EQ(urgeDay(QStringLiteral("2024-04-01"), 31), QStringLiteral("2024-03-01"));
    EXPECT_EQ(urgeDay(QStringLiteral("2024-11-01"), 31), QStringLiteral("2024-10-01"));
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(GspListsTest, TheUrgingListCountsBatchesWithExpiryAndStock)
{
    // The sale of 12 below has no remark. It takes the r1 lot from 10 to 0 and 2 from the r2 lot,
    // so the batch shows 8 and only the remark of the lot that still has stock.
    post(lot("进货", "A", 10, "2003-01-01 10:00:00") + with("bz", "r1") + with("ckmc", "一库"));
    post(lot("进货", "A", 10, "2003-01-02 10:00:00") + with("bz", "r2") + with("ckmc", "一库"));
    post(lot("销售", "A", 12, "2003-02-01 10:00:00") + with("ckmc", "一库"));
    post(lot("进货", "B", 10, "2003-01-01 10:00:00") + with("hpyxq", Variant::null())); // no expiry
    post(lot("进货", "C", 10, "2003-01-01 10:00:00") + with("ckmc", "二库"));
    post(lot("销售", "C", 10, "2003-01-05 10:00:00") + with("ckmc", "二库"));           // none left
    // A transfer out counts as outbound like a sale: 10 less 3 leaves 7.
    post(lot("进货", "D", 10, "2003-01-01 10:00:00") + with("ckmc", "二库"));
    post(lot("调拨调出", "D", 3, "2003-01-05 10:00:00") + with("ckmc", "二库"));
    // Two remarks: the sale takes the first lot and then the second.
    EXPECT_EQ(urging("2025-01-01"), (QStringList{"药A|8|r2", "药D|7|"}));
    EXPECT_EQ(urging("2025-01-01", QStringLiteral("一库")), (QStringList{"药A|8|r2"}));
    // No lead: listed while stock remains.
    EXPECT_EQ(urging("2003-02-01", QStringLiteral("二库")), (QStringList{"药D|7|"}));
}

TEST_F(GspListsTest, TheFooterFollowsTheLines)
{
    // Three lines end in row 6 and the footer stays in row 12; nine lines end in row 12 and push
    // it to row 14, leaving one row free.
    for (int n : {3, 9}) {
        QList<MaintenanceLine> lines;
        for (int i = 1; i <= n; ++i) {
            MaintenanceLine l;
            l.index = i;
            l.djrq = QStringLiteral("2023-06-01");
            l.hpmc = QStringLiteral("药");
            l.hpsl = 2.5;
            // Only the first line has an expiry, so column 8 has a cell in row 4 and none in row
            // 5.
            l.hpyxq = i == 1 ? QStringLiteral("2024-12-31") : QString();
            lines << l;
        }
        const QList<FooterList::Cell> cells = FooterList::cells(maintenanceSheet(lines));
        QList<int> lineRows;
        // Rows 1 and 2 are above the lines, the headings being in row 2. A cell in column 1 of row
        // 3 would be caught here as the first line row.
        for (const FooterList::Cell &c : cells)
            if (c.column == 1 && c.row > 2)
                lineRows << c.row;
        EXPECT_EQ(lineRows.first(), 4);
        EXPECT_EQ(lineRows.last(), 3 + n);
        // Relies on cells() giving the footer as its last cell.
        const FooterList::Cell &footer = cells.last();
        EXPECT_EQ(footer.row, n == 3 ? 12 : 14);
        EXPECT_EQ(footer.column, 10);
        EXPECT_EQ(footer.value.toText(), QStringLiteral("养护员："));
        // Row 4: the number as a number, the days as days, no expiry left empty.
        auto at = [&](int row, int column) -> const FooterList::Cell * {
            for (const FooterList::Cell &c : cells)
                if (c.row == row && c.column == column)
                    return &c;
            // A null result means that the sheet has no such cell, which is different from a cell
            // with an empty value.
            return nullptr;
        };
        ASSERT_TRUE(at(4, 5));
        EXPECT_TRUE(at(4, 5)->value.isNumeric());
        EXPECT_TRUE(at(4, 2)->day);
        EXPECT_TRUE(at(4, 8)->day);
        EXPECT_FALSE(at(5, 8));
        EXPECT_FALSE(at(3, 1));
        EXPECT_EQ(at(2, 12)->value.toText(), QStringLiteral("备注"));
    }
    const QList<FooterList::Cell> urge = FooterList::cells(urgingSheet({UrgingLine{}}));
    EXPECT_EQ(urge.last().row, 12);
    EXPECT_EQ(urge.last().column, 4);
    EXPECT_EQ(urge.last().value.toText(), QStringLiteral("仓库负责人："));

    QTemporaryDir dir;
    WorkbookFiles::setDocumentsFolder(dir.path());
    const QString path = FooterList::write(maintenanceSheet({MaintenanceLine{}}));
    EXPECT_TRUE(path.startsWith(dir.path() + QStringLiteral("/库存商品养护检查记录-")));
    EXPECT_GT(QFileInfo(path).size(), 0);
    // The temporary folder is deleted when dir goes out of scope, so the setting is cleared first
    // and later writes do not point to it.
    WorkbookFiles::setDocumentsFolder({});
}

// Batches and producers are numbered from the keys' bytes: trimmed of every
// space character (the ideographic space too) and without case; producers
// order as their texts do in UTF-16, where a character beyond U+FFFF sorts
// below the full-width forms although its UTF-8 bytes sort above them.
TEST(StockLotsKeyIds, NumbersTrimmedFoldedTextsAndOrdersProducersAsUtf16)
{
    // Both lambdas share this one object, since numbers can be compared only within the same
    // KeyIds. Columns 0 and 1 form the batch, column 2 is the producer.
    StockLots::KeyIds ids(StockLots::BatchColumns{{0, 1}, 2});
    auto batch = [&ids](const char *a, const char *b) {
        const StockBook::Key key(QStringList{QString::fromUtf8(a), QString::fromUtf8(b), QString()});
        return ids.batch(key.parts());
    };
    auto producer = [&ids](const char *text) {
        const StockBook::Key key(QStringList{QString(), QString(), QString::fromUtf8(text)});
        return ids.producer(key.parts());
    };
    const int first = batch("Ab", "批1");
    EXPECT_EQ(batch("\u3000aB\t", " 批1\u3000"), first);
    EXPECT_NE(batch("Ab", "批2"), first);
    // Both pairs join to "ab批1" once folded. The byte lengths stored before the texts, 2 and 4
    // against 1 and 5, keep them apart.
    EXPECT_NE(batch("A", "b批1"), first); // texts do not run together
    EXPECT_EQ(producer(" \u3000"), StockLots::KeyIds::noProducer);
    const int lower = producer("x厂"), upper = producer("\u3000X厂 ");
    EXPECT_EQ(lower, upper);
    // The UTF-8 lead bytes are 0xF0 and 0xEF, which alone would put the full-width form first.
    // rank() lifts 0xEF to 0xFF, giving the UTF-16 order, where 0xD840 comes before 0xFF08.
    const int beyond = producer("\U00020000厂"), fullWidth = producer("\uFF08厂");
    EXPECT_TRUE(ids.producerBefore(lower, beyond));
    EXPECT_TRUE(ids.producerBefore(beyond, fullWidth));
    EXPECT_FALSE(ids.producerBefore(fullWidth, beyond));
    // Equal texts must not sort before each other: pair() finds a producer's pool by a binary
    // search with this order.
    EXPECT_FALSE(ids.producerBefore(lower, upper));
}

} // namespace
