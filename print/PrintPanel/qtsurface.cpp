/*
 * Draws page layouts through a QPainter and measures their text, both in twips. The painter's
 * transform turns twips into device pixels, so callers pass the same coordinates for screen and
 * printer. FontMeasurer instead asks a device's metrics for pixels and converts them back. Both
 * take their font from PrintFont::face, which keeps measured widths in line with what is drawn.
 */
#include "qtsurface.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace PrintFont {

QFont face(double points)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("SimSun")});
    // Qt rejects point sizes of zero or less, so those become 1.
    font.setPointSizeF(points > 0 ? points : 1);
    return font;
}

} // namespace PrintFont

PainterSurface::PainterSurface(QPainter &painter, double devicePixelsPerTwip)
    : m_painter(painter)
{
    m_painter.setTransform(QTransform::fromScale(devicePixelsPerTwip, devicePixelsPerTwip));
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    setPen(0, 1);
    setFontSize(10);
}

// Because the transform scales twips, the font's pixel size is set in twips: 10.5 points gives
// 210, with an ascent of 184.8. Fonts are kept per twip size for the surface's life.
void PainterSurface::setFontSize(double points)
{
    // Sizes are given to the font in twips (20 a point), the painter's units.
    const int twips = std::max(1, int(std::lround(points * 20)));
    auto it = m_fonts.find(twips);
    if (it == m_fonts.end()) {
        QFont font = PrintFont::face(10);
        font.setPixelSize(twips);
        it = m_fonts.insert(twips, {font, twips * PrintFont::EmBoxAscent});
    }
    m_painter.setFont(it->first);
    m_ascent = it->second;
}

void PainterSurface::drawText(double x, double y, const QString &text)
{
    // Qt places text by its baseline, while callers give the top of the em box.
    if (!text.isEmpty())
        m_painter.drawText(QPointF(x, y + m_ascent), text);
}

void PainterSurface::setPen(int style, int width)
{
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    QPen pen(Qt::black);
    // A cosmetic pen ignores the transform; otherwise a width of 1 would mean one twip.
    pen.setCosmetic(true);
    pen.setWidth(std::max(1, width));
    pen.setStyle(style >= 0 && style <= 5 ? styles[style] : Qt::SolidLine);
    m_painter.setPen(pen);
}

void PainterSurface::drawLine(double x1, double y1, double x2, double y2)
{
    m_painter.drawLine(QLineF(x1, y1, x2, y2));
}

void PainterSurface::fillBackground(double x1, double y1, double x2, double y2)
{
    m_painter.fillRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)), Qt::white);
}

FontMeasurer::FontMeasurer(QPaintDevice *device)
    : m_device(device)
{
    // At 96 dpi a pixel is 15 twips, which is also the default without a usable device.
    if (device && device->logicalDpiY() > 0)
        m_twipsPerPixel = 1440.0 / device->logicalDpiY();
}

FontMeasurer::Size::Size(const QFont &font, QPaintDevice *device)
    : metrics(device ? QFontMetricsF(font, device) : QFontMetricsF(font))
{
}

FontMeasurer::Size &FontMeasurer::sizeOf(double points)
{
    const qint64 key = std::llround(points * 1000);
    if (key == m_lastKey)
        return *m_last;
    // The map holds pointers, so m_last stays valid when the hash grows and moves its entries.
    std::shared_ptr<Size> &size = m_sizes[key];
    if (!size)
        size = std::make_shared<Size>(PrintFont::face(points), m_device);
    m_lastKey = key;
    m_last = size.get();
    return *m_last;
}

double FontMeasurer::textWidth(const QString &text, double points)
{
    if (text.isEmpty())
        return 0;
    Size &size = sizeOf(points);
    auto it = size.widths.constFind(text);
    if (it != size.widths.constEnd())
        return *it;
    const double w = size.metrics.horizontalAdvance(text) * m_twipsPerPixel;
    size.widths.insert(text, w);
    return w;
}

double FontMeasurer::lineHeight(double points)
{
    return points * 20;
}
