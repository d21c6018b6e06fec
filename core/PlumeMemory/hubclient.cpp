#include "hubclient.h"

#include "clsmemory.h"
#include "hubline.h"
#include "platform/installation.h"
#include "platform/messagebox.h"
#include "platform/startup.h"
#include "platform/windowhandles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

using namespace HubWire;

namespace {

HubClient *g_client = nullptr;
bool g_lost = false;
// What other threads may reach: the connection's thread and its liveness
// line.
std::atomic<QThread *> g_clientThread {nullptr};
std::mutex g_lineLock;
std::shared_ptr<HubLine> g_line;
int g_busy = 0;
// The shared values' generation: a step on every change this process hears
// of (a notice from the hub, its own write) and whenever the connection is
// made or lost. Values read under one generation stand until the next; 0
// while no connection hears the notices.
std::atomic<quint64> g_sysGeneration {1};
std::atomic<bool> g_sysHeard {false};

void sysStep()
{
    g_sysGeneration.fetch_add(1, std::memory_order_acq_rel);
}
QList<QPointer<QWidget>> &doomedForms()
{
    static QList<QPointer<QWidget>> forms;
    return forms;
}

// The hub program: the setting PLUME_HUB_PROGRAM, else beside this program,
// else beside this library.
QString hubProgram()
{
    QString configured;
    try {
        configured = Installation::setting(QStringLiteral("hub_program"));
    } catch (const InstallationError &) {
        configured = qEnvironmentVariable("PLUME_HUB_PROGRAM");
    }
    if (!configured.isEmpty())
        return configured;
    QStringList folders;
    folders << Installation::executableFolder();
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void *>(&hubProgram), &info) && info.dli_fname)
        folders << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    for (const QString &folder : std::as_const(folders)) {
        const QFileInfo candidate(folder + QStringLiteral("/PlumeMemory"));
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QString();
}

// Keeps count of this client's calls on the stack, so that it is not
// deleted under them when its last listener goes away meanwhile.
struct ActiveScope
{
    explicit ActiveScope(int &n) : count(n) { ++count; }
    ~ActiveScope() { --count; }
    int &count;
};

} // namespace

HubClient::HubClient() = default;

HubClient::~HubClient()
{
    {
        std::lock_guard<std::mutex> lock(g_lineLock);
        if (g_line == m_line)
            g_line.reset();
    }
    m_line.reset();
    for (Pending *p : std::as_const(m_pending)) {
        p->done = true;
        if (p->loop)
            p->loop->quit();
    }
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    if (g_client == this) {
        g_client = nullptr;
        g_clientThread = nullptr;
        g_sysHeard = false;
        sysStep();
    }
}

bool HubClient::onHubThread()
{
    // Before the first connection, the thread that will make it: the
    // application's.
    QThread *t = g_clientThread;
    if (!t && QCoreApplication::instance())
        t = QCoreApplication::instance()->thread();
    return !t || t == QThread::currentThread();
}

Variant HubClient::sysGetFromOtherThread(qint32 number)
{
    std::shared_ptr<HubLine> line;
    {
        std::lock_guard<std::mutex> lock(g_lineLock);
        line = g_line;
    }
    Variant value;
    if (!line || !line->sysGet(number, &value))
        return Variant();
    return value;
}

HubClient *HubClient::current()
{
    return g_lost ? nullptr : g_client;
}

bool HubClient::lost()
{
    return g_lost;
}

HubClient *HubClient::acquire(clsMemory *listener)
{
    if (g_lost)
        return nullptr;
    if (!g_client) {
        auto *c = new HubClient;
        g_client = c;
        g_clientThread = QThread::currentThread();
        QString error;
        if (!c->open(&error)) {
            c->markLost(QStringLiteral("the hub cannot be reached: %1").arg(error));
            delete c;
            return nullptr;
        }
        sysStep();
        g_sysHeard = true;
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            connect(gui, &QGuiApplication::focusWindowChanged, c, &HubClient::reportActiveWindow);
        c->reportActiveWindow();
    }
    HubClient *c = g_client;
    c->m_closing = false;
    // The first listener joined with the welcome; later ones ask.
    const quint64 joined = c->m_listeners.isEmpty() && c->m_welcomeSequence != ~quint64(0)
        ? std::exchange(c->m_welcomeSequence, ~quint64(0)) : c->join();
    c->m_listeners.append({listener, joined});
    return c;
}

void HubClient::release(clsMemory *listener)
{
    HubClient *c = g_client;
    if (!c)
        return;
    c->m_listeners.removeIf([listener](const Listener &l) { return !l.memo || l.memo == listener; });
    if (!c->m_listeners.isEmpty())
        return;
    c->m_closing = true;
    c->maybeClose();
}

// Ends the connection once no listener is left and no call of it runs; the
// outermost call that returns comes here again.
void HubClient::maybeClose()
{
    if (m_closing && m_listeners.isEmpty() && m_active == 0)
        delete this;
}

namespace {
// When prestart() set a hub going, and when.
bool g_prestarted = false;
QElapsedTimer g_prestartClock;
} // namespace

void HubClient::prestart()
{
    QString error;
    const QString folder = socketFolder(&error);
    if (folder.isEmpty() || g_client)
        return;
    const QString name = hubName();
    if (QFileInfo::exists(socketPath(folder, name)))
        return; // a hub runs, or open() cleans up after a dead one
    if (startHub(name, &error)) {
        g_prestarted = true;
        g_prestartClock.start();
    }
}

bool HubClient::open(QString *error)
{
    const QString folder = socketFolder(error);
    if (folder.isEmpty())
        return false;
    const QString name = hubName();
    const QString path = socketPath(folder, name);
    QElapsedTimer clock;
    clock.start();
    qint64 lastStart = 0;
    // A hub set going by prestart() counts as started at that moment.
    bool started = false;
    if (g_prestarted) {
        lastStart = -g_prestartClock.elapsed();
        started = true;
    }
    g_prestarted = false;
    while (clock.elapsed() < 15000) {
        if (tryConnect(path, error))
            return true;
        // Two processes may start a hub at once; only one of them serves,
        // the other ends at once. A hub that is just ending makes way for a
        // new one, so try again now and then.
        if (!started || clock.elapsed() - lastStart > 300) {
            started = true;
            if (!startHub(name, error))
                return false;
            lastStart = clock.elapsed();
        }
        QThread::msleep(5);
    }
    if (error && error->isEmpty())
        *error = QStringLiteral("no hub answered at %1").arg(path);
    return false;
}

bool HubClient::startHub(const QString &name, QString *error)
{
    const QString program = hubProgram();
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("the hub program PlumeMemory was not found");
        return false;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments({QStringLiteral("--name"), name});
    p.setProcessEnvironment(Installation::childEnvironment());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!p.startDetached()) {
        if (error)
            *error = QStringLiteral("%1 could not be started").arg(program);
        return false;
    }
    return true;
}

bool HubClient::tryConnect(const QString &path, QString *error)
{
    auto *s = new QLocalSocket(this);
    s->connectToServer(path);
    QByteArray buffer;
    QList<QByteArray> bodies;
    if (s->waitForConnected(1000) && peerIsSameUser(s->socketDescriptor())) {
        QByteArray hello;
        WireStream out(&hello);
        out << quint8(Kind::Hello) << Magic << Version;
        s->write(frame(hello));
        // The welcome; a hub that is ending closes the connection instead.
        while (bodies.isEmpty() && s->waitForReadyRead(3000)) {
            buffer.append(s->readAll());
            if (!takeFrames(buffer, bodies))
                break;
        }
    }
    if (bodies.isEmpty() || quint8(bodies.first().at(0)) != quint8(Kind::Welcome)) {
        if (error)
            *error = s->errorString();
        delete s;
        return false;
    }
    WireStream in(bodies.first());
    quint8 kind = 0;
    quint64 clientId = 0, token = 0;
    in >> kind >> m_hubPid >> m_welcomeSequence >> clientId >> token;
    // The liveness line answers the hub's pings from a thread of its own;
    // without it (it could not connect) the socket handler answers them.
    if (in.ok() && clientId != 0) {
        m_line = HubLine::open(path, clientId, token);
        std::lock_guard<std::mutex> lock(g_lineLock);
        g_line = m_line;
    }
    m_socket = s;
    m_buffer = buffer;
    connect(s, &QLocalSocket::readyRead, this, &HubClient::onReadyRead);
    connect(s, &QLocalSocket::disconnected, this, &HubClient::onDisconnected);
    bodies.removeFirst();
    for (const QByteArray &b : std::as_const(bodies))
        m_deliveries.push_back(b);
    if (!m_deliveries.empty())
        postDispatch();
    return true;
}

void HubClient::send(const QByteArray &body)
{
    sendFrame(m_socket, body);
}

// Only takes frames in: answers complete their request, deliveries wait for
// the event loop. No listener runs from here.
void HubClient::onReadyRead()
{
    if (!m_socket || g_lost)
        return;
    m_buffer.append(m_socket->readAll());
    QList<QByteArray> bodies;
    if (!takeFrames(m_buffer, bodies)) {
        markLost(QStringLiteral("the hub sent a malformed frame"));
        return;
    }
    for (const QByteArray &body : std::as_const(bodies)) {
        const auto kind = Kind(quint8(body.at(0)));
        if (kind == Kind::Reply) {
            WireStream in(body);
            quint8 k = 0, status = 0;
            quint32 reqId = 0;
            QByteArray payload;
            in >> k >> reqId >> status >> payload;
            complete(reqId, Status(status), payload);
        } else if (kind == Kind::Deliver) {
            m_deliveries.push_back(body);
            postDispatch();
        } else if (kind == Kind::SysChanged) {
            sysStep();
        } else if (kind == Kind::Ping) {
            // Without a liveness line the hub pings here: answered at once,
            // also while a handler of this process shows a box or waits
            // inside a nested message, so the hub knows this process is
            // alive.
            WireStream in(body);
            quint8 k = 0;
            quint32 pingId = 0;
            in >> k >> pingId;
            QByteArray pong;
            WireStream out(&pong);
            out << quint8(Kind::Pong) << pingId;
            send(pong);
        }
    }
}

void HubClient::onDisconnected()
{
    markLost(QStringLiteral("the hub has stopped"));
}

void HubClient::postDispatch()
{
    if (m_dispatchPosted)
        return;
    m_dispatchPosted = true;
    QMetaObject::invokeMethod(this, &HubClient::dispatchOne, Qt::QueuedConnection);
}

void HubClient::dispatchOne()
{
    m_dispatchPosted = false;
    if (m_deliveries.empty() || g_lost)
        return;
    const QByteArray body = m_deliveries.front();
    m_deliveries.pop_front();
    // The next one may run while this one's listeners wait inside a Say.
    if (!m_deliveries.empty())
        postDispatch();
    deliver(body);
}

void HubClient::deliver(const QByteArray &body)
{
    WireStream in(body);
    quint8 kind = 0;
    quint32 deliveryId = 0, reqId = 0;
    quint16 depth = 0;
    quint64 sequence = 0;
    QString label;
    QByteArray raw[3];
    in >> kind >> deliveryId >> reqId >> depth >> sequence >> label >> raw[0] >> raw[1] >> raw[2];
    Variant v[3];
    bool ok = in.ok();
    for (int i = 0; i < 3 && ok; ++i)
        v[i] = decodeValue(raw[i], &ok);
    if (!ok) {
        markLost(QStringLiteral("the hub sent a malformed message"));
        return;
    }

    {
        ActiveScope active(m_active);
        // Listeners that joined after the message set out do not get it.
        QList<QPointer<clsMemory>> listeners;
        for (const Listener &l : std::as_const(m_listeners))
            if (l.joined < sequence)
                listeners.append(l.memo);
        m_depth.append(depth);
        for (const QPointer<clsMemory> &l : std::as_const(listeners)) {
            if (!l || g_lost)
                continue;
            // A handler's failure is its own business; the message goes on
            // to the other listeners all the same.
            try {
                emit l->Message(label, v[0], v[1], v[2]);
            } catch (const std::exception &e) {
                qWarning("hub listener of %s failed: %s", qPrintable(label), e.what());
            } catch (...) {
                qWarning("hub listener of %s failed", qPrintable(label));
            }
        }
        m_depth.removeLast();
        if (reqId != 0) {
            complete(reqId, Status::Ok, QByteArray());
        } else {
            QByteArray done;
            WireStream out(&done);
            out << quint8(Kind::Done) << deliveryId;
            send(done);
        }
    }
    maybeClose();
}

void HubClient::complete(quint32 reqId, Status status, const QByteArray &payload)
{
    Pending *p = m_pending.take(reqId);
    if (!p)
        return;
    p->done = true;
    p->status = status;
    p->payload = payload;
    if (p->loop)
        p->loop->quit();
}

quint32 HubClient::newRequest()
{
    quint32 id = m_nextRequest++;
    if (m_nextRequest == 0)
        m_nextRequest = 1;
    return id;
}

// A call answered at once by the hub: waits on the socket alone, so no
// listener runs meanwhile.
bool HubClient::request(const QByteArray &body, quint32 reqId, Pending &p)
{
    ActiveScope active(m_active);
    m_pending.insert(reqId, &p);
    send(body);
    while (!p.done && !g_lost && m_socket) {
        if (m_socket->bytesAvailable() > 0) {
            onReadyRead();
            continue;
        }
        if (!m_socket->waitForReadyRead(30000)) {
            if (m_socket->state() != QLocalSocket::ConnectedState)
                onDisconnected();
            else
                markLost(QStringLiteral("the hub does not answer"));
            break;
        }
        onReadyRead();
    }
    m_pending.remove(reqId);
    return p.done && !g_lost && p.status == Status::Ok;
}

QByteArray HubClient::sayFrame(quint32 reqId, const QString &label, const Variant &one, const Variant &two,
                               const Variant &three) const
{
    const quint16 depth = quint16(m_depth.isEmpty() ? 1 : qMin(int(m_depth.last()) + 1, 0xffff));
    QByteArray body;
    WireStream out(&body);
    out << quint8(Kind::Say) << reqId << depth << label << encodeValue(one) << encodeValue(two)
               << encodeValue(three);
    return body;
}

void HubClient::post(const QString &label, const Variant &one, const Variant &two, const Variant &three)
{
    send(sayFrame(newRequest(), label, one, two, three));
}

bool HubClient::say(const QString &label, const Variant &one, const Variant &two, const Variant &three,
                    QString *error)
{
    const quint32 reqId = newRequest();
    const QByteArray body = sayFrame(reqId, label, one, two, three);

    Pending p;
    {
        ActiveScope active(m_active);
        m_pending.insert(reqId, &p);
        send(body);
        enterBusy();
        // The event loop keeps running: other messages, timers and input
        // are served while the message goes round. Most messages go round
        // within a fraction of a millisecond: for a short while the socket
        // is watched directly (events still served between the looks), then
        // the ordinary event loop waits.
        QElapsedTimer clock;
        clock.start();
        while (!p.done && !g_lost && m_socket && clock.elapsed() < 10) {
            if (!m_deliveries.empty())
                dispatchOne();
            else if (m_socket->bytesAvailable() > 0 || m_socket->waitForReadyRead(1))
                onReadyRead();
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        if (!p.done && !g_lost) {
            QEventLoop loop;
            p.loop = &loop;
            loop.exec();
            p.loop = nullptr;
        }
        m_pending.remove(reqId);
        leaveBusy();
    }
    const bool ok = p.done && !g_lost && p.status == Status::Ok;
    if (error) {
        if (g_lost)
            *error = QStringLiteral("the hub has stopped");
        else if (p.status == Status::TooDeep)
            *error = QStringLiteral("messages nested more than %1 deep").arg(MaxDepth);
        else
            error->clear();
    }
    if (p.status == Status::TooDeep)
        qWarning("hub: %s refused, messages nested more than %d deep", qPrintable(label), MaxDepth);
    maybeClose();
    return ok;
}

// One call answered at once by the hub: kind, a new request id, the fields.
template <typename... Fields>
bool HubClient::call(Kind kind, QByteArray *answer, const Fields &...fields)
{
    const quint32 reqId = newRequest();
    QByteArray body;
    {
        WireStream out(&body);
        out << quint8(kind) << reqId;
        ((out << fields), ...);
    }
    Pending p;
    if (!request(body, reqId, p))
        return false;
    if (answer)
        *answer = p.payload;
    return true;
}

quint64 HubClient::join()
{
    QByteArray answer;
    quint64 sequence = 0;
    if (call(Kind::Join, &answer))
        WireStream(answer) >> sequence;
    return sequence;
}

Variant HubClient::sysGet(qint32 number)
{
    QByteArray answer;
    return call(Kind::SysGet, &answer, number) ? decodeValue(answer) : Variant();
}

void HubClient::sysSet(qint32 number, const Variant &value)
{
    call(Kind::SysSet, nullptr, number, encodeValue(value));
    sysStep();
}

quint64 HubClient::sysGeneration()
{
    return g_sysHeard.load(std::memory_order_acquire) ? g_sysGeneration.load(std::memory_order_acquire) : 0;
}

void HubClient::storeSet(qint32 myIndex, qint32 callHwnd, const QString &callTag)
{
    call(Kind::StoreSet, nullptr, myIndex, callHwnd, callTag);
}

void HubClient::storeGet(qint32 &myIndex, qint32 &callHwnd, QString &callTag)
{
    myIndex = 0;
    callHwnd = 0;
    callTag.clear();
    QByteArray answer;
    if (call(Kind::StoreGet, &answer))
        WireStream(answer) >> myIndex >> callHwnd >> callTag;
}

qint32 HubClient::activeGet()
{
    QByteArray answer;
    qint32 hwnd = 0;
    if (call(Kind::ActiveGet, &answer))
        WireStream(answer) >> hwnd;
    return hwnd;
}

void HubClient::activeSet(qint32 hwnd, qint32 previous)
{
    QByteArray body;
    WireStream out(&body);
    out << quint8(Kind::ActiveSet) << hwnd << previous;
    send(body);
}

// Tells the hub which window of this process is the active one.
void HubClient::reportActiveWindow()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const qint32 hwnd = WindowHandles::handleOf(QApplication::activeWindow());
    if (hwnd == m_reportedHwnd)
        return;
    activeSet(hwnd, m_reportedHwnd);
    m_reportedHwnd = hwnd;
}

void HubClient::markLost(const QString &reason)
{
    if (g_lost)
        return;
    g_lost = true;
    g_sysHeard = false;
    sysStep();
    HubWatch::instance()->m_lost = true;
    for (Pending *p : std::as_const(m_pending)) {
        p->done = true;
        if (p->loop)
            p->loop->quit();
    }
    m_deliveries.clear();
    if (m_socket)
        m_socket->disconnect(this);
    // Reported once, after the code that noticed it has returned: on
    // standard error, and in a box where somebody can answer it.
    QTimer::singleShot(0, HubWatch::instance(), [reason]() {
        Startup::report(QStringLiteral("消息中心已停止工作，系统不能继续运行。\n(%1)").arg(reason));
        emit HubWatch::instance()->lost(reason);
    });
}

void HubClient::enterBusy()
{
    ++g_busy;
}

void HubClient::leaveBusy()
{
    if (--g_busy > 0)
        return;
    g_busy = 0;
    const QList<QPointer<QWidget>> forms = std::exchange(doomedForms(), {});
    for (const QPointer<QWidget> &f : forms)
        if (f)
            f->deleteLater();
}

bool HubClient::busy()
{
    return g_busy > 0;
}

void HubClient::destroyWhenIdle(QWidget *form)
{
    if (!form)
        return;
    if (g_busy == 0)
        form->deleteLater();
    else
        doomedForms().append(form);
}
