// The fuzz entry of what a peer sends a unit: its first byte chooses one of
// three targets, the rest is their input.
//
//   0  the frame parser: the bytes fed whole and in chunks that the next byte
//      chooses; it must never hold more than one frame and must parse the
//      stream alike however it is cut.
//   1  the login exchange: the bytes are a script of two sides of one link
//      (or of several links one after the other) passing messages as bytes
//      on the wire, with messages delivered, dropped, replayed from earlier
//      links, altered or made up. A side takes an answer or a closing
//      message only as the other side of the same link sent it; a request
//      only as some caller sent it (a replayed request is answered, but its
//      exchange can never close: 130 and 150 are done only on a request of
//      the same link; 170 exchanges identities only and is done with its
//      answer).
//   2  the record text: decoded as it arrives, split into fields and pairs,
//      each value converted for a column type (by its place); joining the
//      pairs gives the text back, and a converted value is written and read
//      back the same.
//
// Any broken rule aborts.

#include "network/KVTnetShipping/framecodec.h"
#include "network/PlumeClientNet/loginexchange.h"
#include "network/PlumeClientNet/recordtext.h"

#include <cstdlib>
#include <deque>
#include <vector>

namespace {

void check(bool rule)
{
    if (!rule)
        std::abort();
}

// --- frames ---------------------------------------------------------------------

struct Outcome
{
    std::vector<QByteArray> frames; // header text and payload of each frame
    bool ok = true;
};

Outcome parse(const std::uint8_t *data, std::size_t size, std::size_t chunk)
{
    Outcome out;
    ShipFrame::FrameParser parser([&out](const ShipFrame::Frame &f) {
        out.frames.push_back(f.idle ? QByteArray("idle") : f.header.text().toUtf8() + '|' + f.payload);
    });
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min(chunk, size - at);
        out.ok = parser.feed(data + at, n);
        at += n;
        check(parser.bufferedBytes() <= ShipFrame::MaxFrameBytes);
        // The chunk size changes as the stream goes on.
        chunk = chunk * 5 % 251 + 1;
    }
    return out;
}

void frames(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    const Outcome whole = parse(data + 1, size - 1, size);
    const Outcome cut = parse(data + 1, size - 1, std::size_t(data[0]) + 1);
    check(whole.ok == cut.ok && whole.frames == cut.frames);
}

// --- the login exchange -------------------------------------------------------------

const QString Secret = QStringLiteral("units-secret");

// A message as it travels: its three texts as bytes, and where it came from.
struct Wire
{
    QByteArray code, data, other;
    int link = 0;         // the link it was sent on
    bool fromCaller = false;
    LoginExchange::Message sent; // as its sender made it
};

struct Script
{
    const std::uint8_t *p, *end;
    int next(int n) { return p < end ? int(*p++ % std::uint8_t(n)) : 0; }
    QByteArray bytes()
    {
        const int n = next(24);
        QByteArray b;
        for (int i = 0; i < n && p < end; ++i)
            b += char(*p++);
        return b;
    }
};

Wire onWire(const LoginExchange::Message &m, int link, bool fromCaller)
{
    return {Cp936::encode(m.code), Cp936::encode(m.data), Cp936::encode(m.other), link, fromCaller, m};
}

void login(const std::uint8_t *data, std::size_t size)
{
    static const QString requests[] = {QStringLiteral("130"), QStringLiteral("150"), QStringLiteral("170")};
    static const QString codes[] = {QStringLiteral("130"), QStringLiteral("140"), QStringLiteral("131"),
                                    QStringLiteral("150"), QStringLiteral("160"), QStringLiteral("151"),
                                    QStringLiteral("170"), QStringLiteral("180"), QStringLiteral("999")};
    Script s{data, data + size};
    int link = 0;
    LoginExchange caller(Secret), answerer(Secret);
    std::deque<Wire> toAnswerer, toCaller;
    std::vector<Wire> seen;
    bool requestOfThisLink = false; // the request the answerer took

    // A side takes a message: only one that the other side of this link sent
    // and that arrives as it was sent may be taken.
    auto deliver = [&](LoginExchange &side, Wire w, bool isCaller) {
        const QString code = Cp936::decode(w.code), text = Cp936::decode(w.data), other = Cp936::decode(w.other);
        const auto sentAs = [&](const Wire &x) {
            return x.fromCaller != isCaller && code == x.sent.code && text == x.sent.data && other == x.sent.other;
        };
        const bool genuine = w.link == link && sentAs(w);
        bool replayed = false;
        for (const Wire &x : seen)
            replayed = replayed || sentAs(x);
        LoginExchange::Result r = LoginExchange::Result::Unexpected;
        if (LoginExchange::isRequest(code) && !isCaller)
            r = side.takeRequest(code, text, other);
        else if (LoginExchange::isAnswer(code) && isCaller)
            r = side.takeAnswer(code, text, other);
        else if (LoginExchange::isClosing(code) && !isCaller)
            r = side.takeClosing(code, text, other);
        if (r != LoginExchange::Result::Taken)
            return;
        if (LoginExchange::isRequest(code)) {
            check(genuine || replayed);
            requestOfThisLink = genuine;
        } else {
            check(genuine);
        }
        // What the side sends next.
        std::optional<LoginExchange::Message> m = isCaller ? side.closing(QStringLiteral("A")) : side.answer(QStringLiteral("B~b"));
        if (m) {
            const Wire out = onWire(*m, link, isCaller);
            (isCaller ? toAnswerer : toCaller).push_back(out);
            seen.push_back(out);
        }
        if (!isCaller && side.done() && side.requestCode() != QLatin1String("170"))
            check(requestOfThisLink);
    };

    for (int steps = 0; s.p < s.end && steps < 32; ++steps) {
        std::deque<Wire> &box = s.next(2) ? toAnswerer : toCaller;
        switch (s.next(8)) {
        case 0: // the caller asks
            if (const auto m = caller.request(requests[s.next(3)], QStringLiteral("N~U~A~2~n"))) {
                toAnswerer.push_back(onWire(*m, link, true));
                seen.push_back(toAnswerer.back());
            }
            break;
        case 1: // a message arrives
            if (!box.empty()) {
                const Wire w = box.front();
                box.pop_front();
                deliver(&box == &toAnswerer ? answerer : caller, w, &box == &toCaller);
            }
            break;
        case 2: // one sent earlier comes again, on this link or from an earlier one
            if (!seen.empty())
                box.push_back(seen[std::size_t(s.next(int(qMin<std::size_t>(seen.size(), 200))))]);
            break;
        case 3: // a byte of a message is altered on the way
            if (!box.empty()) {
                Wire &w = box.front();
                QByteArray &field = s.next(3) == 0 ? w.code : (s.next(2) ? w.data : w.other);
                if (!field.isEmpty())
                    field[s.next(int(field.size()))] ^= char(1 + s.next(255));
            }
            break;
        case 4: // a message made up
        {
            Wire w;
            w.code = Cp936::encode(codes[s.next(9)]);
            w.data = s.bytes();
            w.other = s.bytes();
            w.link = -1;
            box.push_back(w);
            break;
        }
        case 5: // a message lost
            if (!box.empty())
                box.pop_front();
            break;
        case 6: // the link drops: the next one starts afresh
            ++link;
            caller = LoginExchange(Secret);
            answerer = LoginExchange(Secret);
            requestOfThisLink = false;
            toAnswerer.clear();
            toCaller.clear();
            break;
        default: // both sides done agree on the exchange
            if (caller.done() && answerer.done())
                check(caller.requestCode() == answerer.requestCode());
            break;
        }
        // A side that refused takes nothing more.
        for (const LoginExchange *x : {&caller, &answerer})
            check(x->stage() != LoginExchange::Stage::Refused || !x->done());
    }
}

// --- the record text ------------------------------------------------------------------

void records(const std::uint8_t *data, std::size_t size)
{
    const QString text = Cp936::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList f = RecordText::fields(text);
    check(text.isEmpty() == f.isEmpty());
    for (int n = 0; n <= qMin<int>(int(f.size()), 4); ++n)
        check(RecordText::after(text, n) == (n < f.size() ? f.mid(n).join(QLatin1Char('~')) : QString()));
    const RecordText::Pairs pairs = RecordText::parse(text);
    if (!text.isEmpty())
        check(RecordText::join(pairs) == (f.size() % 2 ? text + QLatin1Char('~') : text));
    static const Schema::ColumnType types[] = {
        Schema::ColumnType::Text,   Schema::ColumnType::LongText, Schema::ColumnType::SmallInt,
        Schema::ColumnType::Integer, Schema::ColumnType::Byte,    Schema::ColumnType::Single,
        Schema::ColumnType::Double, Schema::ColumnType::Currency, Schema::ColumnType::Boolean,
        Schema::ColumnType::Date,   Schema::ColumnType::DateTime,
    };
    // Each pair's value for a column of the type its place gives.
    for (qsizetype i = 0; i < qMin<qsizetype>(pairs.size(), 64); ++i) {
        const Schema::ColumnType type = types[std::size_t(i) % std::size(types)];
        Variant v;
        if (RecordText::convert(pairs.at(i).second, type, &v) && type != Schema::ColumnType::Text
            && type != Schema::ColumnType::LongText && !v.isNull()) {
            // What was taken is written back in the one form and read back
            // the same.
            Variant again;
            check(RecordText::convert(RecordText::valueText(v, type), type, &again));
            check(RecordText::valueText(again, type) == RecordText::valueText(v, type));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0:
        frames(data + 1, size - 1);
        break;
    case 1:
        login(data + 1, size - 1);
        break;
    default:
        records(data + 1, size - 1);
        break;
    }
    return 0;
}
