/*
 * Checks the start-up component in two parts: the compaction request on real files, and the form's
 * messages and shared values through a spying hub. The compaction test is one long sequence in
 * which each step leaves the files the next one needs. It must begin with no database connection
 * open in the process, since an open one turns every valid request into a deferred one. The form
 * tests create the component through the registry and compare the recorded messages.
 */
#include "shell/PlumeReady/frmready.h"

#include "platform/installation.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/schema.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>

// Forms closed from a handler are deleted once the running code has returned
// to an event loop; a test that has none flushes those deletions itself.
static bool flushed()
{
    // Always returns true, so it can be chained in front of the pointer check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

namespace {

QString dbPath()
{
    return Installation::programFile(QStringLiteral("vesk.kvt"));
}

void writeFile(const QString &name, const QByteArray &content)
{
    QFile f(Installation::programFile(name));
    // A failure here ends only the helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database in the program folder with some rows, closed again.
void makeDatabase(int cars)
{
    {
        // The connection lives only in this inner block, so the file is closed again before the
        // compaction needs it.
        auto cn = Connection::open(dbPath(), Installation::databaseKey());
        Schema::registerAllTables();
        Schema::ensure(*cn);
        // Each name is 500 characters long, so the rows fill enough pages for a later size
        // difference to show.
        for (int i = 0; i < cars; ++i)
            cn->Execute("INSERT INTO BaseCar (Carbm, Carmc) VALUES (?, ?)",
                        {Variant(QString::number(i)), Variant(QString(500, QChar(0x8F66)))});
        // Free pages for the compaction to drop.
        cn->Execute("DELETE FROM BaseCar WHERE CAST(Carbm AS INTEGER) >= ?", {Variant(cars / 2)});
    }
}

} // namespace

TEST(StartupCompaction, RequestCases)
{
    using StartupCompaction::Outcome;
    // Collects the message boxes, so the test can count them and read the last one.
    ScriptedAnswerer answers;
    makeDatabase(200);
    // The bytes from before any request; the refused and failed cases must leave exactly these.
    const QByteArray original = readFile(dbPath());

    // No request, and a request that is not 1: nothing happens, the file stays.
    EXPECT_EQ(StartupCompaction::CompactPendingDatabase(), Outcome::NoRequest);
    writeFile("compact.tmp", "0\r\n");
    EXPECT_EQ(StartupCompaction::CompactPendingDatabase(), Outcome::NotRequested);
    EXPECT_TRUE(QFile::exists(Installation::programFile("compact.tmp")));
    EXPECT_EQ(readFile(dbPath()), original);

    // A request that is not a plain file is no request.
    QFile::remove(Installation::programFile("compact.tmp"));
    // A folder with the request's name exists on disk, yet must not count as a request.
    ASSERT_TRUE(QDir().mkdir(Installation::programFile("compact.tmp")));
    EXPECT_EQ(StartupCompaction::CompactPendingDatabase(), Outcome::NoRequest);
    QDir().rmdir(Installation::programFile("compact.tmp"));

    // A new.mdb that cannot be cleared away (a folder): the database stays as
    // it was, the failure is shown once and the request is dropped.
    writeFile("compact.tmp", "1\r\n");
    QDir().mkdir(Installation::programFile("new.mdb"));
    EXPECT_EQ(StartupCompaction::CompactPendingDatabase(), Outcome::Failed);
    EXPECT_EQ(readFile(dbPath()), original);
    EXPECT_FALSE(QFile::exists(Installation::programFile("compact.tmp")));
    ASSERT_EQ(answers.count(), 1);
    EXPECT_TRUE(answers.last().prompt.startsWith(QStringLiteral("数据库压缩没有完成")));
    EXPECT_EQ(answers.last().title, QStringLiteral("请注意"));
    // The failed request was removed, so a second start finds nothing and shows no second box.
    EXPECT_EQ(StartupCompaction::CompactPendingDatabase(), Outcome::NoRequest);
    EXPECT_EQ(answers.count(), 1);

    // What an interrupted compaction left (the copy and its journal) is
    // cleared away first; then a valid request compacts: same key, same rows,
    // request gone, the new file owner-only.
    QDir().rmdir(Installation::programFile("new.mdb"));
    // Leftovers as plain files can be cleared, unlike the folder above, so this run succeeds.
    writeFile("new.mdb", "half a copy");
    writeFile("new.mdb-journal", "its journal");
    writeFile("compact.tmp", "1");
    EXPECT_EQ(StartupCompaction::CompactPendingDatabase(), Outcome::Compacted);
    EXPECT_FALSE(QFile::exists(Installation::programFile("compact.tmp")));
    EXPECT_FALSE(QFile::exists(Installation::programFile("new.mdb")));
    EXPECT_FALSE(QFile::exists(Installation::programFile("new.mdb-journal")));
    // The pages freed by the deleted half are gone, so the file has shrunk.
    EXPECT_LT(QFile(dbPath()).size(), original.size());
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(dbPath()).constData(), &st), 0);
    // 0600 means read and write for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // This query opens the process's connection, which the deferred case below depends on. It must
    // therefore come after every case that really compacts.
    clsSuperData data;
    data.SetData("SELECT COUNT(*) AS n FROM BaseCar");
    // 100 is the half that makeDatabase(200) left.
    EXPECT_EQ(data.Rs()->value("n").toInt32(), 100);

    // Once the process has its connection open the request waits for the
    // next start.
    writeFile("compact.tmp", "1");
    EXPECT_EQ(StartupCompaction::CompactPendingDatabase(), Outcome::Deferred);
    EXPECT_TRUE(QFile::exists(Installation::programFile("compact.tmp")));
}

namespace {

// The spy is connected before create() runs, so the messages sent while the component loads are
// recorded too.
struct ReadyFixture : public ::testing::Test
{
    void SetUp() override
    {
        QObject::connect(&spy, &clsMemory::Message,
                         [this](const QString &l, const Variant &a, const Variant &b, const Variant &) {
                             // The third argument is left out, so each recorded text has three
                             // parts.
                             heard << QStringList{l, a.toText(), b.toText()}.join('|');
                         });
    }
    frmReady *create()
    {
        // The stored 3 returns as the component's number in its start and farewell messages.
        spy.SetStore(Variant(3), Variant(0), Variant(QString()));
        registerPlumeReady();
        QObject *cls = ProgIdRegistry::create(QStringLiteral("PlumeReady.clsReady"));
        // The form is the parent of the object the registry returns; a failed creation gives null,
        // which the tests assert on.
        return cls ? qobject_cast<frmReady *>(cls->parent()) : nullptr;
    }
    clsMemory spy;
    QStringList heard;
};

} // namespace

TEST_F(ReadyFixture, IdentityGoesIntoTheSharedValuesWithNullKept)
{
    {
        clsSuperData d;
        d.SetData("SELECT * FROM Login_Self");
        // One row covers the cases: a padded flag, an empty text, two nulls, padded texts and
        // plain ones.
        d.Cn()->Execute("INSERT INTO Login_Self (temp, netid, unitid, NetMc, Sjdw, topid, apply, Unit, ServerID) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {Variant(" 1 "), Variant(""), Variant::null(), Variant(" 总网 "), Variant("上级"),
                         Variant("T1"), Variant("3"), Variant(" 本公司 "), Variant::null()});
    }
    QPointer<frmReady> form = create();
    ASSERT_TRUE(form);
    // Empty and null must stay different: an empty column becomes a text, a null column stays
    // null.
    EXPECT_TRUE(spy.Sys(HubSys::NetworkId).isText());
    EXPECT_EQ(spy.Sys(HubSys::NetworkId).toText(), "");
    EXPECT_TRUE(spy.Sys(HubSys::CompanyId).isNull());
    // Stored with a blank on each side, it arrives trimmed.
    EXPECT_EQ(spy.Sys(HubSys::NetworkName).toText(), QStringLiteral("总网"));
    EXPECT_EQ(spy.Sys(HubSys::SuperiorUnitName).toText(), QStringLiteral("上级"));
    EXPECT_EQ(spy.Sys(HubSys::SuperiorUnitId).toText(), "T1");
    EXPECT_EQ(spy.Sys(HubSys::NetRole).toText(), "3");
    EXPECT_EQ(spy.Sys(HubSys::CompanyName).toText(), QStringLiteral("本公司"));
    EXPECT_TRUE(spy.Sys(HubSys::ServerUnitId).isNull());

    // The load's messages, in order.
    const QString hwnd = QString::number(form->link()->hwnd());
    const QStringList expected = {
        "STARTBACK|3|" + hwnd,
        "Call|" + hwnd + "|PlumeDataReady.clsDataReady",
        "StartupReady||",
        "Call|" + hwnd + "|PlumeClientNet.clsClientNet",
        "Call|" + hwnd + "|PlumeAwokeBack.clsAwokeBack",
        "Call|" + hwnd + "|PlumeHandleLog.clsHandleLog",
    };
    // Equal sizes are required first, so that the loop cannot read past the recorded list.
    ASSERT_EQ(heard.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(heard[i].toUpper(), expected[i].toUpper()) << i;
}

TEST_F(ReadyFixture, NoIdentityRowGivesEmptyTexts)
{
    QPointer<frmReady> form = create();
    ASSERT_TRUE(form);
    for (int n : {1, 2, 3, 4, 5, 6, 12, 26}) {
        // With no identity row these values are set to an empty text, not left unset or null.
        EXPECT_TRUE(spy.Sys(n).isText()) << n;
        EXPECT_EQ(spy.Sys(n).toText(), "") << n;
    }
}

TEST_F(ReadyFixture, ReadyActiveCallsTheLoginThenClosesAfterIt)
{
    QPointer<frmReady> form = create();
    ASSERT_TRUE(form);
    const QString hwnd = QString::number(form->link()->hwnd());
    heard.clear();
    spy.Say(QStringLiteral("READY_ACTIVE"));
    // Position 0 is the READY_ACTIVE message itself, which the spy also hears, so the answer is at
    // position 1. If no answer came, value() gives an empty text and the check fails without
    // crashing.
    EXPECT_EQ(heard.value(1).toUpper(), ("CALL|" + hwnd + "|PlumeLogin.clsLogin").toUpper());
    EXPECT_TRUE(form);

    // Only this shared value differs between the two rounds, so it alone decides between calling
    // the login and closing.
    spy.setSys(HubSys::LoggedIn, Variant(true));
    heard.clear();
    // Lower case here shows that the label's case does not matter.
    spy.Say(QStringLiteral("ready_active"));
    EXPECT_EQ(heard.value(1).toUpper(), "BYEBACK|3|");
    EXPECT_TRUE(TestEnv::waitUntil([&] { return flushed() && form.isNull(); }));
}

TEST_F(ReadyFixture, AnyExitClosesIt)
{
    QPointer<frmReady> form = create();
    ASSERT_TRUE(form);
    heard.clear();
    // The main menu window stays open on this same message; this component closes.
    spy.Say(QStringLiteral("Exit"), Variant("No"));
    EXPECT_EQ(heard.value(1).toUpper(), "BYEBACK|3|");
    EXPECT_TRUE(TestEnv::waitUntil([&] { return flushed() && form.isNull(); }));
}
