/*
 * Measures and paints menus with QPainter: the panel with its side band, and the single items with
 * picture, text, shortcut, check mark and highlight. MenuLook::setFonts prepares the fonts and
 * metrics that measuring and painting share, so it comes before both. Render::measureItem gives an
 * item's size, Render::menuPanel paints the background and band, and Render::item then paints one
 * row, moved clear of the band. The Render functions build on the Draw helpers for edges,
 * gradients, icon states and text. Separately, DeviceContexts lends painters out under integer
 * handles.
 */
#include "renderer.h"

#include "menudefs.h"

#include <QFontMetrics>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>

namespace TMenuEx {

namespace DeviceContexts {

namespace {
// Built at first use, so it is ready whichever static object asks first. It holds bare pointers
// and owns no painter, and it has no lock, so its users must stay on one thread.
QHash<qint32, QPainter *> &table()
{
    static QHash<qint32, QPainter *> t;
    return t;
}
qint32 nextHandle = 0x30000000;
} // namespace

// Registering the same painter twice gives two handles, and each needs its own release.
qint32 handleOf(QPainter *painter)
{
    const qint32 h = ++nextHandle;
    table().insert(h, painter);
    return h;
}

// An unknown or released handle gives null. Release a handle before its painter dies, as the table
// would go on returning the old pointer.
QPainter *painterOf(qint32 hDC) { return table().value(hDC, nullptr); }
void release(qint32 hDC) { table().remove(hDC); }

} // namespace DeviceContexts

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. Numbers below 0 or above
// 0xFFFFFF give black.
QColor rgbColour(qint64 number)
{
    if (number < 0 || number > 0xFFFFFF)
        return QColor(0, 0, 0);
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

namespace {

// A rectangle from the platform's left, top, right and bottom.
QRect ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// One ring of an edge: top and left in `tl`, bottom and right in `br`
// (drawn last, so they own the bottom-left and top-right corners).
void ring(QPainter &p, const QRect &r, const QColor &tl, const QColor &br, int sides)
{
    // The inner ring of a double edge has no area left when the box is two pixels wide or high, or
    // less.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The last column and row inside the rectangle, so the ring does not reach beyond it.
    const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
    if (sides & Draw::BF_TOP)
        p.fillRect(QRect(l, t, rr - l + 1, 1), tl);
    if (sides & Draw::BF_LEFT)
        p.fillRect(QRect(l, t, 1, b - t + 1), tl);
    if (sides & Draw::BF_BOTTOM)
        p.fillRect(QRect(l, b, rr - l + 1, 1), br);
    if (sides & Draw::BF_RIGHT)
        p.fillRect(QRect(rr, t, 1, b - t + 1), br);
}

QRect inset(const QRect &r, int n) { return r.adjusted(n, n, -n, -n); }

// The pixels of an image that are opaque and, for the disabled look, dark.
QImage shape(const QImage &img, const QColor &colour, bool darkOnly)
{
    // Both images are read and written as 32-bit pixels, so the input must have that format; the
    // callers pass the result of scaledImage, which ensures it.
    QImage out(img.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const QRgb c = colour.rgba();
    for (int y = 0; y < img.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(in[x]) >= 128 && (!darkOnly || qGray(in[x]) < 192))
                o[x] = c;
    }
    return out;
}

// Averages each channel with the colour, so 200 and 100 give 150. Pixels with an alpha below 128
// stay as they are, the others become fully opaque.
QImage blended(const QImage &img, const QColor &with)
{
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(o[x]) >= 128)
                o[x] = qRgb((qRed(o[x]) + with.red()) / 2, (qGreen(o[x]) + with.green()) / 2,
                            (qBlue(o[x]) + with.blue()) / 2);
    }
    return out;
}

// Returns 32-bit ARGB in both cases, which shape relies on. The fast scaling picks existing pixels
// and mixes none, so edges stay hard. The picture must not be null.
QImage scaledImage(const Picture &pic, const QSize &size)
{
    const QImage &img = pic.image();
    if (img.size() == size)
        return img.convertToFormat(QImage::Format_ARGB32);
    return img.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

namespace Draw {

// Must agree with frame below: the styles that draw a single line take one pixel, those with two
// rings take two.
int frameThickness(int style)
{
    switch (style) {
    case 0: return 0;
    case 1: case 2: case 3: case 5: case 6: case 9: return 1;
    default: return 2;
    }
}

void frame(QPainter &p, const QRect &r, int style, int sides, const QPalette &pal)
{
    const QColor light = pal.color(QPalette::Light);      // 3-D highlight
    const QColor midlight = pal.color(QPalette::Midlight); // 3-D light
    const QColor dark = pal.color(QPalette::Dark);         // 3-D shadow
    const QColor shadow = pal.color(QPalette::Shadow);     // 3-D dark shadow
    const QRect in = inset(r, 1);
    switch (style) {
    case 0:
        return;
    case 1: {
        p.save();
        QPen pen(pal.color(QPalette::WindowText), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk by one to stay inside r.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.restore();
        return;
    }
    case 2: ring(p, r, light, dark, sides); return;           // raised inner
    case 3: ring(p, r, midlight, shadow, sides); return;      // raised outer
    case 4: ring(p, r, midlight, shadow, sides); ring(p, in, light, dark, sides); return;
    case 5: ring(p, r, dark, light, sides); return;           // sunken outer
    case 6: ring(p, r, shadow, midlight, sides); return;      // sunken inner
    case 7: ring(p, r, dark, light, sides); ring(p, in, shadow, midlight, sides); return;
    case 8: ring(p, r, dark, light, sides); ring(p, in, light, dark, sides); return; // etched
    case 9: ring(p, r, dark, dark, sides); return;            // flat
    case 10: {                                                 // mono
        const QColor frameColour = pal.color(QPalette::WindowText);
        ring(p, r, frameColour, frameColour, sides);
        ring(p, in, pal.color(QPalette::Base), pal.color(QPalette::Base), sides);
        return;
    }
    case 11: ring(p, r, light, dark, sides); ring(p, in, dark, light, sides); return;
    default: ring(p, r, midlight, shadow, sides); ring(p, in, shadow, midlight, sides); return; // bump
    }
}

void gradient(QPainter &p, const QRect &r, const QColor &a, const QColor &b, bool horizontal)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Equal colours need no gradient; the standard highlight passes the same colour twice and is
    // filled here.
    if (a == b) {
        p.fillRect(r, a);
        return;
    }
    QLinearGradient g(horizontal ? QPointF(r.left(), 0) : QPointF(0, r.top()),
                      horizontal ? QPointF(r.left() + r.width(), 0) : QPointF(0, r.top() + r.height()));
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(r, g);
}

void gradient3(QPainter &p, const QRect &r, const QColor &a, const QColor &m, const QColor &b, bool horizontal)
{
    if (horizontal) {
        // The second half takes the odd pixel: a width of 101 splits into 50 and 51, without a gap
        // between them.
        const int half = r.width() / 2;
        gradient(p, QRect(r.left(), r.top(), half, r.height()), a, m, true);
        gradient(p, QRect(r.left() + half, r.top(), r.width() - half, r.height()), m, b, true);
    } else {
        const int half = r.height() / 2;
        gradient(p, QRect(r.left(), r.top(), r.width(), half), a, m, false);
        gradient(p, QRect(r.left(), r.top() + half, r.width(), r.height() - half), m, b, false);
    }
}

// When several state bits are set, disabled wins over mono and mono over union.
void iconState(QPainter &p, const Picture &pic, const QRect &r, int state, const QColor &brush,
               const QPalette &pal)
{
    if (pic.isNull() || r.width() <= 0 || r.height() <= 0)
        return;
    const QImage img = scaledImage(pic, r.size());
    if (state & DSS_DISABLED) {
        // The light copy, one pixel right and down, goes first and the dark one over it, which
        // leaves a light rim and an engraved look. Pixels with a grey value of 192 or more are
        // left out of both.
        p.drawImage(r.topLeft() + QPoint(1, 1), shape(img, pal.color(QPalette::Light), true));
        p.drawImage(r.topLeft(), shape(img, pal.color(QPalette::Dark), true));
    } else if (state & DSS_MONO) {
        p.drawImage(r.topLeft(), shape(img, brush.isValid() ? brush : QColor(Qt::black), false));
    } else if (state & DSS_UNION) {
        p.drawImage(r.topLeft(), img);
        const QColor c = brush.isValid() ? brush : pal.color(QPalette::Highlight);
        QImage dither = shape(img, c, false);
        // Clears every second pixel of the coloured shape, shifted by one on odd rows: columns 0,
        // 2, 4 in row 0 and 1, 3, 5 in row 1. The picture below shows through this chequered
        // pattern.
        for (int y = 0; y < dither.height(); ++y) {
            auto *o = reinterpret_cast<QRgb *>(dither.scanLine(y));
            for (int x = (y & 1); x < dither.width(); x += 2)
                o[x] = 0;
        }
        p.drawImage(r.topLeft(), dither);
    } else {
        p.drawImage(r.topLeft(), img);
    }
}

void imageStyle(QPainter &p, const Picture &pic, const QRect &r, int style, qint64 colour, const QPalette &pal)
{
    // A negative colour means none was given; the brush then stays invalid and the styles that use
    // one fall back to their default.
    const QColor brush = colour >= 0 ? rgbColour(colour) : QColor();
    switch (style) {
    case Normal: iconState(p, pic, r, DSS_NORMAL, brush, pal); return;
    case Disabled: iconState(p, pic, r, DSS_DISABLED, brush, pal); return;
    case MONO: iconState(p, pic, r, DSS_MONO, brush, pal); return;
    case Union: iconState(p, pic, r, DSS_UNION, brush, pal); return;
    case Selected:
    case SelectedEx: {
        if (pic.isNull())
            return;
        // Plain Selected ignores the given colour and takes the palette's highlight.
        const QColor with = style == SelectedEx && brush.isValid() ? brush : pal.color(QPalette::Highlight);
        p.drawImage(r.topLeft(), blended(scaledImage(pic, r.size()), with));
        return;
    }
    case Mask:
        if (!pic.isNull())
            p.drawImage(r.topLeft(), shape(scaledImage(pic, r.size()), Qt::black, false));
        return;
    default: return;
    }
}

void stateText(QPainter &p, const QString &text, int x, int y, const QColor &colour, bool disabled,
               const QPalette &pal)
{
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // Only the top-left corner matters; the box is made so large that it does not cut the text
    // off.
    const QRect big(x, y, 32000, 32000);
    p.save();
    // The given colour is not used here: disabled text is a light copy one pixel right and down
    // with a dark copy over it.
    if (disabled) {
        p.setPen(pal.color(QPalette::Light));
        p.drawText(big.translated(1, 1), flags, text);
        p.setPen(pal.color(QPalette::Dark));
    } else {
        p.setPen(colour);
    }
    p.drawText(big, flags, text);
    p.restore();
}

// Takes off the ampersands that are not shown: one for "&File", where it marks the access key, and
// one of the two in "A && B", which shows a single one.
int prefixTextWidth(const QFontMetrics &fm, const QString &text)
{
    const int amps = int(text.count(QLatin1Char('&')));
    return fm.horizontalAdvance(text) - fm.horizontalAdvance(QLatin1Char('&')) * ((amps + 1) / 2);
}

} // namespace Draw

void MenuLook::setFonts(const QFont &control, const QFont &band)
{
    controlFont = control;
    bandFont = band;
    // Index 0 is regular, 1 is bold. The size is fixed at 12 pixels whatever the control's font
    // has.
    for (int bold = 0; bold < 2; ++bold) {
        QFont f = control;
        f.setPixelSize(12);
        f.setBold(bold);
        f.setItalic(false);
        itemFont[bold] = f;
    }
    // Pop-up items are measured in bold whether or not they are drawn so, which keeps an item's
    // width the same when it becomes the default.
    QFont boldFont = control;
    boldFont.setBold(true);
    measureMetrics = QFontMetrics(boldFont);
    menuBarMetrics = QFontMetrics(control);
    bandMetrics = QFontMetrics(band);
}

namespace Render {

namespace {

// The tiled image is read at the same coordinates it is drawn to, so an item's background joins
// the panel's without a seam. The tile image has to cover the whole panel.
void fillBackground(QPainter &p, const QRect &r, const MenuLook &look, bool plain)
{
    if (plain || look.background.isNull() || look.tiledBackground.isNull())
        p.fillRect(r, look.menuBack);
    else
        p.drawImage(r.topLeft(), look.tiledBackground, r);
}

// The text of an item and, but for titles and menu-bar items, its
// shortcut at the right end.
void itemText(QPainter &p, const QRect &r, int x, const QColor &colour, bool disabled, const MenuLook &look,
              const ItemLook &it)
{
    const bool bold = it.isDefault && it.style != Mu_MenuBar;
    p.save();
    // An ordinary pop-up item that is not the default keeps the font already set on the painter,
    // so the caller chooses it.
    if (bold || it.style == MU_Head || it.style == Mu_MenuBar)
        p.setFont(look.itemFont[bold ? 1 : 0]);
    const QFontMetrics fm(p.font());
    const int y = r.top() + (r.height() - fm.height()) / 2;
    // A title ignores the x it is given and centres itself.
    if (it.style == MU_Head)
        x = (r.width() - fm.horizontalAdvance(it.data)) / 2 + r.left();
    Draw::stateText(p, it.data, x, y, colour, disabled, look.palette);
    if (it.style != MU_Head && it.style != Mu_MenuBar) {
        // The first character of the shortcut's text is dropped for drawing, while measureItem
        // counts the whole text. The shortcut ends 19 pixels from the right: 40 pixels wide in a
        // row ending at 200, it starts at 141.
        const QString shortcut = decodeShortcut(it.shortcut).Text.mid(1);
        if (!shortcut.isEmpty())
            Draw::stateText(p, shortcut, r.left() + r.width() - fm.horizontalAdvance(shortcut) - 19, y, colour,
                            disabled, look.palette);
    }
    p.restore();
}

void swatch(QPainter &p, const QRect &r, bool selected, bool isDefault, const MenuLook &look, const ItemLook &it,
            qint64 colour)
{
    int raised, sunken;
    // The numbers are the styles of Draw::frame. Without the flat look, an IconStyle of 1 gives 3
    // for raised and 6 for sunken.
    if (look.IconStyle == Mu_Flat) {
        sunken = selected ? 9 : 5;
        raised = 9;
    } else {
        raised = look.IconStyle + 2;
        sunken = look.IconStyle + 5;
    }
    if (it.enabled) {
        // A swatch that is both checked and selected gets no frame, and neither does a disabled
        // one.
        if (it.value && !selected) {
            Draw::frame(p, r, sunken, Draw::BF_RECT, look.palette);
        } else if (selected && !it.value) {
            const int style = look.HighlightStyle <= Mu_Gradient ? 9
                : look.HighlightStyle == Mu_Raised             ? raised
                                                               : sunken;
            Draw::frame(p, r, style, Draw::BF_RECT, look.palette);
        }
    }
    // The border has the inverse colour, so it stands out from the swatch: 0x0000FF gives
    // 0xFFFF00. The default item's border is 3 pixels thick from an inset of 2, the others' 1
    // pixel from 4, so the inner colour starts 5 pixels in either way.
    const QRect ring = inset(r, isDefault ? 2 : 4);
    p.fillRect(ring, rgbColour(0xFFFFFF - colour));
    p.fillRect(inset(ring, isDefault ? 3 : 1), rgbColour(colour));
}

} // namespace

bool hasBand(const MenuLook &look) { return !look.Text.isEmpty() || !look.picture.isNull(); }

// A picture takes precedence over a text. The text runs upwards, so its line height is the band's
// width.
int bandWidth(const MenuLook &look)
{
    if (!look.picture.isNull())
        return look.picture.pixelWidth();
    if (!look.Text.isEmpty())
        return look.bandMetrics.height();
    return 0;
}

// The band's width plus a gap of 1 after a picture or 4 for a text. Ask hasBand first, since
// without a band this still returns the text's value.
int bandShift(const MenuLook &look)
{
    if (!look.picture.isNull())
        return look.picture.pixelWidth() + 1;
    return look.bandMetrics.height() + 4;
}

QSize measureText(const MenuLook &look, const QString &text, int height, int band, bool menuBar)
{
    const int w = Draw::prefixTextWidth(menuBar ? look.menuBarMetrics : look.measureMetrics, text);
    // Render::item takes the 20 of a menu-bar text off again to find the bare width, so the two
    // must change together.
    return QSize(w + band + (menuBar ? 20 : 21), height);
}

QSize measureItem(const MenuLook &look, const ItemLook &it)
{
    const int band = bandWidth(look);
    switch (it.style) {
    case Mu_Color: return QSize(it.width - 12, it.height);
    case MU_Head: return measureText(look, it.data, 16, band, false);
    case Mu_Separator: return measureText(look, it.data, 10, band, false);
    // The negative band value offsets the margin of 20: a text 50 wide gives 50 without an image
    // and 65 with one. The side band does not count in the menu bar.
    case Mu_MenuBar: return measureText(look, it.data, 20, it.image.isNull() ? -20 : -5, true);
    default: {
        int h;
        // With AutoSize an image 32 high gives a row of 36, and an item without an image 20.
        if (look.AutoSize)
            h = it.image.isNull() ? 20 : it.image.pixelHeight() + 4;
        else
            h = look.Popup ? 21 : 20;
        return measureText(look, it.data + decodeShortcut(it.shortcut).Text, h, band, false);
    }
    }
}

void menuPanel(QPainter &p, const QSize &client, const MenuLook &look)
{
    const QRect all(QPoint(0, 0), client);
    fillBackground(p, all, look, false);
    if (!hasBand(look))
        return;
    const QFontMetrics &fm = look.bandMetrics;
    const int textHeight = fm.height();
    // The text band's extra 4 pixels are the ones bandShift adds, so the items begin where the
    // band ends.
    const int width = look.picture.isNull() ? textHeight + 4 : look.picture.pixelWidth();
    const int bottom = client.height();
    Draw::gradient(p, QRect(0, 0, width, bottom), look.textStart, look.textEnd, false);
    p.save();
    if (look.picture.isNull()) {
        const int textWidth = fm.horizontalAdvance(look.Text);
        const int x = (width - textHeight) / 2;
        int y;
        // The text runs upwards from y, which is therefore its lower end. In a menu 200 high, a
        // text 80 long starts at 140 when centred, at 82 at the top, and at 198 otherwise.
        switch (look.TextAlign) {
        case Mu_Vcenter: y = (bottom + textWidth) / 2; break;
        case Mu_Top: y = textWidth + 2; break;
        default: y = bottom - 2; break;
        }
        p.setFont(look.bandFont);
        p.setPen(look.textColour);
        // Move first, then turn: after the turn the text's own x axis points up and its line
        // height extends to the right from x.
        p.translate(x, y);
        p.rotate(-90);
        p.drawText(QRect(0, 0, textWidth + 1, textHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   look.Text);
    } else {
        const QImage &img = look.picture.image();
        // The picture stands on the bottom edge unscaled. One higher than the menu starts at a
        // negative y and loses its top; at most its first 1000 rows are drawn.
        const int h = qMin(img.height(), 1000);
        p.drawImage(QRect(0, bottom - img.height(), img.width(), h), img, QRect(0, 0, img.width(), h));
    }
    p.restore();
}

// The order of painting matters: background and highlight first, then the text, the check square,
// the picture and last the frames, each covering part of what came before. The rectangle is a copy
// because it is moved past the band.
void item(QPainter &p, QRect r, int state, const MenuLook &look, const ItemLook &it)
{
    const bool selected = state & ODS::SELECTED;
    const bool grayed = state & ODS::GRAYED;
    const int h = r.height();

    // The item's picture.
    Picture pic;
    bool stateIcon = false;
    // The hot image serves selected and checked items, then comes the item's own image. The check
    // or radio mark and the disabled icon only stand in when there is neither.
    if ((selected || it.value) && !it.hotImage.isNull()) {
        pic = it.hotImage;
    } else if (!it.image.isNull()) {
        pic = it.image;
    } else if (it.value) {
        pic = it.radioCheck ? look.radioIcon : look.checkIcon;
    } else if (!it.enabled) {
        pic = look.disabledIcon;
        // This icon already tells that the item is disabled, so it is drawn in its normal colours
        // below.
        stateIcon = true;
    }
    const int dss = !it.enabled && it.style != MU_Head ? Draw::DSS_DISABLED : 0;

    const bool flat = look.IconStyle == Mu_Flat;
    const int raised = flat ? 9 : look.IconStyle + 2;
    const int sunken = flat ? 9 : look.IconStyle + 5;
    const int iconFrame = it.value ? sunken : raised;
    int itemFrame = 0;
    if (flat)
        itemFrame = 9;
    else if (look.HighlightStyle == Mu_Raised)
        itemFrame = raised;
    else if (look.HighlightStyle == Mu_Inset)
        itemFrame = sunken;
    // The styles below Mu_Raised fill the row with colour; the raised and inset ones only frame
    // it.
    const bool filled = look.HighlightStyle < Mu_Raised;
    const QColor highlightEnd = look.HighlightStyle == Mu_Standard ? look.highlight : look.highlightEnd;

    // Items of a pop-up's first column make room for the side band (a
    // menu-bar item's rectangle is in the window, never at the band).
    if (hasBand(look) && r.left() == 0 && it.style != Mu_MenuBar)
        r.setLeft(bandShift(look));
    const int right = r.left() + r.width(), bottom = r.top() + r.height();

    // The highlight leaves out the picture's square and one pixel of gap: in a row 20 high it
    // starts 21 pixels in.
    QRect s = r;
    if (!pic.isNull() && it.style != Mu_Color)
        s.setLeft(r.left() + h + 1);

    if (it.style == MU_Head) {
        Draw::gradient3(p, r, look.head, look.headMiddle, look.head, true);
        itemText(p, r, 0, look.headText, false, look, it);
        return;
    }

    fillBackground(p, r, look, it.style == Mu_MenuBar);
    // A grayed item can be selected but shows no highlight.
    if (selected && !grayed && filled)
        Draw::gradient(p, s, look.highlight, highlightEnd, true);

    if (it.style == Mu_Separator) {
        // With an even height this is a two-pixel groove in the middle: for a height of 10, rows 4
        // and 5, a dark line over a light one.
        Draw::frame(p, ltrb(r.left(), r.top() + h / 2 - 1, right, bottom - h / 2 + 1), 5, Draw::BF_RECT,
                    look.palette);
        return;
    }
    if (it.style == Mu_Color) {
        swatch(p, r, selected, it.isDefault, look, it, it.colour);
        return;
    }

    int x;
    // A menu-bar item without a picture centres its text. The others start after the square even
    // when it is empty, so their texts line up.
    if (it.style == Mu_MenuBar && pic.isNull()) {
        const int tw = measureText(look, it.data, 0, 0, true).width() - 20;
        x = (r.left() + right - tw) / 2 + 1;
    } else {
        x = r.left() + h + 4;
    }
    itemText(p, r, x, selected ? look.highlightText : look.menuText, dss == Draw::DSS_DISABLED, look, it);

    const QRect square = ltrb(r.left(), r.top(), r.left() + h, bottom);
    // A checked item's square is filled and framed before the picture is drawn on it.
    if (it.value) {
        if (selected)
            fillBackground(p, square, look, false);
        else
            p.fillRect(square, look.palette.color(QPalette::Window));
        Draw::frame(p, square, iconFrame, Draw::BF_RECT, look.palette);
    }

    // Outside AutoSize a picture is limited to 16 each way, so 32 x 32 is squeezed to 16 x 16
    // while 12 x 12 keeps its size. The menu bar stretches small ones to 16 as well.
    int u = 0, v = 0;
    if (!pic.isNull()) {
        if (it.style == Mu_MenuBar) {
            u = v = 16;
        } else if (look.AutoSize) {
            u = pic.pixelWidth();
            v = pic.pixelHeight();
        } else {
            u = qMin(pic.pixelWidth(), 16);
            v = qMin(pic.pixelHeight(), 16);
        }
    }

    int o = 2;
    const QRect textPart = ltrb(pic.isNull() ? r.left() : r.left() + h + 1, r.top(), right, bottom);
    if (selected && !grayed) {
        // Selecting an unchecked item in a pop-up moves its picture one pixel up and left, from 3
        // to 2 pixels inside the corner; a checked one stays.
        o = it.value ? 2 : 1;
        // This also wipes the frame of a checked item, which is drawn again after the picture.
        if (!pic.isNull() && look.background.isNull())
            p.fillRect(square, look.menuBack);
        if (filled)
            Draw::frame(p, textPart, 9, Draw::BF_RECT, look.palette);
    }

    if (!pic.isNull()) {
        const int k = it.style == Mu_MenuBar ? 0 : (look.Popup ? o : 1);
        Draw::iconState(p, pic, QRect(r.left() + k + 1, r.top() + k + 1, u, v), stateIcon ? 0 : dss, QColor(),
                        look.palette);
    }

    if (selected && !grayed) {
        if (!pic.isNull())
            Draw::frame(p, ltrb(r.left(), r.top(), r.left() + h, r.top() + h), iconFrame, Draw::BF_RECT,
                        look.palette);
        // With the raised and inset styles the frame goes round the whole row if there is no
        // picture, else round the text part, as the picture has its own frame.
        if (!filled) {
            if (pic.isNull() || it.style == Mu_MenuBar)
                Draw::frame(p, r, itemFrame, Draw::BF_RECT, look.palette);
            else
                Draw::frame(p, textPart, itemFrame, Draw::BF_RECT, look.palette);
        }
    }
}

} // namespace Render

} // namespace TMenuEx
