// The codec alone: code page 936, parts, frames and the parser fed in pieces.

#include "framecodec.h"

#include <gtest/gtest.h>

using namespace ShipFrame;

namespace {

// Feeds `stream` in cuts.size() + 1 pieces and returns the frames handed over, those before a
// failure included. The cuts are offsets into the whole stream and must ascend, since each piece
// runs from the previous cut to this one. `*ok` ends false if one feed was refused; feed() stands
// left of && so that the later pieces are still fed after a failure.
std::vector<Frame> parseAll(const QByteArray &stream, const std::vector<qsizetype> &cuts, bool *ok)
{
    std::vector<Frame> out;
    FrameParser parser([&out](const Frame &f) { out.push_back(f); });
    qsizetype from = 0;
    *ok = true;
    for (qsizetype cut : cuts) {
        *ok = parser.feed(stream.mid(from, cut - from)) && *ok;
        from = cut;
    }
    *ok = parser.feed(stream.mid(from)) && *ok;
    return out;
}

// A text item's first part. `size` fills the size line and, through partCount(), the parts line;
// it is not checked against the payload a test later passes, so callers must keep the two in step.
Header textHeader(const QString &tag, const QString &other, qint32 size)
{
    Header h;
    h.number = 4711;
    h.label = QStringLiteral("0");
    h.rating = 5;
    h.file = QStringLiteral("C:\\kvt\\1234560.tmp");
    h.fileSize = size;
    h.parts = partCount(size);
    h.partNow = 1;
    h.tag = tag;
    h.data = other;
    return h;
}

} // namespace

TEST(Cp936, KnownBytesAndFourByteCodes)
{
    EXPECT_EQ(Cp936::encode(QString::fromUtf8("€")), QByteArray::fromHex("80"));
    EXPECT_EQ(Cp936::encode(QString(QChar(0xE013)) + QChar(0xE07B)), QByteArray::fromHex("AAB4ABBE"));
    EXPECT_EQ(Cp936::encode(QString::fromUtf8("中文")), QByteArray::fromHex("D6D0CEC4"));
    // Characters the code page lacks take their GB18030 codes, of four bytes
    // or of two (ǹ, ḿ, ⿰ and the others GB18030 gave two-byte codes the code
    // page leaves unused), and come back.
    const QString missing = QString::fromUtf8("Ā𠀀xǹḿ⿰€");
    const QByteArray bytes = Cp936::encode(missing);
    // In order: four bytes each for the first two characters, the plain x, two bytes each for the
    // next three, and the single byte 0x80 for the euro sign.
    EXPECT_EQ(bytes, QByteArray::fromHex("81308B38") + QByteArray::fromHex("95328236") + "x"
                         + QByteArray::fromHex("A8BFA8BCA98A") + QByteArray::fromHex("80"));
    EXPECT_EQ(Cp936::decode(bytes), missing);
    EXPECT_EQ(Cp936::decode(QByteArray::fromHex("80D6D0")), QString::fromUtf8("€中"));
    // Holds only if the two bytes decode to no more than one UTF-16 unit: 0x80 after a lead byte
    // belongs to that character and is not a euro sign of its own.
    EXPECT_EQ(Cp936::decode(QByteArray::fromHex("8180")), Cp936::decode(QByteArray::fromHex("8180")).left(1));
    // Every character of the basic plane and beyond goes and comes back.
    QString all;
    // Steps through the basic plane one by one, but samples the planes above it at every 97th code
    // to keep the string short.
    for (char32_t c = 0x20; c < 0x110000; c += (c < 0x10000 ? 1 : 97)) {
        // Surrogates are no characters by themselves, and U+FFFE and U+FFFF are noncharacters, so
        // no round trip is asked of them.
        if ((c >= 0xD800 && c < 0xE000) || c == 0xFFFE || c == 0xFFFF)
            continue;
        all += QString::fromUcs4(&c, 1);
    }
    EXPECT_EQ(Cp936::decode(Cp936::encode(all)), all);
}

TEST(Parts, SizesAndOffsets)
{
    struct Case { qint64 size; std::vector<qint64> parts; };
    // The edges of the cutting: 4096 and 4097 bytes both fit one part, 4098 leaves a remainder of
    // 1, and 8195 is 4097 + 4097 + 1. An empty item still has one part, of length 0; the zero byte
    // sent for it is not counted here.
    const Case cases[] = {
        {0, {0}}, {1, {1}}, {4096, {4096}}, {4097, {4097}}, {4098, {4097, 1}}, {8195, {4097, 4097, 1}},
    };
    for (const Case &c : cases) {
        // Must stop the test on a mismatch, because the loop below indexes c.parts by the part
        // number.
        ASSERT_EQ(partCount(c.size), qint32(c.parts.size())) << c.size;
        qint64 total = 0;
        for (qint32 k = 1; k <= partCount(c.size); ++k) {
            EXPECT_EQ(partLength(c.size, k), c.parts[size_t(k - 1)]) << c.size << " part " << k;
            if (c.size > SinglePartLimit) {
                // `total` is still the sum of the parts before this one, so for 8195 bytes the
                // offsets must be 0, 4097 and 8194.
                EXPECT_EQ(partOffset(k), total);
            }
            total += partLength(c.size, k);
        }
        EXPECT_EQ(total, c.size);
    }
}

TEST(Frames, ByteExact)
{
    EXPECT_EQ(IdlePacket, QByteArray::fromHex("4BAAB456ABBE540D0A") + "0\r\n0\r\n0\r\n");
    EXPECT_EQ(IdlePacket.size(), 18);

    const Header h = textHeader(QStringLiteral("T"), QString(), 2);
    const QByteArray header = "1\r\n4711\r\n0\r\n5\r\nC:\\kvt\\1234560.tmp\r\n2\r\n1\r\n1\r\nT\r\n\r\n";
    // The second number is the payload's last index, not its size: "hi" is two bytes and is
    // announced as 1. The header is plain ASCII here, so its byte count equals its character
    // count.
    EXPECT_EQ(FrameWriter::dataFrame(h, "hi"),
              StartMark + QByteArray::number(header.size()) + "\r\n1\r\n" + header + "hi\r\n\r\nKVTEND");

    const Header ack = FrameWriter::acknowledgementOf(h);
    const QByteArray ackHeader = "2\r\n4711\r\n0\r\n6\r\nC:\\kvt\\1234560.tmp\r\n0\r\n1\r\n1\r\nT\r\n\r\n";
    EXPECT_EQ(FrameWriter::dataFrame(ack, QByteArray(1, '\0')),
              StartMark + QByteArray::number(ackHeader.size()) + "\r\n0\r\n" + ackHeader + QByteArray(1, '\0')
                  + "\r\n\r\nKVTEND");

    // The header length counts characters: a Chinese tag is two bytes a character.
    const Header chinese = textHeader(QStringLiteral("登录"), QStringLiteral("单位"), 1);
    const QByteArray frame = FrameWriter::dataFrame(chinese, "x");
    EXPECT_TRUE(frame.startsWith(StartMark + QByteArray::number(chinese.text().size()) + "\r\n0\r\n"));
    // Four Chinese characters, two in the tag and two in the data line, each count once but take
    // two bytes, hence 4 more.
    EXPECT_EQ(Cp936::encode(chinese.text()).size(), chinese.text().size() + 4);

    // Whatever the header holds, the frame is the header text's characters
    // counted, its bytes in the code page, the payload and the trailer.
    Header negative = textHeader(QStringLiteral("T"), QStringLiteral("x"), 0);
    negative.number = INT32_MIN;
    negative.rating = -32768;
    negative.fileSize = -1;
    Header other = textHeader(QStringLiteral("tag~"), QStringLiteral("€ 价 \U0001F600 é"), 3);
    other.file = QStringLiteral("/home/单位/ǹ.tmp");
    Header latin1 = textHeader(QStringLiteral("caf\u00e9"), QString(), 4096);
    latin1.number = INT32_MAX;
    for (const Header &c : {h, ack, chinese, negative, other, latin1}) {
        for (const QByteArray &payload : {QByteArray(), QByteArray("hi"), QByteArray(4097, 'z')}) {
            // An empty payload must go out as one zero byte, because the size-minus-one number has
            // no way to announce zero bytes.
            const QByteArray body = payload.isEmpty() ? QByteArray(1, '\0') : payload;
            EXPECT_EQ(FrameWriter::dataFrame(c, payload),
                      StartMark + QByteArray::number(c.text().size()) + "\r\n" + QByteArray::number(body.size() - 1)
                          + "\r\n" + Cp936::encode(c.text()) + body + Trailer)
                << qPrintable(c.text());
        }
    }
}

// Every frame kind, split at every offset, parses the same as in one piece.
TEST(Parser, SplitAnywhereParsesAlike)
{
    // Since 7 and 256 share no factor, i * 7 cut to a byte runs through all 256 values, so the
    // payload holds zeros, CR and LF too.
    QByteArray file(4097, '\0');
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i * 7);
    const Header chinese = textHeader(QStringLiteral("登录𠀀"), QStringLiteral("其它"), 3);
    // Part 2 of 3 is a full 4097 bytes, the largest payload. The parser hands it over without
    // having seen part 1: the order of parts is not its concern.
    Header filePart = textHeader(QStringLiteral("F"), QStringLiteral("o"), 8195);
    filePart.label = QStringLiteral("1");
    filePart.partNow = 2;
    const QByteArray stream = FrameWriter::dataFrame(textHeader(QStringLiteral("T"), QString(), 2), "hi")
        + IdlePacket + FrameWriter::dataFrame(FrameWriter::acknowledgementOf(chinese), QByteArray(1, '\0'))
        + FrameWriter::dataFrame(chinese, Cp936::encode(QStringLiteral("中x")))
        + FrameWriter::dataFrame(filePart, file) + IdlePacket;
    bool ok = false;
    const std::vector<Frame> whole = parseAll(stream, {}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(whole.size(), 6u);
    EXPECT_TRUE(whole[1].idle);
    EXPECT_EQ(whole[2].header.messType, 2);
    EXPECT_EQ(whole[3].header.tag, QStringLiteral("登录𠀀"));
    EXPECT_EQ(Cp936::decode(whole[3].payload), QStringLiteral("中x"));
    EXPECT_EQ(whole[4].payload, file);

    // Each offset inside the stream is tried once, so the cut falls within number lines, between
    // CR and LF, inside many-byte characters and inside trailers.
    for (qsizetype cut = 1; cut < stream.size(); ++cut) {
        const std::vector<Frame> parts = parseAll(stream, {cut}, &ok);
        ASSERT_TRUE(ok) << cut;
        ASSERT_EQ(parts.size(), whole.size()) << cut;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].idle, whole[i].idle);
            EXPECT_EQ(parts[i].header.text(), whole[i].header.text());
            EXPECT_EQ(parts[i].payload, whole[i].payload) << cut;
        }
    }
}

// Marks inside a payload are payload: the lengths decide where a frame ends.
TEST(Parser, MarksInsidePayload)
{
    const QByteArray payload = "KVTEND" + StartMark + IdlePacket + "\r\n\r\nKVTEND";
    const QByteArray frame = FrameWriter::dataFrame(textHeader(QStringLiteral("T"), QString(), int(payload.size())), payload);
    const qsizetype payloadEnd = frame.size() - Trailer.size();
    // The cuts fall at the payload's end, inside the trailer copied into the payload, and 22 bytes
    // before the end, which is six bytes into the copied idle packet and so within its start mark.
    for (qsizetype cut : {payloadEnd, payloadEnd - 4, payloadEnd - qsizetype(IdlePacket.size()) - 4}) {
        bool ok = false;
        const std::vector<Frame> frames = parseAll(frame + IdlePacket, {cut}, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].payload, payload);
        EXPECT_TRUE(frames[1].idle);
    }
}

TEST(Parser, MalformedStreamsFail)
{
    bool okGood = false;
    const QByteArray good = FrameWriter::dataFrame(textHeader(QStringLiteral("T"), QString(), 2), "hi");
    // Takes the announced length apart from the header, so that a case can make the two disagree.
    // The "1" announces the two bytes of "hi".
    const auto frameOf = [](qsizetype announced, const QByteArray &header) {
        return StartMark + QByteArray::number(announced) + "\r\n1\r\n" + header + "hi" + Trailer;
    };
    const QByteArray ten = "1\r\n7\r\n0\r\n5\r\nf\r\n2\r\n1\r\n1\r\nT\r\n\r\n";
    const QByteArray nine = "1\r\n7\r\n0\r\n5\r\nf\r\n2\r\n1\r\n1\r\nT\r\n";
    const QByteArray badNumber = "1\r\n7x\r\n0\r\n5\r\nf\r\n2\r\n1\r\n1\r\nT\r\n\r\n";
    // The control: the same builder with a correct length gives one frame, so the failures below
    // come from what each case changes.
    ASSERT_TRUE(parseAll(frameOf(ten.size(), ten), {}, &okGood).size() == 1 && okGood);
    // Several streams stop right after the faulty line. An unfinished stream alone does not make
    // feed() return false, so these must fail on that line itself. The limits are passed by one:
    // 4097 announces 4098 payload bytes, and 65537 is 64 * 1024 + 1. With nine lines the length is
    // right and only the line count is wrong.
    const struct { const char *what; QByteArray bytes; } cases[] = {
        {"garbage first", "x" + good},
        {"garbage between frames", good + "\r\n" + good},
        {"letter in length", StartMark + "1a\r\n0\r\n"},
        {"blank in length", StartMark + " 12\r\n0\r\n"},
        {"CR without LF", StartMark + "12\r0\r\n"},
        {"empty number", StartMark + "\r\n0\r\n"},
        {"payload above 4097", StartMark + "40\r\n4097\r\n"},
        {"header above 64 KiB", StartMark + "65537\r\n0\r\n"},
        {"bad idle packet", StartMark + "0\r\n0\r\n1\r\n"},
        {"idle with upper bound", StartMark + "0\r\n5\r\n"},
        {"wrong trailer", good.left(good.size() - 1) + "X"},
        {"header length one short", frameOf(ten.size() - 1, ten)},
        {"header length one long", frameOf(ten.size() + 1, ten)},
        {"nine header lines", frameOf(nine.size(), nine)},
        {"bad number in the header", frameOf(badNumber.size(), badNumber)},
    };
    for (const auto &c : cases) {
        bool ok = true;
        parseAll(c.bytes, {}, &ok);
        EXPECT_FALSE(ok) << c.what;
    }
    // A long header of many-byte characters is refused before it is held.
    FrameParser parser;
    // 60000 characters pass the check on the announced length, but at two bytes each they would
    // need 120000 bytes, so the refusal has to come from counting bytes while the header arrives.
    const QByteArray big = StartMark + "60000\r\n0\r\n" + QByteArray(70000, '\xB0');
    EXPECT_FALSE(parser.feed(big));
    // MaxFrameBytes is 69665, less than the 70000 header bytes fed in one call, so a parser that
    // stored the chunk before checking it would exceed the bound.
    EXPECT_LE(parser.bufferedBytes(), MaxFrameBytes);
}
