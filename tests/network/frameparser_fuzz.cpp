// The frame parser's fuzz entry: any bytes, fed whole and in chunks that the
// input's first byte chooses. It must never crash, never hold more than one
// frame, and parse the stream alike however it is cut.

#include "network/KVTnetShipping/framecodec.h"

#include <cstdlib>
#include <vector>

namespace {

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
        if (parser.bufferedBytes() > ShipFrame::MaxFrameBytes)
            std::abort();
        // The chunk size changes as the stream goes on.
        chunk = chunk * 5 % 251 + 1;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Outcome whole = parse(data + 1, size - 1, size);
    const Outcome cut = parse(data + 1, size - 1, std::size_t(data[0]) + 1);
    if (whole.ok != cut.ok || whole.frames != cut.frames)
        std::abort();
    return 0;
}
