#pragma once
// A unit of the branch network as the suite runs it: PlumeVesk without a
// command line (the background road only) in a program folder, database and
// hub of its own, listening on its own loopback address. The test prepares
// the unit's database before the start, reads it while the unit runs, says
// hub messages there through a hub probe and hears its `Net` reports.

#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class Connection;

class UnitProcess
{
public:
    struct Identity
    {
        QString id, name, net, netName, role, server;
        QString applyNumber, applyId;
    };

    UnitProcess(const QString &address, quint16 port, const Identity &identity, const QString &secret);
    ~UnitProcess();
    UnitProcess(const UnitProcess &) = delete;
    UnitProcess &operator=(const UnitProcess &) = delete;

    // The key of every unit's database (a raw key: no derivation at open).
    static QString databaseKey();
    // A port free on every one of these addresses.
    static quint16 freePort(const QStringList &addresses);

    QString address() const { return m_address; }
    quint16 port() const { return m_port; }
    const Identity &identity() const { return m_identity; }
    QString home() const { return m_home.path(); }

    // The unit's database (open in this process too).
    Connection &db();
    void exec(const QString &sql, const QVariantList &params = {});
    QString one(const QString &sql, const QVariantList &params = {});
    int count(const QString &table, const QString &where = QStringLiteral("1"));
    // The client's clocks run this many times faster (10 unless set; 1 is
    // as installed). Takes effect at the next start.
    void setTickDivisor(int divisor) { m_tickDivisor = divisor; }
    // The server this unit connects to.
    void setServer(const QString &address, quint16 port);
    // Runs the unit driven by scenario scripts (see above). Takes effect at
    // the next start.
    void setDriven(bool driven) { m_driven = driven; }
    // Runs a script in the driven unit, each of its waits lasting up to
    // 45 s: empty when it passed, else its failing line and reason.
    QString drive(const QString &script);

    // Starts the unit and waits until it listens.
    bool start(int timeoutMs = 30000);
    // Ends it at once (kill -9).
    void kill();
    bool running() const;
    // Stops it where it stands (SIGSTOP) and lets it go on (SIGCONT).
    void pause();
    void resume();
    // Its resident memory in KiB (0 when it does not run).
    qint64 residentKiB() const;
    // What it wrote to standard error since its start (also passed on to
    // this process's standard error).
    QString log() const { return QString::fromUtf8(m_log); }

    // Says a message on the unit's hub.
    bool say(const QString &label, const QString &one = QString(), const QString &two = QString(),
             const QString &three = QString());
    // Hands a message to the probe without waiting; said() counts the
    // messages said so far.
    bool post(const QString &label, const QString &one = QString(), const QString &two = QString(),
              const QString &three = QString());
    int said() const { return m_said; }
    // `Net` messages heard on the unit's hub: One, Two, Three.
    QList<QStringList> heard() const;
    bool heardNet(const QString &sub, const QString &two = QString()) const;

private:
    bool listening() const;
    bool startProbe();
    void readProbe();
    void readUnit();

    QString m_address;
    quint16 m_port;
    Identity m_identity;
    QString m_secret;
    QTemporaryDir m_home;
    QString m_hub;
    std::shared_ptr<Connection> m_db;
    std::unique_ptr<QProcess> m_unit;
    std::unique_ptr<QProcess> m_probe;
    QByteArray m_probeOut;
    bool m_probeReady = false;
    int m_said = 0;
    int m_tickDivisor = 10;
    bool m_driven = false;
    QByteArray m_unitOut;
    QByteArray m_log;
    QStringList m_answers; // the driven unit's lines not yet taken
    QList<QStringList> m_heard;
};
