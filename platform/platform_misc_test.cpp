/*
 * Tests the small platform services: class registry, window handles, message box, units,
 * installation settings, row identities and startup checks. Much of what they touch is
 * process-wide, such as environment variables, the clock, the cached settings and the message
 * answerer. Tests that change these therefore put a usable state back before they end, or use a
 * scoped object that does it. Installation::reset() is called where a changed file or folder has
 * to be read afresh.
 */
#include "platform/installation.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/rowidentity.h"
#include "platform/units.h"
#include "platform/vbhelpers.h"
#include "platform/windowhandles.h"
#include "testenv.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

TEST(ProgIdRegistry, CaseInsensitiveAndMissingFails)
{
    // Counts factory runs, since the factory returns null and the result of create says nothing.
    int made = 0;
    ProgIdRegistry::registerClass(QStringLiteral("PlumeDemo.clsDemo"), [&made]() -> QObject * {
        ++made;
        return nullptr;
    });
    EXPECT_TRUE(ProgIdRegistry::isRegistered(QStringLiteral("plumedemo.CLSDEMO")));
    ProgIdRegistry::create(QStringLiteral("PLUMEDEMO.clsdemo"));
    EXPECT_EQ(made, 1);
    EXPECT_THROW(ProgIdRegistry::create(QStringLiteral("PlumeNothing.clsNothing")), ComponentNotFound);
    // An exception from the factory must reach the caller of create as it is, not turned into
    // ComponentNotFound.
    ProgIdRegistry::registerClass(QStringLiteral("PlumeBad.clsBad"), []() -> QObject * { throw ComponentError(QStringLiteral("load failed")); });
    EXPECT_THROW(ProgIdRegistry::create(QStringLiteral("plumebad.clsbad")), ComponentError);
    // Removal ignores case as well: the class was registered in mixed case.
    ProgIdRegistry::unregisterClass(QStringLiteral("plumedemo.clsdemo"));
    EXPECT_FALSE(ProgIdRegistry::isRegistered(QStringLiteral("PlumeDemo.clsDemo")));
}

TEST(WindowHandles, UniqueNonZeroAndBothWays)
{
    // On the heap, unlike b, so that the test can delete it midway and look its handle up
    // afterwards.
    auto *a = new QWidget;
    QWidget b;
    qint32 ha = WindowHandles::handleOf(a);
    qint32 hb = WindowHandles::handleOf(&b);
    EXPECT_NE(ha, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(WindowHandles::handleOf(a), ha);
    EXPECT_EQ(WindowHandles::widgetOf(ha), a);
    EXPECT_EQ(WindowHandles::widgetOf(hb), &b);
    EXPECT_EQ(WindowHandles::handleOf(nullptr), 0);
    EXPECT_EQ(WindowHandles::widgetOf(0), nullptr);
    delete a;
    // The handle of a destroyed widget must give null and not a dangling pointer.
    EXPECT_EQ(WindowHandles::widgetOf(ha), nullptr);
}

TEST(MessageBox, ScriptedAnswererRecordsAndAnswers)
{
    ScriptedAnswerer script;
    script.answerNext(MsgAnswer::No);
    MessageBoxService box;
    QString prompt = QStringLiteral("继续吗？"), title = QStringLiteral("请确认");
    // 36 is Question (32) plus YesNo (4). The scripted No is used up by this first message, so the
    // two after it get their default answers.
    int number = 10, style = 36;
    EXPECT_EQ(box.Show(prompt, number, style, title), MsgAnswer::No);
    EXPECT_EQ(MsgBox(QStringLiteral("好"), 64, QStringLiteral("请注意")), MsgAnswer::Ok);
    EXPECT_EQ(MsgBox(QStringLiteral("?"), 4 + 256), MsgAnswer::No); // default second button
    ASSERT_EQ(script.count(), 3);
    EXPECT_EQ(script.shown().at(0).prompt, prompt);
    EXPECT_EQ(script.shown().at(0).number, 10);
    EXPECT_EQ(script.shown().at(0).style, 36);
    EXPECT_EQ(script.shown().at(0).title, title);
    // MsgBox has no number argument and passes 0.
    EXPECT_EQ(script.shown().at(1).number, 0);
}

TEST(MessageBox, RealBoxIsModalWithStyleButtons)
{
    // The real box: answered by clicking its No button from a timer.
    QTimer::singleShot(50, [] {
        // The timer is set before MsgBox because that call blocks. It fires inside the box's own
        // event loop, where the box is found among the top-level widgets, and the click on No ends
        // that loop.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *mb = qobject_cast<QMessageBox *>(w)) {
                EXPECT_EQ(mb->windowTitle(), QStringLiteral("请确认"));
                EXPECT_EQ(mb->icon(), QMessageBox::Question);
                mb->button(QMessageBox::No)->click();
            }
    });
    EXPECT_EQ(MsgBox(QStringLiteral("删除吗？"), 36, QStringLiteral("请确认")), MsgAnswer::No);
}

TEST(Units, TwipsAndColours)
{
    // A pixel is 15 twips, so 1500 gives 100. The result is rounded: 7 / 15 is below one half and
    // gives 0, 8 / 15 is above it and gives 1.
    EXPECT_EQ(Units::twipsToPixels(1500), 100);
    EXPECT_EQ(Units::twipsToPixels(7), 0);
    EXPECT_EQ(Units::twipsToPixels(8), 1);
    EXPECT_EQ(Units::pixelsToTwips(10), 150);
    // Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB:
    // 0x00C00000 is a blue.
    EXPECT_EQ(Units::vbColor(0x00C00000), QColor(0, 0, 0xC0));
    EXPECT_EQ(Units::vbColor(0x00CFCFCF), QColor(0xCF, 0xCF, 0xCF));
    EXPECT_EQ(Units::vbColor(0x000000FF), QColor(0xFF, 0, 0));
    EXPECT_EQ(Units::toVbColor(QColor(0, 0, 0xC0)), 0x00C00000);
    // With the high bit set the number picks a palette colour instead of giving one. The qint64
    // keeps the value positive, where a 32-bit int would turn it negative.
    EXPECT_EQ(Units::vbColor(qint64(0x8000000F)), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(Units::vbColor(qint64(0x80000005)), QApplication::palette().color(QPalette::Base));
}

TEST(Installation, FolderSettingsAndKey)
{
    ScopedProgramFolder folder;
    EXPECT_EQ(Installation::programFolder(), QDir(folder.path()).absolutePath());
    EXPECT_TRUE(Installation::programFolderWithSeparator().endsWith(QLatin1Char('/')));
    EXPECT_FALSE(Installation::programFolderWithSeparator().endsWith(QStringLiteral("//")));
    // The environment wins over the settings file, so the variable must be gone before a key is
    // generated.
    qunsetenv("PLUME_DB_KEY");
    QString key = Installation::databaseKey();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^x'[0-9a-f]{64}'$")).match(key).hasMatch()) << key.toStdString();
    QFile f(Installation::settingsFilePath());
    // Masks out the group and other read bits and expects neither to be set.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Drops the cached settings, so the same key can only come back from the file.
    Installation::reset();
    EXPECT_EQ(Installation::databaseKey(), key);
    qputenv("PLUME_DB_KEY", "from-env");
    // The variable takes effect without a reset and hides the key in the file.
    EXPECT_EQ(Installation::databaseKey(), QStringLiteral("from-env"));
    // The variable belongs to the whole process, so later tests see this value.
    qputenv("PLUME_DB_KEY", "plume-test-key");
}

TEST(Installation, BadSettingsFileIsReported)
{
    ScopedProgramFolder folder;
    QFile f(Installation::settingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A settings line needs "name=value"; this one has no equals sign.
    f.write("no equals sign here\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_THROW(Installation::setting(QStringLiteral("x")), InstallationError);
    Installation::reset();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_THROW(Installation::setting(QStringLiteral("x")), InstallationError);
    Installation::reset();
    qunsetenv("PLUME_DB_KEY");
    // An empty file is enough, as the key check only asks whether a database is there.
    QFile db(Installation::programFile(QStringLiteral("vesk.kvt")));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Empties the settings file, now owner-only again, so that the missing key is the one reason
    // left to throw.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.close();
    EXPECT_THROW(Installation::databaseKey(), InstallationError); // a database but no key
    qputenv("PLUME_DB_KEY", "plume-test-key");
}

// The local moment read without a zone look-up is the wall clock's (and
// the test clock's when one is set).
TEST(RowIdentity, TheLocalMomentIsTheWallClocksDateAndTime)
{
    // An empty function puts the wall clock back, in case an earlier test left its own.
    vb::setClock({});
    const QDateTime before = QDateTime::currentDateTime();
    const vb::LocalMoment m = vb::localNow();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime read(m.date, m.time);
    // The reading must lie between the two Qt readings, with a millisecond of tolerance at each
    // end.
    EXPECT_GE(read, before.addMSecs(-1));
    EXPECT_LE(read, after.addMSecs(1));
    vb::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(12, 34, 56, 780)); });
    EXPECT_EQ(vb::localNow().date, QDate(2026, 1, 5));
    EXPECT_EQ(vb::localNow().time, QTime(12, 34, 56, 780));
    vb::setClock({});
}

TEST(RowIdentity, ShapeAndUniquenessWithinOneTick)
{
    vb::setClock([] { return QDateTime(QDate(2026, 1, 5), QTime(12, 34, 56, 780)); });
    // 12:34:56.78 is 43200 + 2040 + 56.78 = 45296.78 seconds after midnight, which makes 4529678
    // hundredths behind the date.
    EXPECT_EQ(RowIdentity::prefix(vb::now()), QStringLiteral("20260105") + vb::singleText(float(45296.78 * 100)));
    // Without padding, 2026-01-05 shrinks to 202615.
    EXPECT_EQ(RowIdentity::prefix(vb::now(), RowIdentity::DateForm::Unpadded), QStringLiteral("202615") + vb::singleText(float(45296.78 * 100)));
    // 12:34:56.78 on 2026-01-05: the month again, then the seconds.
    EXPECT_EQ(RowIdentity::prefix(vb::now(), RowIdentity::DateForm::MonthSeconds),
              QStringLiteral("202601050156") + vb::singleText(float(45296.78 * 100)));
    EXPECT_EQ(RowIdentity::prefix(vb::now(), RowIdentity::DateForm::DateTime),
              QStringLiteral("20260105123456") + vb::singleText(float(45296.78 * 100)));
    // The clock stands still, so all 5000 identities share one prefix and only their random tails
    // can differ. next() is given the used ones to avoid, and the test adds each new one itself.
    QSet<QString> seen;
    for (int i = 0; i < 5000; ++i) {
        QString id = RowIdentity::next(seen);
        ASSERT_TRUE(id.startsWith(RowIdentity::prefix(vb::now())));
        // Cuts off the prefix, leaving the random number, which has at most eight digits.
        QString random = id.mid(RowIdentity::prefix(vb::now()).size());
        ASSERT_GE(random.toLongLong(), 1);
        ASSERT_LE(random.toLongLong(), 99999999);
        ASSERT_FALSE(seen.contains(id));
        seen.insert(id);
    }
    vb::setClock(nullptr);
}

#include "platform/startup.h"

TEST(Startup, ReportsBadInstallationOnce)
{
    {
        // The inner block ends the scoped folder and the scripted answerer before PLUME_HOME is
        // changed by hand below.
        ScopedProgramFolder folder;
        EXPECT_EQ(Startup::installationProblem(), QString());
        QFile f(Installation::settingsFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("broken line\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The check above may have cached the settings from before the broken file was written.
        Installation::reset();
        EXPECT_TRUE(Startup::installationProblem().contains(QStringLiteral("格式不正确")));
        ScriptedAnswerer script;
        EXPECT_EQ(Startup::fail(QStringLiteral("坏了")), 1);
        EXPECT_EQ(script.count(), 1);
        // 16 is the Critical icon with a single OK button.
        EXPECT_EQ(script.last().style, 16);
    }
    QByteArray saved = qgetenv("PLUME_HOME");
    qputenv("PLUME_HOME", "/nonexistent/plume");
    // Makes the new PLUME_HOME count, and the reset further down does the same for the restored
    // one.
    Installation::reset();
    EXPECT_TRUE(Startup::installationProblem().contains(QStringLiteral("不存在")));
    qputenv("PLUME_HOME", saved);
    Installation::reset();
    EXPECT_EQ(Startup::displayProblem(), QString()); // tests run with QT_QPA_PLATFORM set
}
