/*
 * Keeps an ordered set of pictures that can be drawn, measured or copied as icons. Add refuses bad
 * input, turns a bitmap into an icon and puts a new Image into the keyed list; Add and Remove both
 * renumber afterwards, so each Image's index matches its position, counted from 1. Numeric
 * arguments, numeric text included, are read as positions and other text as keys.
 */
#include "images.h"

#include "renderer.h"

#include "platform/messagebox.h"
#include "platform/vbhelpers.h"

#include <QApplication>
#include <QPainter>
#include <cmath>

namespace TMenuEx {

namespace {

const QString Title = QStringLiteral("工具箱");

bool isNumeric(const Variant &v) { return v.isNumeric() || (v.isText() && vb::IsNumeric(v.toText())); }

} // namespace

Image::Image(QObject *parent) : QObject(parent) {}

void Image::Draw(qint32 hDC, int x, int y, int W, int H, int Style, qint64 Color) const
{
    QPainter *p = DeviceContexts::painterOf(hDC);
    if (!p || m_picture.isNull())
        return;
    if (W <= 0)
        W = Width();
    if (H <= 0)
        H = Height();
    Draw::imageStyle(*p, m_picture.iconCopy(W, H), QRect(x, y, W, H), Style, Color, QApplication::palette());
}

Picture Image::Icon(int W, int H) const
{
    if (m_picture.isNull())
        return Picture();
    return m_picture.iconCopy(W > 0 ? W : Width(), H > 0 ? H : Height());
}

Images::Images(QObject *parent) : QObject(parent) {}

// An empty collection gives 0 either way, since no first image is read.
int Images::extreme(int (Image::*size)() const, bool smallest) const
{
    const auto &items = m_items.items();
    // The smallest starts from the first image, the largest from 0.
    int v = smallest && !items.isEmpty() ? (items.first()->*size)() : 0;
    for (const Image *i : items)
        v = smallest ? qMin(v, (i->*size)()) : qMax(v, (i->*size)());
    return v;
}

int Images::HeightMin() const { return extreme(&Image::Height, true); }
int Images::WidthMin() const { return extreme(&Image::Width, true); }
int Images::HeightMax() const { return extreme(&Image::Height, false); }
int Images::WidthMax() const { return extreme(&Image::Width, false); }

void Images::reindex()
{
    int n = 0;
    for (Image *i : m_items.items())
        i->setIndex(++n);
}

Image *Images::Add(const Variant &nIndex, const QString &Key, const Picture &Picture, qint64 BackColor)
{
    if (Picture.isNull())
        return nullptr;
    // Look-ups read numeric text as a position, so such a key could not be found again.
    if (vb::IsNumeric(Key)) {
        MsgBox(QStringLiteral("无效的关键字！"), MsgStyle::Critical, Title);
        return nullptr;
    }
    // insert would throw on a duplicate; checking first gives a message instead, before an Image
    // exists.
    if (!Key.isEmpty() && m_items.contains(Key)) {
        MsgBox(QStringLiteral("集合中的关键字不唯一！"), MsgStyle::Critical, Title);
        return nullptr;
    }
    // The type is qualified because the parameter Picture hides its name.
    const TMenuEx::Picture pic =
        Picture.type() == Picture::Bitmap ? PictureBytes::bitmapToIcon(Picture, BackColor) : Picture;
    if (pic.isNull())
        return nullptr;
    auto *image = new Image(this);
    image->setPicture(pic);
    image->setKey(Key);
    const int at = isNumeric(nIndex) ? int(std::lround(nIndex.toNumber())) : 0;
    // With one image present, 7 becomes 0 and appends, while 1 inserts in front.
    m_items.insert(image, Key, !m_items.isEmpty() && at >= 1 && at <= Count() ? at : 0);
    reindex();
    return image;
}

void Images::Clear()
{
    for (Image *i : m_items.items())
        i->deleteLater();
    m_items.clear();
}

Image *Images::find(const Variant &nIndex) const
{
    if (nIndex.isEmptyOrNull())
        return nullptr;
    if (isNumeric(nIndex)) {
        const double v = nIndex.toNumber();
        // A fraction names no position: 2.5 gives nullptr here, while Add and Remove round it to
        // 3.
        return v == std::floor(v) ? m_items.at(int(v)) : nullptr;
    }
    return m_items.find(nIndex.toText());
}

Image *Images::Item(const Variant &nIndex) const
{
    if (isNumeric(nIndex))
        return find(nIndex);
    Image *i = m_items.find(nIndex.toText());
    if (!i)
        throw CollectionError::invalidArgument();
    return i;
}

void Images::Remove(const Variant &nIndex)
{
    // Both calls throw before changing the list, so removed is not null below.
    Image *removed = isNumeric(nIndex) ? m_items.removeAt(int(std::lround(nIndex.toNumber())))
                                       : m_items.removeKey(nIndex.toText());
    removed->deleteLater();
    reindex();
}

} // namespace TMenuEx
