#include "backupengine.h"

#include "platform/installation.h"
#include "core/PlumeSuperData/connection.h"
#include "testenv.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace Backup;

namespace {

struct EngineTest : ::testing::Test
{
    void SetUp() override
    {
        cn = ProcessConnection::get();
        settings = {ProcessConnection::databasePath(), Installation::databaseKey(), QStringLiteral("N1"), QString()};
        dir = TestEnv::programFolder() + QLatin1Char('/');
        // Two vouchers of the own network, one of another, a closing and
        // an expense voucher before it.
        line(QStringLiteral("w1"), QStringLiteral("N1"), QStringLiteral("进货"), QStringLiteral("2026-10-05 00:00:00"));
        line(QStringLiteral("w2"), QStringLiteral("N1"), QStringLiteral("销售"), QStringLiteral("2026-11-20 00:00:00"));
        line(QStringLiteral("w3"), QStringLiteral("N2"), QStringLiteral("销售"), QStringLiteral("2026-10-06 00:00:00"));
        line(QStringLiteral("w4"), QStringLiteral("N1"), QStringLiteral("物流月结"), QStringLiteral("2026-10-31 23:59:59"));
        line(QStringLiteral("w5"), QStringLiteral("N1"), QStringLiteral("费用开支"), QStringLiteral("2026-10-07 00:00:00"));
        cn->Execute(QStringLiteral("INSERT INTO BaseHp (MyID, HpMc) VALUES ('h1', '药一')"));
        cn->Execute(QStringLiteral("INSERT INTO Login_User (UserID, UserName, NetId) VALUES ('u1', 'admin', 'N1')"));
    }
    void line(const QString &id, const QString &net, const QString &kind, const QString &date)
    {
        cn->Execute(QStringLiteral("INSERT INTO warehouse (myid, netid, djlx, djrq, djid) VALUES (?, ?, ?, ?, ?)"),
                    {id, net, kind, date, id + QStringLiteral("d")});
    }
    QStringList ids(const QString &sql)
    {
        QStringList out;
        cn->forEachRow(sql, {}, [&](const VariantList &row) {
            out << row.value(0).toText();
            return true;
        });
        return out;
    }
    std::shared_ptr<Connection> cn;
    Settings settings;
    QString dir;
};

TEST_F(EngineTest, TellsFileKinds)
{
    auto make = [&](const QString &name, const QStringList &tables, const QString &key) {
        auto c = Connection::open(dir + name, key);
        for (const QString &t : tables)
            c->Execute(QStringLiteral("CREATE TABLE %1 (myid TEXT)").arg(t));
        return dir + name;
    };
    const QString key = settings.key;
    EXPECT_EQ(kindOf(make(QStringLiteral("all.mdb"), backupTables(), key), key), FileKind::DatabaseBackup);
    EXPECT_EQ(kindOf(make(QStringLiteral("w.mdb"), {QStringLiteral("warehouse")}, key), key), FileKind::MonthEndArchive);
    EXPECT_EQ(kindOf(make(QStringLiteral("wh.mdb"), {QStringLiteral("warehouse"), QStringLiteral("BaseHP")}, key), key),
              FileKind::Neither);
    // A file that does not open with the installation key is neither, even
    // with every table (a foreign file bringing its own users).
    EXPECT_EQ(kindOf(make(QStringLiteral("plain.mdb"), backupTables(), QString()), key), FileKind::Neither);
    EXPECT_EQ(kindOf(make(QStringLiteral("other.mdb"), backupTables(), QStringLiteral("another key")), key),
              FileKind::Neither);
}

TEST_F(EngineTest, BackupThenRestoreReplacesRowsByKey)
{
    Engine engine(settings);
    const QString file = dir + QStringLiteral("b.mdb");
    QFile::remove(file);
    engine.backupDatabase(file);
    EXPECT_EQ(kindOf(file, settings.key), FileKind::DatabaseBackup);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral(".b.mdb.part")));
    {
        auto b = Connection::open(file, settings.key);
        QStringList copied;
        b->forEachRow(QStringLiteral("SELECT myid FROM warehouse ORDER BY myid"), {}, [&](const VariantList &r) {
            copied << r.value(0).toText();
            return true;
        });
        EXPECT_EQ(copied, (QStringList{"w1", "w2", "w4", "w5"})); // not the other network's line
        // The structure came along: the indexes of the live table.
        qint64 indexes = 0;
        b->forEachRow(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'warehouse'"),
                      {}, [&](const VariantList &r) {
                          indexes = r.value(0).toInt64();
                          return false;
                      });
        EXPECT_GT(indexes, 0);
    }
    // A second live row with w1's key: only the first of the two is replaced.
    line(QStringLiteral("w1"), QStringLiteral("N1"), QStringLiteral("进货"), QStringLiteral("2026-12-01 00:00:00"));
    cn->Execute(QStringLiteral("UPDATE warehouse SET djlx = 'changed' WHERE myid = 'w2'"));
    const QString w1 = QStringLiteral("SELECT djrq FROM warehouse WHERE myid = 'w1' ORDER BY djrq");
    engine.restoreDatabase(file);
    EXPECT_EQ(ids(w1), (QStringList{"2026-10-05 00:00:00", "2026-12-01 00:00:00"}));
    // Twice: each restored row again replaces the first live row with its
    // key (now the older one), so the key still has two rows.
    engine.restoreDatabase(file);
    EXPECT_EQ(ids(w1), (QStringList{"2026-10-05 00:00:00", "2026-10-05 00:00:00"}));
    EXPECT_EQ(ids(QStringLiteral("SELECT djlx FROM warehouse WHERE myid = 'w2'")), QStringList{"销售"});
    EXPECT_EQ(ids(QStringLiteral("SELECT count(*) FROM BaseHp")), QStringList{"1"});
    EXPECT_EQ(ids(QStringLiteral("SELECT count(*) FROM Login_User")), QStringList{"1"});
    EXPECT_TRUE(ids(QStringLiteral("SELECT Tag FROM TS_ChangeData")).isEmpty()); // not a client unit
}

TEST_F(EngineTest, RestoreLeavesRowsAsTheBackupHasThemInPlace)
{
    cn->Execute(QStringLiteral("INSERT INTO BaseHp (MyID, HpMc) VALUES ('h2', 'abc')"));
    Engine engine(settings);
    const QString file = dir + QStringLiteral("b.mdb");
    engine.backupDatabase(file);
    auto rowid = [&](const QString &table, const QString &id) {
        return ids(QStringLiteral("SELECT rowid FROM %1 WHERE myid = '%2'").arg(table, id)).value(0);
    };
    const QString w4 = rowid(QStringLiteral("warehouse"), QStringLiteral("w4"));
    const QString w2 = rowid(QStringLiteral("warehouse"), QStringLiteral("w2"));
    // Changed since the backup: a date, and a name in another case only
    // (the column compares without case, the restore does not).
    cn->Execute(QStringLiteral("UPDATE warehouse SET djrq = '2026-11-21 00:00:00' WHERE myid = 'w2'"));
    cn->Execute(QStringLiteral("UPDATE BaseHp SET HpMc = 'ABC' WHERE MyID = 'h2'"));
    engine.restoreDatabase(file);
    EXPECT_EQ(ids(QStringLiteral("SELECT djrq FROM warehouse WHERE myid = 'w2'")), QStringList{"2026-11-20 00:00:00"});
    EXPECT_EQ(ids(QStringLiteral("SELECT HpMc FROM BaseHp WHERE MyID = 'h2'")), QStringList{"abc"});
    EXPECT_NE(rowid(QStringLiteral("warehouse"), QStringLiteral("w2")), w2); // replaced: added anew
    // A row the backup holds as it is stays where it is.
    EXPECT_EQ(rowid(QStringLiteral("warehouse"), QStringLiteral("w4")), w4);
    EXPECT_EQ(ids(QStringLiteral("SELECT count(*) FROM warehouse")), QStringList{"5"});
    EXPECT_EQ(ids(QStringLiteral("SELECT count(*) FROM BaseHp")), QStringList{"2"});
}

TEST_F(EngineTest, ProgressIsReportedOnTheCallingThread)
{
    int reports = 0;
    bool elsewhere = false;
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    Engine engine(settings, [&](const QString &, qint64 done, qint64 total) {
        ++reports;
        elsewhere = elsewhere || QThread::currentThread() != QCoreApplication::instance()->thread();
        lastDone = done;
        lastTotal = total;
    });
    const QString file = dir + QStringLiteral("b.mdb");
    engine.backupDatabase(file);
    EXPECT_GT(reports, 0);
    EXPECT_EQ(lastDone, lastTotal); // the last table, whole
    EXPECT_EQ(kindOf(file, settings.key), FileKind::DatabaseBackup);
    reports = 0;
    engine.restoreDatabase(file);
    EXPECT_GT(reports, 0);
    EXPECT_FALSE(elsewhere);
    // A failure of the work reaches the caller as it is.
    EXPECT_THROW(engine.backupDatabase(settings.liveFile), BackupError);
    EXPECT_THROW(engine.restoreDatabase(dir + QStringLiteral("missing.mdb")), BackupError);
}

TEST_F(EngineTest, RefusesTheLiveFileAndForeignFilesAndKeepsTheEarlierBackup)
{
    Engine engine(settings);
    QFile::link(settings.liveFile, dir + QStringLiteral("link.mdb"));
    for (const QString &target : {settings.liveFile, dir + QStringLiteral("link.mdb")}) {
        try {
            engine.backupDatabase(target);
            ADD_FAILURE() << "the live file was accepted";
        } catch (const BackupError &e) {
            EXPECT_EQ(e.kind(), BackupError::Kind::WrongKind);
        }
    }
    // A plain file with every table and an administrator of its own.
    {
        auto plain = Connection::open(dir + QStringLiteral("plain.mdb"), QString());
        for (const QString &t : backupTables())
            plain->Execute(QStringLiteral("CREATE TABLE %1 (myid TEXT, netid TEXT, userid TEXT, UserName TEXT)").arg(t));
        plain->Execute(QStringLiteral("INSERT INTO Login_User (userid, UserName, netid) VALUES ('x', 'intruder', 'N1')"));
    }
    EXPECT_THROW(engine.restoreDatabase(dir + QStringLiteral("plain.mdb")), BackupError);
    EXPECT_THROW(engine.restoreDatabase(dir + QStringLiteral("missing.mdb")), BackupError);
    EXPECT_EQ(ids(QStringLiteral("SELECT UserName FROM Login_User")), QStringList{"admin"});

    // A backup that fails leaves the earlier file as it was.
    const QString file = dir + QStringLiteral("b.mdb");
    engine.backupDatabase(file);
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    cn->Execute(QStringLiteral("DROP TABLE BaseZY"));
    EXPECT_THROW(engine.backupDatabase(file), BackupError);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral(".b.mdb.part")));
}

TEST_F(EngineTest, AFailureInTheFifthTableRestoresNothing)
{
    Engine engine(settings);
    const QString file = dir + QStringLiteral("b.mdb");
    engine.backupDatabase(file);
    cn->Execute(QStringLiteral("DELETE FROM warehouse; DELETE FROM BaseHp"));
    cn->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON BaseZY BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    {
        // BaseZY of the backup gets a row, so the fifth table's copy fails.
        auto b = Connection::open(file, settings.key);
        b->Execute(QStringLiteral("INSERT INTO BaseZY (MyID) VALUES ('z1')"));
    }
    settings.netRole = QStringLiteral("3");
    Engine client(settings);
    EXPECT_THROW(client.restoreDatabase(file), BackupError);
    EXPECT_TRUE(ids(QStringLiteral("SELECT myid FROM warehouse")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("SELECT MyID FROM BaseHp")).isEmpty());
    EXPECT_TRUE(ids(QStringLiteral("SELECT Tag FROM TS_ChangeData")).isEmpty());

    cn->Execute(QStringLiteral("DROP TRIGGER refuse"));
    client.restoreDatabase(file);
    EXPECT_EQ(ids(QStringLiteral("SELECT DataName FROM TS_ChangeData ORDER BY rowid")),
              (QStringList{"Login_User", "warehouse", "BaseCK", "BaseHP", "BaseDW", "BaseZY", "BaseHjkm"}));
}

TEST_F(EngineTest, ArchiveMovesTheMonthEndSelectionOnlyOnceItIsSafe)
{
    settings.netRole = QStringLiteral("3");
    Engine engine(settings);
    const auto list = closings(QStringLiteral("N1"));
    ASSERT_EQ(list.size(), 1);
    const QString date = list.first().first;

    // A failed archive (the folder cannot take the file) deletes nothing.
    EXPECT_THROW(engine.archiveMonth(dir + QStringLiteral("no/such/folder/a.mdb"), date), BackupError);
    EXPECT_EQ(ids(QStringLiteral("SELECT count(*) FROM warehouse")), QStringList{"5"});

    const QString file = dir + QStringLiteral("a.mdb");
    engine.archiveMonth(file, date);
    EXPECT_EQ(kindOf(file, settings.key), FileKind::MonthEndArchive);
    // Gone: w1 only; the closing, the expense voucher, the later line and the
    // other network's line stay.
    EXPECT_EQ(ids(QStringLiteral("SELECT myid FROM warehouse ORDER BY myid")), (QStringList{"w2", "w3", "w4", "w5"}));
    const QStringList change = ids(QStringLiteral("SELECT dataID || '|' || DataName || '|' || Tag FROM TS_ChangeData"));
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change.first(), date + QChar(1) + QChar(0xA7) + QChar(3) + QChar(5) + QStringLiteral("N1|warehouse|4"));

    // The archive is refused by the database restore and read back by the
    // month-end restore.
    EXPECT_THROW(engine.restoreDatabase(file), BackupError);
    engine.restoreMonth(file, date);
    EXPECT_EQ(ids(QStringLiteral("SELECT myid FROM warehouse ORDER BY myid")),
              (QStringList{"w1", "w2", "w3", "w4", "w5"}));
}

TEST_F(EngineTest, TheOwnUnitsRowsCompareByTheTextRule)
{
    // A line of a unit whose id differs by a full-width letter is another
    // unit's; the own id typed in another ASCII case is the own unit.
    line(QStringLiteral("w6"), QStringLiteral("Ｎ1"), QStringLiteral("进货"), QStringLiteral("2026-10-05 00:00:00"));
    for (const QString &own : {QStringLiteral("N1"), QStringLiteral("n1")}) {
        settings.networkId = own;
        EXPECT_EQ(closings(own).size(), 1) << own.toStdString();
        const QString file = dir + QStringLiteral("b-%1.mdb").arg(own);
        Engine(settings).backupDatabase(file);
        auto b = Connection::open(file, settings.key);
        QStringList copied;
        b->forEachRow(QStringLiteral("SELECT myid FROM warehouse ORDER BY myid"), {}, [&](const VariantList &r) {
            copied << r.value(0).toText();
            return true;
        });
        EXPECT_EQ(copied, (QStringList{"w1", "w2", "w4", "w5"})) << own.toStdString();
    }
    // The month-end archive takes the own unit's lines before the closing.
    settings.netRole = QStringLiteral("3");
    const auto list = closings(QStringLiteral("n1"));
    ASSERT_EQ(list.size(), 1);
    Engine(settings).archiveMonth(dir + QStringLiteral("a.mdb"), list.first().first);
    EXPECT_EQ(ids(QStringLiteral("SELECT myid FROM warehouse ORDER BY myid")),
              (QStringList{"w2", "w3", "w4", "w5", "w6"}));
}

TEST_F(EngineTest, RestoresOnlyABackupOfThisLayout)
{
    Engine engine(settings);
    const QString good = dir + QStringLiteral("good.mdb");
    engine.backupDatabase(good);
    auto version = [&](const QString &table) {
        return ids(QStringLiteral("SELECT version FROM plume_schema WHERE name = '%1'").arg(table))
            .value(0, QStringLiteral("1"))
            .toInt();
    };
    const int loginVersion = version(QStringLiteral("Login_User"));
    const int ledgerVersion = version(QStringLiteral("warehouse"));
    // Hand-made backups of other layouts, each a copy of the good one.
    struct Foreign
    {
        const char *name;
        QStringList sql;   // run on the copy
        QString why;       // in the message
    };
    const QList<Foreign> foreign = {
        // An older layout: the ledger without its names, quantities and amounts.
        {"missing.mdb",
         {QStringLiteral("CREATE TABLE w AS SELECT djid, myid, djlx, djrq, netid FROM warehouse"),
          QStringLiteral("DROP TABLE warehouse"), QStringLiteral("ALTER TABLE w RENAME TO warehouse")},
         QStringLiteral("表 warehouse 缺少列")},
        // A newer layout: a column this installation does not know.
        {"newer.mdb", {QStringLiteral("ALTER TABLE BaseHp ADD COLUMN hpnew TEXT")}, QStringLiteral("表 BaseHp 多出列 hpnew")},
        // The same columns at another version of the table.
        {"version.mdb", {QStringLiteral("UPDATE plume_schema SET version = version + 1 WHERE name = 'Login_User'")},
         QStringLiteral("表 Login_User 的结构版本为 %1，本系统为 %2").arg(loginVersion + 1).arg(loginVersion)},
    };
    cn->Execute(QStringLiteral("UPDATE warehouse SET djlx = 'changed' WHERE myid = 'w2'"));
    for (const Foreign &f : foreign) {
        SCOPED_TRACE(f.name);
        const QString file = dir + QString::fromLatin1(f.name);
        ASSERT_TRUE(QFile::copy(good, file));
        {
            auto b = Connection::open(file, settings.key);
            for (const QString &sql : f.sql)
                b->Execute(sql);
        }
        try {
            engine.restoreDatabase(file);
            ADD_FAILURE() << "a foreign layout was restored";
        } catch (const BackupError &e) {
            EXPECT_EQ(e.kind(), BackupError::Kind::WrongKind);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("您所选择的数据库不合要求,请重新选择数据库"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(f.why)) << e.message().toStdString();
        }
        // Nothing changed.
        EXPECT_EQ(ids(QStringLiteral("SELECT djlx FROM warehouse WHERE myid = 'w2'")), QStringList{"changed"});
        EXPECT_EQ(ids(QStringLiteral("SELECT count(*) FROM warehouse")), QStringList{"5"});
    }
    engine.restoreDatabase(good);
    EXPECT_EQ(ids(QStringLiteral("SELECT djlx FROM warehouse WHERE myid = 'w2'")), QStringList{"销售"});
    // A backup written before layouts were recorded is of version 1: read
    // only where the tables are still at version 1.
    {
        auto b = Connection::open(good, settings.key);
        b->Execute(QStringLiteral("DROP TABLE plume_schema"));
    }
    if (ledgerVersion == 1) {
        EXPECT_NO_THROW(engine.restoreDatabase(good));
    } else {
        try {
            engine.restoreDatabase(good);
            ADD_FAILURE() << "a backup of an older ledger was restored";
        } catch (const BackupError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("表 warehouse 的结构版本为 1，本系统为 %1").arg(ledgerVersion)))
                << e.message().toStdString();
        }
    }

    // A folder chosen as the file is not "文件找不到".
    try {
        engine.restoreDatabase(dir);
        ADD_FAILURE() << "a folder was restored";
    } catch (const BackupError &e) {
        EXPECT_EQ(e.kind(), BackupError::Kind::WrongKind);
        EXPECT_TRUE(e.message().contains(QStringLiteral("是一个文件夹"))) << e.message().toStdString();
    }
}

TEST_F(EngineTest, TheNextStartRemovesThePartFileOfAKilledBackup)
{
    const QString file = dir + QStringLiteral("k.mdb");
    const QString part = dir + QStringLiteral(".k.mdb.part");
    // The backup is killed while it waits for another writer, its part
    // file begun.
    EXPECT_EXIT(
        {
            auto writer = Connection::open(settings.liveFile, settings.key);
            writer->Execute(QStringLiteral("BEGIN IMMEDIATE"));
            Engine engine(settings, [](const QString &, qint64, qint64) { std::raise(SIGKILL); });
            engine.backupDatabase(file);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_TRUE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(file));
    // A part file that no note names is not touched.
    QFile stray(dir + QStringLiteral(".other.mdb.part"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    EXPECT_EQ(removeLeftoverParts(settings.liveFile), 1);
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_TRUE(QFile::exists(stray.fileName()));
    EXPECT_EQ(removeLeftoverParts(settings.liveFile), 0);
    // A finished backup leaves no note.
    Engine(settings).backupDatabase(file);
    EXPECT_TRUE(QDir(dir + QStringLiteral("backup-parts")).entryList(QDir::Files).isEmpty());
}

} // namespace
