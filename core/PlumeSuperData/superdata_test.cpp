/*
 * Runs the data layer end to end against a real database file: queries and edits go in through
 * clsSuperData and its Recordset, and a separate query then checks what reached the file. A second
 * connection plays the part of another process where conflicts and locks matter. Later tests cover
 * schema creation and upgrade, the key, compaction, and the grid model that mirrors a recordset.
 * Row counts are compared exactly, so a test relies on its tables holding nothing but the shipped
 * rows and what it added itself.
 */
#include "clssuperdata.h"
#include "compaction.h"
#include "recordsetmodel.h"
#include "schema.h"

#include "platform/installation.h"
#include "testenv.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a before-and-after comparison means something
// only once the first reading is known not to be empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A second connection to the process's database, as another process would
// have it.
std::shared_ptr<Connection> otherWriter()
{
    return Connection::open(ProcessConnection::databasePath(), Installation::databaseKey(), 200);
}

// Writes one BaseDw row per code through an optimistic recordset, so each Update reaches the file
// at once and no batch is left open. Code "001" gives MyID "id-001" and DwMc "name 001".
void addPartners(const QStringList &codes)
{
    clsSuperData sd;
    // The condition 0 matches no row: the recordset opens empty but knows the table's fields,
    // which is what AddNew needs.
    sd.SetData("SELECT * FROM BaseDw WHERE 0");
    for (const QString &c : codes) {
        sd.Rs()->AddNew();
        sd.Rs()->setValue("MyID", "id-" + c);
        sd.Rs()->setValue("Dwbm", c);
        sd.Rs()->setValue("DwMc", "name " + c);
        sd.Rs()->Update();
    }
}

// Counts the rows the query returns, so callers select rows; a "SELECT count(*)" would give 1
// whatever the count is. It uses a recordset of its own, so unsaved edits held in another
// recordset do not show, but it shares the process's connection.
int countRows(const QString &sql, const VariantList &params = {})
{
    clsSuperData sd;
    sd.SetData(sql, params);
    return sd.Rs()->RecordCount();
}

} // namespace

// Compares the pointers themselves: both objects must hold the one connection of the process,
// whether the query was optimistic or batch.
TEST(SuperData, ConnectionIsSharedAndCnEmptyUntilFirstQuery)
{
    clsSuperData a;
    clsSuperData b;
    EXPECT_EQ(a.Cn(), nullptr);
    a.SetData("SELECT * FROM BaseCk");
    b.SetDataBatch("SELECT * FROM BaseCk");
    ASSERT_NE(a.Cn(), nullptr);
    EXPECT_EQ(a.Cn(), b.Cn());
    EXPECT_EQ(a.Cn(), ProcessConnection::get());
}

TEST(SuperData, SecondQueryClosesFirstAndEmptyResultIsOpenAtEof)
{
    clsSuperData sd;
    EXPECT_EQ(sd.Rs()->State(), adStateClosed);
    sd.SetData("SELECT * FROM BaseZy");
    // Holding the shared pointer keeps the first recordset alive after sd replaces it, so its
    // closing can be observed.
    std::shared_ptr<Recordset> first = sd.Rs();
    EXPECT_EQ(first->State(), adStateOpen);
    EXPECT_EQ(first->RecordCount(), 0);
    EXPECT_TRUE(first->Eof());
    EXPECT_TRUE(first->Bof());
    sd.SetData("SELECT * FROM BaseCk");
    EXPECT_EQ(first->State(), adStateClosed);
    EXPECT_NE(sd.Rs(), first);
    EXPECT_EQ(sd.Rs()->State(), adStateOpen);
    // After a null is set, Rs() still hands out a recordset, a closed one, so callers can ask for
    // its State without a null check.
    sd.setRs(nullptr);
    EXPECT_EQ(sd.Rs()->State(), adStateClosed);

    // Parameters must match the placeholders; nothing runs otherwise.
    EXPECT_THROW(sd.SetData("SELECT * FROM BaseCk WHERE CkBm = ?"), DataError);
    // Values are dealt out from left to right across the statements of one text. Here "a" serves
    // the first insert and the second has none, so the call fails as a whole.
    EXPECT_THROW(sd.Cn()->Execute("INSERT INTO BaseCk (CkBm) VALUES (?); INSERT INTO BaseCk (CkBm) VALUES (?)", {"a"}),
                 DataError);
    // A surplus value is an error just as a missing one is, and the DELETE does not run.
    EXPECT_THROW(sd.Cn()->Execute("DELETE FROM BaseCk", {"extra"}), DataError);
    EXPECT_EQ(countRows("SELECT * FROM BaseCk"), 0); // the first insert was undone
    // "a" becomes the CkBm of one row and "b" the CkMc of another, which gives the two rows the
    // UPDATE below reports as changed.
    sd.Cn()->Execute("INSERT INTO BaseCk (CkBm) VALUES (?); INSERT INTO BaseCk (CkMc) VALUES (?)", {"a", "b"});
    EXPECT_EQ(sd.Cn()->Execute("UPDATE BaseCk SET unit = ?", {"x"}), 2);
}

// Contrasts the two lock types: SetData writes a row at its Update, while SetDataBatch collects
// changes until UpdateBatch.
TEST(SuperData, UpdateWritesAtOnceBatchWaitsForUpdateBatch)
{
    addPartners({"001"});
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE Dwbm = ?", {"001"}), 1);

    clsSuperData batch;
    batch.SetDataBatch("SELECT MyID, Dwbm, DwMc FROM BaseDw ORDER BY Dwbm");
    // The edit of 001 is left without an Update of its own; the later UpdateBatch must still pick
    // it up.
    batch.Rs()->setValue("DwMc", "changed");
    batch.Rs()->AddNew();
    batch.Rs()->setValue("Dwbm", "002");
    batch.Rs()->Update(); // accepted into the batch only
    EXPECT_EQ(countRows("SELECT * FROM BaseDw"), 1);
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE DwMc = 'changed'"), 0);

    // One call writes both the edited 001 and the new 002, hence two rows in the table and one of
    // them named "changed".
    batch.Rs()->UpdateBatch();
    EXPECT_EQ(countRows("SELECT * FROM BaseDw"), 2);
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE DwMc = 'changed'"), 1);
    EXPECT_FALSE(batch.Rs()->hasPendingChanges());

    // An optimistic row edited but never updated stays in memory.
    clsSuperData opt;
    opt.SetData("SELECT * FROM BaseDw WHERE Dwbm = '001'");
    opt.Rs()->setValue("DwMc", "not saved");
    // Leaving the edited row for a new one does not write the edit, and dropping the recordset
    // discards both pending rows.
    opt.Rs()->AddNew();
    opt.Rs()->setValue("Dwbm", "placeholder");
    opt.setRs(nullptr);
    EXPECT_EQ(countRows("SELECT * FROM BaseDw"), 2);
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE DwMc = 'not saved'"), 0);
}

// The conflict sits on 003, behind an edit and a deletion that would succeed by themselves. If the
// batch kept partial work, 001 or 002 would show it.
TEST(SuperData, UpdateBatchIsAllOrNothingWhenOneRowConflicts)
{
    addPartners({"001", "002", "003"});
    clsSuperData sd;
    sd.SetDataBatch("SELECT MyID, Dwbm, DwMc FROM BaseDw ORDER BY Dwbm");
    // The reference stays valid only while sd keeps this recordset, so sd must not run another
    // query in this test.
    Recordset &rs = *sd.Rs();
    rs.setValue("DwMc", "first");            // 001 changed
    rs.MoveNext();
    rs.Delete();                             // 002 deleted
    rs.MoveNext();
    rs.setValue("DwMc", "third");            // 003 changed
    rs.AddNew();
    rs.setValue("Dwbm", "004");

    // Another writer deletes 003 meanwhile.
    otherWriter()->Execute("DELETE FROM BaseDw WHERE Dwbm = ?", {"003"});

    // Written out as try and catch because the kind of the error matters: Conflict tells a stale
    // row from other failures.
    try {
        rs.UpdateBatch();
        FAIL() << "the conflict was not reported";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::Conflict);
    }
    // Nothing of the batch reached the file, and the changes are still held.
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE DwMc = 'first'"), 0);
    // The deletion of 002 has been taken back along with the edit of 001.
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE Dwbm = '002'"), 1);
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE Dwbm = '004'"), 0);
    EXPECT_TRUE(rs.hasPendingChanges());
    // A failed batch must end its own transaction. Were the depth still above 0, later writes
    // would join a transaction that nobody commits.
    EXPECT_EQ(ProcessConnection::get()->transactionDepth(), 0);

    // Without the stale row the rest of the batch goes through.
    rs.MoveFirst();
    // Find looks forward from the current row, so the cursor goes to the first row before the
    // search.
    ASSERT_TRUE(rs.Find(RecordFilter::equals("Dwbm", "003")));
    // Gives up the pending edit of the current row alone; the changes to 001, 002 and 004 stay in
    // the batch.
    rs.CancelUpdate();
    rs.UpdateBatch();
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE DwMc = 'first'"), 1);
    // Both rows are gone for different reasons: the batch deleted 002 and the other writer had
    // deleted 003.
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE Dwbm IN ('002', '003')"), 0);
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE Dwbm = '004'"), 1);
}

// Here the conflict shows at the single Update or Delete, since an optimistic recordset writes at
// once. The other connection changes both rows after they were read.
TEST(SuperData, OptimisticUpdateAndDeleteReportConflicts)
{
    addPartners({"001", "002"});
    clsSuperData sd;
    sd.SetData("SELECT * FROM BaseDw ORDER BY Dwbm");
    otherWriter()->Execute("UPDATE BaseDw SET DwMc = 'theirs' WHERE Dwbm = '001'");
    otherWriter()->Execute("DELETE FROM BaseDw WHERE Dwbm = '002'");

    sd.Rs()->setValue("DwMc", "mine");
    EXPECT_THROW(
        {
            try {
                // EXPECT_THROW checks only the type, so the inner handler looks at the kind and
                // then rethrows for the outer check.
                sd.Rs()->Update();
            } catch (const DataError &e) {
                EXPECT_EQ(e.kind(), DataError::Kind::Conflict);
                throw;
            }
        },
        DataError);
    sd.Rs()->MoveNext();
    EXPECT_THROW(sd.Rs()->Delete(), DataError);
    // The refused Update left the other writer's text in place instead of overwriting it.
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE DwMc = 'theirs'"), 1);

    // Reopened, the same edit succeeds.
    sd.SetData("SELECT * FROM BaseDw WHERE Dwbm = '001'");
    // The new query has read "theirs", so the row matches the file again and the edit is accepted.
    sd.Rs()->setValue("DwMc", "mine");
    sd.Rs()->Update();
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE DwMc = 'mine'"), 1);
}

// An UpdateBatch inside a caller's transaction must not make its rows final; the outermost
// transaction decides.
TEST(SuperData, CallerTransactionRollsBackAnInnerUpdateBatch)
{
    clsSuperData sd;
    sd.SetDataBatch("SELECT * FROM BaseZy WHERE 0");
    sd.Rs()->AddNew();
    sd.Rs()->setValue("ZyBm", "001");
    {
        // Cn() can be dereferenced here because SetDataBatch has already run; before a first query
        // it is null. The inner braces end the transaction's life before the counts below.
        Transaction tx(*sd.Cn());
        sd.Rs()->UpdateBatch();
        sd.Cn()->Execute("INSERT INTO BaseCk (CkBm) VALUES (?)", {"x"});
        // leaving without commit: both are undone
    }
    EXPECT_EQ(countRows("SELECT * FROM BaseZy"), 0);
    EXPECT_EQ(countRows("SELECT * FROM BaseCk"), 0);
}

// The rows stay in an unsaved batch, so the filter is seen working on the rows in memory rather
// than through a new query.
TEST(SuperData, FilterTakesUserTextLiterallyAndIgnoresCase)
{
    clsSuperData sd;
    sd.SetDataBatch("SELECT * FROM BaseHp WHERE 0");
    // Names come in near pairs that a pattern match would confuse: were "*" a wildcard, "ab*"
    // would also find "abXc", and "50%" would also find "50 off".
    const QStringList names = {"ab*c", "abXc", "50%off", "50 off", "a_b", "axb", "O'Brien", "OBrien", "Apple", "apricot"};
    for (const QString &n : names) {
        sd.Rs()->AddNew();
        sd.Rs()->setValue("HpMc", n);
    }
    Recordset &rs = *sd.Rs();
    struct Case {
        RecordFilter filter;
        QStringList expected;
    };
    // Expected names stand in the order the rows were added, not the order of the conditions:
    // "Apple" or "axb" gives "axb" first. Excluding "APPLE" also removes "Apple", because
    // notEquals ignores case as well.
    const QList<Case> cases = {
        {RecordFilter::startsWith("hpmc", "ab*"), {"ab*c"}},
        {RecordFilter::startsWith("HPMC", "50%"), {"50%off"}},
        {RecordFilter::contains("HpMc", "_"), {"a_b"}},
        {RecordFilter::equals("HpMc", "o'brien"), {"O'Brien"}},
        {RecordFilter::startsWith("HpMc", "ap"), {"Apple", "apricot"}},
        {RecordFilter::equals("HpMc", "Apple") || RecordFilter::equals("HpMc", "axb"), {"axb", "Apple"}},
        {RecordFilter::startsWith("HpMc", "a") && RecordFilter::notEquals("HpMc", "APPLE"), {"ab*c", "abXc", "a_b", "axb", "apricot"}},
    };
    for (const Case &c : cases) {
        rs.setFilter(c.filter);
        QStringList got;
        // Moving through the recordset visits only the rows that pass the filter, and RecordCount
        // counts the same rows.
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            got << rs.value("HpMc").toText();
        EXPECT_EQ(got, c.expected) << c.filter.toString().toStdString();
        EXPECT_EQ(rs.RecordCount(), c.expected.size());
    }
    // A filter can be saved, cleared and put back.
    rs.setFilter(RecordFilter::startsWith("HpMc", "50"));
    RecordFilter saved = rs.Filter();
    rs.clearFilter();
    EXPECT_EQ(rs.RecordCount(), names.size());
    rs.setFilter(saved);
    // The restored filter again finds "50%off" and "50 off".
    EXPECT_EQ(rs.RecordCount(), 2);
    // An unknown field is reported when the filter is set, not later when rows are read.
    EXPECT_THROW(rs.setFilter(RecordFilter::equals("nosuch", 1)), DataError);
}

// Follows empty text and Null through writing, reading back, SQL conditions, filters and
// firstValue, as a mix-up in one of these steps would be easy to miss.
TEST(SuperData, NullStaysApartFromEmptyText)
{
    clsSuperData sd;
    sd.SetData("SELECT * FROM BaseZy WHERE 0");
    sd.Rs()->AddNew();
    sd.Rs()->setValue("ZyBm", "1");
    sd.Rs()->setValue("ZyMc", "");
    sd.Rs()->setValue("bz", Variant::null());
    sd.Rs()->Update();

    sd.SetData("SELECT ZyMc, bz, zytel FROM BaseZy");
    // The type is checked as well as the content, since the text alone could not show whether the
    // value was really stored as text.
    EXPECT_TRUE(sd.Rs()->value("ZyMc").isText());
    EXPECT_EQ(sd.Rs()->value("ZyMc").toText(), "");
    EXPECT_TRUE(sd.Rs()->value("bz").isNull());
    EXPECT_TRUE(sd.Rs()->value("zytel").isNull()); // never set
    EXPECT_EQ(countRows("SELECT * FROM BaseZy WHERE ZyMc = ''"), 1);
    EXPECT_EQ(countRows("SELECT * FROM BaseZy WHERE bz IS NULL"), 1);
    // Filters tell them apart too.
    sd.Rs()->setFilter(RecordFilter::isNull("ZyMc"));
    EXPECT_EQ(sd.Rs()->RecordCount(), 0);
    // Comparing with empty text does not match the Null in bz; isNull is the filter for that.
    sd.Rs()->setFilter(RecordFilter::equals("bz", ""));
    EXPECT_EQ(sd.Rs()->RecordCount(), 0);
    // A query's first value: Null for a Null column, Empty for no row.
    Connection &cn = *sd.Cn();
    EXPECT_TRUE(cn.firstValue("SELECT bz FROM BaseZy").isNull());
    EXPECT_EQ(cn.firstValue("SELECT ZyMc FROM BaseZy WHERE ZyBm = ?", {"1"}).toText(), "");
    EXPECT_TRUE(cn.firstValue("SELECT ZyMc FROM BaseZy WHERE ZyBm = ?", {"2"}).isEmpty());
}

// Covers the conversion on the way in (text to number and date), the range checks, and the field
// types reported on the way out.
TEST(SuperData, FieldsByNameAndPositionWithTypeNumbersAndConversions)
{
    clsSuperData sd;
    sd.SetData("SELECT * FROM printformat WHERE 0");
    Recordset &p = *sd.Rs();
    p.AddNew();
    // Fields() gives access that can be assigned to, with the same effect as setValue.
    p.Fields("djlx") = "进货";
    p.setValue("FONTSIZE", "12");
    // A 16-bit column ends at 32767. The refused values leave the new row usable, and the Update
    // below still writes it.
    EXPECT_THROW(p.setValue("Left", 40000), DataError);     // beyond a 16-bit whole number
    EXPECT_THROW(p.setValue("Large", "abc"), DataError);    // not a number
    EXPECT_THROW(p.value("nosuchfield"), DataError);
    p.Update();

    clsSuperData w;
    w.SetData("SELECT * FROM warehouse WHERE 0");
    w.Rs()->AddNew();
    // Short forms are padded when stored: this becomes 2024-03-05 08:09:00.
    w.Rs()->setValue("djrq", "2024/3/5 8:09");
    // hpyxq keeps the day only, so the 15:00 is dropped and 2026-01-31 is stored.
    w.Rs()->setValue("hpyxq", QDateTime(QDate(2026, 1, 31), QTime(15, 0)));
    // The comma is taken as a thousands separator, giving 1234.5.
    w.Rs()->setValue("hpsl", "1,234.5");
    w.Rs()->setValue("index", 3);
    EXPECT_THROW(w.Rs()->setValue("djrq", "not a date"), DataError);
    w.Rs()->Update();
    // Compares the stored text within SQL, so the format in the file is checked without the
    // conversion done on reading.
    EXPECT_EQ(countRows("SELECT * FROM warehouse WHERE djrq = '2024-03-05 08:09:00' AND hpyxq = '2026-01-31'"), 1);

    // "index" needs its quotes because INDEX is an SQL keyword. The last two columns are
    // expressions, for which SQLite has no declared type, so their field types have to be found
    // from the value.
    w.SetData("SELECT djrq, hpsl, hpmc, \"index\", count(*) AS n, 1.5 AS x FROM warehouse");
    Recordset &rs = *w.Rs();
    EXPECT_EQ(rs.FieldType(0), FieldType::Date);
    EXPECT_EQ(rs.FieldType(1), FieldType::Double);
    EXPECT_EQ(rs.FieldType(2), FieldType::Text);
    EXPECT_EQ(rs.FieldType(4), FieldType::Integer);
    EXPECT_EQ(rs.FieldType(5), FieldType::Double);
    EXPECT_EQ(rs.value(0).type(), Variant::Type::Date);
    // Field names are matched without regard to case, in "DJRQ" here and in "N" below.
    EXPECT_EQ(rs.value("DJRQ").toDate(), QDateTime(QDate(2024, 3, 5), QTime(8, 9)));
    EXPECT_DOUBLE_EQ(rs.Fields(1).Value().toNumber(), 1234.5);
    EXPECT_EQ(rs.FieldName(3), "index");
    EXPECT_EQ(rs.FieldIndex("N"), 4);

    w.SetData("SELECT * FROM printformat");
    EXPECT_EQ(w.Rs()->Fields("FontSize").Type(), FieldType::SmallInt);
    EXPECT_EQ(w.Rs()->value("FontSize").toInt32(), 12);
    EXPECT_EQ(w.Rs()->Fields("ListField").Type(), FieldType::LongText);
    EXPECT_EQ(w.Rs()->Fields("PageLx").Type(), FieldType::Text);
}

// The codes are added out of order, so the positions below depend on the sort and not on the order
// of insertion.
TEST(SuperData, MovesPositionsSortFindAndDeleteInTheMiddle)
{
    addPartners({"003", "001", "005", "002", "004"});
    clsSuperData sd;
    sd.SetDataBatch("SELECT Dwbm, DwMc FROM BaseDw");
    Recordset &rs = *sd.Rs();
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    // Sorted downwards, the rows run from 005 to 001, so MoveLast lands on 001.
    rs.setSort("Dwbm DESC");
    rs.MoveFirst();
    EXPECT_EQ(rs.value("Dwbm").toText(), "005");
    rs.MoveLast();
    EXPECT_EQ(rs.value("Dwbm").toText(), "001");
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.MoveNext(); // stays at the end
    EXPECT_EQ(rs.AbsolutePosition(), adPosEOF);
    EXPECT_THROW(rs.value(0), DataError);

    rs.setSort("dwbm");
    EXPECT_TRUE(rs.Find(RecordFilter::equals("DwBm", "003")));
    EXPECT_EQ(rs.AbsolutePosition(), 3);
    // The search goes forward from 003 and does not wrap round, so 001 is not found and the cursor
    // ends behind the last row.
    EXPECT_FALSE(rs.Find(RecordFilter::equals("DwBm", "001")));
    EXPECT_TRUE(rs.Eof());
    rs.MoveLast();
    // The 1 skips the current row: 005 would match as well, and without the skip the search would
    // stop on it instead of reaching 004.
    EXPECT_TRUE(rs.Find(RecordFilter::startsWith("DwBm", "00"), 1, SearchDirection::Backward));
    EXPECT_EQ(rs.value("Dwbm").toText(), "004");

    rs.setAbsolutePosition(2);
    // The cursor stays at the deleted row's place, where reading fails until it is moved. MoveNext
    // then reaches 003, and MovePrevious goes from there to 001 past the gap.
    rs.Delete(); // 002
    EXPECT_THROW(rs.value(0), DataError);
    rs.MoveNext();
    EXPECT_EQ(rs.value("Dwbm").toText(), "003");
    rs.MovePrevious();
    EXPECT_EQ(rs.value("Dwbm").toText(), "001");
    // The count in memory drops at once, while the file loses the row only with the UpdateBatch
    // below.
    EXPECT_EQ(rs.RecordCount(), 4);
    rs.UpdateBatch();
    EXPECT_EQ(countRows("SELECT * FROM BaseDw"), 4);
}

// Covers recordsets whose rows have no single table row behind them: one built by hand, and one
// from a grouped query.
TEST(SuperData, InMemoryRowsAndQueriesWithoutABaseRow)
{
    Recordset list;
    // The fields are declared before openInMemory, as there is no query to supply them.
    list.appendField("code", FieldType::Text);
    list.appendField("qty", FieldType::Double);
    list.openInMemory();
    list.AddNew();
    list.setValue("CODE", "a");
    list.setValue("qty", 2);
    list.UpdateBatch(); // accepted in memory, nothing to write
    EXPECT_EQ(list.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(list.value("qty").toNumber(), 2);

    addPartners({"001", "002"});
    clsSuperData sd;
    // Both partners have a Null dwzl and so form one group with n = 2. scanSelect gives no simple
    // shape for such a text.
    sd.SetDataBatch("SELECT dwzl, count(*) AS n FROM BaseDw GROUP BY dwzl");
    sd.Rs()->setValue("n", 9); // changed in memory only
    EXPECT_EQ(sd.Rs()->value("n").toInt32(), 9);
    // A group has no row to write to, so UpdateBatch fails rather than dropping the edit.
    // CancelBatch then brings back the 2.
    EXPECT_THROW(sd.Rs()->UpdateBatch(), DataError);
    sd.Rs()->CancelBatch();
    EXPECT_EQ(sd.Rs()->value("n").toInt32(), 2);
}

// Checks a new file against the registered schema, table by table, and then a few fixed facts
// about the shipped rows.
TEST(SuperData, FreshFileGetsTheSchemaAndShippedRows)
{
    clsSuperData sd;
    for (const Schema::Table &t : Schema::registeredTables()) {
        sd.SetData(QString("SELECT * FROM \"%1\" WHERE 0").arg(t.name));
        EXPECT_EQ(sd.Rs()->FieldCount(), t.columns.size()) << t.name.toStdString();
        for (const Schema::Index &ix : t.indexes)
            EXPECT_EQ(countRows("SELECT * FROM sqlite_master WHERE type = 'index' AND name = ?", {ix.name}), 1)
                << ix.name.toStdString();
    }
    sd.SetData("SELECT * FROM warehouse WHERE 0");
    // The loop above compares the file with the schema itself and would accept a lost column. This
    // literal number does not, so it has to change along with the warehouse columns.
    EXPECT_EQ(sd.Rs()->FieldCount(), 65);
    EXPECT_GT(countRows("SELECT * FROM TSDZ_SetActive"), 0);
    EXPECT_EQ(countRows("SELECT * FROM TSDZ_ToolBar WHERE Tag = 1"), 7);
    sd.SetData("SELECT \"Index\", \"Key\", Caption FROM TSDZ_ToolBar ORDER BY \"Index\"");
    EXPECT_EQ(sd.Rs()->value("Index").toInt32(), 1);
    EXPECT_EQ(sd.Rs()->value("Key").toText(), sd.Rs()->value("Caption").toText());

    // Text keys compare without regard to case, and the look-ups use indexes.
    addPartners({"abc"});
    // Stored as "abc" and found as "ABC": the comparison inside SQLite ignores case, not only the
    // filters in memory.
    EXPECT_EQ(countRows("SELECT * FROM BaseDw WHERE Dwbm = ?", {"ABC"}), 1);
    // Asks SQLite for its plan instead of running the query. The plan's last column is the
    // description, which names an INDEX when one is used and would not for a plain scan of the
    // table.
    sd.SetData("EXPLAIN QUERY PLAN SELECT count(*) FROM warehouse WHERE djlx = ? AND unitid = ? AND djrq >= ? AND djrq <= ?",
               {"进货", "u", "2024-01-01 00:00:00", "2024-01-01 23:59:59"});
    EXPECT_TRUE(sd.Rs()->value(sd.Rs()->FieldCount() - 1).toText().contains("INDEX"));
}

// Builds a file with two incomplete tables by hand and then lets the normal opening bring it up to
// date.
TEST(SuperData, OlderFileGainsMissingColumnsKeepingItsData)
{
    // The process's connection is dropped first, so the next clsSuperData query has to open the
    // file again and meets the old tables.
    ProcessConnection::resetForTests();
    {
        // Connection::open leaves the schema alone, which is why the short tables can be created
        // here. The block ends this connection before the process opens its own.
        auto cn = Connection::open(ProcessConnection::databasePath(), Installation::databaseKey());
        cn->Execute("CREATE TABLE warehouse (djid TEXT, hpmc TEXT, hpsl DOUBLE)");
        cn->Execute("INSERT INTO warehouse VALUES (?, ?, ?)", {"d1", "阿司匹林", 12.5});
        cn->Execute("CREATE TABLE TSDZ_ToolBar (\"Index\" SMALLINT, \"Key\" TEXT, Caption TEXT)");
        cn->Execute("INSERT INTO TSDZ_ToolBar VALUES (1, '进货', '进货')");
    }
    clsSuperData sd;
    sd.SetData("SELECT * FROM warehouse");
    // The three original columns grew to the full 65, and the values in the old ones are still
    // there.
    EXPECT_EQ(sd.Rs()->FieldCount(), 65);
    EXPECT_EQ(sd.Rs()->RecordCount(), 1);
    EXPECT_EQ(sd.Rs()->value("hpmc").toText(), "阿司匹林");
    EXPECT_DOUBLE_EQ(sd.Rs()->value("hpsl").toNumber(), 12.5);
    // A column added later reads as Null in rows that were there before it.
    EXPECT_TRUE(sd.Rs()->value("djbm").isNull());
    // An existing settings table keeps its rows and is not seeded again.
    EXPECT_EQ(countRows("SELECT * FROM TSDZ_ToolBar"), 1);
    sd.SetData("SELECT Tag, Image FROM TSDZ_ToolBar");
    // The table did gain its Tag column, but the old row got no value for it.
    EXPECT_TRUE(sd.Rs()->value("Tag").isNull());

    // Opening again changes nothing.
    ProcessConnection::resetForTests();
    EXPECT_EQ(countRows("SELECT * FROM warehouse"), 1);
}

// Registering the same table twice adds up its columns: "code" from one call and "qty" from the
// other make the two fields found below.
TEST(SuperData, TableRegisteredLaterIsCreatedOnTheOpenDatabase)
{
    clsSuperData sd;
    Schema::registerTable(Schema::Table{"BaseTest", {{"code", Schema::ColumnType::Text, {}}}, {}, {}});
    Schema::registerTable(Schema::Table{"BaseTest", {{"qty", Schema::ColumnType::Double, "0"}}, {}, {}});
    sd.SetData("SELECT * FROM BaseTest");
    EXPECT_EQ(sd.Rs()->FieldCount(), 2);
    // A new row whose column has a default reads that default back.
    sd.Rs()->AddNew();
    sd.Rs()->setValue("code", "x");
    sd.Rs()->Update();
    // qty was not set before the Update, so the 0 can only come from the column's default in the
    // database.
    EXPECT_DOUBLE_EQ(sd.Rs()->value("qty").toNumber(), 0);
    EXPECT_FALSE(sd.Rs()->value("qty").isNull());
}

// Each failed opening or write is followed by a look at the file or its rows. The order matters:
// the right key must be back in place before the part on locking, which opens the file again.
TEST(SuperData, WrongKeyForeignFileAndBusyFileLeaveTheFileUntouched)
{
    // Kept so that the environment can be restored after the attempt with another key.
    const QByteArray testKey = qgetenv("PLUME_DB_KEY");
    { clsSuperData sd; addPartners({"001"}); }
    ProcessConnection::resetForTests();
    QString path = ProcessConnection::databasePath();
    QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_FALSE(before.startsWith("SQLite format 3")); // encrypted on disk

    qputenv("PLUME_DB_KEY", "another-key");
    // Makes Installation take up the changed variable; the same call follows when the old key is
    // put back.
    Installation::reset();
    try {
        clsSuperData sd;
        FAIL() << "opened with a wrong key";
    } catch (const DataError &e) {
        EXPECT_EQ(e.kind(), DataError::Kind::NotDatabase);
        // The message may be shown or logged, so the key must not appear in it.
        EXPECT_FALSE(e.message().contains("another-key"));
    }
    EXPECT_EQ(fileBytes(path), before);
    qputenv("PLUME_DB_KEY", testKey);
    Installation::reset();

    // Without the key the plain tool cannot read it either.
    QString tool = QStandardPaths::findExecutable("sqlite3");
    // This part is skipped where the sqlite3 tool is not installed.
    if (!tool.isEmpty()) {
        QProcess p;
        p.start(tool, {path, "SELECT count(*) FROM sqlite_master;"});
        p.waitForFinished();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("not a database"));
    }

    // A file held by another writer: it still reads what was committed (the
    // write-ahead log); a write waits the timeout and fails, writing nothing.
    {
        auto holder = Connection::open(path, QString::fromUtf8(testKey));
        // The open transaction holds the write lock until the ROLLBACK below.
        holder->Execute("BEGIN EXCLUSIVE");
        holder->Execute("DELETE FROM BaseDw");
        auto other = Connection::open(path, QString::fromUtf8(testKey), 100);
        // Starts at -1 so that a callback that was not called cannot be taken for a count of 0.
        qint64 rows = -1;
        other->forEachRow("SELECT count(*) FROM BaseDw", {}, [&rows](const VariantList &r) {
            rows = r.at(0).toInt64();
            // Returning false ends the walk after this row.
            return false;
        });
        // The reader sees the committed row even though the holder has already deleted it in its
        // open transaction.
        EXPECT_EQ(rows, 1);
        try {
            other->Execute("DELETE FROM BaseDw");
            FAIL() << "wrote into a file held by another writer";
        } catch (const DataError &e) {
            EXPECT_EQ(e.kind(), DataError::Kind::Busy);
        }
        // Takes back the holder's deletion, so the count of 1 below shows that neither writer
        // changed the table.
        holder->Execute("ROLLBACK");
    }
    EXPECT_EQ(countRows("SELECT * FROM BaseDw"), 1);

    // A file that is not a database at all.
    QString foreign = TestEnv::programFolder() + "/notes.kvt";
    QFile f(foreign);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_THROW(Connection::open(foreign, QString::fromUtf8(testKey)), DataError);
    // The refused opening must not turn the foreign file into a new database.
    EXPECT_EQ(fileBytes(foreign), QByteArray(4096, 'x'));
}

// Checks a normal compaction first, then one that finds the remains of an earlier run in its way.
TEST(SuperData, CompactionKeepsKeyAndDataAndClearsAnInterruptedRunsLeftovers)
{
    {
        clsSuperData sd;
        sd.SetDataBatch("SELECT * FROM warehouse WHERE 0");
        // 2000 rows of 200 characters come to about 400,000 characters. After the DELETE one row
        // is left, and the space of the others stays in the file until it is compacted.
        for (int i = 0; i < 2000; ++i) {
            sd.Rs()->AddNew();
            sd.Rs()->setValue("myid", QString::number(i));
            sd.Rs()->setValue("hpxx", QString(200, QChar('x')));
        }
        sd.Rs()->UpdateBatch();
        sd.Cn()->Execute("DELETE FROM warehouse WHERE myid <> '7'");
    }
    // The connection is dropped before the size is taken, so that the file is measured and
    // compacted while this process does not hold it open.
    ProcessConnection::resetForTests();
    QString path = ProcessConnection::databasePath();
    QString target = Installation::programFile("new.mdb");
    qint64 before = QFileInfo(path).size();

    Compaction::compactProgramDatabase();
    EXPECT_LT(QFileInfo(path).size(), before);
    // Neither the new copy nor the ".old" file may remain once the compacted file has taken its
    // place.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(path + ".old"));
    // The compacted file still asks for its key; a copy written without one would be readable by
    // anybody.
    EXPECT_THROW(Connection::open(path, "wrong"), DataError);
    EXPECT_EQ(countRows("SELECT * FROM warehouse WHERE myid = '7'"), 1);
    EXPECT_GT(countRows("SELECT * FROM TSDZ_SetActive"), 0);

    // The counts above opened the database again, so it has to be let go once more before its
    // bytes are read.
    ProcessConnection::resetForTests();
    QByteArray bytes = fileBytes(path);
    for (const QString &name : {target, target + "-journal"}) {
        QFile t(name);
        t.open(QIODevice::WriteOnly);
        t.write("leftover");
    }
    // The copy function itself never writes over a file that is there ...
    EXPECT_THROW(Compaction::compactDatabase(path, target, Installation::databaseKey()), DataError);
    EXPECT_EQ(fileBytes(path), bytes);
    EXPECT_EQ(fileBytes(target), QByteArray("leftover"));
    // ... but the program's compaction first clears away what an interrupted
    // run of its own left, so a killed compaction does not fail every later
    // request.
    Compaction::compactProgramDatabase();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(target + "-journal"));
    EXPECT_EQ(countRows("SELECT * FROM warehouse WHERE myid = '7'"), 1);
}

// Checks editing through the model and that rows added to the recordset show up in it; the second
// constructor argument decides whether editing is allowed.
TEST(SuperData, GridModelShowsAndEditsTheRecordset)
{
    addPartners({"001", "002"});
    clsSuperData sd;
    sd.SetDataBatch("SELECT Dwbm, Sygd FROM BaseDw ORDER BY Dwbm");
    RecordsetModel model(sd.Rs(), true);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Dwbm");
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "002");
    EXPECT_TRUE(model.setData(model.index(0, 1), "12.5"));
    // A value that does not fit is refused with false instead of an exception reaching the view,
    // and the 12.5 stays.
    EXPECT_FALSE(model.setData(model.index(0, 1), "abc"));
    // The cursor is still on the first row, so reading the field by name gives the cell that was
    // edited at row 0.
    EXPECT_DOUBLE_EQ(sd.Rs()->value("Sygd").toNumber(), 12.5);
    sd.Rs()->AddNew();
    EXPECT_EQ(model.rowCount(), 3);

    RecordsetModel readOnly(sd.Rs(), false);
    EXPECT_FALSE(readOnly.flags(readOnly.index(0, 0)) & Qt::ItemIsEditable);
    // A read-only model refuses setData as well as clearing the editable flag, so code that
    // ignores the flags cannot write either.
    EXPECT_FALSE(readOnly.setData(readOnly.index(0, 1), "1"));
}

// textAt must give the same text as building the value with valueAt and converting it, also for
// Null, empty text and a date column that holds no date.
TEST(SuperData, TextAtShowsWhatTheValueReadsAs)
{
    clsSuperData sd;
    // This query serves only to open the connection, since Cn() is null before it.
    sd.SetData("SELECT myid FROM warehouse WHERE 0");
    // Inserted as plain SQL because setValue refuses text that is no date, and row 'd' needs such
    // a value in a date column.
    sd.Cn()->Execute("INSERT INTO warehouse (myid, djrq, hpyxq, hpsl, hpmc) VALUES "
                     "('a', '2024-03-05 08:09:00', '2026-01-31', 1234.5, '甲'), "
                     "('b', '2024-03-05 00:00:00', NULL, NULL, ''), "
                     "('c', '', NULL, 0.1, NULL), "
                     "('d', 'not stored as a date', NULL, 3, 'x')");
    sd.SetDataBatch("SELECT myid, djrq, hpyxq, hpsl, hpmc FROM warehouse ORDER BY myid");
    Recordset &rs = *sd.Rs();
    ASSERT_EQ(rs.RecordCount(), 4);
    for (int r = 0; r < rs.RecordCount(); ++r)
        for (int c = 0; c < rs.FieldCount(); ++c)
            EXPECT_EQ(rs.textAt(r, c), rs.valueAt(r, c).toText()) << r << "," << c;
    EXPECT_EQ(rs.textAt(0, 1), "2024-03-05 08:09:00");
    // A time of midnight is left out of the text, though the file holds 00:00:00.
    EXPECT_EQ(rs.textAt(1, 1), "2024-03-05");
    // Rows count from 0, so with four rows 3 is the last valid one.
    EXPECT_THROW(rs.textAt(4, 0), DataError);
}

namespace {

// What the model announced, counted, and every complaint of Qt's model
// checker, which watches the model throughout.
struct ModelWatch {
    // The connected functions hold a pointer to this object, so it must not be moved and the model
    // must not send signals after it is gone. Declaring the watch after the model gives the right
    // order of destruction.
    explicit ModelWatch(QAbstractItemModel *m) : tester(m, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int first, int last) {
            inserted << first << last;
        });
        QObject::connect(m, &QAbstractItemModel::dataChanged, [this] { ++changes; });
        // Qt takes a plain function here, which cannot capture the object, so the texts go to a
        // static list. Messages of other categories are dropped while the watch is alive.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &ctx, const QString &text) {
            if (QByteArray(ctx.category) == "qt.modeltest")
                complaints() << text;
        });
        // The list outlives a single watch, so complaints from an earlier test must not carry
        // over.
        complaints().clear();
    }
    // Puts the former handler back, so messages after the test take their usual way.
    ~ModelWatch() { qInstallMessageHandler(previous); }
    static QStringList &complaints()
    {
        static QStringList list;
        return list;
    }
    void clear()
    {
        // Resets the counts but keeps the complaints, which are judged once at the end of a test.
        resets = changes = 0;
        inserted.clear();
    }
    QAbstractItemModelTester tester;
    QtMessageHandler previous = nullptr;
    int resets = 0, changes = 0;
    QList<int> inserted; // first, last of each
};

// The model shows what the recordset holds, cell by cell.
void expectShows(const RecordsetModel &model, const Recordset &rs)
{
    // A closed recordset must show as no rows, while its columns are still compared. A failed
    // ASSERT leaves only this function, and the calling test goes on.
    ASSERT_EQ(model.rowCount(), rs.isOpen() ? rs.RecordCount() : 0);
    ASSERT_EQ(model.columnCount(), rs.FieldCount());
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < rs.FieldCount(); ++c)
            EXPECT_EQ(model.data(model.index(r, c)).toString(), rs.valueAt(r, c).toText()) << r << "," << c;
}

} // namespace

// Runs a chain of changes on one recordset and checks after each that the model shows the same
// cells and announced the change in the expected way.
TEST(SuperData, GridModelFollowsEveryChangeOfItsRecordset)
{
    addPartners({"m1", "m2", "m3"});
    clsSuperData sd;
    sd.SetDataBatch("SELECT MyID, Dwbm, DwMc FROM BaseDw WHERE Dwbm LIKE 'm%' ORDER BY Dwbm");
    std::shared_ptr<Recordset> rs = sd.Rs();
    RecordsetModel model(rs, true);
    ModelWatch watch(&model);

    // What each change must reach the views as: a row inserted (the other
    // rows, the columns and the selection untouched), cells changed, or a
    // reset where rows were removed or rebuilt as a whole.
    enum Kind { Reset, Insert, Change, OneChange };
    struct Step {
        const char *name;
        std::function<void()> act;
        Kind kind;
        int row; // of an insert
    };
    // The steps build on each other, so their order and row numbers belong together. Three rows
    // make the first insert land at 3 and the one after it at 4; cancelling the batch brings back
    // the original three, so later inserts are at 3 again.
    const QList<Step> steps = {
        {"filter", [&] { rs->setFilter(RecordFilter::notEquals("Dwbm", "m2")); }, Reset, 0},
        {"filter cleared", [&] { rs->clearFilter(); }, Reset, 0},
        {"sort", [&] { rs->setSort("Dwbm DESC"); }, Reset, 0},
        {"a row added", [&] { rs->AddNew(); }, Insert, 3},
        {"its values", [&] { rs->setValue("MyID", "id-m4"); rs->setValue("Dwbm", "m4"); rs->Update(); }, Change, 0},
        {"a value by position", [&] { rs->setValueAt(0, 2, "renamed"); }, Change, 0},
        {"values in one batch", [&] { RecordsetValueBatch b(*rs); rs->setValueAt(1, 2, "b1"); rs->setValueAt(1, 0, "b2"); }, OneChange, 0},
        {"held values, then a row added", [&] { RecordsetValueBatch b(*rs); rs->setValueAt(0, 2, "b3"); rs->AddNew(); rs->setValue("Dwbm", "m9"); }, Insert, 4},
        {"and deleted", [&] { rs->Delete(); }, Reset, 0},
        {"a row deleted", [&] { rs->setAbsolutePosition(2); rs->Delete(); }, Reset, 0},
        {"the batch cancelled", [&] { rs->CancelBatch(); }, Reset, 0},
        {"an update cancelled", [&] { rs->MoveFirst(); rs->setValue("DwMc", "x"); rs->CancelUpdate(); }, Change, 0},
        {"a new row", [&] { rs->AddNew(); }, Insert, 3},
        {"cancelled", [&] { rs->CancelUpdate(); }, Reset, 0},
        {"written", [&] { rs->AddNew(); rs->setValue("MyID", "id-m5"); rs->setValue("Dwbm", "m5"); rs->UpdateBatch(); }, Insert, 3},
        {"reopened on other fields", [&] { rs->Open("SELECT Dwbm FROM BaseDw WHERE Dwbm > ?", sd.Cn(), LockType::Optimistic, {"m1"}); }, Reset, 0},
        {"closed", [&] { rs->Close(); }, Reset, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Cleared before each step, so the counts belong to that step alone.
        watch.clear();
        s.act();
        expectShows(model, *rs);
        if (s.kind == Reset) {
            EXPECT_GE(watch.resets, 1); // a reopen closes first
        } else {
            EXPECT_EQ(watch.resets, 0);
        }
        if (s.kind == Insert) {
            // Looks at the first announced insertion only: one row, hence first and last are
            // equal.
            EXPECT_EQ(watch.inserted.mid(0, 2), QList<int>({s.row, s.row}));
        } else {
            EXPECT_TRUE(watch.inserted.isEmpty());
        }
        if (s.kind == Change) {
            EXPECT_GT(watch.changes, 0);
        }
        if (s.kind == OneChange) {
            // Two cells are set in this step, yet the views hear of it once, when the batch object
            // ends.
            EXPECT_EQ(watch.changes, 1);
        }
    }
    EXPECT_TRUE(ModelWatch::complaints().isEmpty()) << ModelWatch::complaints().join('\n').toStdString();
}

// Follows a row from AddNew through Update on an optimistic recordset, where the write may change
// what the cells hold.
TEST(SuperData, GridModelShowsAWrittenRowAsTheDatabaseGaveIt)
{
    // An optimistic write takes the values the database gave the row (Null
    // for what was not set, the table's defaults): the row is announced as
    // changed, and the grid needs no new binding.
    clsSuperData sd;
    sd.SetData("SELECT MyID, Dwbm, Sygd FROM BaseDw WHERE 0");
    std::shared_ptr<Recordset> rs = sd.Rs();
    // The model is read-only for the views but must still follow changes made through the
    // recordset.
    RecordsetModel model(rs, false);
    ModelWatch watch(&model);
    rs->AddNew();
    rs->setValue("MyID", "id-d");
    rs->setValue("Dwbm", "d");
    // Forgets the signals of AddNew and the two edits, so the counts below come from the Update
    // alone.
    watch.clear();
    rs->Update();
    expectShows(model, *rs);
    EXPECT_EQ(watch.resets, 0);
    // Sygd was not set here, so the row's values after the write come from the database and the
    // views must be told to read them again.
    EXPECT_GT(watch.changes, 0);
    EXPECT_TRUE(ModelWatch::complaints().isEmpty()) << ModelWatch::complaints().join('\n').toStdString();
}
