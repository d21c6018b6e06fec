// The image list page: adding and cutting pictures, moving through and
// reordering them, and what its buttons and tooltip show.

#include "menuex.h"
#include "pagehelpers.h"
#include "ppimages.h"

#include "platform/messagebox.h"
#include "testenv.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace TMenuEx;

namespace {

// Runs the page against a real control while every dialog it could open is answered by the test:
// message boxes by the scripted answers, the file chooser and the size prompt by the handlers that
// SetUp installs.
class PageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.SelectionChanged({&control});
        page.show();
        // The exchange hands the chosen files out once and leaves an empty list, so a test must
        // fill `files` again before each click that opens the chooser. `typed` below stays as it
        // was set.
        clsComDlg::setChooser([this](const clsComDlg &dlg, bool) {
            EXPECT_EQ(dlg.Flags, 0x80a00);
            return std::exchange(files, QStringList());
        });
        setInputAnswerer([this](const QString &prompt, const QString &title) {
            EXPECT_EQ(prompt, QStringLiteral("单个图像的宽，高。宽和高之间用逗号分开。"));
            EXPECT_EQ(title, QStringLiteral("输入单个图像宽和高"));
            return typed;
        });
    }
    // Both handlers capture this fixture, so they have to go before it is destroyed.
    void TearDown() override
    {
        clsComDlg::setChooser({});
        setInputAnswerer({});
    }

    // A magenta strip with a black dot in every fourth column of the middle row. At height 16 the
    // dots lie in row 8, so the bottom-left corner in row 15 stays magenta. A strip of the same
    // size overwrites the earlier file.
    QString strip(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(qRgb(255, 0, 255));
        for (int x = 0; x < w; x += 4)
            img.setPixel(x, h / 2, qRgb(0, 0, 0));
        const QString path = QDir(TestEnv::programFolder()).filePath(QStringLiteral("strip%1x%2.bmp").arg(w).arg(h));
        img.save(path);
        return path;
    }
    QPushButton *button(const char *name) { return page.findChild<QPushButton *>(QString::fromLatin1(name)); }
    Images *images() { return control.Images(); }
    // The pictures go straight into the control's list, behind the page's back, so the page is
    // given the selection again to read them. Keys and tags count from 1: image 3 has "k3" and
    // "t3".
    void addPictures(int n)
    {
        for (int i = 0; i < n; ++i) {
            QImage img(16, 16, QImage::Format_ARGB32);
            img.fill(qRgb(i, 0, 0));
            images()->Add(0, QStringLiteral("k%1").arg(i + 1), Picture::icon(img))->setTag(QStringLiteral("t%1").arg(i + 1));
        }
        page.SelectionChanged({&control});
    }

    // Declared before the page and so destroyed after it, as the page keeps a pointer to the
    // control.
    MenuEx control;
    ppImages page;
    ScriptedAnswerer answers;
    QStringList files;
    QString typed;
};

} // namespace

TEST_F(PageTest, StripsAreCutIntoImages)
{
    // 64 x 16, cut automatically: four squares.
    files = {strip(64, 16)};
    // Yes says the file holds several pictures; No to the second question leaves the cell size to
    // the page, which takes squares of the strip's height: 64 / 16 = 4.
    answers.answerNext(MsgAnswer::Yes);
    answers.answerNext(MsgAnswer::No);
    button("cmdAdd")->click();
    ASSERT_EQ(answers.count(), 2);
    EXPECT_EQ(answers.shown().at(0).prompt,
              QStringLiteral("如果'") + QDir(TestEnv::programFolder()).filePath(QStringLiteral("strip64x16.bmp"))
                  + QStringLiteral("'这个位图文件含有多幅图像，你是否加载这些图像？"));
    EXPECT_EQ(answers.shown().at(0).title, QStringLiteral("添加图像"));
    EXPECT_EQ(answers.shown().at(1).style, MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2);
    ASSERT_EQ(images()->Count(), 4);
    EXPECT_EQ(images()->Item(4)->Width(), 16);
    // The magenta of the bottom-left corner is transparent.
    EXPECT_EQ(qAlpha(images()->Item(1)->picture().image().pixel(1, 1)), 0);
    // Row 8 of column 0 holds a black dot, which differs from the transparent colour and stays
    // opaque.
    EXPECT_EQ(qAlpha(images()->Item(1)->picture().image().pixel(0, 8)), 255);

    // The same strip as 32 x 16 cells: two images.
    files = {strip(64, 16)};
    answers.answerNext(MsgAnswer::Yes);
    // Yes to the second question brings up the size prompt. "32,16" cuts the 64 pixels into two,
    // and 4 + 2 = 6.
    answers.answerNext(MsgAnswer::Yes);
    typed = QStringLiteral("32,16");
    button("cmdAdd")->click();
    ASSERT_EQ(images()->Count(), 6);
    EXPECT_EQ(images()->Item(6)->Width(), 32);
    EXPECT_EQ(images()->Item(6)->Height(), 16);

    // 40 x 16 automatically: three cells, the last partly empty.
    files = {strip(40, 16)};
    // 40 / 16 leaves a remainder of 8 pixels, which still makes a cell of its own: 6 + 3 = 9.
    answers.answerNext(MsgAnswer::Yes);
    answers.answerNext(MsgAnswer::No);
    button("cmdAdd")->click();
    EXPECT_EQ(images()->Count(), 9);
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("lblCount"))->text(), QStringLiteral("图像总数： 9"));
    EXPECT_TRUE(page.Changed());

    // Inserting at the selection: the first image of a one-picture file.
    files = {strip(16, 16)};
    // No to the first question takes the file as one picture, so the second question does not come
    // and one answer is enough.
    answers.answerNext(MsgAnswer::No);
    button("cmdIns")->click();
    EXPECT_EQ(images()->Count(), 10);
    EXPECT_EQ(images()->Item(1)->Width(), 16);
}

TEST_F(PageTest, TheTooltipLinesUpItsColumns)
{
    // The first column is padded to the longer of its two entries, plus one space. "K = abc" has 7
    // characters, so "I = 3" with 5 gets three spaces.
    EXPECT_EQ(ppImages::tooltipText(3, QStringLiteral("abc"), 16, 16, QStringLiteral("t")),
              QStringLiteral("I = 3   W = 16\nK = abc H = 16\nT = t"));
    EXPECT_EQ(ppImages::tooltipText(123, QStringLiteral("a"), 16, 16, QString()),
              QStringLiteral("I = 123 W = 16\nK = a   H = 16\nT = "));
    // A Chinese character counts as two columns: "K = 图" is 6 wide and "I = 1" is 5, hence the
    // second space after the index.
    EXPECT_EQ(ppImages::tooltipText(1, QStringLiteral("图"), 8, 9, QString()),
              QStringLiteral("I = 1  W = 8\nK = 图 H = 9\nT = "));
    addPictures(3);
    QWidget *strip = page.findChild<QWidget *>(QStringLiteral("picIcons"));
    // Cells follow each other at the cell size plus 2, starting 5 pixels in. With a cell of 24 the
    // third begins at 5 + 2 * 26 = 57, and the mouse goes to 61.
    const int cell = page.cellSize() + 2;
    QTest::mouseMove(strip, QPoint(5 + 2 * cell + 4, 10));
    ASSERT_TRUE(page.tooltip());
    EXPECT_EQ(page.tooltip()->ToolText(strip), QStringLiteral("I = 3  W = 16\nK = k3 H = 16\nT = t3"));
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(5 + cell + 4, 10));
    EXPECT_EQ(page.selectedIndex(), 2);
    EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("txtKey"))->text(), QStringLiteral("k2"));
}

TEST_F(PageTest, KeysMoveTheSelectionWithinTheImages)
{
    addPictures(14);
    QWidget *strip = page.findChild<QWidget *>(QStringLiteral("picIcons"));
    QTest::keyClick(strip, Qt::Key_End);
    EXPECT_EQ(page.selectedIndex(), 14);
    QTest::keyClick(strip, Qt::Key_Home);
    EXPECT_EQ(page.selectedIndex(), 1);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(strip, Qt::Key_Right);
    EXPECT_EQ(page.selectedIndex(), 11);
    // Page Up from image 11 stops at the first image.
    QTest::keyClick(strip, Qt::Key_PageUp);
    EXPECT_EQ(page.selectedIndex(), 1);
    // From image 1 a page leads to 12, a step of eleven. A second one would lead to 23, past the
    // 14 images, and the selection stays at 12 instead of going to the last.
    QTest::keyClick(strip, Qt::Key_PageDown);
    EXPECT_EQ(page.selectedIndex(), 12);
    QTest::keyClick(strip, Qt::Key_PageDown);
    EXPECT_EQ(page.selectedIndex(), 12);
}

TEST_F(PageTest, ButtonsFollowTheSelectionAndMoveImages)
{
    addPictures(8);
    EXPECT_FALSE(button("cmdMoveDown")->isEnabled()); // "<<" at the first image
    EXPECT_FALSE(button("cmdBack")->isEnabled());
    EXPECT_TRUE(button("cmdMoveUp")->isEnabled());
    // "Up" means towards higher numbers: image 1 goes to place 6 and the selection goes with it,
    // key and tag included.
    button("cmdMoveUp")->click(); // five places on
    EXPECT_EQ(page.selectedIndex(), 6);
    EXPECT_EQ(images()->Item(6)->Key(), QStringLiteral("k1"));
    EXPECT_EQ(images()->Item(6)->Tag().toText(), QStringLiteral("t1"));
    button("cmdMoveDownX")->click();
    EXPECT_EQ(images()->Item(5)->Key(), QStringLiteral("k1"));
    // From place 5 five more would be 10, beyond the 8 images, so the image stops at 8.
    button("cmdMoveUp")->click(); // fewer than five follow: last
    EXPECT_EQ(images()->Item(8)->Key(), QStringLiteral("k1"));
    EXPECT_FALSE(button("cmdMoveUpX")->isEnabled());
    EXPECT_FALSE(button("cmdNext")->isEnabled());

    // Key and tag edits go to the image.
    auto *key = page.findChild<QLineEdit *>(QStringLiteral("txtKey"));
    key->setFocus();
    QTest::keyClicks(key, QStringLiteral("z"));
    page.ApplyChanges();
    // Compared with the box's own text, so it does not matter where in the old key the letter was
    // typed.
    EXPECT_EQ(images()->Item(8)->Key(), key->text());

    // Clearing asks first; removing the only image disables all but Add
    // and the colour button.
    answers.answerNext(MsgAnswer::No);
    button("cmdClear")->click();
    EXPECT_EQ(answers.last().prompt, QStringLiteral("你确认清除图片列表中所有图片吗？"));
    EXPECT_EQ(answers.last().title, QStringLiteral("工具箱"));
    EXPECT_EQ(images()->Count(), 8);
    answers.answerNext(MsgAnswer::Yes);
    button("cmdClear")->click();
    EXPECT_EQ(images()->Count(), 0);
    addPictures(1);
    EXPECT_TRUE(button("cmdRemove")->isEnabled());
    button("cmdRemove")->click();
    EXPECT_EQ(images()->Count(), 0);
    // Goes through all push buttons found below the page, so one added later is checked too.
    for (QPushButton *b : page.findChildren<QPushButton *>())
        EXPECT_EQ(b->isEnabled(), b->objectName() == QStringLiteral("cmdAdd")) << b->objectName().toStdString();
    // The colour button comes with the custom colour.
    page.findChild<QWidget *>(QStringLiteral("opTran_1"))->setProperty("checked", true);
    EXPECT_TRUE(button("cmdPickColour")->isEnabled());
}
