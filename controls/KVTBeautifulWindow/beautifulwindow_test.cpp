// Tests of the skinned window frame on a borderless host form.

#include "controls/KVTBeautifulWindow/beautifulwindow.h"

#include "platform/progid.h"
#include "platform/units.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A borderless form of 4575 x 3870 twips with the frame at (0, 0).
struct Host
{
    Host()
    {
        form.setObjectName(QStringLiteral("frmDemo"));
        form.setWindowFlag(Qt::FramelessWindowHint);
        frame = new BeautifulWindow(&form);
        frame->setObjectName(QStringLiteral("BeautifulWindow1"));
        // The frame is built before this size is set. Qt holds resize events back from a hidden
        // widget, so the frame takes the 305 x 258 when the form is shown.
        form.resize(305, 258);
    }
    void show()
    {
        form.move(100, 100);
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QLabel *piece(const char *name) const { return frame->findChild<QLabel *>(QString::fromLatin1(name)); }

    // The form owns the frame as its child and deletes it; the pointer below owns nothing.
    QWidget form;
    BeautifulWindow *frame = nullptr;
};

} // namespace

TEST(BeautifulWindow, CoversHostWithRoundedCorners)
{
    Host h;
    h.show();
    EXPECT_EQ(h.frame->geometry(), QRect(0, 0, 305, 258));
    const QRegion mask = h.form.mask();
    EXPECT_EQ(mask.boundingRect(), QRect(0, 0, 305, 258));
    // the corners are cut by 24-pixel curves, the edges between them are kept
    for (QPoint cut : {QPoint(1, 1), QPoint(303, 1), QPoint(1, 256), QPoint(303, 256)})
        EXPECT_FALSE(mask.contains(cut)) << cut.x() << "," << cut.y();
    // The corner circle has its centre at (12, 12) and a radius of 12. The middle of pixel (4, 4)
    // is about 10.6 away and is kept; that of (1, 1) is about 14.8 away and is cut.
    for (QPoint kept : {QPoint(12, 0), QPoint(152, 0), QPoint(0, 129), QPoint(304, 129), QPoint(152, 257),
                        QPoint(4, 4)})
        EXPECT_TRUE(mask.contains(kept)) << kept.x() << "," << kept.y();
}

TEST(BeautifulWindow, TitleBarButtonsPlacedFromTheRight)
{
    Host h;
    h.show();
    const int W = 305 * 15;
    // W is 4575, so the close button stands at (4575 - 300) / 15 = 285, and 60 twips from the top
    // are 4 pixels.
    EXPECT_EQ(h.piece("imgTitleClose")->pos(), QPoint(Units::twipsToPixels(W - 300), 4));
    EXPECT_EQ(h.piece("imgTitleMinimize")->pos(), QPoint(Units::twipsToPixels(W - 545), 4));
    // The corners take 285 / 15 = 19 pixels on either side, and the row is 450 / 15 = 30 high.
    EXPECT_EQ(h.piece("imgWindowBottom")->geometry(), QRect(19, 258 - 30, 305 - 38, 30));

    // Hiding the minimise button forces a layout that moves the maximise button into its slot;
    // that one must stay hidden, and the close button must not move.
    h.frame->setMinButton(false);
    EXPECT_FALSE(h.piece("imgTitleMinimize")->isVisible());
    EXPECT_EQ(h.piece("imgTitleClose")->pos(), QPoint(Units::twipsToPixels(W - 300), 4));
    EXPECT_FALSE(h.piece("imgTitleMax")->isVisible());
}

TEST(BeautifulWindow, CaptionReachesHostAtNextTitleLayout)
{
    Host h;
    // Set before the first show: the frame then grows from its initial width to 305, which runs
    // the title layout and hands the text to the form.
    h.frame->setCaption(QStringLiteral("修改密码"));
    h.show();
    EXPECT_EQ(h.form.windowTitle(), QStringLiteral("修改密码"));

    h.frame->setCaption(QStringLiteral("个人信箱"));
    EXPECT_EQ(h.piece("lblTitle")->text(), QStringLiteral("个人信箱"));
    EXPECT_EQ(h.frame->Caption(), QStringLiteral("个人信箱"));
    h.form.resize(305, 300); // height only: the title bar keeps its layout
    EXPECT_EQ(h.form.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(h.form.mask().boundingRect().height(), 300); // borders and mask follow
    EXPECT_EQ(h.piece("imgWindowLeft")->height(), 300 - 40);
    // W goes from 4575 to 4800, so the title layout runs and the waiting caption arrives.
    h.form.resize(320, 300);
    EXPECT_EQ(h.form.windowTitle(), QStringLiteral("个人信箱"));
    EXPECT_EQ(h.frame->LastWidth(), 320 * 15);
}

TEST(BeautifulWindow, CloseAndMinimiseButtons)
{
    Host h;
    h.show();
    QSignalSpy closes(h.frame, &BeautifulWindow::CloseButtonClick);
    QSignalSpy mins(h.frame, &BeautifulWindow::MinButtonClick);
    // mouseClick sends a press and a release to the label, the pair that eventFilter needs for a
    // click.
    QTest::mouseClick(h.piece("imgTitleClose"), Qt::LeftButton);
    EXPECT_EQ(closes.count(), 1);

    // without AutoMin the host decides
    h.frame->setAutoMin(false);
    QTest::mouseClick(h.piece("imgTitleMinimize"), Qt::LeftButton);
    EXPECT_EQ(mins.count(), 1);
    EXPECT_FALSE(h.form.windowState() & Qt::WindowMinimized);

    // with AutoMin the frame minimises the host itself
    h.frame->setAutoMin(true);
    QTest::mouseClick(h.piece("imgTitleMinimize"), Qt::LeftButton);
    // The count stays at 1 because minimising replaces the signal.
    EXPECT_EQ(mins.count(), 1);
    EXPECT_TRUE(h.form.windowState() & Qt::WindowMinimized);
}

TEST(BeautifulWindow, DraggingTitleOrBorderMovesWindow)
{
    // A title piece, the label above it and a border piece; a new Host for each name starts the
    // drag from an unmoved window.
    for (const char *name : {"imgTitleMain", "lblTitle", "imgWindowBottom"}) {
        Host h;
        h.show();
        QLabel *piece = h.piece(name);
        const QPoint start = h.form.pos();
        const QSize size = h.form.size();
        const QPoint at(5, 5);
        QTest::mousePress(piece, Qt::LeftButton, {}, at);
        // The event is built by hand to fix its global position, which the move branch reads. The
        // shift comes from the frame's own move code: had the platform accepted startSystemMove,
        // m_dragging would be false and this event would move nothing.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 20)),
                         QPointF(piece->mapToGlobal(at) + QPoint(30, 20)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(piece, &move);
        QTest::mouseRelease(piece, Qt::LeftButton, {}, at + QPoint(30, 20));
        EXPECT_EQ(h.form.pos(), start + QPoint(30, 20)) << name;
        EXPECT_EQ(h.form.size(), size) << name; // never resizes through the frame
    }
}

TEST(BeautifulWindow, StoredPropertiesApplyAtLoad)
{
    Host h;
    EXPECT_TRUE(h.frame->WriteProperties().isEmpty());
    QVariantMap bag{{QStringLiteral("Caption"), QStringLiteral("登录")},
                    {QStringLiteral("MinButton"), false},
                    {QStringLiteral("CloseButton"), false},
                    {QStringLiteral("OnTop"), true},
                    {QStringLiteral("ForeColor"), qint64(0x0000FF)}};
    h.frame->ReadProperties(bag);
    EXPECT_TRUE(h.form.windowFlags() & Qt::WindowStaysOnTopHint); // at once, before the form shows
    h.show();
    EXPECT_FALSE(h.piece("imgTitleClose")->isVisible());
    EXPECT_FALSE(h.piece("imgTitleMinimize")->isVisible());
    // Red is the lowest byte of the colour number, so 0x0000FF becomes QColor(255, 0, 0).
    EXPECT_EQ(h.piece("lblTitle")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(h.form.windowTitle(), QStringLiteral("登录"));

    QStringList keys;
    for (const auto &kv : h.frame->WriteProperties())
        keys << kv.first;
    // AutoMin was not in the bag and stays true, so it is missing here. The order is that of
    // WriteProperties; the map itself sorts by key.
    EXPECT_EQ(keys.join(QLatin1Char(',')), QStringLiteral("Caption,MinButton,CloseButton,OnTop,ForeColor"));

    h.frame->setOnTop(false);
    EXPECT_FALSE(h.form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Changing the flag hides the window, so this checks that ApplyOnTop shows it again.
    EXPECT_TRUE(h.form.isVisible());
}

TEST(BeautifulWindow, NewFrameDefaults)
{
    Host h;
    EXPECT_EQ(h.frame->Caption(), QStringLiteral("窗口标题"));
    EXPECT_TRUE(h.frame->MinButton());
    EXPECT_TRUE(h.frame->CloseButton());
    EXPECT_FALSE(h.frame->OnTop());
    EXPECT_TRUE(h.frame->AutoMin());
    EXPECT_EQ(h.frame->ForeColor().toInt64(), 0x80000005);
    // the stored colour is not applied: the title stays white
    EXPECT_EQ(h.piece("lblTitle")->palette().color(QPalette::WindowText), QColor(Qt::white));

    registerKVTBeautifulWindow();
    // The factory passes no parent, so the test has to delete the object itself.
    std::unique_ptr<QObject> o(ProgIdRegistry::create(QStringLiteral("靓窗.BeautifulWindow")));
    EXPECT_NE(qobject_cast<BeautifulWindow *>(o.get()), nullptr);

    if (qEnvironmentVariableIsSet("PLUME_DEMO_SHOT")) {
        h.show();
        h.form.grab().save(qEnvironmentVariable("PLUME_DEMO_SHOT"));
    }
}

TEST(BeautifulWindow, AdoptedFormLeavesTheMainWindowAlone)
{
    // A main window that adopts a skinned form as its sub-window, as the
    // desktop does with the login and the office forms.
    QWidget main;
    main.setObjectName(QStringLiteral("frmMain"));
    main.setWindowTitle(QStringLiteral("企业平台"));
    auto *area = new QMdiArea(&main);
    main.resize(800, 600);
    area->resize(800, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Taken once the window is exposed, so that changes caused by showing it are not blamed on the
    // frame.
    const QString title = main.windowTitle();
    const Qt::WindowFlags flags = main.windowFlags();
    const QRect geometry = main.geometry();
    const QRegion mask = main.mask();

    auto *form = new QWidget;
    form->setWindowFlag(Qt::FramelessWindowHint);
    // The form is still a window of its own here. addSubWindow then makes the sub-window its
    // parent, and the frame learns of it through the host events it filters.
    auto *frame = new BeautifulWindow(form);
    form->resize(305, 258);
    QMdiSubWindow *sub = area->addSubWindow(form);
    sub->show();
    sub->move(10, 10);
    auto piece = [&](const char *name) { return frame->findChild<QLabel *>(QString::fromLatin1(name)); };
    auto unchanged = [&](const char *step) {
        EXPECT_EQ(main.windowTitle(), title) << step;
        EXPECT_EQ(main.windowFlags(), flags) << step;
        EXPECT_EQ(main.geometry(), geometry) << step;
        EXPECT_EQ(main.mask(), mask) << step;
        EXPECT_FALSE(main.windowState() & Qt::WindowMinimized) << step;
    };
    // No second title bar around the skin's own.
    EXPECT_TRUE(sub->windowFlags() & Qt::FramelessWindowHint);

    frame->setCaption(QStringLiteral("登录"));
    // The new width is what sends the caption on; a change of height alone would leave the old
    // title.
    form->resize(320, 260);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("登录"));
    EXPECT_EQ(form->mask().boundingRect(), QRect(0, 0, 320, 260));
    unchanged("caption and resize");

    frame->setOnTop(true);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowStaysOnTopHint);
    unchanged("on top");

    // Dragging the title moves the form's sub-window inside the main window.
    const QPoint start = sub->pos();
    QLabel *bar = piece("imgTitleMain");
    const QPoint at(5, 5);
    // The sub-window is not a top-level window, so startSystemMove is not tried and the frame
    // moves it by the cursor's steps.
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 20)), QPointF(bar->mapToGlobal(at) + QPoint(30, 20)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at + QPoint(30, 20));
    EXPECT_EQ(sub->pos(), start + QPoint(30, 20));
    unchanged("drag");

    // AutoMin is still true, so the click minimises what hostFrame returns, here the sub-window.
    QTest::mouseClick(piece("imgTitleMinimize"), Qt::LeftButton);
    EXPECT_TRUE(sub->isMinimized());
    unchanged("minimise");
}
