// The subclassing registry: clients sharing a window's messages, the order
// in which the window's own handling and the clients see them, and the
// registry's errors.

#include "menuerror.h"
#include "subclass.h"

#include "platform/windowhandles.h"

#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

using namespace TMenuEx;

namespace {

// Window and Client both write here, so the order of entries is the order of the calls. Tests
// clear it before sending, as it outlives each of them.
QStringList trace;

// A window whose own handling answers 7 and notes the message.
class Window : public QWidget
{
protected:
    // The answer 7 differs from the event's initial 0 and from the clients' answers, so a result
    // shows who gave it.
    bool event(QEvent *e) override
    {
        if (e->type() == WindowMessage::eventType()) {
            auto *m = static_cast<WindowMessage *>(e);
            trace << QStringLiteral("window %1").arg(m->msg);
            m->result = 7;
            return true;
        }
        return QWidget::event(e);
    }
};

// Notes each call, returns a fixed answer and checks that CurrentMessage names the message being
// handled.
class Client : public ISubclass
{
public:
    Client(const QString &name, int response, qint64 answer = 1) : name(name), response(response), answer(answer) {}
    int MsgResponse() const override { return response; }
    void setMsgResponse(int r) override { response = r; }
    qint64 WindowProc(qint32, int iMsg, qint64, qint64) override
    {
        trace << QStringLiteral("%1 %2").arg(name).arg(iMsg);
        EXPECT_EQ(GSubclass::CurrentMessage(), iMsg);
        return answer;
    }
    QString name;
    int response;
    qint64 answer;
};

} // namespace

TEST(Subclass, ResponsesOrderTheWindowAndTheClients)
{
    // Declared before the clients, the window is destroyed after them: they empty their slots
    // first, then the window takes the Procedure and its record along.
    Window w;
    const qint32 h = WindowHandles::handleOf(&w);
    Client pre(QStringLiteral("pre"), emrPreprocess, 11), post(QStringLiteral("post"), emrPostProcess, 12),
        consume(QStringLiteral("consume"), emrConsume, 13);
    GSubclass::AttachMessage(&pre, h, 273);
    GSubclass::AttachMessage(&post, h, 274);
    GSubclass::AttachMessage(&consume, h, 279);
    trace.clear();
    EXPECT_EQ(GSubclass::SendMessage(h, 273, 0, 0), 11);
    // The window runs after the client, and its 7 replaces the client's 12.
    EXPECT_EQ(GSubclass::SendMessage(h, 274, 0, 0), 7);
    EXPECT_EQ(GSubclass::SendMessage(h, 279, 0, 0), 13);
    EXPECT_EQ(GSubclass::SendMessage(h, 287, 0, 0), 7); // nobody attached for it
    EXPECT_EQ(trace, QStringList({"window 273", "pre 273", "post 274", "window 274", "consume 279", "window 287"}));
    // Comes after the trace check because it adds another "window 279" entry.
    EXPECT_EQ(GSubclass::CallOldWindowProc(h, 279, 0, 0), 7);
    // Three messages with one client each make three attachments.
    EXPECT_EQ(GSubclass::attachCount(h), 3);
}

TEST(Subclass, ASecondAttachmentIsRefusedWithoutKeepingTheWindowHooked)
{
    Window w;
    const qint32 h = WindowHandles::handleOf(&w);
    Client c(QStringLiteral("c"), emrPreprocess);
    GSubclass::AttachMessage(&c, h, 273);
    try {
        GSubclass::AttachMessage(&c, h, 273);
        FAIL() << "a second attachment is an error";
    } catch (const MenuError &e) {
        EXPECT_EQ(e.Number, qint32(13082u | 0x80040000u));
        EXPECT_EQ(e.Source, QStringLiteral("Menu.WindowProc"));
        EXPECT_EQ(e.Description, QStringLiteral("Message already handled by another class"));
    }
    // The refused attempt was not counted, so the single detachment below is enough to remove the
    // filter.
    EXPECT_EQ(GSubclass::attachCount(h), 1);
    GSubclass::DetachMessage(&c, h, 273);
    EXPECT_FALSE(GSubclass::isSubclassed(h));
    trace.clear();
    GSubclass::SendMessage(h, 273, 0, 0);
    EXPECT_EQ(trace, QStringList({"window 273"}));
}

TEST(Subclass, DetachingAStrangerChangesNothing)
{
    Window w;
    const qint32 h = WindowHandles::handleOf(&w);
    Client a(QStringLiteral("a"), emrConsume), b(QStringLiteral("b"), emrConsume), stranger(QStringLiteral("s"), 0);
    GSubclass::AttachMessage(&a, h, 273);
    GSubclass::AttachMessage(&b, h, 273);
    GSubclass::DetachMessage(&stranger, h, 273);
    // Two tries matter: if a stranger lowered the count, it would go from 2 to 1 and the second
    // try would unhook the window.
    GSubclass::DetachMessage(&stranger, h, 273);
    EXPECT_EQ(GSubclass::attachCount(h), 2);
    EXPECT_EQ(GSubclass::clientCount(h, 273), 2);
    trace.clear();
    GSubclass::SendMessage(h, 273, 0, 0);
    // Both clients consume, so no "window" entry appears.
    EXPECT_EQ(trace, QStringList({"a 273", "b 273"}));

    GSubclass::DetachMessage(&a, h, 273);
    EXPECT_TRUE(GSubclass::isSubclassed(h));
    GSubclass::DetachMessage(&b, h, 273);
    EXPECT_FALSE(GSubclass::isSubclassed(h));
}

TEST(Subclass, AnEndedClientLeavesAnEmptySlot)
{
    Window w;
    const qint32 h = WindowHandles::handleOf(&w);
    // Created on the heap so that it can end while still attached.
    auto *gone = new Client(QStringLiteral("gone"), emrConsume, 5);
    Client stays(QStringLiteral("stays"), emrConsume, 6);
    GSubclass::AttachMessage(gone, h, 44);
    GSubclass::AttachMessage(&stays, h, 44);
    delete gone;
    trace.clear();
    // The empty first slot lets the window answer 7, then the second client's 6 replaces it.
    EXPECT_EQ(GSubclass::SendMessage(h, 44, 0, 0), 6);
    EXPECT_EQ(trace, QStringList({"window 44", "stays 44"}));
    try {
        // No widget has this handle, so the call throws before the registry is touched.
        GSubclass::AttachMessage(&stays, 0x7FFFFF00, 44);
        FAIL() << "an unknown window is an error";
    } catch (const MenuError &e) {
        EXPECT_EQ(e.Number, qint32(13083u | 0x80040000u));
    }
}
