/*
 * Steps one login through its stages for either side. The caller goes request, takeAnswer,
 * closing; the answerer goes takeRequest, answer, takeClosing. Both append each nonce sent or
 * accepted to m_nonces, so the two lists stay equal and every proof depends on all messages before
 * it. A send out of turn returns nothing and changes nothing, while a received message out of turn
 * refuses the exchange.
 */
#include "loginexchange.h"

#include "loginauth.h"

LoginExchange::LoginExchange(const QString &secret) : m_secret(secret) {}

bool LoginExchange::isRequest(const QString &code)
{
    return code == QLatin1String("130") || code == QLatin1String("150") || code == QLatin1String("170");
}

bool LoginExchange::isAnswer(const QString &code)
{
    return code == QLatin1String("140") || code == QLatin1String("160") || code == QLatin1String("180");
}

bool LoginExchange::isClosing(const QString &code)
{
    return code == QLatin1String("131") || code == QLatin1String("151");
}

QString LoginExchange::answerTo(const QString &request)
{
    // The answer's code is the request's plus ten: "150" gives "160"; anything but a request gives
    // an empty text.
    return isRequest(request) ? QString::number(request.toInt() + 10) : QString();
}

QString LoginExchange::closingOf(const QString &request)
{
    if (request == QLatin1String("130"))
        return QStringLiteral("131");
    if (request == QLatin1String("150"))
        return QStringLiteral("151");
    return {};
}

LoginExchange::Message LoginExchange::sign(const QString &code, const QString &data)
{
    const QString nonce = LoginAuth::newNonce();
    // The list goes in without the new nonce, because LoginAuth::sign adds it last itself.
    // Appending it first would count it twice, and the other side's check would fail.
    Message m{code, data, LoginAuth::sign(m_secret, code, data, m_nonces, nonce)};
    m_nonces << nonce;
    return m;
}

// A message of the other side: it must be the one the exchange waits for
// and carry the proof over every nonce so far.
LoginExchange::Result LoginExchange::take(const QString &code, const QString &data, const QString &other, Stage next)
{
    QString nonce;
    if (!LoginAuth::verify(m_secret, code, data, m_nonces, other, &nonce)) {
        m_stage = Stage::Refused;
        return Result::WrongProof;
    }
    // Only a proven nonce joins the list, in the order of the messages, as the next proof covers
    // it.
    m_nonces << nonce;
    m_stage = next;
    return Result::Taken;
}

std::optional<LoginExchange::Message> LoginExchange::request(const QString &code, const QString &data)
{
    // Without a secret no request goes out, since verify would turn down any answer to it.
    if (m_stage != Stage::Idle || !isRequest(code) || m_secret.isEmpty())
        return std::nullopt;
    m_side = Side::Caller;
    m_request = code;
    m_stage = Stage::Requested;
    return sign(code, data);
}

LoginExchange::Result LoginExchange::takeAnswer(const QString &code, const QString &data, const QString &other)
{
    if (m_side != Side::Caller || m_stage != Stage::Requested || code != answerTo(m_request)) {
        m_stage = Stage::Refused;
        return Result::Unexpected;
    }
    // A 170 has no closing message, so its answer ends the exchange; after 130 or 150 the caller
    // still owes one.
    return take(code, data, other, closingOf(m_request).isEmpty() ? Stage::Done : Stage::Answered);
}

std::optional<LoginExchange::Message> LoginExchange::closing(const QString &data)
{
    if (m_side != Side::Caller || m_stage != Stage::Answered)
        return std::nullopt;
    m_stage = Stage::Done;
    return sign(closingOf(m_request), data);
}

LoginExchange::Result LoginExchange::takeRequest(const QString &code, const QString &data, const QString &other)
{
    // A second request refuses the exchange even if the first was already done, and no method
    // leads out of Refused.
    if (m_stage != Stage::Idle || !isRequest(code)) {
        m_stage = Stage::Refused;
        return Result::Unexpected;
    }
    m_side = Side::Answerer;
    m_request = code;
    return take(code, data, other, Stage::Requested);
}

std::optional<LoginExchange::Message> LoginExchange::answer(const QString &data)
{
    if (m_side != Side::Answerer || m_stage != Stage::Requested)
        return std::nullopt;
    // After a 180 the answerer is done at once; after 140 or 160 it waits in Answered for the
    // closing proof.
    m_stage = closingOf(m_request).isEmpty() ? Stage::Done : Stage::Answered;
    return sign(answerTo(m_request), data);
}

LoginExchange::Result LoginExchange::takeClosing(const QString &code, const QString &data, const QString &other)
{
    // For a 170 the stage is never Answered, so a closing message is always unexpected there.
    if (m_side != Side::Answerer || m_stage != Stage::Answered || code != closingOf(m_request)) {
        m_stage = Stage::Refused;
        return Result::Unexpected;
    }
    return take(code, data, other, Stage::Done);
}

void LoginExchange::refuse()
{
    m_stage = Stage::Refused;
}
