// The component table: every ProgID is created from the library that the
// build lists for it, loaded on first use; nothing else is loaded.

#include "platform/progid.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QSet<QString> upper(const QStringList &ids)
{
    QSet<QString> out;
    for (const QString &id : ids)
        out.insert(id.toUpper());
    return out;
}

} // namespace

TEST(ComponentTable, EveryLibraryRegistersExactlyWhatItDeclares)
{
    const QList<ProgIdRegistry::LibraryEntry> table = ProgIdRegistry::libraryTable();
    QHash<QString, QStringList> byLibrary;
    for (const auto &e : table)
        byLibrary[e.library] << e.progId;
    // The shell's own components and the controls are in the table.
    for (const char *id : {"PlumeReady.clsReady", "Plumelogin.clsLogin", "PlumeMainMenu.clsMainMenu",
                           "树形下拉框.DropTree", "PickTextActiveX.PickText", "KVTbutton.Button"})
        EXPECT_TRUE(ProgIdRegistry::isRegistered(QString::fromUtf8(id))) << id;
    ASSERT_TRUE(ProgIdRegistry::registeredProgIds().isEmpty()) << "nothing is registered before first use";

    QSet<QString> declared;
    for (auto it = byLibrary.cbegin(); it != byLibrary.cend(); ++it) {
        const QSet<QString> before = upper(ProgIdRegistry::registeredProgIds());
        QString why;
        ASSERT_TRUE(ProgIdRegistry::loadLibraryFor(it.value().first(), &why))
            << it.key().toStdString() << ": " << why.toStdString();
        // What this library (and the libraries it links) registered.
        const QSet<QString> added = upper(ProgIdRegistry::registeredProgIds()) - before;
        for (const QString &id : it.value())
            EXPECT_TRUE(added.contains(id.toUpper()) || before.contains(id.toUpper()))
                << it.key().toStdString() << " does not register " << id.toStdString();
        declared += upper(it.value());
    }
    // No library registers a ProgID that the table does not list.
    const QSet<QString> undeclared = upper(ProgIdRegistry::registeredProgIds()) - declared;
    EXPECT_TRUE(undeclared.isEmpty()) << QStringList(undeclared.values()).join(' ').toStdString();
}

TEST(ComponentTable, CreateLoadsTheLibraryOnFirstUse)
{
    ASSERT_FALSE(upper(ProgIdRegistry::registeredProgIds()).contains(QStringLiteral("KVTBUTTON.BUTTON")));
    // Any case, blanks around.
    QObject *button = ProgIdRegistry::create(QStringLiteral(" kvtbutton.BUTTON "));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(upper(ProgIdRegistry::registeredProgIds()).contains(QStringLiteral("KVTBUTTON.BUTTON")));
    delete button;
    delete ProgIdRegistry::create(QStringLiteral("KVTbutton.Button"));
}

TEST(ComponentTable, MissingOrBrokenLibraryIsNotFound)
{
    // One more table, as the environment may name: a library that is not
    // there, one that is no library, and one that has no entry.
    const QString dir = TestEnv::programFolder();
    QFile garbage(dir + "/libGarbage.so");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a library at all");
    garbage.close();
    QFile extra(dir + "/extra.tbl");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write(("# extra\nPlumeGone.clsGone\tlibPlumeGone.so\nPlumeGarbage.clsGarbage\t" + dir + "/libGarbage.so\n"
                 "PlumeNoEntry.clsNoEntry\t" + QDir(ProgIdRegistry::libraryFolder()).filePath("libKVTButtonCore.so") +
                 "\nno tab on this line\n")
                    .toUtf8());
    extra.close();
    qputenv("PLUME_COMPONENT_TABLE", QFile::encodeName(extra.fileName()));

    for (const char *id : {"PlumeGone.clsGone", "PlumeGarbage.clsGarbage", "PlumeNoEntry.clsNoEntry",
                           "PlumeNowhere.clsNowhere"}) {
        EXPECT_THROW(ProgIdRegistry::create(QString::fromUtf8(id)), ComponentNotFound) << id;
        EXPECT_THROW(ProgIdRegistry::create(QString::fromUtf8(id)), ComponentNotFound) << id << " again";
    }
    EXPECT_TRUE(ProgIdRegistry::isRegistered(QStringLiteral("plumegone.clsgone")));
    EXPECT_FALSE(ProgIdRegistry::isRegistered(QStringLiteral("PlumeNowhere.clsNowhere")));
    // The suite's own table still works beside it.
    delete ProgIdRegistry::create(QStringLiteral("KVTniceButton.Button"));
}
