/*
 * Plays a remote unit for the network tests over a real clsNetShip, and captures log lines so that
 * a test can search them. The handlers connected in the FakeUnit constructor append what the
 * transport delivers to arrivals and replies, and the waiting methods poll those lists until a
 * message turns up or the time runs out. The login methods are built on the same send and wait
 * calls: each plays one side of a three-message exchange in which later proofs cover the nonces of
 * earlier ones. A link must exist, through connectTo or an accepted caller, before send has a
 * destination.
 */
#include "fakeunit.h"

#include "network/PlumeClientNet/loginauth.h"
#include "testenv.h"

#include <QMutex>

namespace {

QMutex logMutex;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends with this block, before the message is forwarded: QMutex is not recursive,
        // so a previous handler that logged something itself would otherwise deadlock here.
        QMutexLocker lock(&logMutex);
        logged << QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    // Held across the install, so that a message from another thread waits in capture until
    // previousHandler is set. Captures must not be nested: a second one would store capture as its
    // own previous handler and forward to itself without end.
    QMutexLocker lock(&logMutex);
    logged.clear();
    previousHandler = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previousHandler);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return logged;
}

// All the texts must occur in one and the same line, in any order; the category in front of the
// message is searched too.
bool LogCapture::has(const QStringList &texts) const
{
    for (const QString &line : lines()) {
        bool all = true;
        for (const QString &t : texts)
            all = all && line.contains(t);
        if (all)
            return true;
    }
    return false;
}

FakeUnit::FakeUnit(const QString &address, const QStringList &identity, const QString &secret)
    : identity(identity), secret(secret)
{
    ship.setSecret(secret);
    // A unit played by a test takes whatever the unit under test sends it,
    // and leaves it time to log in: the bounds are the unit's to keep.
    ShipLimits limits = ship.limits();
    limits.loginMs = 120000;
    limits.itemsBeforeLogin = 100000;
    ship.setLimits(limits);
    ship.setLocalAddress(QHostAddress(address));
    // The latest caller accepted becomes the destination of send.
    connect(&ship, &clsNetShip::AcceptConnect, this, [this](const QString &a, qint32 p, const QString &, qint32) {
        peerAddress = a;
        peerPort = p;
        m_accepted = true;
    });
    connect(&ship, &clsNetShip::InfoArrival, this,
            [this](const QString &a, qint32 p, const QString &label, const QString &tag, const QString &other,
                   const QString &str) {
                // Recorded before refuse is asked, so a refused message still counts: a record
                // refused once and sent again gives a count of 2.
                const Arrival arrival{a, p, label, tag, other, str};
                arrivals.append(arrival);
                if (refuse && refuse(arrival))
                    ship.RefuseArrival();
                if (onArrival)
                    onArrival(arrival);
            });
    // Replies keep the full tag with its number, such as BaseHp-7, unlike code().
    connect(&ship, &clsNetShip::Reply, this,
            [this](const QString &, qint32, const QString &tag, const QString &) { replies << tag; });
}

QString FakeUnit::Arrival::code() const
{
    // Cuts at the last dash: BaseHp-3 gives BaseHp, while 130 has no dash and stays whole.
    const qsizetype dash = tag.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? tag : tag.left(dash);
}

quint16 FakeUnit::listen(quint16 port)
{
    ship.Start(SelectStart::Listen, QString(), port);
    return ship.ListeningPort();
}

bool FakeUnit::connectTo(const QString &address, quint16 port)
{
    if (!ship.Start(SelectStart::Connect, address, port))
        return false;
    if (!TestEnv::waitUntil([&] { return ship.IsConnected(address, port); }, 10000))
        return false;
    peerAddress = address;
    peerPort = port;
    return true;
}

bool FakeUnit::waitAccepted(int timeoutMs)
{
    return TestEnv::waitUntil([&] { return m_accepted; }, timeoutMs);
}

bool FakeUnit::send(const QString &tag, const QString &text, const QString &other, qint16 rating)
{
    // The transport takes other before text, the reverse of this method's own order.
    return ship.Send(peerAddress, peerPort, tag, other, text, rating);
}

bool FakeUnit::sendTo(const QString &address, qint32 port, const QString &tag, const QString &text,
                      const QString &other, qint16 rating)
{
    return ship.Send(address, port, tag, other, text, rating);
}

// Each arrival is handed out once, oldest first, and one that came before the call counts too.
// After a first 140 was taken, the next wait for 140 needs a second one. On a timeout, out is left
// untouched.
bool FakeUnit::waitFor(const QString &code, Arrival *out, int timeoutMs)
{
    int found = -1;
    const bool ok = TestEnv::waitUntil(
        [&] {
            for (int i = 0; i < arrivals.size(); ++i)
                if (!m_used.contains(i) && arrivals.at(i).code() == code) {
                    found = i;
                    return true;
                }
            return false;
        },
        timeoutMs);
    if (!ok)
        return false;
    // Holds positions in arrivals, so that list may only grow; removing entries would mark the
    // wrong messages as used.
    m_used << found;
    if (out)
        *out = arrivals.at(found);
    return true;
}

bool FakeUnit::has(const QString &code) const
{
    return count(code) > 0;
}

// Includes arrivals that waitFor has already handed out.
int FakeUnit::count(const QString &code) const
{
    int n = 0;
    for (const Arrival &a : arrivals)
        n += a.code() == code;
    return n;
}

namespace {
QString badSignature()
{
    // Takes the place of a LoginAuth::sign result: a fresh nonce followed by filler that is not
    // computed from the secret.
    return LoginAuth::newNonce() + QStringLiteral("~") + QString(64, QLatin1Char('0'));
}
} // namespace

// The calling side. The 130 is signed over no earlier nonce, the 140 must cover nA, and the 131
// covers nA and nB in that order, which ties the proofs to this one exchange.
bool FakeUnit::login130(bool withGoodSignature)
{
    const QString data = identity.join(QLatin1Char('~'));
    const QString nA = LoginAuth::newNonce();
    send(QStringLiteral("130"), data,
         withGoodSignature ? LoginAuth::sign(secret, QStringLiteral("130"), data, {}, nA) : badSignature());
    Arrival answer;
    QString nB;
    if (!waitFor(QStringLiteral("140"), &answer)
        || !LoginAuth::verify(secret, QStringLiteral("140"), answer.text, {nA}, answer.other, &nB))
        return false;
    // The third identity field is the unit's id: F in N2, 分店, F, 2, 二网.
    const QString id = identity.value(2);
    send(QStringLiteral("131"), id,
         withGoodSignature ? LoginAuth::sign(secret, QStringLiteral("131"), id, {nA, nB}, LoginAuth::newNonce())
                           : badSignature());
    // The acknowledgement shows that the other side has taken the 131; only then is the link
    // marked as logged in here.
    if (!TestEnv::waitUntil([&] { return replies.contains(QStringLiteral("131")); }))
        return false;
    ship.SetLoggedIn(peerAddress, peerPort);
    return true;
}

// The answering side of login130. Its 140 goes to the stored peer, so the caller must have been
// accepted first.
bool FakeUnit::answer130()
{
    Arrival call;
    QString nA;
    if (!waitFor(QStringLiteral("130"), &call)
        || !LoginAuth::verify(secret, QStringLiteral("130"), call.text, {}, call.other, &nA))
        return false;
    const QString data = identity.join(QLatin1Char('~'));
    const QString nB = LoginAuth::newNonce();
    send(QStringLiteral("140"), data, LoginAuth::sign(secret, QStringLiteral("140"), data, {nA}, nB));
    Arrival close;
    if (!waitFor(QStringLiteral("131"), &close)
        || !LoginAuth::verify(secret, QStringLiteral("131"), close.text, {nA, nB}, close.other, nullptr))
        return false;
    ship.SetLoggedIn(peerAddress, peerPort);
    return true;
}

bool FakeUnit::login150(const QString &unit, const QString &applyNumber, const QString &applyId)
{
    // With unit ME and the identity of F this gives F~ME~N2~ followed by the two apply values.
    const QString data = QStringList{identity.value(2), unit, identity.value(0), applyNumber, applyId}.join(QLatin1Char('~'));
    const QString nC = LoginAuth::newNonce();
    send(QStringLiteral("150"), data, LoginAuth::sign(secret, QStringLiteral("150"), data, {}, nC));
    Arrival answer;
    QString nP;
    if (!waitFor(QStringLiteral("160"), &answer)
        || !LoginAuth::verify(secret, QStringLiteral("160"), answer.text, {nC}, answer.other, &nP))
        return false;
    const QString id = identity.value(2);
    send(QStringLiteral("151"), id, LoginAuth::sign(secret, QStringLiteral("151"), id, {nC, nP}, LoginAuth::newNonce()));
    if (!TestEnv::waitUntil([&] { return replies.contains(QStringLiteral("151")); }))
        return false;
    ship.SetLoggedIn(peerAddress, peerPort);
    return true;
}

// The answering side of login150; timeoutMs bounds only the wait for the 150, not the one for the
// 151.
bool FakeUnit::answer150(int timeoutMs)
{
    Arrival call;
    QString nC;
    if (!waitFor(QStringLiteral("150"), &call, timeoutMs)
        || !LoginAuth::verify(secret, QStringLiteral("150"), call.text, {}, call.other, &nC))
        return false;
    const QString data = QStringList{identity.value(1), identity.value(2), identity.value(3)}.join(QLatin1Char('~'));
    const QString nP = LoginAuth::newNonce();
    // Answers on the link the 150 came from, which need not be the stored peer when the caller has
    // connected again.
    sendTo(call.address, call.port, QStringLiteral("160"), data, LoginAuth::sign(secret, QStringLiteral("160"), data, {nC}, nP));
    Arrival close;
    if (!waitFor(QStringLiteral("151"), &close)
        || !LoginAuth::verify(secret, QStringLiteral("151"), close.text, {nC, nP}, close.other, nullptr))
        return false;
    ship.SetLoggedIn(call.address, call.port);
    return true;
}
