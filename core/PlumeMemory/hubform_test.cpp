#include "hubform.h"
#include "hublabels.h"
#include "hubtesting.h"
#include "platform/windowhandles.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A component form as the suite writes them: one link, its handler on the
// link's hub object.
class TestForm : public QWidget
{
public:
    explicit TestForm(bool background, const QString &title = QStringLiteral("进货单"))
        : link(this, background)
    {
        setWindowTitle(title);
        connect(link.memo(), &clsMemory::Message, this, [this](const QString &label) { onMessage(label); });
    }
    std::function<void(const QString &)> handler;
    HubFormLink link;
    int handled = 0;

private:
    void onMessage(const QString &label)
    {
        if (handler)
            handler(label);
        ++handled;     // runs after the handler, on a form that must still exist
    }
};

// Runs the event loop, deferred deletions included (the tests run outside
// any exec()), until the form is gone.
bool destroyed(const QPointer<TestForm> &form)
{
    return TestEnv::waitUntil([&]() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
    });
}

} // namespace

TEST(HubFormLink, LoadAndUnloadFollowTheConventions)
{
    struct Case { bool background; const char *start; const char *bye; };
    for (const Case &c : {Case{false, HubLabel::Start, HubLabel::Bye}, Case{true, HubLabel::StartBack, HubLabel::ByeBack}}) {
        clsMemory launcher;
        Recorder heard(&launcher);
        launcher.SetStore(5, 0x1004, QStringLiteral("窗体调用"));
        auto form = std::make_unique<TestForm>(c.background);
        form->link.load();
        EXPECT_EQ(form->link.MyIndex(), 5);
        EXPECT_EQ(form->link.Call_Hwnd(), 0x1004);
        EXPECT_EQ(form->link.CallTag(), QStringLiteral("窗体调用"));
        ASSERT_EQ(heard.messages.size(), 1);
        EXPECT_EQ(heard.messages[0].label, c.start);
        EXPECT_EQ(heard.messages[0].one, Variant(5));
        EXPECT_EQ(heard.messages[0].two, Variant(WindowHandles::handleOf(form.get())));
        EXPECT_EQ(heard.messages[0].three, Variant(QStringLiteral("进货单")));

        form->link.unload(c.background ? Variant("Unload") : Variant(QString()));
        form->link.unload();
        EXPECT_EQ(form->link.memo(), nullptr);
        ASSERT_EQ(heard.messages.size(), 2);
        EXPECT_EQ(heard.messages[1].label, c.bye);
        EXPECT_EQ(heard.messages[1].one, Variant(5));
        EXPECT_EQ(heard.messages[1].two, c.background ? Variant("Unload") : Variant(QString()));
        // A form destroyed without an unload still says goodbye, once.
        auto forgotten = std::make_unique<TestForm>(c.background);
        forgotten->link.load();
        forgotten.reset();
        EXPECT_TRUE(TestEnv::waitUntil([&]() { return heard.labels().count(c.bye) == 2; }));
        TestEnv::waitUntil([]() { return false; }, 50);
        EXPECT_EQ(heard.labels().count(c.bye), 2);
    }
}

TEST(HubFormLink, StartUsesTheRecordReadBeforeTheLoad)
{
    // A form that reads its record, waits (a message box), and loads later
    // says Start with its own record, not with one stored meanwhile.
    clsMemory launcher;
    Recorder heard(&launcher);
    launcher.SetStore(5, 0x1004, QStringLiteral("B1"));
    TestForm form(false);
    form.link.readStore();
    launcher.SetStore(6, 0x1005, QStringLiteral("窗体调用"));
    form.link.load();
    EXPECT_EQ(form.link.MyIndex(), 5);
    EXPECT_EQ(form.link.CallTag(), QStringLiteral("B1"));
    ASSERT_EQ(heard.messages.size(), 1);
    EXPECT_EQ(heard.messages[0].one, Variant(5));
}

TEST(HubFormLink, CloseInsideItsOwnHandlerDestroysAfterItReturns)
{
    clsMemory launcher;
    Recorder heard(&launcher);
    auto *form = new TestForm(false);
    QPointer<TestForm> alive(form);
    form->link.load();
    form->handler = [form](const QString &label) {
        if (label == "close") {
            form->link.closeLater();
            form->link.closeLater();   // a second close does nothing
        }
    };
    launcher.Say("close");
    EXPECT_EQ(heard.labels().count("Bye"), 1);
    ASSERT_TRUE(alive);
    EXPECT_EQ(form->handled, 2);   // its own Start, then "close" to the end
    EXPECT_TRUE(destroyed(alive));
}

TEST(HubFormLink, CloseDuringANestedSayWaitsForTheOutermost)
{
    clsMemory other;
    auto *form = new TestForm(false);
    QPointer<TestForm> alive(form);
    form->link.load();
    bool aliveAfterNested = false;
    form->handler = [&, form](const QString &label) {
        if (label == "post") {
            form->link.memo()->Say("posted");
            // Another window closed this one meanwhile; it must still exist.
            aliveAfterNested = !alive.isNull() && form->link.isClosing();
        }
    };
    QObject::connect(&other, &clsMemory::Message, &other, [form](const QString &label) {
        if (label == "posted")
            form->link.closeLater();
    });
    other.Say("post");
    EXPECT_TRUE(aliveAfterNested);
    EXPECT_TRUE(destroyed(alive));
}

TEST(HubFormLink, BusyScopeHoldsDestructionBack)
{
    auto *form = new TestForm(true);
    QPointer<TestForm> alive(form);
    form->link.load();
    {
        HubFormLink::BusyScope busy;
        form->link.closeLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive);
        EXPECT_FALSE(form->isVisible());
    }
    EXPECT_TRUE(destroyed(alive));
}
