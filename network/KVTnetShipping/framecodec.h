#pragma once
// The bytes on the wire between two units: text in code page 936, the data
// and acknowledgement frames, the idle packet, the cutting of an item into
// parts, and an incremental parser driven by the lengths a frame announces.
//
// Qt Core only: the transport and the parser's fuzz target both build it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Cp936 {

// Text to bytes in GB18030, which writes every character of code page 936
// as that code page does (the euro sign too, as 0x80) and every other
// character too (in two or four bytes), so that no character is lost on the
// way.
QByteArray encode(const QString &text);
// GB18030 (and so code page 936, 0x80 for the euro sign) to text.
QString decode(const QByteArray &bytes);

} // namespace Cp936

namespace ShipFrame {

// "K", U+E013, "V", U+E07B, "T", CR, LF as nine bytes.
extern const QByteArray StartMark;
// CR LF CR LF "KVTEND": the ten bytes after a frame's payload.
extern const QByteArray Trailer;
// The start mark and "0" CR LF "0" CR LF "0" CR LF: eighteen bytes.
extern const QByteArray IdlePacket;

// Largest part of an item, and the largest item that goes as one part.
constexpr qint64 PartSize = 4097;
constexpr qint64 SinglePartLimit = 4096;
// Largest header a receiver takes, in bytes on the wire.
constexpr int MaxHeaderBytes = 64 * 1024;
// Largest frame a receiver holds: start mark, two numbers, header, payload
// and trailer.
constexpr int MaxFrameBytes = 9 + 7 + 6 + MaxHeaderBytes + int(PartSize) + 10;

// Parts of an item of `size` bytes: one up to 4096 bytes (an empty item too),
// else one per 4097 bytes and one for a remainder.
qint32 partCount(qint64 size);
// Offset and length of part `part` (from 1) of an item of `size` bytes. An
// empty item's only part is one zero byte, which stands for no data.
qint64 partOffset(qint32 part);
qint64 partLength(qint64 size, qint32 part);

// The ten header lines.
struct Header
{
    qint16 messType = 1;      // 1 data, 2 acknowledgement
    qint32 number = 0;        // the item's number (an acknowledgement: the acknowledged one's)
    QString label = QStringLiteral("0"); // "0" text, "1" file, "2" byte block
    qint16 rating = 5;
    QString file;             // the sender's path of the item
    qint32 fileSize = 0;
    qint32 parts = 1;
    qint32 partNow = 1;
    QString tag;
    QString data;             // the caller's second text

    bool isAcknowledgement() const { return messType == 2; }
    // The header text: ten lines, each ended by CR LF.
    QString text() const;
    // Parses ten CR LF ended lines; false when the count or a number is wrong.
    static bool parse(const QString &text, Header *out);
};

// A complete frame as the parser hands it over.
struct Frame
{
    bool idle = false;
    Header header;
    QByteArray payload;
};

// Makes whole frames, each to be written in one piece.
namespace FrameWriter {
QByteArray dataFrame(const Header &header, const QByteArray &payload);
// The acknowledgement of a data frame: same number and lines, rating + 1,
// size "0", payload one zero byte.
Header acknowledgementOf(const Header &data);
} // namespace FrameWriter

// Reads a byte stream of frames and idle packets, in chunks cut anywhere.
// Every frame must begin exactly where the previous one ended; anything else
// (no start mark there, a bad number, a payload above 4097 bytes, a header
// above 64 KiB or without ten lines, a missing trailer) fails the stream for
// good. The parser holds at most the bytes of the frame under way.
class FrameParser
{
public:
    using Handler = std::function<void(const Frame &)>;
    explicit FrameParser(Handler onFrame = {});

    void setHandler(Handler onFrame) { m_onFrame = std::move(onFrame); }
    // Feeds bytes; each complete frame or idle packet goes to the handler in
    // order. Returns false once the stream has failed (the rest is ignored).
    bool feed(const std::uint8_t *data, std::size_t size);
    bool feed(const QByteArray &bytes)
    {
        return feed(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
    }

    bool failed() const { return m_failed; }
    QString error() const { return m_error; }
    // Bytes held for the frame under way.
    qsizetype bufferedBytes() const { return m_buffer.size(); }
    // True between frames (nothing of a next frame received yet).
    bool atBoundary() const { return m_state == State::StartMark && m_buffer.isEmpty(); }
    void reset();

private:
    enum class State { StartMark, HeaderLength, UpperBound, IdleTail, Header, Payload, Trailer };
    bool fail(const QString &why);
    bool readNumberLine(const std::uint8_t *&p, const std::uint8_t *end, qint64 limit, qint64 *value);
    bool scanHeader(const std::uint8_t *&p, const std::uint8_t *end);
    bool finishFrame();

    Handler m_onFrame;
    State m_state = State::StartMark;
    QByteArray m_buffer;      // bytes of the frame under way
    qint64 m_headerChars = 0; // announced header length (characters)
    qint64 m_payloadBytes = 0;
    qint64 m_charsSeen = 0;   // header characters scanned so far
    int m_pendingLead = 0;    // header bytes scanned ahead of the character count
    qint64 m_number = 0;      // number line under way
    int m_digits = 0;
    bool m_cr = false;
    qsizetype m_headerStart = 0;
    qsizetype m_payloadStart = 0;
    bool m_failed = false;
    QString m_error;
};

} // namespace ShipFrame
