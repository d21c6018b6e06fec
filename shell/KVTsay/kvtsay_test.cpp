/*
 * Tests the popup message at three levels. The command-line tests call the parser and builder
 * directly, and the window tests load a frmMsg in this process and read its size, mask and
 * palette. The program tests start the built executable and watch it from outside through its exit
 * and its files under /proc. The last test changes the environment of the whole test process,
 * including the search path, and does not restore it.
 */
#include "shell/KVTsay/frmmsg.h"
#include "shell/KVTsay/kvtsay.h"

#include "platform/installation.h"
#include "platform/units.h"
#include "platform/workbook.h"
#include "testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/prctl.h>

namespace {

// Taking the number from the header keeps the accepted cases valid if it changes, so a failure
// there points at the other fields.
QString guard()
{
    return QString::number(KVTsay::GuardNumber);
}

} // namespace

TEST(KVTsayCommandLine, ReadsFieldsAndRefusesWrongGuard)
{
    struct Case
    {
        QString line;
        bool accepted;
        int style, position;
        QString text;
        int ms;
    };
    // The line with 1234 is complete apart from its first field, so only the guard can refuse it.
    // The line with seven fields shows that those after the fifth are dropped.
    const QList<Case> cases = {
        {QString(), false, 0, 0, {}, 0},
        {QStringLiteral("1234~3~6~hi~1000"), false, 0, 0, {}, 0},
        {guard() + QStringLiteral("~3~6~有新消息~1000"), true, 3, 6, QStringLiteral("有新消息"), 1000},
        {guard() + QStringLiteral("~1~2~text~500~ignored~more"), true, 1, 2, QStringLiteral("text"), 500},
        // Fewer fields or fields that are no number: still a popup that ends by itself.
        {guard() + QStringLiteral("~x~y"), true, 0, 0, QString(), KVTsay::FallbackDisplayMs},
        {guard() + QStringLiteral("~2~5~text~soon"), true, 2, 5, QStringLiteral("text"), KVTsay::FallbackDisplayMs},
        {guard() + QStringLiteral("~2~5~text~-5"), true, 2, 5, QStringLiteral("text"), KVTsay::FallbackDisplayMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        auto p = KVTsay::parse(c.line);
        ASSERT_EQ(p.has_value(), c.accepted);
        if (!p)
            continue;
        EXPECT_EQ(p->style, c.style);
        EXPECT_EQ(p->position, c.position);
        EXPECT_EQ(p->text, c.text);
        EXPECT_EQ(p->displayMs, c.ms);
    }
}

TEST(KVTsayCommandLine, BuiltLineKeepsTextInOneField)
{
    // Without the replacement the text would be read as "a" and the display time as "b", which is
    // no number and would give 3000 instead of 700.
    auto p = KVTsay::parse(KVTsay::commandLine(4, 2, QStringLiteral("a~b"), 700));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text, QStringLiteral("a～b"));
    EXPECT_EQ(p->displayMs, 700);
}

TEST(KVTsayWindow, StarStyleAtRightMiddlePaddedInSmallerType)
{
    // Style 3 is the star with padded text, and position 6 the middle of the right edge. Four
    // characters and ten spaces make the 14 behind the seven spaces expected in the first label.
    frmMsg w(KVTsay::Popup{3, 6, QStringLiteral("库存报警"), 1000});
    w.load();
    w.show();
    EXPECT_EQ(w.messText(), QStringLiteral("     库存报警     "));
    EXPECT_EQ(w.label(1)->text(), w.messText());
    EXPECT_EQ(w.label(1)->font().pointSize(), 12);
    EXPECT_EQ(w.label(0)->text(), QString(7, QLatin1Char(' '))); // 14 characters / 2

    // The expected place is worked out from the real screen and label, so the test does not depend
    // on a screen size or on the font found.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double lw = Units::pixelsToTwips(w.label(1)->width());
    EXPECT_EQ(w.y(), screen.y() + Units::twipsToPixels(Units::pixelsToTwips(screen.height()) / 2.0 - 1000));
    EXPECT_EQ(w.x(), screen.x() + Units::twipsToPixels(Units::pixelsToTwips(screen.width()) - lw - 1000));

    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(0, 255, 0));
    const int ww = w.hWidth(), hh = w.hHeight();
    // Below this width the probe points would lie too close together to tell the inside of the
    // star from the outside.
    ASSERT_GT(ww, 20);
    const QRegion r = w.shapeRegion();
    EXPECT_TRUE(r.contains(QPoint(ww / 2, hh / 2)));  // the star's middle
    EXPECT_TRUE(r.contains(QPoint(ww / 2, 3)));       // its top point
    EXPECT_FALSE(r.contains(QPoint(2, 2)));           // outside, between the points
    EXPECT_FALSE(r.contains(QPoint(ww / 2, hh - 2))); // the notch between the feet
    EXPECT_EQ(w.closeTimer()->interval(), 1000);
    EXPECT_TRUE(w.closeTimer()->isActive());
}

TEST(KVTsayWindow, RegionShapes)
{
    // For 200 by 100 the ellipse and the rounded shape lie in a box from 6 to 199 across and 6 to
    // 99 down, with its middle near (103, 53). The point (8, 8) is in the box but outside the
    // ellipse, while (8, 53) is at its left tip. The point (3, 53) is left of the box.
    const int w = 200, h = 100;
    const QRegion ellipse = frmMsg::regionFor(0, w, h);
    EXPECT_TRUE(ellipse.contains(QPoint(103, 53)));
    EXPECT_FALSE(ellipse.contains(QPoint(8, 8)));
    EXPECT_FALSE(ellipse.contains(QPoint(199, 99)));
    EXPECT_TRUE(ellipse.contains(QPoint(8, 53)));

    const QRegion rounded = frmMsg::regionFor(1, w, h);
    EXPECT_TRUE(rounded.contains(QPoint(103, 7)));  // straight top edge
    EXPECT_FALSE(rounded.contains(QPoint(7, 7)));   // cut corner
    EXPECT_TRUE(rounded.contains(QPoint(20, 53)));
    EXPECT_FALSE(rounded.contains(QPoint(3, 53)));  // left of the rectangle

    for (int style : {5, 6, 7, 8})
        EXPECT_EQ(frmMsg::regionFor(style, w, h), ellipse);
    EXPECT_EQ(frmMsg::regionFor(9, w, h), frmMsg::regionFor(3, w, h));
    EXPECT_TRUE(frmMsg::regionFor(10, w, h).isEmpty());
}

TEST(KVTsayWindow, EmptyTextStyleTenAndUnknownPosition)
{
    frmMsg w(KVTsay::Popup{10, 7, QString(), 1000});
    // Moved before load(), because position 7 must leave the window where it already is.
    w.move(40, 30);
    const QColor before = w.palette().color(QPalette::Window);
    w.load();
    EXPECT_EQ(w.label(1)->text(), QStringLiteral("没有可显示的消息"));
    EXPECT_EQ(w.label(1)->font().pointSize(), 15);
    EXPECT_TRUE(w.shapeRegion().isEmpty());
    EXPECT_TRUE(w.mask().isEmpty());
    EXPECT_EQ(w.palette().color(QPalette::Window), before);
    EXPECT_EQ(w.pos(), QPoint(40, 30));
}

TEST(KVTsayWindow, PulseAlternatesBetweenFirstSizeAndOneTenthLarger)
{
    // pulse() is called directly and no events are processed in between, so the 500 ms timer
    // cannot add a step of its own.
    frmMsg w(KVTsay::Popup{0, 1, QStringLiteral("收到文件"), 5000});
    w.load();
    const int w0 = w.hWidth(), h0 = w.hHeight();
    const QRegion first = w.shapeRegion();
    w.pulse();
    EXPECT_TRUE(w.pulsePhase());
    // qRound() rounds halves up and the window rounds them to even, so the two differ only when a
    // tenth ends exactly in a half.
    EXPECT_EQ(w.hWidth(), w0 + qRound(w0 * 0.1));
    EXPECT_EQ(w.hHeight(), h0 + qRound(h0 * 0.1));
    EXPECT_NE(w.shapeRegion(), first);
    w.pulse();
    EXPECT_EQ(w.hWidth(), w0);
    EXPECT_EQ(w.hHeight(), h0);
    EXPECT_EQ(w.shapeRegion(), first);
    // Position 1 is the top left corner of the primary screen, and the pulses change the mask
    // without moving the window.
    EXPECT_EQ(w.pos(), QPoint(0, 0));
}

TEST(KVTsayWindow, ClickOnLabelClosesAndFocusIsNeverTaken)
{
    // The offscreen platform activates every window it shows, so the flags
    // that keep the focus elsewhere on a real desktop are checked instead.
    frmMsg w(KVTsay::Popup{2, 5, QStringLiteral("收到ICQ信息"), 60000});
    w.load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QTest::mouseClick(w.label(1), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST(KVTsayProgram, WrongGuardEndsAtOnceAndDisplayTimeEndsTheWindow)
{
    const QString program = TestEnv::binaryFolder() + QStringLiteral("/KVTsay");
    {
        QProcess p;
        // The line asks for a minute, so an end within five seconds comes from the refused guard
        // and not from the closing timer.
        p.start(program, {QStringLiteral("0000~1~1~x~60000")});
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 0);
    }
    {
        QProcess p;
        // Without arguments the joined line is empty, which parse() refuses in the same way.
        p.start(program, {});
        ASSERT_TRUE(p.waitForFinished(5000));
    }
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, {KVTsay::commandLine(3, 6, QStringLiteral("hello"), 300)});
    // The upper limit is generous because the time includes starting the program. The check that
    // matters is the lower one, that the window stayed for its 300 ms.
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_GE(t.elapsed(), 300);
}

TEST(KVTsayCommandLine, TheTextCanComeOnTheStandardInput)
{
    QBuffer in;
    // The text holds a "~" on purpose: what comes from the input is not split into fields, so it
    // arrives unchanged.
    in.setData(QStringLiteral("收到 a~b 的消息").toUtf8());
    in.open(QIODevice::ReadOnly);
    auto p = KVTsay::fromArguments({QStringLiteral("--stdin"), KVTsay::commandLine(2, 3, QString(), 800)}, in);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->text, QStringLiteral("收到 a~b 的消息"));
    EXPECT_EQ(p->style, 2);
    EXPECT_EQ(p->displayMs, 800);
    // The command-line form stays, and the guard holds for both.
    in.seek(0);
    // This call takes its text from the fourth field and ignores the input, although the buffer is
    // back at its start and has text to offer.
    EXPECT_EQ(KVTsay::fromArguments({KVTsay::commandLine(1, 1, QStringLiteral("hi"), 500)}, in)->text, QStringLiteral("hi"));
    in.seek(0);
    EXPECT_FALSE(KVTsay::fromArguments({QStringLiteral("--stdin"), QStringLiteral("1234~1~1~~500")}, in));
}

namespace {

// Gives an empty array when the file cannot be opened, for instance after the process has ended.
// Callers must not take that for a file without the searched text.
QByteArray procFile(qint64 pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The launcher takes the secrets out of its environment first thing: no
// program it starts, however it is started, inherits them, and message texts
// do not show on the popup program's command line.
TEST(KVTsayProgram, ChildrenGetNoSecretAndNoTextOnTheirCommandLine)
{
    const QByteArray netSecret = "units-secret-of-the-test";
    qputenv("PLUME_NET_SECRET", netSecret);
    const QByteArray dbKey = qgetenv("PLUME_DB_KEY");
    // An empty key would make the checks below useless, since every byte array contains the empty
    // one.
    ASSERT_FALSE(dbKey.isEmpty());
    // Has to run after the variables are set and before the first child starts, because a child
    // gets a copy of the environment as it is at that moment.
    Installation::takeSecrets();
    EXPECT_EQ(Installation::databaseKey().toUtf8(), dbKey); // still known inside
    EXPECT_EQ(Installation::setting(QStringLiteral("net_secret")).toUtf8(), netSecret);
    EXPECT_TRUE(qgetenv("PLUME_DB_KEY").isEmpty());
    EXPECT_TRUE(qgetenv("PLUME_NET_SECRET").isEmpty());
    // Zero means that this process writes no core dump and that ordinary processes of the same
    // user cannot attach to it. Starting another program sets the flag anew, so the child's files
    // under /proc can still be read below.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    // Looks for the names as well as the values, and refuses an empty environment so that a failed
    // read does not count as a pass.
    auto clean = [&](const QByteArray &environment) {
        return !environment.isEmpty() && !environment.contains(dbKey) && !environment.contains(netSecret)
            && !environment.contains("PLUME_DB_KEY") && !environment.contains("PLUME_NET_SECRET");
    };

    // The popup program.
    qint64 pid = 0;
    const QString text = QStringLiteral("来自总部的机密消息");
    ASSERT_TRUE(KVTsay::startPopup(1, 1, text, 10000, &pid));
    ASSERT_GT(pid, 0);
    QByteArray cmdline;
    // Until the new program has replaced the forked copy, cmdline can still show the calling
    // process. Waiting for the guard number makes sure the popup's own line is read.
    ASSERT_TRUE(TestEnv::waitUntil([&] {
        cmdline = procFile(pid, "cmdline");
        return cmdline.contains(QByteArray::number(KVTsay::GuardNumber));
    }));
    EXPECT_FALSE(cmdline.contains(text.toUtf8()));
    // Opening the descriptor through /proc starts at the beginning of the memory file, so the
    // whole text is seen even after the popup has read it.
    EXPECT_EQ(procFile(pid, "fd/0"), text.toUtf8()); // its standard input
    EXPECT_TRUE(clean(procFile(pid, "environ")));
    ::kill(pid_t(pid), SIGTERM);

    // The desktop's opener (a stand-in on the path that writes down what it
    // got), and a program started as any library starts one, inheriting the
    // process's environment.
    const QString bin = TestEnv::programFolder() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString got = TestEnv::programFolder() + QStringLiteral("/opener.env");
    {
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // The script writes to a second name and renames it when done, so the file waited for
        // below is complete as soon as it exists.
        opener.write(QStringLiteral("#!/bin/sh\nenv > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(got).toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The folder goes in front, so this script is found before an opener installed on the
    // computer.
    qputenv("PATH", (bin + QLatin1Char(':')).toUtf8() + qgetenv("PATH"));
    ASSERT_TRUE(WorkbookFiles::startOpener(TestEnv::programFolder() + QStringLiteral("/a.xlsx")));
    ASSERT_TRUE(TestEnv::waitUntil([&] { return QFile::exists(got); }));
    QFile env(got);
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    EXPECT_TRUE(clean(env.readAll()));

    QProcess plain;
    // No environment is set on this QProcess, so it inherits that of the test process, and env
    // prints exactly what a child receives.
    plain.start(QStringLiteral("/usr/bin/env"), {});
    ASSERT_TRUE(plain.waitForFinished(5000));
    EXPECT_TRUE(clean(plain.readAllStandardOutput()));
}
