#pragma once
// The items of a connection: what it sends (clsSendData) and what it is
// receiving (clsInfo), and the relay through which connections report to the
// transport class (clsKiss).

#include "platform/variant.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTemporaryFile>
#include <QString>
#include <memory>

// One item of the send queue: a data item (text, file or byte block) or the
// acknowledgement of a received part.
struct clsSendData
{
    qint32 lMyNumber = 0;       // data items: the number on the wire
    qint32 lMyFriendNumber = 0; // acknowledgements: the acknowledged item's number
    qint16 iMessType = 1;       // 1 data, 2 acknowledgement
    QString sLabel = QStringLiteral("0");
    qint16 iRating = 5;
    QString sTag;
    QString sData;
    QString sFile;              // line 5: the user's file, or the name standing for a text or byte block
    qint32 lFileSize = 0;
    qint32 lPart = 1;
    qint32 lPartNow = 1;
    bool IsWaitReply = false;

    // Texts and byte blocks stay in memory whole; files are read part by part.
    QByteArray memory;
    QString text;               // a text item's text, for the report of its first part
    std::unique_ptr<QFile> file;

    void PutByteData(const QByteArray &bytes) { m_payload = bytes; }
    QByteArray GetByteData() const { return m_payload; }

private:
    QByteArray m_payload = QByteArray(1, '\0');
};

// One item being received, keyed by the sender's number.
struct clsInfo
{
    qint32 lMyFriendNumber = 0;
    QString sLabel;
    qint16 iRating = 0;
    QString sFile;              // the sender's path (only its plain name is used)
    qint32 lFileSize = 0;
    qint32 lPart = 1;
    qint32 lPartNow = 0;
    QString sTag;
    QString sData;

    QByteArray text;            // a text item's bytes so far
    std::unique_ptr<QTemporaryFile> file; // a file or byte item, under a name of the receiver's

    void PutByteData(const QByteArray &bytes) { m_payload = bytes; }
    QByteArray GetByteData() const { return m_payload; }

private:
    QByteArray m_payload;
};

// The relay: a connection says what happened, the transport class hears Tell.
class clsKiss : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void Say(qint32 lNumber, const QString &sLabel, const Variant &One = {}, const Variant &Two = {},
             const Variant &Three = {}, const Variant &Four = {})
    {
        emit Tell(lNumber, sLabel, One, Two, Three, Four);
    }

signals:
    void Tell(qint32 lNumber, const QString &sLabel, const Variant &One, const Variant &Two,
              const Variant &Three, const Variant &Four);
};
