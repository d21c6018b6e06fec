/*
 * Takes the tray component through its whole life in one test: creation, the start message, both
 * menu entries, and closing on Exit. A second hub object records the traffic as texts joined by
 * bars, so each check compares one string. The order of the steps matters, because the messages
 * are checked by position.
 */
#include "shell/PlumeNotify/frmnotify.h"
#include "shell/PlumeNotify/traymenu.h"

#include "platform/progid.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hubform.h"
#include "testenv.h"

#include <QAction>
#include <QPointer>
#include <gtest/gtest.h>

#include <QCoreApplication>

// Forms closed from a handler are deleted once the running code has returned
// to an event loop; a test that has none flushes those deletions itself.
static bool flushed()
{
    // The function returns true so that it can stand before the pointer check in a wait condition.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

TEST(PlumeNotify, ReportsItselfOffersTheMenuAndClosesOnAnyExit)
{
    registerPlumeNotify();
    clsMemory spy;
    QStringList heard;
    QObject::connect(&spy, &clsMemory::Message, [&](const QString &l, const Variant &a, const Variant &b,
                                                    const Variant &c) {
        heard << QStringList{l, a.toText(), b.toText(), c.toText()}.join('|');
    });
    // The stored 4 returns as the component's number in both the Start and the Bye message.
    spy.SetStore(Variant(4), Variant(0), Variant(QString()));

    // The id is written in another case than registered, so the lookup must ignore case.
    QObject *cls = ProgIdRegistry::create(QStringLiteral("plumenotify.CLSNOTIFY"));
    ASSERT_NE(cls, nullptr);
    // The registry returns an object whose parent is the form.
    QPointer<frmNotify> form = qobject_cast<frmNotify *>(cls->parent());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
    const QString hwnd = QString::number(form->link()->hwnd());
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0], "Start|4|" + hwnd + "|Form1");

    EXPECT_EQ(form->tray()->tip(), QStringLiteral("《岚溪叶》软件正在运行中..."));
    EXPECT_EQ(form->tray()->aboutAction()->text(), QStringLiteral("版权声明"));
    EXPECT_EQ(form->tray()->loginAction()->text(), QStringLiteral("切换操作员或退出"));
    EXPECT_EQ(form->tray()->loginAction()->objectName(), QStringLiteral("mnuTrayExit"));
    form->tray()->loginAction()->trigger();
    form->tray()->aboutAction()->trigger();
    ASSERT_EQ(heard.size(), 3);
    EXPECT_EQ(heard[1], "Call|" + hwnd + "|PlumeLogin.clsLogin|");
    EXPECT_EQ(heard[2], "Call|" + hwnd + "|PlumeSysAbout.clsSysAbout|");

    // Active is not for this window; a user switch's Exit closes it.
    spy.Say(QStringLiteral("Active"), Variant(hwnd));
    EXPECT_TRUE(form);
    spy.Say(QStringLiteral("Exit"), Variant("No"));
    EXPECT_TRUE(heard.contains("Bye|4||"));
    // A form already deleted counts as having no icon.
    EXPECT_FALSE(form.isNull() ? false : form->tray()->iconShown());
    EXPECT_TRUE(TestEnv::waitUntil([&] { return flushed() && form.isNull(); }));
}
