// Transactions under re-entry: callbacks after the commit, and no nested
// event loop while a transaction is open.

#include "clssuperdata.h"
#include "schema.h"

#include "platform/installation.h"
#include "platform/messagebox.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

Schema::Registrar probeTable(Schema::Table{"TxProbe", {{"code", Schema::ColumnType::Text, {}}}, {}, {}});

int rowsIn(const QString &table)
{
    int n = 0;
    ProcessConnection::get()->forEachRow(QStringLiteral("SELECT count(*) FROM ") + table, {},
                                         [&](const VariantList &row) {
                                             n = row.at(0).toInt32();
                                             return true;
                                         });
    return n;
}

void addStore(const QString &code)
{
    ProcessConnection::get()->Execute("INSERT INTO TxProbe (code) VALUES (?)", {code});
}

} // namespace

TEST(Transactions, AfterCommitRunsOnceAfterTheOutermostCommitAndIsDroppedOnRollback)
{
    auto cn = ProcessConnection::get();
    struct Case {
        const char *name;
        std::function<void(QStringList &ran)> run;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"no transaction: at once",
         [&](QStringList &ran) { cn->afterCommit([&] { ran << "now"; }); }, {"now"}},
        {"outer commit",
         [&](QStringList &ran) {
             Transaction tx(*cn);
             tx.afterCommit([&] {
                 // The rows are there and no transaction is open any more.
                 ran << QString("after depth %1").arg(cn->transactionDepth());
             });
             ran << "before commit";
             tx.commit();
         },
         {"before commit", "after depth 0"}},
        {"outer rollback",
         [&](QStringList &ran) {
             Transaction tx(*cn);
             tx.afterCommit([&] { ran << "never"; });
         },
         {}},
        {"inner released, outer rolled back",
         [&](QStringList &ran) {
             Transaction outer(*cn);
             {
                 Transaction inner(*cn);
                 inner.afterCommit([&] { ran << "never"; });
                 inner.commit();
             }
             EXPECT_TRUE(ran.isEmpty()) << "a savepoint release is not a commit";
         },
         {}},
        {"inner rolled back, outer committed",
         [&](QStringList &ran) {
             Transaction outer(*cn);
             outer.afterCommit([&] { ran << "outer"; });
             {
                 Transaction inner(*cn);
                 inner.afterCommit([&] { ran << "inner"; });
             }
             outer.afterCommit([&] { ran << "outer again"; });
             outer.commit();
         },
         {"outer", "outer again"}},
    };
    for (const Case &c : cases) {
        QStringList ran;
        c.run(ran);
        EXPECT_EQ(ran, c.expected) << c.name;
        EXPECT_EQ(cn->transactionDepth(), 0) << c.name;
    }
}

TEST(Transactions, CallbackThatThrowsLeavesTheCommitAndTheOtherCallbacks)
{
    auto cn = ProcessConnection::get();
    int ran = 0;
    Transaction tx(*cn);
    addStore("A1");
    tx.afterCommit([] { throw DataError(DataError::Kind::General, "callback"); });
    tx.afterCommit([&] { ++ran; });
    EXPECT_THROW(tx.commit(), DataError);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cn->transactionDepth(), 0);
    EXPECT_EQ(rowsIn("TxProbe"), 1);
}

TEST(Transactions, MessageBoxOrSayInsideATransactionIsRefusedBeforeItNests)
{
    auto cn = ProcessConnection::get();
    ScriptedAnswerer answers;
    TestEnv::ExpectReentryRefusal expect;
    {
        Transaction tx(*cn);
        try {
            MsgBox("inside");
            ADD_FAILURE() << "the box was shown";
        } catch (const DataError &e) {
            EXPECT_EQ(e.kind(), DataError::Kind::Reentry);
            EXPECT_TRUE(e.message().contains("消息框")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(expect.count(), 1);
    EXPECT_EQ(answers.count(), 0);
    // Outside a transaction the same box is shown.
    MsgBox("outside");
    EXPECT_EQ(answers.count(), 1);
    EXPECT_EQ(expect.count(), 1);
}

// Form B's handler is due while form A holds a transaction open and asks the
// user something. Without the refusal B's handler would run inside A's box,
// write into A's transaction, "commit" a savepoint and be rolled back with A.
TEST(Transactions, HandlerThatPostsDuringAnotherFormsTransactionIsNotRolledBackBehindItsBack)
{
    auto cn = ProcessConnection::get();
    ScriptedAnswerer answers;
    // A real modal box runs the event loop: so does this one.
    answers.onShown = [](const ShownMessage &) { QCoreApplication::processEvents(); };
    bool bPosted = false;
    QTimer::singleShot(0, [&] {
        Transaction tx(*cn);
        addStore("B");
        tx.commit();
        bPosted = true;
    });
    {
        TestEnv::ExpectReentryRefusal expect;
        Transaction tx(*cn);
        addStore("A");
        EXPECT_THROW(MsgBox("保存吗？", MsgStyle::YesNo), DataError);
        EXPECT_FALSE(bPosted) << "B ran inside A's transaction";
        // A gives up: its transaction rolls back.
    }
    ASSERT_TRUE(TestEnv::waitUntil([&] { return bPosted; }));
    clsSuperData sd;
    sd.SetData("SELECT code FROM TxProbe");
    ASSERT_EQ(sd.Rs()->RecordCount(), 1);
    EXPECT_EQ(sd.Rs()->value("code").toText(), "B");
}

TEST(Transactions, ForEachRowStreamsStopsEarlyAndChecksItsParameters)
{
    auto cn = ProcessConnection::get();
    for (int i = 0; i < 5; ++i)
        addStore(QString("S%1").arg(i));
    QStringList seen;
    const qint64 n = cn->forEachRow("SELECT code, length(code) AS len, NULL AS nothing FROM TxProbe "
                                    "WHERE code >= ? ORDER BY code",
                                    {"S1"}, [&](const VariantList &row) {
                                        EXPECT_EQ(row.size(), 3);
                                        EXPECT_EQ(row.at(1).type(), Variant::Type::Integer);
                                        EXPECT_TRUE(row.at(2).isNull());
                                        seen << row.at(0).toText();
                                        return seen.size() < 3;
                                    });
    EXPECT_EQ(n, 3);
    EXPECT_EQ(seen, QStringList({"S1", "S2", "S3"}));
    EXPECT_EQ(cn->lastColumnNames(), QStringList({"code", "len", "nothing"}));
    EXPECT_THROW(cn->forEachRow("SELECT * FROM TxProbe WHERE code = ?", {}, [](const VariantList &) { return true; }),
                 DataError);
}

TEST(Transactions, ForEachRowKeepsItsStatementsWithoutHoldingTheFile)
{
    auto cn = ProcessConnection::get();
    for (int i = 0; i < 3; ++i)
        addStore(QString("K%1").arg(i));
    const QString sql = "SELECT code FROM TxProbe WHERE code LIKE ? ORDER BY code";
    auto codes = [&](const QString &like) {
        QStringList out;
        cn->forEachRow(sql, {like}, [&](const VariantList &row) {
            out << row.at(0).toText();
            return true;
        });
        return out;
    };
    // Stopped early, then run again: from the first row, with new values.
    cn->forEachRow(sql, {"K%"}, [](const VariantList &) { return false; });
    EXPECT_EQ(codes("K%"), QStringList({"K0", "K1", "K2"}));
    EXPECT_EQ(codes("K1"), QStringList({"K1"}));
    // The same text inside its own row function runs on a statement of its own.
    QStringList pairs;
    cn->forEachRow(sql, {"K%"}, [&](const VariantList &row) {
        pairs << row.at(0).toText() + "/" + codes(row.at(0).toText()).join(",");
        return true;
    });
    EXPECT_EQ(pairs, QStringList({"K0/K0", "K1/K1", "K2/K2"}));
    // A row function that throws leaves the statement usable.
    EXPECT_THROW(cn->forEachRow(sql, {"K%"}, [](const VariantList &) -> bool { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(codes("K2"), QStringList({"K2"}));
    // Many other texts later (more than are kept), the first still runs; a
    // kept statement holds no read of the file, so another writer writes.
    for (int i = 0; i < 100; ++i)
        cn->forEachRow(QString("SELECT %1").arg(i), {}, [](const VariantList &) { return true; });
    EXPECT_EQ(codes("K0"), QStringList({"K0"}));
    auto other = Connection::open(cn->fileName(), Installation::databaseKey(), 100);
    EXPECT_NO_THROW(other->Execute("INSERT INTO TxProbe (code) VALUES ('K3')"));
    EXPECT_EQ(codes("K%").size(), 4);
    // The table made again: the kept statement follows the new schema.
    cn->Execute("ALTER TABLE TxProbe ADD COLUMN later TEXT");
    EXPECT_EQ(codes("K3"), QStringList({"K3"}));
}

// Several reads as one: one state of the file for the whole block, and
// nothing that writes or waits for the user is held back by it.
TEST(Transactions, AReadScopeReadsOneStateAndEndsBeforeAWriteOrAWindow)
{
    auto cn = ProcessConnection::get();
    auto other = Connection::open(cn->fileName(), Installation::databaseKey(), 100);
    const int before = rowsIn("TxProbe");
    {
        ReadScope read(*cn);
        EXPECT_TRUE(cn->reading());
        EXPECT_EQ(rowsIn("TxProbe"), before);
        other->Execute("INSERT INTO TxProbe (code) VALUES ('R1')"); // a writer does not wait for it
        EXPECT_EQ(rowsIn("TxProbe"), before) << "the block reads the state it began with";
    }
    EXPECT_FALSE(cn->reading());
    EXPECT_EQ(rowsIn("TxProbe"), before + 1);

    // A write ends the read first and is committed at once.
    {
        ReadScope read(*cn);
        EXPECT_EQ(rowsIn("TxProbe"), before + 1);
        addStore("R2");
        EXPECT_FALSE(cn->reading());
        EXPECT_EQ(other->firstValue("SELECT count(*) FROM TxProbe").toInt32(), before + 2);
        Transaction tx(*cn);
        addStore("R3");
        tx.commit();
    }
    EXPECT_EQ(other->firstValue("SELECT count(*) FROM TxProbe").toInt32(), before + 3);

    // A message box ends it instead of being refused; inside a transaction
    // it opens nothing.
    {
        ScriptedAnswerer answers;
        ReadScope read(*cn);
        EXPECT_EQ(rowsIn("TxProbe"), before + 3);
        MsgBox("asked while reading");
        EXPECT_EQ(answers.count(), 1);
        EXPECT_FALSE(cn->reading());
    }
    Transaction tx(*cn);
    {
        ReadScope read(*cn);
        EXPECT_FALSE(cn->reading());
    }
    EXPECT_EQ(cn->transactionDepth(), 1);
    tx.commit();
}
