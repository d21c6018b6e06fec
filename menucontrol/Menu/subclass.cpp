/*
 * Keeps a registry, keyed by window handle, of the clients that want a window's messages, and
 * routes those messages through them. The first attachment creates a Procedure, an event filter
 * owned by the window; it catches each WindowMessage sent there and walks the clients attached for
 * that number. To reach the window's own handling, the Procedure sends a fresh event that it has
 * marked to pass its own filter. The record goes with the last detachment or with the window,
 * whichever comes first.
 */
#include "subclass.h"

#include "menuerror.h"

#include "platform/windowhandles.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace TMenuEx {

WindowMessage::WindowMessage(int m, qint64 w, qint64 l) : QEvent(eventType()), msg(m), wParam(w), lParam(l) {}

// Registration hands out a new number on each call, so it runs once and the result is kept; the
// filter recognises messages by comparing with this one value.
QEvent::Type WindowMessage::eventType()
{
    static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
    return t;
}

namespace SubclassError {

// 13082 is 0x331A and becomes 0x8004331A, a negative qint32. The bits are joined unsigned because
// the constant does not fit a signed 32-bit number.
qint32 errorNumber(int number)
{
    if (number <= 1000)
        return number;
    return qint32(quint32(number) | 0x80040000u);
}

QString source() { return QStringLiteral("Menu.WindowProc"); }

} // namespace SubclassError

namespace {

MenuError registryError(int number)
{
    QString text;
    switch (number) {
    case SubclassError::CantSubclass: text = QStringLiteral("Can't subclass window"); break;
    case SubclassError::AlreadyHandled: text = QStringLiteral("Message already handled by another class"); break;
    case SubclassError::InvalidWindow: text = QStringLiteral("Invalid window"); break;
    case SubclassError::ExternalWindow: text = QStringLiteral("Can't modify external window"); break;
    default: break;
    }
    return MenuError(SubclassError::errorNumber(number), text, number <= 1000 ? QString() : SubclassError::source());
}

class Procedure;

// The registry's state of one subclassed window.
struct WindowState
{
    // Becomes null by itself when the Procedure is destroyed.
    QPointer<Procedure> procedure;
    // Counts attachments, not clients: one client attached for two messages counts twice.
    int count = 0;
    // Clients by message number, in order of attachment; a null entry stands for a client that has
    // ended.
    QHash<int, QList<ISubclass *>> clients;
};

QHash<qint32, WindowState> &windows()
{
    static QHash<qint32, WindowState> w;
    return w;
}

int currentMessage = 0;

// The registry's window procedure: an event filter on the window.
class Procedure : public QObject
{
public:
    Procedure(QWidget *window, qint32 hwnd) : QObject(window), m_window(window), m_hwnd(hwnd)
    {
        window->installEventFilter(this);
    }
    // When the window itself is ending, m_window is already null and the record is still there to
    // erase. After a last detachment the record is gone before this runs. The comparison keeps a
    // record that belongs to another Procedure.
    ~Procedure() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
        auto it = windows().find(m_hwnd);
        if (it != windows().end() && it->procedure == this)
            windows().erase(it);
    }

    // The window's own handling, past this filter.
    qint64 callOwn(int msg, qint64 wParam, qint64 lParam)
    {
        if (!m_window)
            return 0;
        WindowMessage m(msg, wParam, lParam);
        // sendEvent runs the event filters again; without this mark eventFilter would dispatch the
        // message to the clients once more, without end.
        m_passing.append(&m);
        QCoreApplication::sendEvent(m_window, &m);
        m_passing.removeOne(&m);
        return m.result;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != WindowMessage::eventType() || m_passing.contains(event))
            return false;
        auto *m = static_cast<WindowMessage *>(event);
        m->result = dispatch(m->msg, m->wParam, m->lParam);
        return true;
    }

private:
    // Returns a copy, so a handler that attaches or detaches does not disturb the list being read.
    QList<ISubclass *> clientsOf(int msg) const
    {
        const auto it = windows().constFind(m_hwnd);
        return it == windows().constEnd() ? QList<ISubclass *>() : it->clients.value(msg);
    }

    // Walks the number of slots counted at the start and returns the answer of the last step that
    // set one.
    qint64 dispatch(int msg, qint64 wParam, qint64 lParam)
    {
        // A handler may destroy the window and this object with it; the loop checks this pointer
        // before touching members again.
        const QPointer<Procedure> self(this);
        const int n = int(clientsOf(msg).size());
        if (n == 0)
            return callOwn(msg, wParam, lParam);
        qint64 result = 0;
        bool ownRan = false;
        for (int i = 1; i <= n && self; ++i) {
            // Handlers may attach and detach: the slot is read anew each time.
            const QList<ISubclass *> clients = clientsOf(msg);
            ISubclass *client = i <= clients.size() ? clients.at(i - 1) : nullptr;
            if (!client) {
                result = callOwn(msg, wParam, lParam);
                continue;
            }
            const int previous = currentMessage;
            currentMessage = msg;
            // Only the first slot can pre-process, and the window's answer is dropped in favour of
            // the client's.
            if (i == 1 && client->MsgResponse() == emrPreprocess && !ownRan) {
                callOwn(msg, wParam, lParam);
                ownRan = true;
            }
            result = client->WindowProc(m_hwnd, msg, wParam, lParam);
            // Only the last slot can post-process, and here the window's answer replaces the
            // client's. The response is read again after the handler, which may have changed it;
            // ownRan then prevents a second run.
            if (i == n && client->MsgResponse() == emrPostProcess && !ownRan && self) {
                result = callOwn(msg, wParam, lParam);
                ownRan = true;
            }
            // Restoring the earlier number keeps CurrentMessage right for a handler that sent
            // another message from within its own.
            currentMessage = previous;
        }
        return result;
    }

    QPointer<QWidget> m_window;
    qint32 m_hwnd;
    QList<QEvent *> m_passing;
};

} // namespace

// Slots are emptied rather than removed, so the other clients keep their positions; the attachment
// count stays as it was.
ISubclass::~ISubclass()
{
    for (auto &state : windows())
        for (auto &list : state.clients)
            for (auto &c : list)
                if (c == this)
                    c = nullptr;
}

namespace GSubclass {

void AttachMessage(ISubclass *client, qint32 hwnd, int iMsg)
{
    QWidget *window = WindowHandles::widgetOf(hwnd);
    if (!window)
        throw registryError(SubclassError::InvalidWindow);
    // A client already attached for the message is refused before anything
    // is counted, so a refused attachment never keeps the window hooked.
    auto it = windows().find(hwnd);
    if (it != windows().end() && it->clients.value(iMsg).contains(client))
        throw registryError(SubclassError::AlreadyHandled);
    if (it == windows().end() || it->count == 0) {
        WindowState state;
        state.procedure = new Procedure(window, hwnd);
        if (!state.procedure)
            throw registryError(SubclassError::CantSubclass);
        state.count = 1;
        it = windows().insert(hwnd, state);
    } else {
        ++it->count;
    }
    it->clients[iMsg].append(client);
}

// An unknown window or client is ignored without an error.
void DetachMessage(ISubclass *client, qint32 hwnd, int iMsg)
{
    auto it = windows().find(hwnd);
    if (it == windows().end())
        return;
    QList<ISubclass *> &clients = it->clients[iMsg];
    const qsizetype at = clients.indexOf(client);
    // Counts change only for a client that was attached.
    if (at < 0)
        return;
    clients.removeAt(at);
    if (it->count <= 1) {
        // The pointer is copied out because erasing the record destroys the one stored there,
        // along with the list that clients refers to.
        Procedure *procedure = it->procedure;
        windows().erase(it);
        delete procedure;
    } else {
        --it->count;
    }
}

int CurrentMessage() { return currentMessage; }

qint64 SendMessage(qint32 hwnd, int iMsg, qint64 wParam, qint64 lParam)
{
    QWidget *window = WindowHandles::widgetOf(hwnd);
    if (!window)
        return 0;
    WindowMessage m(iMsg, wParam, lParam);
    QCoreApplication::sendEvent(window, &m);
    return m.result;
}

// Goes past the clients of a subclassed window by using its Procedure directly.
qint64 CallOldWindowProc(qint32 hwnd, int iMsg, qint64 wParam, qint64 lParam)
{
    const auto it = windows().constFind(hwnd);
    if (it != windows().constEnd() && it->procedure)
        return it->procedure->callOwn(iMsg, wParam, lParam);
    return SendMessage(hwnd, iMsg, wParam, lParam); // not subclassed: its own handling
}

bool isSubclassed(qint32 hwnd) { return windows().contains(hwnd); }
// An unknown window yields a default record and so 0.
int attachCount(qint32 hwnd) { return windows().value(hwnd).count; }
// Emptied slots of ended clients are counted too.
int clientCount(qint32 hwnd, int iMsg) { return int(windows().value(hwnd).clients.value(iMsg).size()); }

} // namespace GSubclass

} // namespace TMenuEx
