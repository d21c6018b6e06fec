#pragma once
// Window subclassing shared by several clients.
//
// Menu notifications reach a window as window messages (WindowMessage
// events sent to the window's widget). A client implementing ISubclass
// attaches itself to a window for one message; the first attachment to a
// window installs an event filter on it (the registry's window procedure),
// the last detachment removes it. For each message the registry calls the
// clients in the order they attached: a client that pre-processes lets the
// window's own handling run first, one that post-processes lets it run
// after, one that consumes keeps the message from the window.
//
// Windows are the suite's window handles (WindowHandles).

#include <QEvent>
#include <QObject>

namespace TMenuEx {

// How a client takes a message.
enum EMsgResponse : int { emrConsume = 0, emrPostProcess = 1, emrPreprocess = 2 };

// The client interface. A client that ends while attached leaves an empty
// slot: the window's own handling answers in its place.
class ISubclass
{
public:
    virtual ~ISubclass();
    virtual int MsgResponse() const = 0;
    virtual void setMsgResponse(int response) = 0;
    virtual qint64 WindowProc(qint32 hwnd, int iMsg, qint64 wParam, qint64 lParam) = 0;
};

// The public class of the client interface; its own WindowProc returns 0.
class Subclass : public QObject, public ISubclass
{
    Q_OBJECT
public:
    explicit Subclass(QObject *parent = nullptr) : QObject(parent) {}
    int MsgResponse() const override { return m_response; }
    void setMsgResponse(int response) override { m_response = response; }
    qint64 WindowProc(qint32, int, qint64, qint64) override { return 0; }

private:
    int m_response = emrPostProcess;
};

// A window message: the event a window receives for it; its handler sets
// `result`.
class WindowMessage : public QEvent
{
public:
    WindowMessage(int msg, qint64 wParam, qint64 lParam);
    static QEvent::Type eventType();
    int msg;
    qint64 wParam;
    qint64 lParam;
    qint64 result = 0;
};

// The registry's errors: the number or'ed with 0x80040000, source the
// library's name followed by ".WindowProc".
namespace SubclassError {
constexpr int CantSubclass = 13081;      // "Can't subclass window"
constexpr int AlreadyHandled = 13082;    // "Message already handled by another class"
constexpr int InvalidWindow = 13083;     // "Invalid window"
constexpr int ExternalWindow = 13084;    // "Can't modify external window"
qint32 errorNumber(int number);          // number | 0x80040000 (numbers of 1000 or less unchanged)
QString source();                        // "Menu.WindowProc"
} // namespace SubclassError

namespace GSubclass {

// Throw MenuError with the registry's numbers.
void AttachMessage(ISubclass *client, qint32 hwnd, int iMsg);
void DetachMessage(ISubclass *client, qint32 hwnd, int iMsg);
// The message being dispatched.
int CurrentMessage();
// The window's own handling of a message.
qint64 CallOldWindowProc(qint32 hwnd, int iMsg, qint64 wParam, qint64 lParam);

// Sends a message to a window (through its clients when it is subclassed)
// and returns the answer; 0 for an unknown window.
qint64 SendMessage(qint32 hwnd, int iMsg, qint64 wParam, qint64 lParam);

// What the registry keeps for a window.
bool isSubclassed(qint32 hwnd);
int attachCount(qint32 hwnd);
int clientCount(qint32 hwnd, int iMsg);

} // namespace GSubclass

} // namespace TMenuEx
