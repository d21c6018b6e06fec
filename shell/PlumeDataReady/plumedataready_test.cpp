/*
 * Runs the database preparation on a test database and checks which rows it writes, when it writes
 * none, and that a failure leaves no partial set. Each test puts a company id into a clsMemory,
 * creates the form through its registered program id and reads the tables back through separate
 * data objects. Creation already runs the seeding, so the rows can be checked as soon as
 * createForm() returns.
 */
#include "shell/PlumeDataReady/frmdataready.h"
#include "platform/progid.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "testenv.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <gtest/gtest.h>

#include <QCoreApplication>

// Forms closed from a handler are deleted once the running code has returned
// to an event loop; a test that has none flushes those deletions itself.
static bool flushed()
{
    // A null receiver covers every object with a pending deferred delete. The constant result lets
    // the call stand in front of && in a wait condition.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

namespace {

// Gives one string per record with its fields joined by '|', so that a whole result set can be
// compared with a string list.
QStringList rows(const QString &sql)
{
    clsSuperData d;
    d.SetData(sql);
    QStringList out;
    auto rs = d.Rs();
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs->FieldCount(); ++i)
            fields << rs->value(i).toText();
        out << fields.join('|');
    }
    return out;
}

void exec(const QString &sql)
{
    clsSuperData d;
    d.SetData(QStringLiteral("SELECT 1"));
    d.Cn()->Execute(sql);
}

// A full seeding counts 5: one row each in BaseCar, BaseCk and BaseZy, and two in BaseDw.
int seedRowCount()
{
    int n = 0;
    for (const char *t : {"BaseCar", "BaseCk", "BaseDw", "BaseZy"})
        n += int(rows(QStringLiteral("SELECT * FROM ") + t).size());
    return n;
}

QPointer<frmDataReady> createForm(clsMemory &memo)
{
    // The store values are set before creation because the form takes them up while it loads; the
    // 6 returns in the STARTBACK and BYEBACK messages.
    memo.SetStore(Variant(6), Variant(0), Variant(QString()));
    registerPlumeDataReady();
    QObject *cls = ProgIdRegistry::create(QStringLiteral("PlumeDataReady.clsDataReady"));
    // The created class object is a child of its form, so the form is reached through parent().
    return cls ? qobject_cast<frmDataReady *>(cls->parent()) : nullptr;
}

} // namespace

TEST(PlumeDataReady, EmptyDatabaseGetsTheFiveRowsOnceAndTheFormClosesAfter100ms)
{
    clsMemory memo;
    QStringList heard;
    // Connected before the form exists, so that the message sent during its creation is heard as
    // well.
    QObject::connect(&memo, &clsMemory::Message, [&](const QString &l, const Variant &a, const Variant &, const Variant &) {
        heard << l.toUpper() + "|" + a.toText();
    });
    memo.setSys(HubSys::CompanyId, Variant(QString()));
    QPointer<frmDataReady> form = createForm(memo);
    ASSERT_TRUE(form);
    EXPECT_EQ(heard.value(0), "STARTBACK|6");

    EXPECT_EQ(rows("SELECT Carbm, Carmc, CarNumber, Carlx, CarUseTag FROM BaseCar"),
              QStringList{QStringLiteral("001|本田雅阁|E2002|本单位|未使用")});
    EXPECT_EQ(rows("SELECT Ckzl, Ckbm, Ckmc FROM BaseCk"), QStringList{QStringLiteral("本单位|001|本地仓库")});
    EXPECT_EQ(rows("SELECT Dwbm, Dwmc, Sygd, Dwzl FROM BaseDw ORDER BY Dwbm"),
              (QStringList{QStringLiteral("001|批发商|0|供应商"), QStringLiteral("002|散客|0|客户")}));
    EXPECT_EQ(rows("SELECT Zybm, Zymc, Zyzl FROM BaseZy"), QStringList{QStringLiteral("001|张三|本单位")});
    const QStringList ids = rows("SELECT MyID FROM BaseCk UNION ALL SELECT MyID FROM BaseDw UNION ALL "
                                 "SELECT MyID FROM BaseZy");
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 4);
    for (const QString &id : ids)
        EXPECT_GE(id.size(), 10);

    // Gone 100 ms later, saying ByeBack.
    EXPECT_TRUE(form->exitTimer()->isActive());
    EXPECT_EQ(form->exitTimer()->interval(), 100);
    // Each check flushes pending deletes first, and the QPointer turns null once the form is
    // deleted. The 3000 ms limit leaves ample room over the 100 ms interval.
    EXPECT_TRUE(TestEnv::waitUntil([&] { return flushed() && form.isNull(); }, 3000));
    EXPECT_TRUE(heard.contains("BYEBACK|6"));

    // Started again: BaseCar has a row now, nothing more is written.
    QPointer<frmDataReady> again = createForm(memo);
    EXPECT_EQ(seedRowCount(), 5);
}

TEST(PlumeDataReady, AnythingPresentMeansNothingIsWritten)
{
    struct Case
    {
        const char *name;
        Variant companyId;
        const char *setup;
    };
    const QList<Case> cases = {
        {"a vehicle, no users", Variant(QString()), "INSERT INTO BaseCar (Carbm) VALUES ('9')"},
        {"users, no vehicle", Variant(QString()), "INSERT INTO Login_User (UserID, UserName) VALUES ('1', 'a')"},
        {"a company id", Variant("U1"), nullptr},
        {"a null company id", Variant::null(), nullptr},
    };
    clsMemory memo;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case inserted, so that only the current case's condition can
        // hold back the seeding.
        exec("DELETE FROM BaseCar");
        exec("DELETE FROM Login_User");
        if (c.setup)
            exec(QString::fromUtf8(c.setup));
        memo.setSys(HubSys::CompanyId, c.companyId);
        QPointer<frmDataReady> form = createForm(memo);
        ASSERT_TRUE(form);
        EXPECT_EQ(rows("SELECT * FROM BaseCk").size() + rows("SELECT * FROM BaseDw").size() +
                      rows("SELECT * FROM BaseZy").size(),
                  0);
        form->closeForm();
    }
}

TEST(PlumeDataReady, AFailedRowLeavesNoneOfThem)
{
    clsMemory memo;
    memo.setSys(HubSys::CompanyId, Variant(QString()));
    // BaseZy is filled last, so the trigger strikes after four inserts have succeeded; a count of
    // 0 then proves that they were rolled back.
    exec("CREATE TRIGGER refuse_staff BEFORE INSERT ON BaseZy BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_ANY_THROW(createForm(memo));
    EXPECT_EQ(seedRowCount(), 0);
    exec("DROP TRIGGER refuse_staff");
    // With the trigger gone the same database is seeded in full, so the failed run left nothing
    // that counts as present.
    QPointer<frmDataReady> form = createForm(memo);
    EXPECT_EQ(seedRowCount(), 5);
}
