/*
 * Checks the common helpers with tables of inputs and expected results, real Qt widgets, a
 * scripted message box and a running timer. The table tests print the failing input, so a broken
 * case can be found without a debugger. The widget tests need a QApplication to exist before they
 * run, because Qt cannot build widgets without one.
 */
#include "common/moften.h"
#include "platform/messagebox.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(mOften, FilterDecimalKey)
{
    struct Case { const char *text; int key; int out; };
    // Covers a second point, a letter, a minus (refused in the unsigned filter), Backspace on
    // empty and filled text, and Enter (13), which is cancelled.
    const Case cases[] = {
        {"12.5", '.', 0}, {"125", '.', '.'}, {"125", 'a', 0}, {"125", '-', 0}, {"", 8, 8}, {"1.5", 8, 8},
        {"", '7', '7'}, {"12", 13, 0},
    };
    for (const Case &c : cases) {
        // The filter writes to its argument, so it gets a copy and the original key stays
        // available for the failure message.
        int k = c.key;
        mOften::FilterDecimalKey(QString::fromUtf8(c.text), k);
        EXPECT_EQ(k, c.out) << c.text << " key " << c.key;
    }
}

TEST(mOften, FilterSignedDecimalKey)
{
    struct Case { const char *text; int key; int caret; int out; };
    // The caret matters only for the minus: "5" takes it at 0 but not at 1, and "-5" refuses a
    // second one even at 0.
    const Case cases[] = {
        {"5", '-', 0, '-'}, {"5", '-', 1, 0}, {"-5", '-', 0, 0}, {"", '-', 0, '-'}, {"1.5", '.', 3, 0},
        {"15", '.', 2, '.'}, {"15", 'x', 2, 0}, {"-5", 8, 2, 8}, {"-5", '3', 2, '3'},
    };
    for (const Case &c : cases) {
        int k = c.key;
        mOften::FilterSignedDecimalKey(QString::fromUtf8(c.text), k, c.caret);
        EXPECT_EQ(k, c.out) << c.text << " key " << c.key << " caret " << c.caret;
    }
}

// What a number box keeps of a pasted or typed text, and the numbers the
// ledger takes.
TEST(mOften, DecimalTextAndSoundNumbers)
{
    struct Case { const char *text; bool plain, withSign; };
    // "1E5" and "&H10" must fail although Basic-style number tests can accept such forms. The
    // full-width digits check the ASCII limit, and "." has only permitted characters yet is no
    // number. "-3" is the one case where the two expected results differ.
    const Case cases[] = {
        {"12.5", true, true}, {"1,234.50", true, true}, {" 7 ", true, true}, {"0.001", true, true},
        {"-3", false, true}, {"3-", false, false}, {"1e308", false, false}, {"1E5", false, false},
        {"abc", false, false}, {"&H10", false, false}, {".", false, false}, {"", false, false},
        {"1.2.3", false, false}, {"１２", false, false}, {"-1e3", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mOften::IsDecimalText(QString::fromUtf8(c.text)), c.plain) << c.text;
        EXPECT_EQ(mOften::IsDecimalText(QString::fromUtf8(c.text), true), c.withSign) << c.text;
    }
    EXPECT_TRUE(mOften::IsSoundNumber(0));
    EXPECT_TRUE(mOften::IsSoundNumber(-9999999999999.99));
    // Thirteen digits before the point and two after make 15, the largest amount in cents below
    // the limit. Doubles of this size are about 0.002 apart, so the value does not round up to
    // 1e13.
    EXPECT_TRUE(mOften::IsSoundNumber(9999999999999.99));
    EXPECT_FALSE(mOften::IsSoundNumber(1e13));
    EXPECT_FALSE(mOften::IsSoundNumber(-1e200));
    EXPECT_FALSE(mOften::IsSoundNumber(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(mOften::IsSoundNumber(std::nan("")));
}

TEST(mOften, ContainsAnyChar)
{
    EXPECT_FALSE(mOften::ContainsAnyChar(QStringLiteral("abc"), CharSets::Basic));
    EXPECT_TRUE(mOften::ContainsAnyChar(QStringLiteral("it's"), CharSets::Basic));
    EXPECT_FALSE(mOften::ContainsAnyChar(QString(), CharSets::Full));
    // The semicolon is in Full but not in Basic, so the same text gets opposite answers from the
    // two sets.
    EXPECT_TRUE(mOften::ContainsAnyChar(QStringLiteral("a;b"), CharSets::Full));
    EXPECT_FALSE(mOften::ContainsAnyChar(QStringLiteral("a;b"), CharSets::Basic));
    // A lost or doubled escape in the literal would change this size.
    EXPECT_EQ(CharSets::Full.size(), 17);
    // Every set but the report filter and the two file-name sets holds ~ | '.
    for (const QString &set : {CharSets::Full, CharSets::Basic, CharSets::VehicleLog, CharSets::GspFiles, CharSets::Publishing})
        for (QChar c : QStringLiteral("~|'"))
            EXPECT_TRUE(set.contains(c)) << set.toStdString();
}

TEST(mOften, SetComboText)
{
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("盒"), QStringLiteral("瓶")});
    // The outer spaces show that a match is made on trimmed text and that the box is then not
    // rewritten.
    combo.setEditText(QStringLiteral(" 瓶 "));
    mOften::SetComboText(&combo, QString());
    EXPECT_EQ(combo.currentText(), QStringLiteral(" 瓶 "));
    // This text is in neither item, so the empty `wanted` falls back to the first item.
    combo.setEditText(QStringLiteral("箱"));
    mOften::SetComboText(&combo, QString());
    EXPECT_EQ(combo.currentText(), QStringLiteral("盒"));
    combo.setEditText(QStringLiteral("箱"));
    mOften::SetComboText(&combo, QStringLiteral("瓶"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("瓶"));
    // With no items there is no first one to fall back on, so the unknown "x" is replaced by empty
    // text.
    QComboBox empty;
    empty.setEditable(true);
    empty.setEditText(QStringLiteral("x"));
    mOften::SetComboText(&empty, QString());
    EXPECT_EQ(empty.currentText(), QString());
}

TEST(mOften, SelectAllAndPairs)
{
    QLineEdit box(QStringLiteral("abcdef"));
    mOften::SelectAllText(&box);
    EXPECT_EQ(box.selectedText(), QStringLiteral("abcdef"));
    PairList pairs;
    mOften::AddPair(pairs, QStringLiteral("hpmc"), Variant(QStringLiteral("药")));
    mOften::AddPair(pairs, QStringLiteral("sl"), Variant(2.0));
    // ASSERT stops the test here on a wrong size, since at(1) below would be out of range.
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs.at(1).name, QStringLiteral("sl"));
    mOften::ClearCollection(pairs);
    EXPECT_TRUE(pairs.isEmpty());
}

TEST(mOften, AppPathHasOneSeparator)
{
    QString p = mOften::GetAppPath();
    // Both checks are needed: the first fails on a missing separator, the second on a doubled one.
    EXPECT_TRUE(p.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(p.endsWith(QStringLiteral("//")));
    EXPECT_TRUE(QDir(p).exists());
}

TEST(mOften, ShowMessageBoxPassesArgumentsAndAnswer)
{
    ScriptedAnswerer script;
    // The answer has to be queued before the call, which returns only once the box is answered.
    script.answerNext(7);
    EXPECT_EQ(mOften::ShowMessageBox(QStringLiteral("要删除吗？"), 10, 36, QStringLiteral("请确认")), 7);
    // Number and style are both int, so swapping them would still compile; the different values 36
    // and 10 would reveal it.
    EXPECT_EQ(script.last().style, 36);
    EXPECT_EQ(script.last().number, 10);
    EXPECT_EQ(script.last().title, QStringLiteral("请确认"));
}

TEST(mOften, WaitYieldsAndToleratesReentry)
{
    int ticks = 0;
    bool nested = false;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] {
        ++ticks;
        // Only the first tick starts an inner wait; without this test later ticks could nest
        // further waits.
        if (ticks == 1) {
            nested = true;
            mOften::WaitMilliseconds(5); // re-entered from inside the outer wait
            nested = false;
        }
    });
    t.start(2);
    QElapsedTimer clock;
    clock.start();
    mOften::WaitMilliseconds(40);
    // Strictly greater, because the wait runs until its own clock has passed 40, and this clock
    // was started earlier.
    EXPECT_GT(clock.elapsed(), 40);
    // A second tick shows that events were still handled after the first handler had begun its
    // inner wait.
    EXPECT_GE(ticks, 2);
    EXPECT_FALSE(nested);
    int once = 0;
    // A zero timer fires only when events are processed, so it proves that the wait of 0 made a
    // pass.
    QTimer::singleShot(0, [&] { ++once; });
    mOften::WaitMilliseconds(0); // yields at least once
    EXPECT_EQ(once, 1);
}
