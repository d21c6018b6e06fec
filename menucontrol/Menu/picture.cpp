/*
 * Holds bitmaps and icons as QImages, converts them to and from a compact byte layout, and loads
 * them from image and cursor files. The factory functions settle the pixel format, so a bitmap is
 * opaque and an icon's pixels are either fully clear or fully opaque. The byte writer and reader
 * share the same length and stride helpers and must stay in step with each other. Turning a bitmap
 * into an icon is a write followed by a read, with the transparent colour becoming a mask on the
 * way. Animated cursors are walked chunk by chunk and each frame is decoded as an icon file.
 */
#include "picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <cmath>

namespace TMenuEx {

namespace {

int himetricOf(int pixels) { return int(std::lround(pixels * 2540.0 / 96.0)); }

// Distance between the starts of two rows: 5 pixels take 15 bytes and are padded to 16. The block
// is sized by colourRowBytes, 18 a row here, so unused bytes follow the last row.
int colourStride(int w) { return ((w * 3) + 3) / 4 * 4; }
int maskStride(int w) { return (w + 31) / 32 * 4; }
qint64 colourRowBytes(int w) { return 3LL * w + 3; }
// Sizes the mask block, while maskStride places the rows. For 32 pixels, 39 / 8 = 4.875 rounds to
// 5 and gives 8 bytes a row, though the stride is 4. At 29 pixels, 4.5 rounds to 4 and both give
// 4.
qint64 maskRowBytes(int w)
{
    const double b = std::nearbyint((w + 7) / 8.0); // halves to even
    return (qint64(b) + 3) / 4 * 4;
}

QRgb colourNumberToRgb(qint64 number)
{
    const quint32 v = quint32(number);
    return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

int himetricToPixels(int himetric) { return int(std::lround(himetric / 26.45)); }

Picture Picture::bitmap(const QImage &image)
{
    Picture p;
    if (!image.isNull()) {
        p.m_type = Bitmap;
        p.m_image = image.convertToFormat(QImage::Format_RGB32);
    }
    return p;
}

Picture Picture::icon(const QImage &image)
{
    Picture p;
    if (!image.isNull()) {
        p.m_type = Icon;
        QImage img = image.convertToFormat(QImage::Format_ARGB32);
        // An icon's mask is one bit a pixel.
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            // A pixel with alpha 127 is cleared to zero, colour included; one with alpha 128
            // becomes fully opaque.
            for (int x = 0; x < img.width(); ++x)
                line[x] = qAlpha(line[x]) < 128 ? qRgba(0, 0, 0, 0) : (line[x] | 0xFF000000u);
        }
        p.m_image = img;
    }
    return p;
}

quint32 Picture::Handle() const
{
    if (m_type == None || m_image.isNull())
        return 0;
    // The low bit is forced on because isNull() takes 0 as empty, and the cut-down cache key could
    // be 0.
    return quint32(m_image.cacheKey()) | 1u;
}

int Picture::Width() const { return isNull() ? 0 : himetricOf(m_image.width()); }
int Picture::Height() const { return isNull() ? 0 : himetricOf(m_image.height()); }
int Picture::pixelWidth() const { return himetricToPixels(Width()); }
int Picture::pixelHeight() const { return himetricToPixels(Height()); }

Picture Picture::iconCopy(int w, int h) const
{
    if (isNull() || w <= 0 || h <= 0)
        return Picture();
    // Fast scaling picks existing pixels, so no blended edge colours or half-transparent pixels
    // arise.
    const QImage img = m_image.size() == QSize(w, h)
        ? m_image
        : m_image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return m_type == Icon ? icon(img) : icon(img.convertToFormat(QImage::Format_ARGB32));
}

QByteArray Picture::toPng() const
{
    if (isNull())
        return QByteArray();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    m_image.save(&buf, "PNG");
    return out;
}

Picture Picture::fromPng(const QByteArray &png)
{
    if (png.isEmpty())
        return Picture();
    QImage img;
    if (!img.loadFromData(png, "PNG"))
        return Picture();
    // Icons are saved with an alpha channel and bitmaps without one, so the channel restores the
    // type.
    return img.hasAlphaChannel() ? icon(img) : bitmap(img);
}

namespace PictureBytes {

qint64 length(int kind, int w, int h)
{
    if (kind == 0)
        return HeaderSize;
    // Computed in 64 bits because read() passes sizes of up to 65535 each way straight from the
    // buffer, and their product would overflow an int.
    const qint64 colour = colourRowBytes(w) * h;
    return HeaderSize + colour + (kind == 3 ? maskRowBytes(w) * h : colour);
}

int write(const Picture &picture, QByteArray &buffer, int offset, qint64 transparent)
{
    const bool isIcon = !picture.isNull() && picture.type() == Picture::Icon;
    const QImage img = picture.isNull() ? QImage() : picture.image();
    const int w = img.width(), h = img.height();
    const int kind = isIcon ? 3 : 1;
    const qint64 total = length(kind, w, h);
    if (buffer.size() < offset + total)
        buffer.resize(offset + total);
    // The pointer is taken after the resize, which may move the data. The block is zeroed because
    // the row padding and the unused tail are never written later.
    char *out = buffer.data() + offset;
    std::fill(out, out + total, 0);
    out[0] = char(kind);
    qToLittleEndian<quint16>(quint16(w), out + 1);
    qToLittleEndian<quint16>(quint16(h), out + 3);
    if (w == 0 || h == 0)
        return int(total);

    auto *colour = reinterpret_cast<uchar *>(out + HeaderSize);
    // The mask starts after the full colour block, not after its last row, so this offset needs
    // colourRowBytes and not the stride.
    auto *mask = colour + colourRowBytes(w) * h;
    const int cs = colourStride(w);
    for (int row = 0; row < h; ++row) {
        // Rows are stored bottom first: row 0 of the block is line h - 1 of the image.
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(h - 1 - row));
        uchar *dst = colour + qint64(row) * cs;
        for (int x = 0; x < w; ++x) {
            const bool clear = isIcon && qAlpha(line[x]) < 128;
            dst[3 * x] = clear ? 0 : uchar(qBlue(line[x]));
            dst[3 * x + 1] = clear ? 0 : uchar(qGreen(line[x]));
            dst[3 * x + 2] = clear ? 0 : uchar(qRed(line[x]));
        }
    }

    if (isIcon) {
        const int ms = maskStride(w);
        for (int row = 0; row < h; ++row) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(h - 1 - row));
            uchar *dst = mask + qint64(row) * ms;
            for (int x = 0; x < w; ++x)
                if (qAlpha(line[x]) < 128)
                    dst[x / 8] |= uchar(0x80 >> (x % 8));
        }
        return int(total);
    }

    // A bitmap: the transparent colour's pixels become black in the colour
    // block and 255 in the mask block.
    QRgb t;
    // The block begins with the bottom-left pixel, stored as blue, green, red. Its colour is
    // copied before the loop below, which turns that very pixel black.
    if (quint64(quint32(transparent)) > 0xFFFFFFu || transparent < 0)
        t = qRgb(colour[2], colour[1], colour[0]);
    else
        t = colourNumberToRgb(transparent);
    for (int row = 0; row < h; ++row) {
        uchar *c = colour + qint64(row) * cs;
        uchar *m = mask + qint64(row) * cs;
        for (int x = 0; x < w; ++x) {
            if (qRgb(c[3 * x + 2], c[3 * x + 1], c[3 * x]) == t) {
                c[3 * x] = c[3 * x + 1] = c[3 * x + 2] = 0;
                m[3 * x] = m[3 * x + 1] = m[3 * x + 2] = 255;
            }
        }
    }
    return int(total);
}

int read(const QByteArray &buffer, int offset, Picture *picture)
{
    *picture = Picture();
    // The header must fit before its size fields are read. The result is already null here, so
    // each failing return leaves no old picture behind.
    if (offset < 0 || qint64(offset) + HeaderSize > buffer.size())
        return -1;
    const auto *in = reinterpret_cast<const uchar *>(buffer.constData() + offset);
    const int kind = in[0];
    const int w = qFromLittleEndian<quint16>(in + 1);
    const int h = qFromLittleEndian<quint16>(in + 3);
    if (kind != 0 && kind != 1 && kind != 3)
        return -1;
    // The whole picture is checked against the buffer before any pixel is read, which also keeps
    // the total within the buffer's size.
    const qint64 total = length(kind, w, h);
    if (qint64(offset) + total > buffer.size())
        return -1;
    if (kind == 0 || w == 0 || h == 0)
        return int(total);

    const uchar *colour = in + HeaderSize;
    const uchar *mask = colour + colourRowBytes(w) * h;
    const int cs = colourStride(w), ms = maskStride(w);
    QImage img(w, h, QImage::Format_ARGB32);
    for (int row = 0; row < h; ++row) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(h - 1 - row));
        const uchar *c = colour + qint64(row) * cs;
        for (int x = 0; x < w; ++x) {
            bool clear;
            if (kind == 3) {
                clear = mask[qint64(row) * ms + x / 8] & (0x80 >> (x % 8));
            } else {
                const uchar *m = mask + qint64(row) * cs + 3 * x;
                // White sums to 765, so the limit lies at half of that; the writer itself stores
                // only 0 or 255.
                clear = int(m[0]) + m[1] + m[2] > 382; // nearer to white than to black
            }
            line[x] = clear ? qRgba(0, 0, 0, 0) : qRgb(c[3 * x + 2], c[3 * x + 1], c[3 * x]);
        }
    }
    *picture = Picture::icon(img);
    return int(total);
}

// A null bitmap is written as 0 x 0 and comes back null. A picture that is already an icon goes
// through as kind 3 and ignores the transparent colour.
Picture bitmapToIcon(const Picture &bitmap, qint64 transparent)
{
    QByteArray bytes;
    write(bitmap, bytes, 0, transparent);
    Picture out;
    read(bytes, 0, &out);
    return out;
}

} // namespace PictureBytes

namespace PictureFiles {

namespace {

QImage readImage(QIODevice *device, const QByteArray &format)
{
    QImageReader reader(device, format);
    return reader.read();
}

} // namespace

Picture load(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ico") || suffix == QLatin1String("cur"))
        return loadCursor(path);
    if (suffix == QLatin1String("ani"))
        return loadCursor(path);
    QImage img(path);
    return Picture::bitmap(img);
}

Picture loadCursor(const QString &path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("ani"), Qt::CaseInsensitive) == 0) {
        const QList<QImage> frames = aniFrames(path);
        return frames.isEmpty() ? Picture() : Picture::icon(frames.first());
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Picture();
    // The format is given by name, so the decoder doesn't depend on the file's suffix. A failed
    // read gives a null image, which Picture::icon turns into a null picture.
    const QImage img = readImage(&f, "ico");
    return Picture::icon(img);
}

QList<QImage> aniFrames(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return aniFramesFromBytes(f.readAll());
}

QList<QImage> aniFramesFromBytes(const QByteArray &bytes)
{
    QList<QImage> frames;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "ACON")
        return frames;
    // Walks the chunks of [from, to) and calls visit(id, payload offset, size).
    auto walk = [&bytes](qint64 from, qint64 to, const auto &visit) {
        qint64 at = from;
        while (at + 8 <= to) {
            const QByteArray id = bytes.mid(at, 4);
            const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
            const qint64 payload = at + 8;
            // A chunk that claims more than its parent holds ends the walk; frames found before it
            // are kept.
            if (payload + qint64(size) > to)
                break;
            visit(id, payload, qint64(size));
            // Chunks start at even offsets, so a payload of 5 bytes is followed by one padding
            // byte.
            at = payload + size + (size & 1);
        }
    };
    // The declared size doesn't count the first 8 bytes. The smaller of it and the real size wins,
    // so a cut-off file isn't read past its end.
    const qint64 end = qMin<qint64>(bytes.size(), 8 + qint64(qFromLittleEndian<quint32>(bytes.constData() + 4)));
    walk(12, end, [&](const QByteArray &id, qint64 payload, qint64 size) {
        if (id != "LIST" || size < 4 || bytes.mid(payload, 4) != "fram")
            return;
        // The first 4 payload bytes are the list's type, so its chunks start after them.
        walk(payload + 4, payload + size, [&](const QByteArray &sub, qint64 p, qint64 s) {
            if (sub != "icon")
                return;
            QByteArray one = bytes.mid(p, s);
            QBuffer buf(&one);
            buf.open(QIODevice::ReadOnly);
            const QImage img = readImage(&buf, "ico");
            if (!img.isNull())
                frames.append(img);
        });
    });
    return frames;
}

} // namespace PictureFiles

} // namespace TMenuEx
