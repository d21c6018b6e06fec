#pragma once
// The login of one link: the signed exchanges between units (130-140-131,
// 150-160-151, and 170-180, which exchanges identities only), this side's
// part in it. A link has one exchange: a new link starts a new one, and a
// message that does not fit the exchange where it stands (a second request,
// an answer or closing message nobody waits for, a message of an earlier
// link, a wrong proof) is refused; the network client then closes the link,
// and the next link starts afresh.
//
// Every message carries its proof in its other text (LoginAuth): a fresh
// nonce and an HMAC over its code, its data and every nonce of the exchange
// so far. The answerer's nonce is new for each exchange, so the closing
// message proves a live caller that knows the secret. No database here: the
// network client decides who may log in.

#include <QString>
#include <QStringList>
#include <optional>

class LoginExchange
{
public:
    struct Message
    {
        QString code, data, other;
    };
    enum class Side { None, Caller, Answerer };
    enum class Stage { Idle, Requested, Answered, Done, Refused };
    enum class Result { Taken, Unexpected, WrongProof };

    explicit LoginExchange(const QString &secret = QString());

    // The kinds of login codes: a request (130, 150, 170), the answer to a
    // request (140, 160, 180) and the closing message (131, 151; none
    // after 180).
    static bool isRequest(const QString &code);
    static bool isAnswer(const QString &code);
    static bool isClosing(const QString &code);
    static QString answerTo(const QString &request);
    static QString closingOf(const QString &request);

    // The caller: its request (only on a fresh exchange).
    std::optional<Message> request(const QString &code, const QString &data);
    // The caller takes the answer to its request (170 is done with it).
    Result takeAnswer(const QString &code, const QString &data, const QString &other);
    // The caller's closing message once its answer was taken: done.
    std::optional<Message> closing(const QString &data);

    // The answerer takes a request (only on a fresh exchange).
    Result takeRequest(const QString &code, const QString &data, const QString &other);
    // The answerer's answer to the request it took (180 is done with it).
    std::optional<Message> answer(const QString &data);
    // The answerer takes the closing message: done.
    Result takeClosing(const QString &code, const QString &data, const QString &other);

    // Nothing more is taken or sent on this exchange.
    void refuse();

    Side side() const { return m_side; }
    Stage stage() const { return m_stage; }
    // The request of the exchange ("130", "150", "170"), once there is one.
    QString requestCode() const { return m_request; }
    bool done() const { return m_stage == Stage::Done; }
    bool fresh() const { return m_stage == Stage::Idle; }

private:
    Result take(const QString &code, const QString &data, const QString &other, Stage next);
    Message sign(const QString &code, const QString &data);

    QString m_secret;
    Side m_side = Side::None;
    Stage m_stage = Stage::Idle;
    QString m_request;
    QStringList m_nonces; // of the exchange so far, in order
};
