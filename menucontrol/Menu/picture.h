#pragma once
// Pictures of the menu control and their byte layout.
//
// A Picture is a bitmap or an icon (an image whose transparent pixels come
// from a mask). Sizes are kept in HIMETRIC units, as picture objects report
// them; pixel sizes are those divided by 26.45 and rounded.
//
// Picture bytes, all numbers little-endian, W and H the size in pixels:
//   0  1      kind: 0 none, 1 bitmap with a byte mask, 3 icon with a bit mask
//   1  2      W
//   3  2      H
//   5  S * H  colour block, S = 3W + 3: the 24-bit rows (blue, green, red),
//             bottom row first, each padded to a multiple of 4 bytes, written
//             one after the other from the start; the rest is zero
//   ...       mask block. Kind 3: M * H bytes, M = ((B + 3) \ 4) * 4 with
//             B = (W + 7) / 8 rounded half to even, holding the 1-bit rows
//             (1 = transparent) the same way. Kind 1: S * H bytes laid out
//             like the colour block, 255 where the pixel is transparent.
// Nothing here needs a window: the codec works on QImage.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace TMenuEx {

class Picture
{
public:
    enum Type { None = 0, Bitmap = 1, Icon = 3 };

    Picture() = default;
    static Picture bitmap(const QImage &image);
    // An icon: pixels with an alpha below 128 are transparent.
    static Picture icon(const QImage &image);

    Type type() const { return m_type; }
    const QImage &image() const { return m_image; }
    // Non-zero while the picture holds an image.
    quint32 Handle() const;
    bool isNull() const { return Handle() == 0; }

    // Size in HIMETRIC units (hundredths of a millimetre at 96 dots an inch).
    int Width() const;
    int Height() const;
    // Size in pixels as the control computes it: HIMETRIC / 26.45, rounded.
    int pixelWidth() const;
    int pixelHeight() const;

    // The picture as an icon of w x h pixels (a copy of the image scaled
    // to that size); a null picture stays null.
    Picture iconCopy(int w, int h) const;

    // PNG bytes of the image, and back (a bitmap); empty or damaged bytes
    // give a null picture.
    QByteArray toPng() const;
    static Picture fromPng(const QByteArray &png);

    bool operator==(const Picture &o) const { return m_type == o.m_type && m_image == o.m_image; }

private:
    Type m_type = None;
    QImage m_image;
};

// HIMETRIC units to pixels, as the control rounds them.
int himetricToPixels(int himetric);

namespace PictureBytes {

constexpr int HeaderSize = 5;
// The number of bytes one picture of this kind and size takes.
qint64 length(int kind, int w, int h);

// Writes the picture at `offset` of `buffer`, growing it as needed, and
// returns the number of bytes written. A bitmap is written as kind 1 with
// `transparent` as its transparent colour (a colour number; above 0xFFFFFF
// takes the bottom-left pixel's colour); an icon as kind 3; a missing picture
// as kind 1 of 0 x 0 (five bytes).
int write(const Picture &picture, QByteArray &buffer, int offset, qint64 transparent = -1);

// Reads one picture at `offset`. Returns the number of bytes it takes, or -1
// when the bytes are damaged: an unknown kind or a picture that runs past
// the end. Kinds 1 and 3 give an icon; kind 0 and an empty size give a null
// picture.
int read(const QByteArray &buffer, int offset, Picture *picture);

// A bitmap turned into an icon: written as kind 1 with the transparent
// colour and read back.
Picture bitmapToIcon(const Picture &bitmap, qint64 transparent = -1);

} // namespace PictureBytes

namespace PictureFiles {

// Loads a picture file: .ico and .cur as icons, other images as bitmaps; a
// file that cannot be read gives a null picture.
Picture load(const QString &path);
// Cursor files (.cur, .ani): the first image as an icon.
Picture loadCursor(const QString &path);
// Every frame of an animated cursor, in the order of its "fram" list.
QList<QImage> aniFrames(const QString &path);
QList<QImage> aniFramesFromBytes(const QByteArray &bytes);

} // namespace PictureFiles

} // namespace TMenuEx
