#pragma once
// The control's pictures: an Images collection of Image objects, named by
// menu items through their Image and HotImage (a position or a key).
// Bitmaps added become icons whose transparent colour is the given one (or
// the bottom-left pixel's).

#include "keyedlist.h"
#include "picture.h"

#include "platform/variant.h"

#include <QObject>

namespace TMenuEx {

class Image : public QObject
{
    Q_OBJECT
public:
    explicit Image(QObject *parent = nullptr);

    Variant Tag() const { return m_tag; }
    void setTag(const Variant &v) { m_tag = v; }
    // Draws the picture on the device context at (x, y), W x H (0 or less:
    // its own size), in a DrawStyle; Color < 0 for none.
    void Draw(qint32 hDC, int x = 0, int y = 0, int W = 0, int H = 0, int Style = 0, qint64 Color = 0) const;
    int Index() const { return m_index; }
    void setIndex(int v) { m_index = v; }
    QString Key() const { return m_key; }
    void setKey(const QString &v) { m_key = v; }
    Picture picture() const { return m_picture; }
    void setPicture(const Picture &p) { m_picture = p; }
    // Size in pixels.
    int Width() const { return m_picture.pixelWidth(); }
    int Height() const { return m_picture.pixelHeight(); }
    // A copy as an icon of W x H (0: its own size); null without picture.
    Picture Icon(int W = 0, int H = 0) const;

private:
    Variant m_tag;
    int m_index = 0;
    QString m_key;
    Picture m_picture;
};

class Images : public QObject
{
    Q_OBJECT
public:
    explicit Images(QObject *parent = nullptr);

    int HeightMin() const;
    int WidthMin() const;
    int HeightMax() const;
    int WidthMax() const;
    // Adds a picture before position nIndex (1 to Count), otherwise at the
    // end. Numeric keys and duplicate keys are refused with a message box
    // titled "工具箱"; other failures give nullptr.
    Image *Add(const Variant &nIndex = 0, const QString &Key = QString(), const Picture &Picture = {},
               qint64 BackColor = -1);
    void Clear();
    // Position 1 to Count (nullptr outside), or a key (unknown: MenuError).
    Image *Item(const Variant &nIndex) const;
    int Count() const { return m_items.count(); }
    // By position or key; a bad one throws MenuError.
    void Remove(const Variant &nIndex);
    QList<Image *> NewEnum() const { return m_items.items(); }

    // The image a menu item names (hashed, nothing for none or unknown).
    Image *find(const Variant &nIndex) const;

private:
    void reindex();
    int extreme(int (Image::*size)() const, bool smallest) const;
    KeyedList<Image> m_items;
};

} // namespace TMenuEx
