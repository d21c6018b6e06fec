#pragma once
// The client of the message hub. Every form that takes part in the hub keeps
// one clsMemory (its `Memo`) and listens to its Message signal (its `Accept`).
//
// All clsMemory objects of all processes of one user and program folder share
// one hub process, PlumeMemory: a message said on any of them reaches every
// listener of every process (the sender's own included), and a shared value
// written through any of them is read through all of them.
//
// The first clsMemory of a process connects to the hub and starts it when none
// answers; the connection ends with the last clsMemory of the process.

#include "platform/variant.h"

#include <QObject>
#include <QString>
#include <stdexcept>

// An error reported to the caller: a negative shared-value number.
class HubError : public std::runtime_error
{
public:
    explicit HubError(const QString &message);
    QString message() const { return QString::fromStdString(what()); }
};

class clsMemory : public QObject
{
    Q_OBJECT
public:
    explicit clsMemory(QObject *parent = nullptr);
    ~clsMemory() override;

    // Broadcasts the message to every listener of every process, the sender
    // included, and returns after the last listener has returned. Omitted
    // values arrive as empty text. While it waits, this process's event loop
    // keeps running, so handlers may be entered again. Returns false when the
    // hub refused the message (nesting too deep) or is gone; lastError() says
    // why.
    bool Say(const Variant &label, const Variant &one = Variant(QString()),
             const Variant &two = Variant(QString()), const Variant &three = Variant(QString()));

    // Shared values: reading a number never written gives Empty; writing
    // beyond the end grows the store. A negative number throws HubError.
    Variant Sys(int number);
    void setSys(int number, const Variant &value);
    // Reads a shared value for code that only asks and never listens (the
    // common helpers): one round trip on the process's connection, made
    // first when the process has none. Empty once the hub is lost.
    // Reading works from any thread (a job on a worker reads through the
    // connection's liveness line); Say and writes throw HubError on a
    // thread other than the one that runs the hub's handlers.
    static Variant readSys(int number);
    // As readSys, but a value once read is kept in this process until the
    // hub says that a client wrote it (or this process writes one, or the
    // connection ends): the helpers that read the unit or the network at
    // every call pay the round trip once. A change is seen once this
    // process has taken in the hub's notice, that is by anything it does
    // after the write returned in the writing process. Without a
    // connection it reads as readSys.
    static Variant readSysKept(int number);

    // The handle of the foreground window among the suite's windows (0 when
    // none is known). Every client process reports its own active window to
    // the hub; setActiveWindow_Hwnd records one explicitly.
    qint32 ActiveWindow_Hwnd();
    void setActiveWindow_Hwnd(qint32 hwnd);

    // The hand-over record from the launcher to the component it creates.
    void SetStore(const Variant &myIndex, const Variant &callHwnd = Variant(0),
                  const Variant &callTag = Variant(QString()));
    // Copies the record into the three arguments (Integer, Integer, Text);
    // always returns true.
    bool GetStore(Variant &myIndex, Variant &callHwnd, Variant &callTag);

    // Why the last Say failed (empty after a successful one).
    QString lastError() const { return m_lastError; }

    // True while this process is connected to a living hub.
    static bool hubAvailable();
    // The process id of the hub this process is connected to (0 when none).
    static qint64 hubProcessId();
    // Starts the hub program, when no hub of this name is there yet, without
    // waiting for it: a program calls this first thing, and the hub gets
    // ready while the program builds itself up. The first clsMemory then
    // connects as usual.
    static void prestartHub();

signals:
    // Raised for every Say of any client. Receivers compare the label
    // upper-cased (see hublabels.h).
    void Message(const QString &label, const Variant &one, const Variant &two, const Variant &three);

private:
    friend class HubClient;
    QString m_lastError;
};

// One object per process that tells when the hub was lost (it died or could
// not be started). The loss is reported once, with a message box, and then
// `lost` is emitted once; the launcher ends on it. After a loss every Say
// returns false and every Sys read gives Empty.
class HubWatch : public QObject
{
    Q_OBJECT
public:
    static HubWatch *instance();
    bool isLost() const { return m_lost; }

signals:
    void lost(const QString &reason);

private:
    friend class HubClient;
    HubWatch() = default;
    bool m_lost = false;
};
