/*
 * Runs a hub client as a child process and gathers its standard output line by line, so a test can
 * wait for a line by its prefix. Lines arrive only while the test's event loop runs, and they stay
 * in the list once matched. Messages received inside the test process are gathered separately,
 * through a signal connection.
 */
#pragma once
// Test helpers: a hub client in another process (PlumeMemoryProbe) and a
// recorder of the messages one clsMemory receives.

#include "clsmemory.h"
#include "testenv.h"

#include <QProcess>
#include <QStringList>
#include <csignal>
#include <memory>

class Probe
{
public:
    explicit Probe(const QStringList &args)
    {
        m_process.setProgram(TestEnv::binaryFolder() + QStringLiteral("/PlumeMemoryProbe"));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Trimming also strips trailing blanks and tabs: a reply of "GET " with an empty text is
        // kept as "GET".
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this]() {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start();
    }
    ~Probe()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // End of input makes the probe leave its event loop; one stuck in a handler never sees it
        // and is killed after five seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    // Waits (running the event loop) for a line that starts with prefix.
    QString waitLine(const QString &prefix, int ms = 15000)
    {
        // The earliest match wins, even one from before the call, so waiting twice for "SAID"
        // returns the same line. Empty when none came in time.
        QString found;
        TestEnv::waitUntil([&]() {
            for (const QString &l : std::as_const(m_lines))
                if (l.startsWith(prefix)) {
                    found = l;
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
    bool ready() { return !waitLine(QStringLiteral("READY")).isEmpty(); }
    // "HUB 4242" gives 4242; without such a line the result is 0, which processGone() takes as
    // gone.
    qint64 hubPid() { return waitLine(QStringLiteral("HUB ")).mid(4).toLongLong(); }
    bool has(const QString &prefix) const
    {
        for (const QString &l : m_lines)
            if (l.startsWith(prefix))
                return true;
        return false;
    }
    void kill() { m_process.kill(); m_process.waitForFinished(3000); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// Every message one listener receives, in order.
struct Received
{
    QString label;
    Variant one, two, three;
};

class Recorder
{
public:
    explicit Recorder(clsMemory *memo)
    {
        // The connection ends with memo, not with the recorder, so the recorder must outlive the
        // last message.
        QObject::connect(memo, &clsMemory::Message, memo,
                         [this](const QString &l, const Variant &a, const Variant &b, const Variant &c) {
            messages.append({l, a, b, c});
        });
    }
    QList<Received> messages;
    QStringList labels() const
    {
        QStringList out;
        for (const Received &r : messages)
            out << r.label;
        return out;
    }
};

inline bool processGone(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return true;
    // Signal 0 also succeeds for a zombie, so its state must be read.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    // The process name may itself contain ")": in "12 (a) b) Z" the state follows the last one.
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && s.mid(close + 2, 1) == "Z";
}
