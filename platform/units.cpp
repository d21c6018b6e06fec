/*
 * Converts form measures and colour numbers to pixels and QColor and back, and draws the combo box
 * arrow. vbColor splits a number into its colour bytes, or hands the low byte to systemColor when
 * the high bit is set. systemColor reads nearly all its answers from the application's current
 * palette, so the same index can give another colour after a palette change.
 */
#include "units.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <cmath>

namespace Units {

int twipsToPixels(double twips)
{
    // Rounds the size and puts the sign back: 22.5 twips are 1.5 pixels and give 2, and -22.5 give
    // -2, where floor(p + 0.5) alone would give -1.
    double p = twips / TwipsPerPixel;
    return int(p < 0 ? -std::floor(-p + 0.5) : std::floor(p + 0.5));
}

int pixelsToTwips(int pixels)
{
    return pixels * TwipsPerPixel;
}

QColor systemColor(int index)
{
    QPalette p = QGuiApplication::palette();
    switch (index) {
    case 0x00: return QColor(0xC0, 0xC0, 0xC0);                          // scroll bars
    case 0x01: return QColor(0x3A, 0x6E, 0xA5);                          // desktop
    case 0x02: return p.color(QPalette::Active, QPalette::Highlight);    // active title bar
    case 0x03: return p.color(QPalette::Inactive, QPalette::Highlight);  // inactive title bar
    case 0x04: return p.color(QPalette::Window);                         // menu bar
    case 0x05: return p.color(QPalette::Base);                           // window background
    case 0x06: return p.color(QPalette::Shadow);                         // window frame
    case 0x07: return p.color(QPalette::WindowText);                     // menu text
    case 0x08: return p.color(QPalette::Text);                           // window text
    case 0x09: return p.color(QPalette::Active, QPalette::HighlightedText); // title bar text
    case 0x0A: return p.color(QPalette::Window);                         // active border
    case 0x0B: return p.color(QPalette::Window);                         // inactive border
    case 0x0C: return p.color(QPalette::Dark);                           // application workspace
    case 0x0D: return p.color(QPalette::Highlight);                      // highlight
    case 0x0E: return p.color(QPalette::HighlightedText);                // highlight text
    case 0x0F: return p.color(QPalette::Button);                         // button face
    case 0x10: return p.color(QPalette::Dark);                           // button shadow
    case 0x11: return p.color(QPalette::Disabled, QPalette::Text);       // grey text
    case 0x12: return p.color(QPalette::ButtonText);                     // button text
    case 0x13: return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case 0x14: return p.color(QPalette::Light);                          // 3D highlight
    case 0x15: return p.color(QPalette::Shadow);                         // 3D dark shadow
    case 0x16: return p.color(QPalette::Midlight);                       // 3D light
    case 0x17: return p.color(QPalette::ToolTipText);                    // tooltip text
    case 0x18: return p.color(QPalette::ToolTipBase);                    // tooltip background
    // An index outside the table still gives a colour, that of the window.
    default: return p.color(QPalette::Window);
    }
}

QColor vbColor(qint64 value)
{
    // Keeping the low 32 bits lets the number arrive signed or unsigned: -2147483633 and
    // 2147483663 both become &H8000000F, the button face.
    quint32 v = quint32(value);
    if (v & 0x80000000u)
        return systemColor(int(v & 0xFF));
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Red goes into the lowest byte: (255, 128, 0) gives 255 + 128 * 256 = 33023. Alpha is dropped,
// and a system colour comes back as its plain RGB value, not as its index.
qint64 toVbColor(const QColor &c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

QPixmap dropArrowPixmap(int size)
{
    QPixmap pm(size, size);
    // A new pixmap's pixels are undefined until they are filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The triangle is laid out on a grid of 16 units: at 32 pixels u is 2 and the corners are (8,
    // 12), (24, 12) and (16, 20).
    const double u = size / 16.0;
    p.drawPolygon(QPolygonF({QPointF(4 * u, 6 * u), QPointF(12 * u, 6 * u), QPointF(8 * u, 10 * u)}));
    return pm;
}

} // namespace Units
