// The older hub over the suite's hub: shared values, the window table, the
// component names turned into ProgIDs, picker answers to registered windows.

#include "memoclass.h"

#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hublabels.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The hub is watched from a second clsMemory: whatever memo says arrives at other and is recorded
// as one line, its label and three values joined by "|".
struct OlderHubTest : ::testing::Test
{
    void SetUp() override
    {
        QObject::connect(&other, &clsMemory::Message,
                         [this](const QString &label, const Variant &one, const Variant &two, const Variant &three) {
                             said << QStringList{label, one.toText(), two.toText(), three.toText()}.join('|');
                         });
    }
    clsMemory other; // another component on the same hub
    MemoClass memo;
    QStringList said;
};

} // namespace

TEST_F(OlderHubTest, SharedValuesAndTheForegroundWindowAreTheHubs)
{
    other.setSys(HubSys::NetworkName, QStringLiteral("总部"));
    other.setSys(HubSys::OperatorName, QStringLiteral("王五"));
    other.setActiveWindow_Hwnd(4711);
    // The numbers 3 and 7 are the ones HubSys names NetworkName and OperatorName; a value written
    // through other is read back through memo.
    EXPECT_EQ(memo.SharedValue(3).toText(), "总部");
    EXPECT_EQ(memo.SharedValue(7).toText(), "王五");
    // A number that was not set gives an empty Variant.
    EXPECT_TRUE(memo.SharedValue(99).isEmpty());
    EXPECT_EQ(memo.ForegroundWindow(), 4711);
}

TEST_F(OlderHubTest, KindTwoSaysCallWithTheComponentsProgId)
{
    // The expected texts cover both lookups. The voucher names get the ProgID text of their table,
    // which cannot be derived from the name (KVTWORKDJCF gives workdjhpcf), while the picker names
    // match in either case.
    struct Case {
        const char *name;
        const char *progId;
    } cases[] = {
        {"KVTWORKDJWLJH", "Plumeworkdjwljh.clsWORKDJWLJH~2"},
        {"KVTWORKDJDB", "Plumeworkdjdb.clsWORKDJDB~2"},
        {"KVTWORKDJCF", "Plumeworkdjhpcf.clsWORKDJHPCF~2"},
        {"KVTBASECK", "PlumeBaseCk.clsBaseCk"},
        {"kvtbasezy", "PlumeBaseZy.clsBaseZy"},
        {"KVTUNKNOWN", "KVTUNKNOWN"}, // the launcher reports it missing
    };
    for (const Case &c : cases) {
        // Each case starts with an empty record, so the comparison also proves that exactly one
        // message was said.
        said.clear();
        memo.WindowCall(MemoClass::StartComponent, 3, 77, QString::fromUtf8(c.name), QStringLiteral("不可修改~D1"));
        EXPECT_EQ(said, QStringList{QStringLiteral("Call|77|%1|不可修改~D1").arg(QString::fromUtf8(c.progId))}) << c.name;
    }
}

TEST_F(OlderHubTest, RegisteredWindowsHearTheirPickerAnswersAndNothingIsSaidForThem)
{
    QList<QStringList> answers;
    QObject::connect(&memo, &MemoClass::SelectData,
                     [&](qint32 hwnd, const QString &tag, const QString &answer, const Variant &other) {
                         answers << QStringList{QString::number(hwnd), tag, answer, other.toText()};
                     });
    // Both windows have the same caption; they are told apart by index when unregistering and by
    // handle when an answer arrives.
    memo.WindowCall(MemoClass::Register, 1, 101, QStringLiteral("草搞单据"), 0);
    memo.WindowCall(MemoClass::Register, 2, 202, QStringLiteral("草搞单据"), 0);
    ASSERT_EQ(memo.windows().size(), 2);
    EXPECT_EQ(memo.windows().at(1).caption, "草搞单据");

    // Only this answer gets through: 202 is registered at this moment, 303 never is.
    other.Say(HubLabel::Select, 202, QStringLiteral("ck"), QStringLiteral("c1~c2"));
    other.Say(HubLabel::Select, 303, QStringLiteral("ck"), QStringLiteral("c3"));   // not registered
    // Unregistering goes by the index 2 alone; the other arguments are ignored, and window 101
    // stays.
    memo.WindowCall(MemoClass::Unregister, 2, 0, 0, 0);
    EXPECT_FALSE(memo.isRegistered(202));
    EXPECT_TRUE(memo.isRegistered(101));
    other.Say(HubLabel::Select, 202, QStringLiteral("zy"), QStringLiteral("ZY1~张三")); // unregistered since
    ASSERT_EQ(answers.size(), 1);
    // The last field is empty because SelectData is emitted with an empty Variant as its fourth
    // value.
    EXPECT_EQ(answers.at(0), (QStringList{"202", "ck", "c1~c2", ""}));
    // Registering and unregistering said nothing on the hub.
    EXPECT_EQ(said.filter(QRegularExpression("^(Start|Bye|Call)")), QStringList());
}

TEST_F(OlderHubTest, HandOverReadGivesWhatWorkingWasHanded)
{
    // The variables start with values that differ from the defaults, so the checks show that
    // ReadHandOver() overwrites them even before any hand-over: 0, 0 and an empty tag.
    int first = 0, index = -1;
    qint32 caller = -1;
    QString tag = QStringLiteral("x");
    memo.ReadHandOver(first, index, caller, tag);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(caller, 0);
    EXPECT_EQ(tag, "");
    // Index and caller are recorded together, the tag separately, and one read returns all three.
    memo.handOver(9, 55);
    memo.setHandOverTag(QStringLiteral("草稿"));
    memo.ReadHandOver(first, index, caller, tag);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(caller, 55);
    EXPECT_EQ(tag, "草稿");
}

// The older stock query and purchase analysis ask the warehouse and goods
// pickers with a bare word: they open with check boxes and answer "ck" and
// "hp" with the ticked MyIDs.
TEST_F(OlderHubTest, BareWordsOpenThePickersWithCheckBoxes)
{
    // Only a bare word to the warehouse or goods picker is changed, and "HP" also turns to lower
    // case. The tag "ck~checkbox" has a "~" already and keeps its spelling; the staff picker and
    // the voucher component get their tags as given.
    struct Case {
        const char *name, *tag, *sent;
    } cases[] = {
        {"KVTBASECK", "ck", "PlumeBaseCk.clsBaseCk|ck~CheckBox"},
        {"KVTBASEHP", "HP", "PlumeBaseHp.clsBaseHp|hp~CheckBox~"},
        {"KVTBASECK", "ck~checkbox", "PlumeBaseCk.clsBaseCk|ck~checkbox"},
        {"KVTBASEZY", "zy", "PlumeBaseZy.clsBaseZy|zy"},
        {"KVTWORKDJWLJH", "D1", "Plumeworkdjwljh.clsWORKDJWLJH~2|D1"},
    };
    for (const Case &c : cases) {
        said.clear();
        memo.WindowCall(MemoClass::StartComponent, 3, 77, QString::fromUtf8(c.name), QString::fromUtf8(c.tag));
        // The caller's handle 77 is sent as the first value, while the index 3 does not appear in
        // the message.
        EXPECT_EQ(said, QStringList{QStringLiteral("Call|77|") + QString::fromUtf8(c.sent)}) << c.name;
    }
}
