/*
 * Connects objects to the hub, through which they send messages and share numbered values. Each
 * clsMemory acquires the hub client when constructed and releases it when destroyed, while its
 * calls go to whichever client is current at that moment. Without one, Say fails with an error
 * text, whereas the setters do nothing. Sending messages and writing shared values are bound to
 * the hub thread; other threads may read shared values by a separate route.
 */
#include "clsmemory.h"
#include "platform/nestedloop.h"

#include "hubclient.h"

#include <QHash>
#include <QPointer>
#include <mutex>

HubError::HubError(const QString &message) : std::runtime_error(message.toStdString()) {}

namespace {
void checkNumber(int number)
{
    if (number < 0)
        throw HubError(QStringLiteral("shared value number %1 is negative").arg(number));
}

// Messages, writes and the hand-over belong to the thread that runs the
// hub's handlers; another thread (a job on a worker) only reads shared
// values.
void checkThread(const char *what)
{
    if (!HubClient::onHubThread())
        throw HubError(QStringLiteral("%1 is only allowed on the thread that runs the hub's handlers")
                           .arg(QLatin1String(what)));
}
} // namespace

clsMemory::clsMemory(QObject *parent) : QObject(parent)
{
    HubClient::acquire(this);
}

clsMemory::~clsMemory()
{
    HubClient::release(this);
}

bool clsMemory::Say(const Variant &label, const Variant &one, const Variant &two, const Variant &three)
{
    // Other handlers run while the message goes round: never inside an open
    // transaction.
    NestedLoop::check(NestedLoop::Kind::Say);
    checkThread("Say");
    HubClient *c = HubClient::current();
    if (!c) {
        m_lastError = QStringLiteral("the hub has stopped");
        return false;
    }
    // A listener may release this object while the message goes round.
    QPointer<clsMemory> self(this);
    // Filled instead of m_lastError during the call, because the object that owns that member may
    // be gone before say returns.
    QString error;
    const bool ok = c->say(label.toText(), one, two, three, &error);
    if (self)
        m_lastError = error;
    return ok;
}

Variant clsMemory::Sys(int number)
{
    checkNumber(number);
    if (!HubClient::onHubThread())
        return HubClient::sysGetFromOtherThread(number);
    HubClient *c = HubClient::current();
    return c ? c->sysGet(number) : Variant();
}

Variant clsMemory::readSys(int number)
{
    checkNumber(number);
    if (!HubClient::onHubThread())
        return HubClient::sysGetFromOtherThread(number);
    if (HubClient *c = HubClient::current())
        return c->sysGet(number);
    // Its constructor acquires the client and its destructor releases it only after the value has
    // been read.
    clsMemory connection; // no connection yet: one for this read
    return connection.Sys(number);
}

// Returns the value kept by an earlier call as long as the generation is unchanged. One generation
// covers all numbers: a value kept at generation 5 is returned while sysGeneration() gives 5 and
// read again at 6.
Variant clsMemory::readSysKept(int number)
{
    checkNumber(number);
    struct Kept
    {
        Variant value;
        quint64 generation = 0;
    };
    static std::mutex lock;
    static QHash<int, Kept> kept;

    // The generation is taken before the read: a change heard meanwhile
    // leaves the value read as out of date.
    const quint64 generation = HubClient::sysGeneration();
    // Generation 0 turns keeping off: nothing is looked up or stored.
    if (generation != 0) {
        std::lock_guard<std::mutex> hold(lock);
        const auto it = kept.constFind(number);
        if (it != kept.constEnd() && it->generation == generation)
            return it->value;
    }
    // Read without holding the lock, so a slow read does not block other threads; two threads may
    // both read the same number.
    const Variant value = readSys(number);
    // If the generation moved during the read, the value is returned but not kept.
    if (generation != 0 && HubClient::sysGeneration() == generation) {
        std::lock_guard<std::mutex> hold(lock);
        kept.insert(number, Kept{value, generation});
    }
    return value;
}

void clsMemory::setSys(int number, const Variant &value)
{
    // Both checks throw before the client is looked up, so a wrong number or thread is reported
    // even without a hub.
    checkNumber(number);
    checkThread("writing a shared value");
    if (HubClient *c = HubClient::current())
        c->sysSet(number, value);
}

qint32 clsMemory::ActiveWindow_Hwnd()
{
    HubClient *c = HubClient::current();
    return c ? c->activeGet() : 0;
}

void clsMemory::setActiveWindow_Hwnd(qint32 hwnd)
{
    if (HubClient *c = HubClient::current())
        c->activeSet(hwnd, 0);
}

void clsMemory::SetStore(const Variant &myIndex, const Variant &callHwnd, const Variant &callTag)
{
    if (HubClient *c = HubClient::current())
        c->storeSet(myIndex.toInt32(), callHwnd.toInt32(), callTag.toText());
}

bool clsMemory::GetStore(Variant &myIndex, Variant &callHwnd, Variant &callTag)
{
    // These defaults reach the caller when there is no client, and the result is still true.
    qint32 index = 0, hwnd = 0;
    QString tag;
    if (HubClient *c = HubClient::current())
        c->storeGet(index, hwnd, tag);
    myIndex = Variant(index);
    callHwnd = Variant(hwnd);
    callTag = Variant(tag);
    return true;
}

bool clsMemory::hubAvailable()
{
    return HubClient::current() != nullptr;
}

void clsMemory::prestartHub()
{
    HubClient::prestart();
}

qint64 clsMemory::hubProcessId()
{
    HubClient *c = HubClient::current();
    return c ? c->hubPid() : 0;
}

HubWatch *HubWatch::instance()
{
    // Created on first use and not deleted here, so it outlasts the destruction of static objects
    // at exit.
    static HubWatch *watch = new HubWatch;
    return watch;
}
