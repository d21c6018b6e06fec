// The component form base: registration, the one close path, the handler
// guard, and no broadcast inside a transaction.

#include "componentform.h"
#include "hublabels.h"
#include "hubtesting.h"

#include "platform/progid.h"
#include "core/PlumeSuperData/connection.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class DemoForm : public ComponentForm
{
public:
    DemoForm() : ComponentForm(Kind::Work) { setWindowTitle(QStringLiteral("演示")); }
    void start() override
    {
        ++starts;
        loadLink();
        if (closeAtStart)
            closeForm();
        else
            show();
    }
    // A button handler: says "posting" and waits for it to go round (other
    // handlers run meanwhile), counting how often it really ran.
    void cmdPost_Click()
    {
        HandlerGuard guard(this);
        if (!guard)
            return;
        ++posts;
        say(QStringLiteral("posting"));
        ++postsFinished; // the form still exists here, also when it was closed meanwhile
    }
    std::function<void(const QString &)> onLabel;
    int starts = 0;
    int posts = 0;
    int postsFinished = 0;
    int closings = 0;
    static inline bool closeAtStart = false;

protected:
    void onHubMessage(const QString &label, const Variant &one, const Variant &two, const Variant &three) override
    {
        if (onLabel)
            onLabel(label);
        ComponentForm::onHubMessage(label, one, two, three);
    }
    void onClosing() override { ++closings; }
};

bool gone(const QPointer<QObject> &p)
{
    return TestEnv::waitUntil([&] { return p.isNull(); });
}

} // namespace

TEST(ComponentForm, RegisteredFormStartsAndEveryCloseTakesTheOnePath)
{
    registerForm<DemoForm>(QStringLiteral("PlumeDemo.clsDemo"));
    clsMemory launcher;
    Recorder heard(&launcher);
    // Exit on the hub, the close box, and closeForm from code: each says Bye
    // once with the form's index and destroys the form later.
    const QList<std::function<void(DemoForm *)>> closers = {
        [&](DemoForm *) { launcher.Say(HubLabel::Exit); },
        [&](DemoForm *f) { f->close(); },
        [&](DemoForm *f) { f->closeForm(QStringLiteral("Unload")); f->closeForm(); },
    };
    int index = 7;
    for (const auto &closeIt : closers) {
        heard.messages.clear();
        launcher.SetStore(index, 0, QString());
        auto *object = qobject_cast<ComponentObject *>(ProgIdRegistry::create(QStringLiteral("plumedemo.CLSDEMO")));
        ASSERT_NE(object, nullptr);
        auto *form = object->formAs<DemoForm>();
        ASSERT_NE(form, nullptr);
        QPointer<QObject> alive(form);
        EXPECT_EQ(form->starts, 1);
        EXPECT_TRUE(form->isVisible());
        ASSERT_FALSE(heard.messages.isEmpty());
        EXPECT_EQ(heard.messages[0].label, HubLabel::Start);
        EXPECT_EQ(heard.messages[0].one, Variant(index));
        closeIt(form);
        ASSERT_TRUE(alive);
        EXPECT_TRUE(form->isClosing());
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->closings, 1);
        EXPECT_EQ(form->memo(), nullptr);
        EXPECT_FALSE(form->say(QStringLiteral("late")));
        EXPECT_EQ(heard.labels().count(HubLabel::Bye), 1);
        EXPECT_TRUE(gone(alive));
        ++index;
    }
    // A form that closes inside its start gives no object.
    DemoForm::closeAtStart = true;
    EXPECT_EQ(ProgIdRegistry::create(QStringLiteral("PlumeDemo.clsDemo")), nullptr);
    DemoForm::closeAtStart = false;
}

TEST(ComponentForm, SecondClickWhileAHandlerRunsDoesNothingAndCloseWaitsForIt)
{
    clsMemory other;
    auto *form = new DemoForm;
    QPointer<QObject> alive(form);
    form->start();
    int clicksInside = 0;
    // While "posting" goes round, the user clicks again and another window
    // closes this one.
    QObject::connect(&other, &clsMemory::Message, &other, [&](const QString &label) {
        if (label == QStringLiteral("posting")) {
            ++clicksInside;
            form->cmdPost_Click();
            form->closeForm();
        }
    });
    form->cmdPost_Click();
    EXPECT_EQ(clicksInside, 1);
    EXPECT_EQ(form->posts, 1);
    ASSERT_TRUE(alive);
    EXPECT_EQ(form->postsFinished, 1);
    EXPECT_TRUE(form->isClosing());
    form->cmdPost_Click(); // closing: nothing
    EXPECT_EQ(form->posts, 1);
    EXPECT_TRUE(gone(alive));
}

TEST(ComponentForm, BroadcastInsideATransactionIsRefused)
{
    clsMemory memo;
    Recorder heard(&memo);
    auto cn = ProcessConnection::get();
    TestEnv::ExpectReentryRefusal expect;
    {
        Transaction tx(*cn);
        EXPECT_THROW(memo.Say(QStringLiteral("Net"), 1), DataError);
        // Reading a shared value stays allowed.
        EXPECT_NO_THROW(memo.Sys(3));
        tx.afterCommit([&] { memo.Say(QStringLiteral("Net"), 2); });
        tx.commit();
    }
    EXPECT_EQ(expect.count(), 1);
    ASSERT_TRUE(TestEnv::waitUntil([&] { return heard.labels().contains("Net"); }));
    ASSERT_EQ(heard.messages.size(), 1);
    EXPECT_EQ(heard.messages[0].two, Variant(QString()));
    EXPECT_EQ(heard.messages[0].one, Variant(2));
}
