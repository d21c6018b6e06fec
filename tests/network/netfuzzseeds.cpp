#include "netfuzzseeds.h"

#include "rawpeer.h"

#include "network/KVTnetShipping/framecodec.h"

namespace NetFuzz {

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> out;
    int n = 0;
    for (const QByteArray &stream : RawFrames::sampleStreams())
        out.push_back(QByteArray(1, '\0') + char(++n * 13) + stream); // then the chunk size
    // The three logins played through: the caller asks, the answerer answers,
    // the caller closes, the answerer takes it; then both are looked at. Each
    // step is a mailbox byte, an operation byte and its own bytes.
    for (char request = 0; request < 3; ++request) {
        const char script[] = {0, 0, request, 1, 1, 0, 1, 1, 1, 0, 7};
        out.push_back(QByteArray(1, '\1') + QByteArray(script, sizeof script));
    }
    // A login, a new link, and the old request replayed there.
    const char replay[] = {0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 6, 1, 2, 0, 1, 1, 0, 1, 0, 7};
    out.push_back(QByteArray(1, '\1') + QByteArray(replay, sizeof replay));
    for (const QString &text : {QStringLiteral("MyID~k1~HpMc~阿司匹林~sl~12.5~djrq~2024-01-05 10:00:00~bz~True"),
                                QStringLiteral("myid~M1~djid~D1~hpdj~-0.005~rq~2024-02-29~n~~x"),
                                QStringLiteral("Head~问候ǹḿ⿰~Heart~你好～~Tag~1")})
        out.push_back(QByteArray(1, '\2') + Cp936::encode(text));
    return out;
}

} // namespace NetFuzz
