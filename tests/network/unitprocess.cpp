/*
 * Runs one unit as a child process with its own home folder, database and hub name, and lets a
 * test act on it from outside. The constructor writes the database; start() brings up a probe
 * process on the same hub, then the unit, and waits for its port to listen. What both children
 * print arrives through QProcess signals, whose handlers fill the counters and lists that say(),
 * drive() and heardNet() look at. kill() ends only the unit: database, hub name and probe stay, so
 * the next start() continues from the same data.
 */
#include "unitprocess.h"

#include "core/PlumeSuperData/connection.h"
#include "core/PlumeSuperData/schema.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpServer>
#include <csignal>
#include <cstdio>

namespace {

// How long a driven unit's script waits for each of its expectations.
const int DriveWaitMs = 45000;

// The same text opens the database here and reaches the unit as PLUME_DB_KEY; the two must agree,
// as both processes open one file.
const QByteArray Key = "x'706c756d652d746573742d6b65792d706c756d652d746573742d6b65792d3031'";

VariantList variants(const QVariantList &params)
{
    VariantList out;
    for (const QVariant &p : params)
        out << Variant::fromQVariant(p);
    return out;
}

// The whole lines at the front of a process's output, taken from it.
QStringList takeLines(QByteArray &out)
{
    // An unfinished last line stays in `out` until its newline arrives. Cutting at the newline
    // byte before decoding also keeps a UTF-8 character split between two reads whole.
    QStringList lines;
    qsizetype end;
    while ((end = out.indexOf('\n')) >= 0) {
        lines << QString::fromUtf8(out.left(end));
        out.remove(0, end + 1);
    }
    return lines;
}

} // namespace

UnitProcess::UnitProcess(const QString &address, quint16 port, const Identity &identity, const QString &secret)
    : m_address(address), m_port(port), m_identity(identity), m_secret(secret)
{
    // Process id, unit id and a random number keep units of parallel test runs on separate hubs.
    // The name is fixed for the object's life, so a restarted unit meets the same probe.
    m_hub = QStringLiteral("plume-unit-%1-%2-%3")
                .arg(QCoreApplication::applicationPid())
                .arg(identity.id)
                .arg(QRandomGenerator::global()->generate(), 0, 16);
    Schema::registerAllTables();
    m_db = Connection::open(home() + QStringLiteral("/vesk.kvt"), QString::fromLatin1(Key));
    Schema::ensure(*m_db);
    exec(QStringLiteral("INSERT INTO Login_Self (temp, unitid, Unit, netid, NetMc, apply, ServerID, ApplyNumber, ApplyID) "
                        "VALUES ('1', ?, ?, ?, ?, ?, ?, ?, ?)"),
         {identity.id, identity.name, identity.net, identity.netName, identity.role, identity.server,
          identity.applyNumber, identity.applyId});
}

UnitProcess::~UnitProcess()
{
    // Both children are ended here, while the members their output handlers write to still exist.
    // The probe has 5 s to finish after its input closes before it is killed.
    kill();
    if (m_probe) {
        m_probe->closeWriteChannel();
        if (!m_probe->waitForFinished(5000))
            m_probe->kill();
    }
}

QString UnitProcess::databaseKey()
{
    return QString::fromLatin1(Key);
}

quint16 UnitProcess::freePort(const QStringList &addresses)
{
    // The system picks a port on the first address, and the others must then accept the same
    // number; one refusal discards it and a new round begins. The listeners close on return, so
    // the port is found, not reserved. The list must not be empty; 0 means that 50 rounds failed.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer first;
        if (!first.listen(QHostAddress(addresses.first()), 0))
            continue;
        const quint16 port = first.serverPort();
        bool free = true;
        for (const QString &a : addresses.mid(1)) {
            QTcpServer other;
            free = free && other.listen(QHostAddress(a), port);
        }
        if (free)
            return port;
    }
    return 0;
}

Connection &UnitProcess::db()
{
    return *m_db;
}

void UnitProcess::exec(const QString &sql, const QVariantList &params)
{
    m_db->Execute(sql, variants(params));
}

QString UnitProcess::one(const QString &sql, const QVariantList &params)
{
    QString value = QStringLiteral("<none>");
    m_db->forEachRow(sql, variants(params), [&](const VariantList &row) {
        value = row.at(0).isNull() ? QStringLiteral("<null>") : row.at(0).toText();
        return false;
    });
    return value;
}

int UnitProcess::count(const QString &table, const QString &where)
{
    // Table and condition are pasted into the SQL as they are, so values inside `where` need their
    // own quotes.
    return one(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where).toInt();
}

void UnitProcess::setServer(const QString &address, quint16 port)
{
    // Clearing the table first leaves one address, however often the server is changed.
    exec(QStringLiteral("DELETE FROM TSDZ_ServerAddress"));
    exec(QStringLiteral("INSERT INTO TSDZ_ServerAddress (Address, Port, Tag) VALUES (?, ?, '当前使用')"), {address, port});
}

// Read from the kernel's table of TCP sockets: a trial listen on the port
// would take it from the unit for that moment, and the unit does not try
// again.
bool UnitProcess::listening() const
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // "local_address" as the table writes it: the address's bytes in
    // network order read as one native word, then the port, both in hex;
    // state 0A is LISTEN.
    const quint32 word = qToBigEndian(QHostAddress(m_address).toIPv4Address());
    const QByteArray local = QByteArray::number(word, 16).rightJustified(8, '0').toUpper() + ':'
                             + QByteArray::number(m_port, 16).rightJustified(4, '0').toUpper();
    table.readLine(); // the header
    while (!table.atEnd()) {
        // simplified() drops the leading blanks, so field 0 is the row number, 1 the local address
        // and 3 the state.
        const QList<QByteArray> f = table.readLine().simplified().split(' ');
        if (f.size() > 3 && f.at(1) == local && f.at(3) == "0A")
            return true;
    }
    return false;
}

bool UnitProcess::startProbe()
{
    // A running probe is kept, so m_said and m_heard go on across restarts of the unit. One that
    // has ended is replaced, and must report READY anew.
    if (m_probe && m_probe->state() == QProcess::Running)
        return true;
    m_probe = std::make_unique<QProcess>();
    m_probeReady = false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLUME_HOME"), home());
    env.insert(QStringLiteral("PLUME_HUB"), m_hub);
    m_probe->setProcessEnvironment(env);
    QObject::connect(m_probe.get(), &QProcess::readyReadStandardOutput, [this] { readProbe(); });
    m_probe->start(TestEnv::binaryFolder() + QStringLiteral("/PlumeMemoryProbe"), {QStringLiteral("--print"), QStringLiteral("Net")});
    return m_probe->waitForStarted(10000)
           && TestEnv::waitUntil([&] { return m_probeReady; }, 20000);
}

void UnitProcess::readProbe()
{
    m_probeOut += m_probe->readAllStandardOutput();
    for (const QString &line : takeLines(m_probeOut)) {
        if (line == QLatin1String("SAID"))
            ++m_said;
        else if (line.startsWith(QLatin1String("HEARD ")))
            m_heard << line.mid(6).split(QLatin1Char('\t'));
        else if (line == QLatin1String("READY"))
            m_probeReady = true;
    }
}

bool UnitProcess::start(int timeoutMs)
{
    // The probe is ready before the unit exists, so it can hear what the unit reports from its
    // first moment.
    if (!startProbe())
        return false;
    m_unit = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PLUME_HOME"), home());
    env.insert(QStringLiteral("PLUME_DB_KEY"), QString::fromLatin1(Key));
    env.insert(QStringLiteral("PLUME_HUB"), m_hub);
    env.insert(QStringLiteral("PLUME_NET_SECRET"), m_secret);
    env.insert(QStringLiteral("PLUME_NET_ADDRESS"), m_address);
    env.insert(QStringLiteral("PLUME_NET_PORT"), QString::number(m_port));
    env.insert(QStringLiteral("PLUME_TEST_NET_TICK_DIVISOR"), QString::number(m_tickDivisor));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_unit->setProcessEnvironment(env);
    m_log.clear();
    QObject::connect(m_unit.get(), &QProcess::readyReadStandardError, [this] {
        const QByteArray bytes = m_unit->readAllStandardError();
        m_log += bytes;
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    });
    if (m_driven) {
        // Half a line or an untaken answer from a killed run must not mix with the new run's
        // output.
        m_unitOut.clear();
        m_answers.clear();
        QObject::connect(m_unit.get(), &QProcess::readyReadStandardOutput, [this] { readUnit(); });
        m_unit->start(TestEnv::binaryFolder() + QStringLiteral("/plume-scenario"),
                      {QStringLiteral("--home"), home(), QStringLiteral("--timeout"), QString::number(DriveWaitMs),
                       QStringLiteral("--stdin")});
    } else {
        // Nobody reads this output, and QProcess would otherwise keep all of it in memory.
        m_unit->setStandardOutputFile(QProcess::nullDevice());
        m_unit->start(TestEnv::binaryFolder() + QStringLiteral("/PlumeVesk"), {});
    }
    // Only the listening socket ends the second wait early: a unit that dies at once still costs
    // the whole timeoutMs. After false the process may still be running, which running() tells.
    return m_unit->waitForStarted(10000) && TestEnv::waitUntil([&] { return listening(); }, timeoutMs);
}

void UnitProcess::kill()
{
    if (!m_unit)
        return;
    // Waiting for the end means the system has released the port and files before a following
    // start(). SIGKILL also ends a paused unit.
    if (m_unit->state() != QProcess::NotRunning) {
        m_unit->kill();
        m_unit->waitForFinished(5000);
    }
    m_unit.reset();
}

void UnitProcess::readUnit()
{
    m_unitOut += m_unit->readAllStandardOutput();
    m_answers += takeLines(m_unitOut);
}

QString UnitProcess::drive(const QString &script)
{
    if (!m_driven || !running())
        return QStringLiteral("the unit is not running driven");
    // A line holding only a dot closes the script.
    m_unit->write((script.trimmed() + QStringLiteral("\n.\n")).toUtf8());
    QStringList refused;
    QString answer;
    TestEnv::waitUntil(
        [&] {
            // Lines are taken until "ok" or "fail ..." has come; the end of the unit also stops
            // the wait, so a crash does not cost the full 300 s.
            while (!m_answers.isEmpty()) {
                const QString line = m_answers.takeFirst();
                if (line.startsWith(QLatin1String("refused:")))
                    refused << line;
                else if (line == QLatin1String("ok") || line.startsWith(QLatin1String("fail ")))
                    answer = line;
            }
            return !answer.isEmpty() || !running();
        },
        300000);
    if (answer.isEmpty())
        return running() ? QStringLiteral("no answer") : QStringLiteral("the unit ended");
    if (answer != QLatin1String("ok"))
        return answer.mid(5);
    // A script that passed can still return text: the "refused:" lines gathered on the way.
    return refused.join(QLatin1Char('\n'));
}

bool UnitProcess::running() const
{
    return m_unit && m_unit->state() == QProcess::Running;
}

void UnitProcess::pause()
{
    // The global ::kill is named because the member kill() hides it. A stopped process still
    // counts as Running, so resume() gets past the same check.
    if (running())
        ::kill(pid_t(m_unit->processId()), SIGSTOP);
}

void UnitProcess::resume()
{
    if (running())
        ::kill(pid_t(m_unit->processId()), SIGCONT);
}

qint64 UnitProcess::residentKiB() const
{
    if (!running())
        return 0;
    QFile status(QStringLiteral("/proc/%1/status").arg(m_unit->processId()));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

bool UnitProcess::post(const QString &label, const QString &one, const QString &two, const QString &three)
{
    if (!startProbe())
        return false;
    // Tabs part the fields and a newline ends the command, so the texts must contain neither.
    // Empty arguments keep their place as empty fields.
    m_probe->write((QStringList{QStringLiteral("SAY"), label, one, two, three}.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    return true;
}

bool UnitProcess::say(const QString &label, const QString &one, const QString &two, const QString &three)
{
    // Read before posting, so the confirmation cannot be missed. The wait counts confirmations
    // without matching them to messages; let earlier post() calls be counted first.
    const int before = m_said;
    return post(label, one, two, three) && TestEnv::waitUntil([&] { return m_said > before; }, 20000);
}

QList<QStringList> UnitProcess::heard() const
{
    return m_heard;
}

bool UnitProcess::heardNet(const QString &sub, const QString &two) const
{
    // Searches everything heard since the object was built, earlier runs of the unit included. A
    // null `two` matches any second field; an empty, non-null one matches only an empty field.
    for (const QStringList &h : m_heard)
        if (h.value(0) == sub && (two.isNull() || h.value(1) == two))
            return true;
    return false;
}
