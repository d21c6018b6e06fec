/*
 * Builds and reads the frames that travel on a link, and converts text to and from code page 936.
 * A frame is a start mark, a line with the header length, a line with the payload size less one,
 * ten header lines, the payload and an end mark. FrameWriter builds a frame in one go; FrameParser
 * takes bytes in pieces of any size and hands each finished frame to its handler. The header
 * length counts UTF-16 units, not bytes, so the parser has to measure characters as the decoder
 * would. After an error the parser refuses input until reset.
 */
#include "framecodec.h"

#include <QStringDecoder>
#include <QVarLengthArray>
#include <QStringEncoder>

#include <cstring>
#include <memory>

namespace {

// The second byte decides the form: 0x40 and above (but not 0x7F or 0xFF) completes a two-byte
// character, while a digit announces the four-byte form of lead, digit, lead, digit. The two
// ranges do not overlap, so the order of the tests in charLength is free of doubt.
bool isLead(std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }
bool isTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }
bool isDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

// Length in bytes of the character at p, and the UTF-16 units it decodes to.
// 0 when more bytes are needed to tell (and `atEnd` is false). A lead byte
// without a valid trail stands alone (it decodes to a replacement character,
// as the code page's decoder does).
int charLength(const std::uint8_t *p, std::size_t avail, bool atEnd, int *units)
{
    *units = 1;
    if (!isLead(p[0]))
        return 1;
    if (avail < 2)
        return atEnd ? 1 : 0;
    if (isTrail(p[1]))
        return 2;
    if (!isDigit(p[1]))
        return 1;
    if (avail < 4) {
        // With three bytes held, a third that is no lead already rules out the four-byte form, so
        // the answer is given without waiting for a fourth.
        if (avail == 3 && !isLead(p[2]))
            return 1;
        return atEnd ? 1 : 0;
    }
    if (isLead(p[2]) && isDigit(p[3])) {
        // First bytes 0x90 to 0xE3 hold the characters above U+FFFF: 90 30 81 30 is U+10000 and
        // counts as two units, whereas a four-byte character that begins with 0x81 counts as one.
        if (p[0] >= 0x90 && p[0] <= 0xE3)
            *units = 2; // beyond the basic plane: a surrogate pair
        return 4;
    }
    // Only the lead is used up; the digit behind it is measured next, as a character of its own.
    return 1;
}

// One converter of each direction per thread. ICU's converter keeps failing
// once it met bytes it cannot convert, so after an error it is made anew
// (constructed, not assigned: an assigned one loses its error flag).
QByteArray encodeGb(QStringView text)
{
    thread_local std::unique_ptr<QStringEncoder> e;
    if (!e)
        e = std::make_unique<QStringEncoder>("GB18030", QStringConverter::Flag::Stateless);
    QByteArray out = e->encode(text);
    if (e->hasError())
        e.reset();
    return out;
}

QString decodeGb(QByteArrayView bytes)
{
    thread_local std::unique_ptr<QStringDecoder> d;
    if (!d)
        d = std::make_unique<QStringDecoder>("GB18030", QStringConverter::Flag::Stateless);
    QString out = d->decode(bytes);
    if (d->hasError())
        d.reset();
    return out;
}

} // namespace

namespace Cp936 {

static bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The euro sign is the one character that code page 936 writes otherwise
// (as the single byte 0x80, which GB18030 lacks): it keeps that byte.
constexpr char16_t Euro = 0x20AC;

QByteArray encode(const QString &text)
{
    // ASCII text has the same bytes in the code page, so it skips the converter.
    if (isAscii(text))
        return text.toLatin1();
    if (!text.contains(QChar(Euro)))
        return encodeGb(text);
    QByteArray out;
    qsizetype from = 0;
    // Each stretch between euro signs goes through the converter and the sign itself is written as
    // 0x80. For "5€x" the loop writes 35 80 and sets from to 2, and the return adds 78.
    for (qsizetype at; (at = text.indexOf(QChar(Euro), from)) >= 0; from = at + 1)
        out += encodeGb(QStringView(text).mid(from, at - from)) + char(0x80);
    return out + encodeGb(QStringView(text).mid(from));
}

QString decode(const QByteArray &bytes)
{
    // One pass finds out which route is enough: pure ASCII needs no converter, and without a byte
    // 0x80 the whole array can be decoded at once.
    bool plain = true, euro = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        plain = plain && b < 0x80;
        euro = euro || b == 0x80;
    }
    if (plain)
        return QString::fromLatin1(bytes);
    if (!euro)
        return decodeGb(bytes);
    // 0x80 may also be the second byte of a character: only a 0x80 that
    // begins a character is the euro sign.
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    const std::size_t n = std::size_t(bytes.size());
    QString out;
    std::size_t run = 0;
    for (std::size_t i = 0; i < n;) {
        int units = 0;
        // With atEnd true, charLength returns at least 1, so the loop always moves on, even over a
        // character cut off at the end.
        const int len = charLength(p + i, n - i, true, &units);
        // In 81 80 80 the first two bytes are one character and are stepped over together; the
        // last 80 begins a character and becomes the euro sign. What lies between run and i is
        // decoded before the sign is added.
        if (len == 1 && p[i] == 0x80) {
            out += decodeGb(QByteArrayView(p + run, qsizetype(i - run))) + QChar(Euro);
            run = i + 1;
        }
        i += std::size_t(len);
    }
    return out + decodeGb(QByteArrayView(p + run, qsizetype(n - run)));
}

} // namespace Cp936

namespace ShipFrame {

const QByteArray StartMark = QByteArray::fromHex("4BAAB456ABBE540D0A");
const QByteArray Trailer = QByteArrayLiteral("\r\n\r\nKVTEND");
// Uses StartMark while static objects are being set up, so it has to stay below it in this same
// file. Its three zero lines are what the parser reads as header length, payload bound and idle
// tail.
const QByteArray IdlePacket = StartMark + QByteArrayLiteral("0\r\n0\r\n0\r\n");

// A size up to SinglePartLimit goes as one part, zero bytes included, whatever PartSize is. Above
// it the division is rounded up: three full parts and one byte more make 4.
qint32 partCount(qint64 size)
{
    if (size <= SinglePartLimit)
        return 1;
    return qint32(size / PartSize + (size % PartSize ? 1 : 0));
}

qint64 partOffset(qint32 part)
{
    // Parts are numbered from 1, so part 1 begins at 0 and part 3 at twice PartSize.
    return PartSize * (part - 1);
}

qint64 partLength(qint64 size, qint32 part)
{
    if (size <= SinglePartLimit)
        return size;
    // Each part but the last is full; the last takes what is left. With three full parts and one
    // byte, part 4 has length 1.
    return qMin(PartSize, size - partOffset(part));
}

namespace {

bool parseInt(QStringView s, qint64 min, qint64 max, qint64 *out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && s.at(i) == u'-') {
        negative = true;
        ++i;
    }
    // Refuses an empty text and a lone "-". Eleven digits are more than a 32-bit value needs and
    // far fewer than could overflow the 64-bit sum, so the range test below works on a true value.
    if (i == s.size() || s.size() - i > 11)
        return false;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    if (negative)
        v = -v;
    if (v < min || v > max)
        return false;
    *out = v;
    return true;
}

} // namespace

QString Header::text() const
{
    const QLatin1StringView crlf("\r\n");
    QString t;
    t.reserve(64 + file.size() + tag.size() + data.size());
    // The order of the lines is the format: parse reads them back by index. The last line ends
    // with CR LF too, which both parse and scanHeader demand.
    t += QString::number(messType) + crlf + QString::number(number) + crlf + label + crlf
        + QString::number(rating) + crlf + file + crlf + QString::number(fileSize) + crlf
        + QString::number(parts) + crlf + QString::number(partNow) + crlf + tag + crlf + data + crlf;
    return t;
}

bool Header::parse(const QString &text, Header *out)
{
    QStringView lines[10];
    qsizetype pos = 0;
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    for (int i = 0; i < 10; ++i) {
        qsizetype end = pos;
        while (end + 1 < size && !(chars[end] == u'\r' && chars[end + 1] == u'\n'))
            ++end;
        // No CR LF is left although fewer than ten lines were found. An empty line is fine: end
        // then equals pos, and the line has length 0.
        if (end + 1 >= size)
            return false;
        lines[i] = QStringView(text).mid(pos, end - pos);
        pos = end + 2;
    }
    // Anything behind the tenth line is refused, so a tag or data that brought its own CR LF does
    // not pass unnoticed.
    if (pos != text.size())
        return false;
    qint64 messType, number, rating, fileSize, parts, partNow;
    // All numbers are tested before the first field is stored, so *out stays untouched when the
    // text is refused.
    if (!parseInt(lines[0], -32768, 32767, &messType) || !parseInt(lines[1], INT32_MIN, INT32_MAX, &number)
        || !parseInt(lines[3], -32768, 32767, &rating) || !parseInt(lines[5], INT32_MIN, INT32_MAX, &fileSize)
        || !parseInt(lines[6], INT32_MIN, INT32_MAX, &parts) || !parseInt(lines[7], INT32_MIN, INT32_MAX, &partNow))
        return false;
    out->messType = qint16(messType);
    out->number = qint32(number);
    out->label = lines[2].toString();
    out->rating = qint16(rating);
    out->file = lines[4].toString();
    out->fileSize = qint32(fileSize);
    out->parts = qint32(parts);
    out->partNow = qint32(partNow);
    out->tag = lines[8].toString();
    out->data = lines[9].toString();
    return true;
}

namespace FrameWriter {

namespace {

bool allAscii(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

using LineBuffer = QVarLengthArray<char, 512>;

// Appends a number and CR LF.
void appendNumberLine(LineBuffer &out, qint64 v)
{
    // Filled from the back, since digits come out lowest first. Twenty characters for the longest
    // 64-bit number with its sign, plus CR LF, fit into 24. For -12 the loop writes 2, then 1, and
    // the sign goes in front.
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end - 2;
    end[-2] = '\r';
    end[-1] = '\n';
    const bool negative = v < 0;
    // Negated as an unsigned value, because the smallest qint64 has no positive counterpart and
    // negating it directly would overflow.
    quint64 u = negative ? quint64(0) - quint64(v) : quint64(v);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

void appendLatin1Line(LineBuffer &out, const QString &s)
{
    const qsizetype at = out.size();
    out.resize(at + s.size() + 2);
    char *dst = out.data() + at;
    // Keeps just the low byte of each character, so it may be called only for texts that passed
    // allAscii.
    for (const QChar c : s)
        *dst++ = char(c.unicode());
    dst[0] = '\r';
    dst[1] = '\n';
}

} // namespace

QByteArray dataFrame(const Header &header, const QByteArray &payload)
{
    // The length line carries the payload size less one and cannot express an empty payload. One
    // zero byte is sent in its place: a payload of 5 bytes is announced as 4, an empty one as 0,
    // and its receiver gets a single zero byte.
    const QByteArray body = payload.isEmpty() ? QByteArray(1, '\0') : payload;
    LineBuffer lengths;
    LineBuffer lines;
    QByteArray encoded;
    // A header of plain characters (every header the units write but for a
    // few names) is its own bytes, a character a byte: written straight.
    // Any other goes through the code page.
    if (allAscii(header.label) && allAscii(header.file) && allAscii(header.tag) && allAscii(header.data)) {
        appendNumberLine(lines, header.messType);
        appendNumberLine(lines, header.number);
        appendLatin1Line(lines, header.label);
        appendNumberLine(lines, header.rating);
        appendLatin1Line(lines, header.file);
        appendNumberLine(lines, header.fileSize);
        appendNumberLine(lines, header.parts);
        appendNumberLine(lines, header.partNow);
        appendLatin1Line(lines, header.tag);
        appendLatin1Line(lines, header.data);
        appendNumberLine(lengths, lines.size());
    } else {
        const QString headerText = header.text();
        encoded = Cp936::encode(headerText);
        // Counted before encoding: a Chinese character takes two bytes in the common two-byte form
        // but adds 1 here. The parser's scanHeader counts the same way, so the byte count would
        // make it run past the header.
        appendNumberLine(lengths, headerText.size());
    }
    appendNumberLine(lengths, body.size() - 1);
    // A null encoded marks the plain route. On the other route the header holds at least its line
    // ends, so encoded is not null there.
    const QByteArrayView headerBytes = encoded.isNull() ? QByteArrayView(lines.data(), lines.size())
                                                        : QByteArrayView(encoded);
    // The exact total is reserved once and left uninitialised; the loop below writes all of it, so
    // its list of pieces and this sum must name the same five.
    QByteArray frame(StartMark.size() + lengths.size() + headerBytes.size() + body.size() + Trailer.size(),
                     Qt::Uninitialized);
    char *out = frame.data();
    for (const QByteArrayView part : {QByteArrayView(StartMark), QByteArrayView(lengths.data(), lengths.size()),
                                      headerBytes, QByteArrayView(body), QByteArrayView(Trailer)}) {
        memcpy(out, part.data(), size_t(part.size()));
        out += part.size();
    }
    return frame;
}

Header acknowledgementOf(const Header &data)
{
    Header ack = data;
    ack.messType = 2;
    ack.label = QStringLiteral("0");
    // Held at the top, since adding 1 to 32767 would wrap round to -32768. The other fields not
    // set here, such as number and tag, are those of the item being acknowledged.
    ack.rating = data.rating == 32767 ? data.rating : qint16(data.rating + 1);
    ack.fileSize = 0;
    return ack;
}

} // namespace FrameWriter

FrameParser::FrameParser(Handler onFrame)
    : m_onFrame(std::move(onFrame))
{
}

void FrameParser::reset()
{
    m_state = State::StartMark;
    m_buffer.clear();
    m_headerChars = m_payloadBytes = m_charsSeen = 0;
    m_pendingLead = 0;
    m_number = 0;
    m_digits = 0;
    m_cr = false;
    m_headerStart = m_payloadStart = 0;
    m_failed = false;
    m_error.clear();
}

bool FrameParser::fail(const QString &why)
{
    // The flag stops feed, and only reset clears it. The buffer's memory is given back at once,
    // and the false returned lets callers write "return fail(...)".
    m_failed = true;
    m_error = why;
    m_buffer.clear();
    m_buffer.squeeze();
    return false;
}

// Digits up to CR LF, appended to the buffer. Returns true with `value` set
// once the line is complete.
bool FrameParser::readNumberLine(const std::uint8_t *&p, const std::uint8_t *end, qint64 limit, qint64 *value)
{
    // False means either that more bytes are needed or that the line is bad; feed tells the two
    // apart by m_failed. The number so far is kept in members, so a line may be split anywhere
    // between two calls.
    while (p < end) {
        const std::uint8_t b = *p++;
        m_buffer.append(char(b));
        if (m_cr) {
            if (b != '\n' || m_digits == 0)
                return fail(QStringLiteral("bad number line"));
            *value = m_number;
            m_number = 0;
            m_digits = 0;
            m_cr = false;
            return true;
        }
        if (b == '\r') {
            m_cr = true;
            continue;
        }
        if (!isDigit(b))
            return fail(QStringLiteral("bad number"));
        m_number = m_number * 10 + (b - '0');
        // Tested after each digit, so the sum cannot overflow however long the line is. Leading
        // zeros count towards the seven digits.
        if (++m_digits > 7 || m_number > limit)
            return fail(QStringLiteral("number out of range"));
    }
    return false;
}

// Takes header bytes until the announced number of characters is reached.
// Returns true when the header is complete; bytes read ahead for a lead
// byte's decision stay in the buffer and count towards the payload.
bool FrameParser::scanHeader(const std::uint8_t *&p, const std::uint8_t *end)
{
    // m_pendingLead is the number of header bytes already measured by earlier calls, so a header
    // that arrives in many pieces is not measured again from its start.
    qsizetype scan = m_headerStart + qsizetype(m_pendingLead);
    while (m_charsSeen < m_headerChars) {
        const auto *buf = reinterpret_cast<const std::uint8_t *>(m_buffer.constData());
        const std::size_t avail = std::size_t(m_buffer.size() - scan);
        int units = 0;
        const int len = avail ? charLength(buf + scan, avail, false, &units) : 0;
        if (len == 0) {
            if (p == end) {
                m_pendingLead = int(scan - m_headerStart);
                return false;
            }
            // Every character left takes at least a byte: that many bytes
            // beyond those held are the header's own and are taken at once;
            // else one more byte to tell what a lead byte begins.
            const qint64 sure = (m_headerChars - m_charsSeen) - qint64(avail);
            // With 100 characters announced, 40 seen and one lead byte held, 59 bytes are taken at
            // once if they are there. With one character left and its lead byte held, sure is 0
            // and the lower bound still fetches one byte, so the loop makes progress.
            const qsizetype take = qsizetype(qBound<qint64>(qint64(1), sure, qint64(end - p)));
            m_buffer.append(reinterpret_cast<const char *>(p), take);
            p += take;
            // The announced length limits characters only, and a character can take up to four
            // bytes, so the bytes need a bound of their own.
            if (m_buffer.size() - m_headerStart > MaxHeaderBytes) {
                fail(QStringLiteral("header above 64 KiB"));
                return false;
            }
            continue;
        }
        scan += len;
        m_charsSeen += units;
    }
    // A four-byte character can count as two units: with one unit left it overshoots the announced
    // length by one.
    if (m_charsSeen != m_headerChars) {
        fail(QStringLiteral("header length splits a character"));
        return false;
    }
    if (m_buffer.at(scan - 1) != '\n') {
        fail(QStringLiteral("header not ended by CR LF"));
        return false;
    }
    m_payloadStart = scan;
    m_pendingLead = 0;
    return true;
}

bool FrameParser::finishFrame()
{
    Frame frame;
    const QByteArray headerBytes = m_buffer.mid(m_headerStart, m_payloadStart - m_headerStart);
    if (!Header::parse(Cp936::decode(headerBytes), &frame.header))
        return fail(QStringLiteral("header without its ten lines"));
    frame.payload = m_buffer.mid(m_payloadStart, m_payloadBytes);
    // StartMark measures its progress by the buffer's size, so the buffer has to be empty here.
    // The frame has its own copies, and buffer and state are ready for the next frame before the
    // handler runs.
    m_buffer.resize(0); // keeps its room for the next frame
    m_state = State::StartMark;
    if (m_onFrame)
        m_onFrame(frame);
    return true;
}

bool FrameParser::feed(const std::uint8_t *data, std::size_t size)
{
    const std::uint8_t *p = data;
    const std::uint8_t *end = data + size;
    // Each turn gives one state as much input as it can use, so one call may finish several
    // frames, and a frame may stretch over many calls. The handler is called from inside this
    // loop.
    while (!m_failed && p < end) {
        switch (m_state) {
        case State::StartMark: {
            while (p < end && m_buffer.size() < StartMark.size()) {
                // Frames follow each other without a gap, so a wrong byte here is an error at
                // once; no search is made for a later start mark.
                if (char(*p) != StartMark.at(m_buffer.size()))
                    return fail(QStringLiteral("no start mark where a frame begins"));
                m_buffer.append(char(*p++));
            }
            if (m_buffer.size() == StartMark.size())
                m_state = State::HeaderLength;
            break;
        }
        case State::HeaderLength:
            if (readNumberLine(p, end, MaxHeaderBytes, &m_headerChars))
                m_state = State::UpperBound;
            break;
        case State::UpperBound: {
            qint64 upper = 0;
            if (!readNumberLine(p, end, SinglePartLimit, &upper))
                break;
            // A header length of zero marks the idle packet, which has neither payload nor end
            // mark. Its other two numbers must be zero as well.
            if (m_headerChars == 0) {
                if (upper != 0)
                    return fail(QStringLiteral("bad idle packet"));
                m_state = State::IdleTail;
                break;
            }
            // Undoes the less one of dataFrame, so a payload has at least one byte.
            m_payloadBytes = upper + 1;
            m_headerStart = m_buffer.size();
            m_charsSeen = 0;
            m_pendingLead = 0;
            m_state = State::Header;
            break;
        }
        case State::IdleTail: {
            qint64 zero = 0;
            if (!readNumberLine(p, end, 0, &zero))
                break;
            m_buffer.resize(0);
            m_state = State::StartMark;
            if (m_onFrame) {
                Frame idle;
                idle.idle = true;
                m_onFrame(idle);
            }
            break;
        }
        case State::Header:
            if (scanHeader(p, end))
                m_state = State::Payload;
            break;
        case State::Payload: {
            // The buffer holds the frame from its start mark on, so progress is the size beyond
            // m_payloadStart. That also counts bytes that scanHeader may have read ahead.
            const qsizetype have = m_buffer.size() - m_payloadStart;
            const qsizetype take = qMin<qsizetype>(m_payloadBytes - have, end - p);
            if (take > 0) {
                m_buffer.append(reinterpret_cast<const char *>(p), take);
                p += take;
            }
            if (m_buffer.size() - m_payloadStart == m_payloadBytes)
                m_state = State::Trailer;
            break;
        }
        case State::Trailer: {
            // How much of the end mark has matched follows from the buffer's size alone, so the
            // mark may arrive in pieces without a counter of its own.
            qsizetype i = m_buffer.size() - m_payloadStart - m_payloadBytes;
            for (; p < end && i < Trailer.size(); ++i) {
                if (char(*p) != Trailer.at(i))
                    return fail(QStringLiteral("no end mark after the payload"));
                m_buffer.append(char(*p++));
            }
            if (i == Trailer.size() && !finishFrame())
                return false;
            break;
        }
        }
    }
    return !m_failed;
}

} // namespace ShipFrame
