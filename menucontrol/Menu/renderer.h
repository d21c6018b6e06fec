#pragma once
// The one renderer of the menu control: frame styles, gradients, icons in
// their drawing states, state text, and the measuring and drawing of menu
// items, the menu background and the side band. The control's own drawing
// and the drawing helpers handed to a host (DrawItem) both use it.
//
// Rectangles are the platform's: left and top inside, right and bottom just
// outside (QRect(left, top, right - left, bottom - top)).

#include "picture.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>

class QPainter;

namespace TMenuEx {

// Device contexts: a number stands for the painter of one drawing request
// while that request runs.
namespace DeviceContexts {
qint32 handleOf(QPainter *painter);
QPainter *painterOf(qint32 hDC);
void release(qint32 hDC);
} // namespace DeviceContexts

class ScopedDeviceContext
{
public:
    explicit ScopedDeviceContext(QPainter *p) : m_handle(DeviceContexts::handleOf(p)) {}
    ~ScopedDeviceContext() { DeviceContexts::release(m_handle); }
    ScopedDeviceContext(const ScopedDeviceContext &) = delete;
    ScopedDeviceContext &operator=(const ScopedDeviceContext &) = delete;
    qint32 handle() const { return m_handle; }

private:
    qint32 m_handle;
};

// A colour number (0x00BBGGRR) as a colour; above 0xFFFFFF counts as black.
QColor rgbColour(qint64 number);

namespace Draw {

// Draw states of icons and text.
constexpr int DSS_NORMAL = 0, DSS_UNION = 0x10, DSS_DISABLED = 0x20, DSS_MONO = 0x80;
// Edge sides.
constexpr int BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_RECT = 15;

// Frame style 0 to 11 (any other: a bump) around r, on the given sides,
// in the palette's light and shadow colours.
void frame(QPainter &p, const QRect &r, int style, int sides, const QPalette &pal);
int frameThickness(int style);

// Gradient from a to b, horizontal (a at the left) or vertical (a at the
// top); the three-colour form fills two halves.
void gradient(QPainter &p, const QRect &r, const QColor &a, const QColor &b, bool horizontal);
void gradient3(QPainter &p, const QRect &r, const QColor &a, const QColor &m, const QColor &b, bool horizontal);

// An icon (or bitmap) scaled to r in a draw state (DSS_*); brush is the
// colour of the mono and union states (invalid: black / the highlight).
void iconState(QPainter &p, const Picture &pic, const QRect &r, int state, const QColor &brush,
               const QPalette &pal);
// The drawing styles of Image.Draw (Normal to Mask); colour < 0 for none.
void imageStyle(QPainter &p, const Picture &pic, const QRect &r, int style, qint64 colour, const QPalette &pal);

// Text with "&" marking the next character as underlined, at (x, y) as the
// top-left corner, embossed when disabled.
void stateText(QPainter &p, const QString &text, int x, int y, const QColor &colour, bool disabled,
               const QPalette &pal);
// Width of a text as drawn with prefix processing ("&" not counted).
int prefixTextWidth(const QFontMetrics &fm, const QString &text);

} // namespace Draw

// The control's look, as its properties give it (colours translated).
struct MenuLook
{
    int HighlightStyle = 1;
    int IconStyle = 0;
    bool AutoSize = false;
    bool Popup = false;
    QString Text;
    int TextAlign = 0;
    Picture picture;          // shown at the bottom of the side band
    Picture background;       // whether the background is tiled
    QImage tiledBackground;   // the tiled copy made when the properties were read
    QColor highlight, highlightEnd, highlightText, menuText, menuBack;
    QColor textColour, textStart, textEnd, head, headMiddle, headText;
    Picture checkIcon, radioIcon, disabledIcon;
    QPalette palette;

    // The control's font (measuring, and the face of the item font) and the
    // side band's font, with what is derived from them.
    void setFonts(const QFont &control, const QFont &band);
    QFont controlFont;
    QFont bandFont;
    QFont itemFont[2];                        // 12 pixels high, normal and bold
    QFontMetrics measureMetrics{QFont()};     // the control's font, bold
    QFontMetrics menuBarMetrics{QFont()};     // the control's font
    QFontMetrics bandMetrics{QFont()};
};

// One item as the control draws it.
struct ItemLook
{
    QString data;
    int style = 0;
    bool enabled = true;
    bool value = false;
    bool radioCheck = false;
    bool isDefault = false;
    int shortcut = 0;
    Picture image;    // the picture Image names, null when none
    Picture hotImage; // the picture HotImage names, null when none
    int width = 80, height = 20; // of a colour swatch
    qint64 colour = 0;           // the swatch's colour number
};

namespace Render {

// The side band's width as measuring counts it.
int bandWidth(const MenuLook &look);
// Whether the side band is shown.
bool hasBand(const MenuLook &look);
// The width the band takes on the left of the first column when drawing.
int bandShift(const MenuLook &look);

// Measuring a text with a height and a band.
QSize measureText(const MenuLook &look, const QString &text, int height, int band, bool menuBar);
// Measuring an item that opens no pop-up, by its style.
QSize measureItem(const MenuLook &look, const ItemLook &item);

// The background of a pop-up and its side band, over its client area.
void menuPanel(QPainter &p, const QSize &client, const MenuLook &look);
// One item: r in client coordinates, state the draw record's bits.
void item(QPainter &p, QRect r, int state, const MenuLook &look, const ItemLook &item);

} // namespace Render

} // namespace TMenuEx
