/*
 * Drives the two settings windows through their public widgets and compares the settings tables
 * before and after. The fixture registers the components and connects a listener before a window
 * is opened, because Start is broadcast while the window is being created. Tests emit the button
 * and list signals directly, then check the lists, the collected broadcast labels and the rows as
 * text. Several tests delete rows or rename a table without restoring them, so each one relies on
 * starting with a fresh database.
 */
#include "choicesettings.h"

#include "controls/KVTbutton/buttoncore.h"
#include "platform/messagebox.h"
#include "platform/progid.h"
#include "platform/windowhandles.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeSuperData/clssuperdata.h"
#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMap>
#include <QPointer>

void registerPlumeToolBar();
void registerPlumeBaseInfoStartUp();

namespace {

QStringList texts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Rows of a settings table as "Caption:Index:Tag" in Index order.
QStringList tableRows(const QString &table)
{
    clsSuperData data;
    data.SetData(QStringLiteral("SELECT Caption, \"Index\", Tag FROM %1 ORDER BY \"Index\"").arg(table));
    QStringList out;
    for (auto rs = data.Rs(); !rs->Eof(); rs->MoveNext())
        out << QStringLiteral("%1:%2:%3")
                   .arg(rs->value(0).toText(), rs->value(1).toText(), rs->value(2).toText());
    return out;
}

// Replaces the whole table with the given caption and Tag pairs. Index counts from 1 in the order
// given and the caption doubles as Key, so {"e", 0} in fifth place reads back as "e:5:0".
void setRows(const QString &table, const QList<QPair<QString, int>> &rows)
{
    auto cn = ProcessConnection::get();
    cn->Execute(QStringLiteral("DELETE FROM %1").arg(table));
    int index = 1;
    for (const auto &r : rows)
        cn->Execute(QStringLiteral("INSERT INTO %1 (\"Index\", \"Key\", Caption, Tag) VALUES (?, ?, ?, ?)").arg(table),
                    {index++, r.first, r.first, r.second});
}

struct SettingsTest : ::testing::Test
{
    void SetUp() override
    {
        registerPlumeToolBar();
        registerPlumeBaseInfoStartUp();
        connect();
    }
    void connect()
    {
        // Labels are stored in upper case, so the checks do not depend on how a sender spells
        // them.
        QObject::connect(&listener, &clsMemory::Message, [this](const QString &label, const Variant &,
                                                               const Variant &, const Variant &) {
            labels << label.toUpper();
        });
    }
    // Creates the component, then looks for its window by object name among the top-level widgets.
    // The result is null when no such window exists or when it is of another class, which the
    // tests assert before using it.
    FrmChoiceSettings *open(const QString &progId, const QString &formName)
    {
        ProgIdRegistry::create(progId);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == formName)
                return qobject_cast<FrmChoiceSettings *>(w);
        return nullptr;
    }
    clsMemory listener;
    QStringList labels;
};

// Waits until the form has gone: it is destroyed once the running handlers
// have returned (deferred deletion, which a bare processEvents leaves alone).
bool closed(const QPointer<FrmChoiceSettings> &form)
{
    return TestEnv::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    }, 3000);
}

} // namespace

// A database made before every start program was offered gets the missing
// rows when it is opened (the table's version step), after its own rows and
// not chosen; the rows a user changed stay as they are.
TEST(StartProgramRows, AnOlderDatabaseGetsTheMissingOnes)
{
    auto cn = ProcessConnection::get();
    const QStringList shipped = tableRows(QStringLiteral("TSDZ_SetActive"));
    // Stops the test on a wrong count, since first() and last() must not be called on an empty
    // list.
    ASSERT_EQ(shipped.size(), 95);
    EXPECT_EQ(shipped.first(), QStringLiteral("编辑草稿:1:0"));
    EXPECT_EQ(shipped.last(), QStringLiteral("搜索:95:0"));
    // The older file: fewer rows, one chosen and renamed by its user.
    cn->Execute(QStringLiteral("DELETE FROM TSDZ_SetActive WHERE \"Key\" IN ('POS机销售', '搜索', '查 阅')"));
    // The caption changes but the Key stays. If rows were matched by caption, 进货 would look
    // missing and be added again, giving 96 rows instead of 95.
    cn->Execute(QStringLiteral("UPDATE TSDZ_SetActive SET Tag = 1, Caption = '我的进货', \"Index\" = 200 WHERE \"Key\" = '进货'"));
    // Sets the recorded version back, so that ensure takes the table for an older one and adds the
    // missing rows.
    cn->Execute(QStringLiteral("UPDATE plume_schema SET version = 1 WHERE name = 'TSDZ_SetActive'"));
    Schema::ensure(*cn);
    const QStringList rows = tableRows(QStringLiteral("TSDZ_SetActive"));
    ASSERT_EQ(rows.size(), 95);
    EXPECT_TRUE(rows.contains(QStringLiteral("我的进货:200:1")));
    // Deleting three of 95 rows leaves 92, so the added ones start at position 92. Their Index
    // continues from the highest in use, the 200 set above, which gives 201 to 203.
    EXPECT_EQ(rows.mid(92), QStringList({QStringLiteral("查 阅:201:0"), QStringLiteral("POS机销售:202:0"),
                                         QStringLiteral("搜索:203:0")}));
    // Opened again: nothing more.
    Schema::ensure(*cn);
    EXPECT_EQ(tableRows(QStringLiteral("TSDZ_SetActive")).size(), 95);
}

TEST_F(SettingsTest, ToolbarHoldsAtMostSevenAndOkRewritesTheOrder)
{
    QPointer<FrmChoiceSettings> form = open("PlumeBaseInfoToolBar.clsBaseInfoToolBar", "FrmBaseInfoToolBar");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "工具栏设置");
    EXPECT_TRUE(labels.contains("START"));
    // The shipped rows offer seven chosen buttons: Add is off, a double-click does nothing.
    ASSERT_EQ(form->List2()->count(), 7);
    const int candidates = form->List1()->count();
    EXPECT_FALSE(form->cmdIn()->isEnabled());
    // Emitting the signal reaches the handler although Add is disabled; its own test, 7 < 7, has
    // to refuse the move.
    emit form->List1()->itemDoubleClicked(form->List1()->item(0));
    EXPECT_EQ(form->List2()->count(), 7);

    // Remove the second chosen button: Add comes back.
    form->List2()->setCurrentRow(1);
    emit form->cmdOut()->Click();
    EXPECT_TRUE(form->cmdIn()->isEnabled());
    // Six entries remain after row 1 is taken, so the selection stays at row 1, now on the entry
    // that followed.
    EXPECT_EQ(form->List2()->currentRow(), 1);
    EXPECT_EQ(form->List1()->currentItem()->text(), "销售");
    // Add the third candidate.
    form->List1()->setCurrentRow(2);
    // Read before the click, because Add removes the item from this list.
    const QString added = form->List1()->currentItem()->text();
    emit form->cmdIn()->Click();
    EXPECT_FALSE(form->cmdIn()->isEnabled());
    EXPECT_EQ(form->List2()->currentItem()->text(), added);

    // Both lists are copied before OK, since the form is destroyed once it closes.
    const QStringList chosen = texts(form->List2());
    const QStringList offered = texts(form->List1());
    emit form->cmdOK()->Click();
    EXPECT_EQ(labels.count("SETTOOLBAR"), 1);
    EXPECT_TRUE(closed(form));
    EXPECT_TRUE(labels.contains("BYE"));

    QStringList expected;
    for (int i = 0; i < chosen.size(); ++i)
        expected << QStringLiteral("%1:%2:1").arg(chosen[i]).arg(i + 1);
    // The seven chosen rows take Index 1 to 7, so the candidates start at 8.
    for (int i = 0; i < offered.size(); ++i)
        expected << QStringLiteral("%1:%2:0").arg(offered[i]).arg(i + 8);
    EXPECT_EQ(tableRows("TSDZ_ToolBar"), expected);
    // One entry went out and one came in, so the number of candidates is unchanged.
    EXPECT_EQ(offered.size(), candidates);
}

TEST_F(SettingsTest, StartProgramsEdgesOfBothLists)
{
    setRows("TSDZ_SetActive", {{"进货", 0}, {"销售", 1}, {"仓库", 0}});
    QPointer<FrmChoiceSettings> form = open("PlumeBaseInfoStartUP.clsBaseInfoStartUp", "FrmBaseInfoStartUp");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "默认启动程序设置");
    EXPECT_EQ(texts(form->List1()), QStringList({"进货", "仓库"}));
    EXPECT_EQ(texts(form->List2()), QStringList({"销售"}));

    // Adding the last candidate disables Add below the limit.
    form->List1()->setCurrentRow(1);
    // Takes row 1 of two candidates; one is left, so the selection falls back to row 0.
    emit form->cmdIn()->Click();
    EXPECT_EQ(form->List1()->currentRow(), 0);   // the position was past the end
    emit form->cmdIn()->Click();
    EXPECT_EQ(form->List1()->count(), 0);
    // Three are chosen here, below the limit of five, so it is the empty left list that disables
    // Add.
    EXPECT_FALSE(form->cmdIn()->isEnabled());

    // Removing every chosen entry disables Remove; a double-click on the empty list does nothing.
    for (int i = 0; i < 3; ++i)
        emit form->cmdOut()->Click();
    EXPECT_EQ(form->List2()->count(), 0);
    EXPECT_FALSE(form->cmdOut()->isEnabled());
    // The handler ignores the item it is given and looks at the count, so a null item does no
    // harm.
    emit form->List2()->itemDoubleClicked(nullptr);
    EXPECT_EQ(form->List1()->count(), 3);

    // Double-click adds; OK saves and says nothing.
    form->List1()->setCurrentRow(2);
    // Add moves the current row, not the item in the signal, so row 2 has to be selected first.
    emit form->List1()->itemDoubleClicked(form->List1()->item(2));
    emit form->cmdOK()->Click();
    EXPECT_TRUE(closed(form));
    EXPECT_FALSE(labels.contains("SETTOOLBAR"));
    const QString first = tableRows("TSDZ_SetActive").first();
    EXPECT_TRUE(first.endsWith(":1:1")) << first.toStdString();
    EXPECT_EQ(tableRows("TSDZ_SetActive").size(), 3);
}

TEST_F(SettingsTest, StartProgramsHoldAtMostFive)
{
    setRows("TSDZ_SetActive", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 0}, {"f", 0}});
    QPointer<FrmChoiceSettings> form = open("PlumeBaseInfoStartUP.clsBaseInfoStartUp", "FrmBaseInfoStartUp");
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->cmdIn()->isEnabled());   // four chosen
    emit form->cmdIn()->Click();
    // One candidate is still on the left, so only the limit can have disabled Add.
    EXPECT_FALSE(form->cmdIn()->isEnabled());  // five: the limit
    emit form->List1()->itemDoubleClicked(form->List1()->item(0));
    EXPECT_EQ(form->List2()->count(), 5);
    emit form->cmdCancel()->Click();
    EXPECT_TRUE(closed(form));
    // The fifth entry was moved in the window, yet its row still has Tag 0, because Cancel closes
    // without calling Save.
    EXPECT_EQ(tableRows("TSDZ_SetActive"),
              QStringList({"a:1:1", "b:2:1", "c:3:1", "d:4:1", "e:5:0", "f:6:0"}));   // nothing saved
}

TEST_F(SettingsTest, FailedSaveKeepsTheWindowAndSaysNothing)
{
    // Has to exist before the click: it answers the message box that the failed save raises and
    // records its text.
    ScriptedAnswerer answers;
    QPointer<FrmChoiceSettings> form = open("PlumeBaseInfoToolBar.clsBaseInfoToolBar", "FrmBaseInfoToolBar");
    ASSERT_TRUE(form);
    // Renamed only after the window has loaded, so that reading succeeds and the save alone fails.
    ProcessConnection::get()->Execute("ALTER TABLE TSDZ_ToolBar RENAME TO TSDZ_ToolBar_gone");
    emit form->cmdOK()->Click();
    ASSERT_EQ(answers.count(), 1);
    EXPECT_TRUE(answers.last().prompt.startsWith("保存设置失败")) << answers.last().prompt.toStdString();
    EXPECT_EQ(answers.last().title, "请注意");
    // Lets pending events run first, so a close that was wrongly queued would show in the checks
    // below.
    QApplication::processEvents();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(labels.contains("SETTOOLBAR"));
    EXPECT_FALSE(labels.contains("BYE"));
    EXPECT_EQ(form->List2()->count(), 7);

    // An Exit broadcast closes it without saving.
    listener.Say("Exit", "No", "", "");
    EXPECT_TRUE(closed(form));
}

TEST_F(SettingsTest, StartProgramWindowSaysStartBeforeItReadsItsListsTheToolbarAfter)
{
    // What each window holds in its lists when its Start is heard.
    QMap<QString, int> atStart;
    // Connected before either window opens, because the lists must be counted at the moment Start
    // is heard. The second argument of the broadcast carries the window handle, from which the
    // form is found; windows of other classes are ignored.
    QObject::connect(&listener, &clsMemory::Message,
                     [&](const QString &label, const Variant &, const Variant &two, const Variant &) {
                         if (label.compare("Start", Qt::CaseInsensitive) != 0)
                             return;
                         if (auto *f = qobject_cast<FrmChoiceSettings *>(WindowHandles::widgetOf(two.toInt32())))
                             atStart[f->objectName()] = f->List1()->count() + f->List2()->count();
                     });
    QPointer<FrmChoiceSettings> startUp = open("PlumeBaseInfoStartUP.clsBaseInfoStartUp", "FrmBaseInfoStartUp");
    QPointer<FrmChoiceSettings> toolbar = open("PlumeBaseInfoToolBar.clsBaseInfoToolBar", "FrmBaseInfoToolBar");
    ASSERT_TRUE(startUp && toolbar);
    ASSERT_TRUE(atStart.contains("FrmBaseInfoStartUp") && atStart.contains("FrmBaseInfoToolBar"));
    // This window says Start before LoadChoiceLists runs, so both lists are still empty; the
    // toolbar window says it afterwards.
    EXPECT_EQ(atStart["FrmBaseInfoStartUp"], 0);
    EXPECT_GT(atStart["FrmBaseInfoToolBar"], 0);
    // Shows that the zero above was a matter of timing: the same window holds all 95 rows once it
    // is open.
    EXPECT_EQ(startUp->List1()->count() + startUp->List2()->count(), 95);
}
